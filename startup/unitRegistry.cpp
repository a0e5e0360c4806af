#include "startup/unitRegistry.h"

#include "common/unitUtils.h"

#include <shlwapi.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

TRegistryHooks RegistryHooks;

namespace {
constexpr REGSAM KeyReadAccess = KEY_READ;                                      // 0x20019
constexpr REGSAM KeyWriteAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY; // 0x2001F

bool RightsDenied()
{
    return RegistryHooks.DenyMachineWrites || RegistryHooks.DenyWrites;
}

// While a test denies rights, the full name of each key the layer opened
// (the registry monitor's thread opens keys too), so that a key reached
// through a parent's handle is judged by its own name.
std::mutex KeyNamesLock;
std::unordered_map<HKEY, std::wstring> KeyNames;

std::wstring RootName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return L"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER)
        return L"HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT)
        return L"HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS)
        return L"HKEY_USERS";
    const std::lock_guard lock(KeyNamesLock);
    const auto found = KeyNames.find(root);
    return found == KeyNames.end() ? std::wstring() : found->second;
}

std::wstring FullKeyName(HKEY root, const std::wstring& subKey)
{
    const std::wstring parent = RootName(root);
    if (parent.empty() || subKey.empty())
        return parent;
    return parent + L"\\" + subKey;
}

void RememberKeyName(HKEY key, HKEY root, const std::wstring& subKey)
{
    if (!RightsDenied() || !key)
        return;
    std::wstring name = FullKeyName(root, subKey);
    const std::lock_guard lock(KeyNamesLock);
    KeyNames[key] = std::move(name);
}

void ForgetKeyName(HKEY key)
{
    const std::lock_guard lock(KeyNamesLock);
    KeyNames.erase(key);
}

// A user without the rights to a key, as a test sets it up: the key opens
// for reading only.
bool WriteDenied(HKEY root, const std::wstring& subKey, REGSAM access)
{
    if (!RightsDenied() || (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE | WRITE_DAC | WRITE_OWNER)) == 0)
        return false;
    const std::wstring name = FullKeyName(root, subKey);
    constexpr std::wstring_view machine = L"HKEY_LOCAL_MACHINE";
    if (RegistryHooks.DenyMachineWrites && name.compare(0, machine.size(), machine) == 0)
        return true;
    return RegistryHooks.DenyWrites && RegistryHooks.DenyWrites(name);
}

void TellValueChanged(HKEY key, const std::wstring& name, bool deleted)
{
    if (RegistryHooks.ValueChanged)
        RegistryHooks.ValueChanged(key, name, deleted);
}

LONG OpenKey(HKEY root, const std::wstring& subKey, REGSAM access, HKEY* key)
{
    const bool denied = WriteDenied(root, subKey, access);
    const LONG rc = RegOpenKeyExW(root, subKey.c_str(), 0, denied ? KEY_READ : access, key);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!denied) {
        RememberKeyName(*key, root, subKey);
        return rc;
    }
    RegCloseKey(*key);
    *key = nullptr;
    return ERROR_ACCESS_DENIED;
}

LONG CreateKey(HKEY root, const std::wstring& subKey, REGSAM access, HKEY* key)
{
    if (WriteDenied(root, subKey, access))
        return ERROR_ACCESS_DENIED;
    const LONG rc =
        RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, nullptr);
    if (rc == ERROR_SUCCESS)
        RememberKeyName(*key, root, subKey);
    return rc;
}

LSTATUS DeleteKeyTree(HKEY root, const std::wstring& subKey)
{
    if (WriteDenied(root, subKey, DELETE))
        return ERROR_ACCESS_DENIED;
    return SHDeleteKeyW(root, subKey.c_str());
}

} // namespace

void TRegKeyCloser::Close(HKEY key)
{
    if (RightsDenied())
        ForgetKeyName(key);
    RegCloseKey(key);
}

bool RegOpenKeyRead(HKEY root, const std::wstring& subKey, HKEY& key)
{
    key = nullptr;
    LONG rc = RegOpenKeyExW(root, subKey.c_str(), 0, KeyReadAccess, &key);
    if (rc != ERROR_SUCCESS)
        key = nullptr;
    else
        RememberKeyName(key, root, subKey);
    return rc == ERROR_SUCCESS;
}

bool RegCreateKeyWrite(HKEY root, const std::wstring& subKey, HKEY& key)
{
    key = nullptr;
    LONG rc = CreateKey(root, subKey, KeyWriteAccess, &key);
    if (rc != ERROR_SUCCESS)
        key = nullptr;
    return rc == ERROR_SUCCESS;
}

bool RegOpenKeyWrite(HKEY root, const std::wstring& subKey, HKEY& key)
{
    key = nullptr;
    LONG rc = OpenKey(root, subKey, KeyWriteAccess, &key);
    if (rc != ERROR_SUCCESS)
        key = nullptr;
    return rc == ERROR_SUCCESS;
}

// The first key that opens is used alone; values of the two places are not combined. If the user's
// key holds one value and the machine's key five, the caller sees the one.
bool RegOpenClassKeyRead(const std::wstring& subKey, HKEY& key)
{
    return RegOpenKeyRead(HKEY_CURRENT_USER, L"Software\\Classes\\" + subKey, key) ||
           RegOpenKeyRead(HKEY_CLASSES_ROOT, subKey, key);
}

bool RegCreateKeyAccess(HKEY root, const std::wstring& subKey, REGSAM access, TRegKey& key)
{
    return CreateKey(root, subKey, access, key.Put()) == ERROR_SUCCESS;
}

bool RegOpenKeyNotify(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return RegOpenKeyExW(root, subKey.c_str(), 0, KEY_NOTIFY, key.Put()) == ERROR_SUCCESS;
}

// The watch ends with its first signal, so a caller that wants further changes must call this
// again. The key has to stay open meanwhile, since closing it also signals the event, as does the
// end of the thread that started the watch.
bool RegNotifyChange(HKEY key, HANDLE event)
{
    return RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, event, TRUE)
           == ERROR_SUCCESS;
}

bool RegDeleteKeyTree(HKEY root, const std::wstring& subKey)
{
    return DeleteKeyTree(root, subKey) == ERROR_SUCCESS;
}

bool RegRemoveKeyTree(HKEY root, const std::wstring& subKey)
{
    const LSTATUS status = DeleteKeyTree(root, subKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool RegRemoveValueIfPresent(HKEY key, const std::wstring& name)
{
    const LSTATUS status = RegDeleteValueW(key, name.c_str());
    if (status == ERROR_SUCCESS)
        TellValueChanged(key, name, true);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Copies the source with its sub-keys into the target, then deletes the source. Values already in
// the target stay unless the copy overwrites them, and a copy that fails midway can leave part of
// its work there. The answer tells whether the copy succeeded; the result of the deletion is not
// part of it.
bool RegMoveKey(HKEY sourceRoot, const std::wstring& sourceKey,
                HKEY targetRoot, const std::wstring& targetKey)
{
    TRegKey source;
    if (!RegOpenKeyRead(sourceRoot, sourceKey, source))
        return false;
    bool copied = false;
    {
        TRegKey target;
        if (!RegCreateKeyWrite(targetRoot, targetKey, target))
            return false;
        copied = SHCopyKeyW(source, nullptr, target, 0) == ERROR_SUCCESS;
    }
    // Windows keeps a deleted key until its last handle is closed, so both handles are released
    // before the deletion: the target's by the end of the block, the source's here.
    source.Close();
    // Only a complete copy may remove the original: a failed copy keeps it.
    if (copied)
        RegDeleteKeyTree(sourceRoot, sourceKey);
    return copied;
}

// All outputs are null, so just the presence of the value is asked for. An empty name asks for the
// key's default value. False also covers a query that failed for another reason, such as a key
// opened without the right to query.
bool RegValueExists(HKEY key, const std::wstring& name)
{
    return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Size counts bytes, not characters. Seven bytes give three characters and the odd byte is
// dropped; the eight bytes of "ab", a null and "c" give "ab".
std::wstring RegistryDataText(const wchar_t* Data, DWORD Size)
{
    // Whole characters only; the text ends at the first null, wherever the
    // data put it (a terminator, an embedded one, or none at all).
    const std::size_t count = Size / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < count && Data[length] != L'\0')
        ++length;
    return std::wstring(Data, length);
}

// Asks for the size first, then for the data. A value that grows between the two calls makes the
// second one fail, and on any failure the caller's string stays untouched. Five bytes of data get
// a buffer of (5 + 1) / 2 = 3 characters, so the odd byte still fits.
bool RegReadString(HKEY key, const std::wstring& name, std::wstring& value)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // Room for the whole data, rounded up to whole characters.
    std::wstring buffer((size + 1) / sizeof(wchar_t), L'\0');
    DWORD read = size;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer.data()), &read) != ERROR_SUCCESS)
        return false;
    value = RegistryDataText(buffer.data(), read);
    return true;
}

// Unlike RegReadString, a failed read empties value, so no earlier content survives.
void RegReadStringDef(HKEY key, const std::wstring& name, std::wstring& value)
{
    if (!RegReadString(key, name, value))
        value.clear();
}

bool RegWriteString(HKEY key, const std::wstring& name, const std::wstring& value)
{
    const BYTE* data = value.empty() ? nullptr : reinterpret_cast<const BYTE*>(value.c_str());
    DWORD size = value.empty() ? 0 : static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key, name.c_str(), 0, REG_SZ, data, size) != ERROR_SUCCESS)
        return false;
    TellValueChanged(key, name, false);
    return true;
}

std::vector<std::wstring> RegValueNames(HKEY key)
{
    std::vector<std::wstring> names;
    DWORD count = 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    // The longest name is reported without its terminator, but the enumeration needs room for it,
    // hence the extra character.
    std::vector<wchar_t> buffer(longest + 1);
    for (DWORD index = 0; index < count; ++index) {
        // On the way in length is the room in the buffer, on the way out the length of the name
        // without its terminator. It must be set anew each round, or a short name would shrink the
        // room for the next one.
        DWORD length = static_cast<DWORD>(buffer.size());
        if (RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            names.emplace_back(buffer.data(), length);
    }
    return names;
}

bool RegSubKeyNamesRead(HKEY key, std::vector<std::wstring>& names)
{
    names.clear();
    DWORD count = 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    std::vector<wchar_t> buffer(longest + 1);
    // A name that cannot be read does not stop the loop: the rest is still collected, and only the
    // answer turns false.
    bool whole = true;
    for (DWORD index = 0; index < count; ++index) {
        DWORD length = static_cast<DWORD>(buffer.size());
        if (RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            names.emplace_back(buffer.data(), length);
        else
            whole = false;
    }
    return whole;
}

// Drops the answer of RegSubKeyNamesRead, so a partial list looks like a complete one. Callers
// that need to know the difference use that function instead.
std::vector<std::wstring> RegSubKeyNames(HKEY key)
{
    std::vector<std::wstring> names;
    RegSubKeyNamesRead(key, names);
    return names;
}

bool RegRemoveValue(HKEY key, const std::wstring& name)
{
    if (RegDeleteValueW(key, name.c_str()) != ERROR_SUCCESS)
        return false;
    TellValueChanged(key, name, true);
    return true;
}

bool RegPrepareValueBuffers(HKEY key, TRegValueBuffers& buffers)
{
    DWORD count = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    buffers.Name.assign(longestName + 1, L'\0');
    // LongestData is in bytes, the buffer in characters. Five bytes give 5 / 2 + 1 = 3 characters,
    // which is six bytes; with no data there is still one character, so the buffer is never empty.
    buffers.Data.assign(longestData / sizeof(wchar_t) + 1, L'\0');
    buffers.Count = count;
    buffers.LongestData = longestData;
    return true;
}

bool RegEnumStringValue(HKEY key, DWORD index, TRegValueBuffers& buffers, std::wstring& name,
                        std::wstring& text)
{
    // Name and data in one call: a second query per value would cost a
    // round trip for every entry of a long list.
    DWORD nameLength = static_cast<DWORD>(buffers.Name.size());
    // The room offered is the longest data found when the buffers were prepared. A value that has
    // since outgrown it fails and is skipped by RegEnumStringValues.
    DWORD size = buffers.LongestData;
    if (RegEnumValueW(key, index, buffers.Name.data(), &nameLength, nullptr, nullptr,
                      reinterpret_cast<BYTE*>(buffers.Data.data()), &size) != ERROR_SUCCESS)
        return false;
    name.assign(buffers.Name.data(), nameLength);
    const DWORD available = static_cast<DWORD>(buffers.Data.size() * sizeof(wchar_t));
    text = RegistryDataText(buffers.Data.data(), size < available ? size : available);
    return true;
}

// The bytes are collected in a local vector and moved out at the end, so data keeps its old
// content when either query fails.
bool RegReadBinary(HKEY key, const std::wstring& name, std::vector<BYTE>& data)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> bytes(size);
    DWORD read = size;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, bytes.data(), &read) != ERROR_SUCCESS)
        return false;
    // For a value of size zero the vector may pass a null pointer, and the query then only reports
    // a size. Taking the smaller number keeps the result within the bytes that were really
    // provided.
    bytes.resize(read < size ? read : size);
    data = std::move(bytes);
    return true;
}

bool RegReadBinaryInto(HKEY key, const std::wstring& name, void* buffer, DWORD& size)
{
    return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, static_cast<BYTE*>(buffer), &size) ==
           ERROR_SUCCESS;
}

bool RegWriteBinary(HKEY key, const std::wstring& name, const void* data, DWORD size)
{
    return RegSetValueExW(key, name.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
}

namespace {

// The values of a key whose count and longest name and data are known.
bool ReadRawValues(HKEY key, DWORD count, DWORD longestName, DWORD longestData, std::vector<TRegRawValue>& values)
{
    std::vector<wchar_t> name(longestName + 1);
    std::vector<BYTE> data(longestData);
    values.reserve(count);
    bool whole = true;
    for (DWORD index = 0; index < count; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = REG_NONE;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG rc = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                      data.empty() ? nullptr : data.data(), &size);
        // A value that changed since the key was examined: the copy would
        // not be exact, so the key counts as not read whole; the others are
        // still read.
        if (rc != ERROR_SUCCESS) {
            whole = false;
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            continue;
        }
        TRegRawValue& value = values.emplace_back();
        value.Name = std::wstring_view(name.data(), nameLength);
        value.Type = type;
        value.Data.assign(data.begin(), data.begin() + size);
    }
    return whole;
}

// How long after its last write a key counts as settled: far longer than
// the coarsest tick of the clock that stamps registry writes (15.6 ms).
constexpr ULONGLONG SettleTime = 10'000'000; // one second in 100 ns units

} // namespace

bool RegRawValues(HKEY key, std::vector<TRegRawValue>& values)
{
    values.clear();
    DWORD count = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    return ReadRawValues(key, count, longestName, longestData, values);
}

bool RegWriteRaw(HKEY key, const std::wstring& name, DWORD type, const std::vector<BYTE>& data)
{
    return RegSetValueExW(key, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// The bytes are copied into a string first, so they are read as properly aligned characters. An
// odd last byte is left out, and empty data skips the copy and gives empty text.
std::wstring RegValueText(const TRegRawValue& value)
{
    std::wstring text(value.Data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), value.Data.data(), text.size() * sizeof(wchar_t));
    return RegistryDataText(text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)));
}

namespace {

// Adds the reason to a failed opening. With machine writes denied by the hook, an existing machine
// key opened for writing answers rorFailed and a missing one rorNotFound.
TRegOpenResult OpenKeyResult(HKEY root, const std::wstring& subKey, REGSAM access, TRegKey& key)
{
    const LONG rc = OpenKey(root, subKey, access, key.Put());
    if (rc == ERROR_SUCCESS)
        return rorOpened;
    key.Release();
    // A missing key, or a missing key on the way to it.
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? rorNotFound : rorFailed;
}

} // namespace

TRegOpenResult RegOpenKeyReadResult(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return OpenKeyResult(root, subKey, KeyReadAccess, key);
}

TRegOpenResult RegOpenKeyWriteResult(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return OpenKeyResult(root, subKey, KeyWriteAccess, key);
}

// Reads the key's values, then calls itself for each sub-key with one level less. With maxDepth 2
// the key and its direct sub-keys are read; a key below those is entered with 0, keeps its name
// and handle but no values, and makes every tree above it not whole. What could be read stays in
// the tree even when the answer is false.
bool RegReadTree(TRegKey key, TRegTree& tree, int maxDepth)
{
    tree.Key = std::move(key);
    tree.Values.clear();
    tree.SubKeys.clear();
    tree.Whole = false;
    tree.Settled = false;
    DWORD subKeys = 0, longestSubKey = 0, values = 0, longestName = 0, longestData = 0;
    const HKEY opened = tree.Key;
    // The last write time is taken before the values are read. A write that comes during the
    // reading then gives the key a later time than the one kept, and RegTreeCurrent notices.
    if (maxDepth < 1 || RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subKeys, &longestSubKey, nullptr, &values,
                                         &longestName, &longestData, nullptr, &tree.LastWrite) != ERROR_SUCCESS)
        return false;
    bool whole = ReadRawValues(opened, values, longestName, longestData, tree.Values);
    std::vector<wchar_t> name(longestSubKey + 1);
    tree.SubKeys.reserve(subKeys);
    for (DWORD index = 0; index < subKeys; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        TRegKey sub;
        if (RegEnumKeyExW(opened, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            !RegOpenKeyRead(opened, std::wstring(name.data(), length), sub)) {
            whole = false;
            continue;
        }
        TRegTree& child = tree.SubKeys.emplace_back();
        child.Name.assign(name.data(), length);
        // The recursive call stands first so that it runs even when whole is already false; the
        // other way round, later sub-keys would stay unread after one failure.
        whole = RegReadTree(std::move(sub), child, maxDepth - 1) && whole;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    tree.Settled = FileTimeValue(now) >= FileTimeValue(tree.LastWrite) + SettleTime;
    tree.Whole = whole;
    return whole;
}

// The flags are tested first, so a tree that is not whole or not settled is rejected without
// asking the registry. For the others the last write time and both counts must match.
bool RegTreeCurrent(const TRegTree& tree)
{
    DWORD subKeys = 0, values = 0;
    FILETIME written{};
    if (!tree.Whole || !tree.Settled ||
        RegQueryInfoKeyW(tree.Key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, &written) != ERROR_SUCCESS ||
        CompareFileTime(&written, &tree.LastWrite) != 0 || values != tree.Values.size() ||
        subKeys != tree.SubKeys.size())
        return false;
    // Each sub-key has to be asked itself, because changing a value in a sub-key does not alter
    // the last write time of its parent.
    for (const TRegTree& sub : tree.SubKeys)
        if (!RegTreeCurrent(sub))
            return false;
    return true;
}

bool RegWriteTree(HKEY root, const std::wstring& subKey, const TRegTree& tree)
{
    TRegKey key;
    if (!RegCreateKeyWrite(root, subKey, key))
        return false;
    bool landed = true;
    for (const TRegRawValue& value : tree.Values)
        landed = RegWriteRaw(key, value.Name.str(), value.Type, value.Data) && landed;
    for (const TRegTree& sub : tree.SubKeys)
        landed = RegWriteTree(key, sub.Name, sub) && landed;
    return landed;
}
