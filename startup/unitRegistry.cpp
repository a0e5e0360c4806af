#include "startup/unitRegistry.h"

#include <shlwapi.h>

#include <utility>

namespace {
constexpr REGSAM KeyReadAccess = KEY_READ;                                      // 0x20019
constexpr REGSAM KeyWriteAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY; // 0x2001F
}

void TRegKeyCloser::Close(HKEY key)
{
    RegCloseKey(key);
}

bool RegOpenKeyRead(HKEY root, const std::wstring& subKey, HKEY& key)
{
    key = nullptr;
    LONG rc = RegOpenKeyExW(root, subKey.c_str(), 0, KeyReadAccess, &key);
    if (rc != ERROR_SUCCESS)
        key = nullptr;
    return rc == ERROR_SUCCESS;
}

bool RegCreateKeyWrite(HKEY root, const std::wstring& subKey, HKEY& key)
{
    key = nullptr;
    LONG rc = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KeyWriteAccess, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        key = nullptr;
    return rc == ERROR_SUCCESS;
}

bool RegOpenKeyWrite(HKEY root, const std::wstring& subKey, HKEY& key)
{
    key = nullptr;
    LONG rc = RegOpenKeyExW(root, subKey.c_str(), 0, KeyWriteAccess, &key);
    if (rc != ERROR_SUCCESS)
        key = nullptr;
    return rc == ERROR_SUCCESS;
}

bool RegOpenClassKeyRead(const std::wstring& subKey, HKEY& key)
{
    return RegOpenKeyRead(HKEY_CURRENT_USER, L"Software\\Classes\\" + subKey, key) ||
           RegOpenKeyRead(HKEY_CLASSES_ROOT, subKey, key);
}

bool RegCreateKeyAccess(HKEY root, const std::wstring& subKey, REGSAM access, TRegKey& key)
{
    return RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                           key.Put(), nullptr) == ERROR_SUCCESS;
}

bool RegOpenKeyNotify(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return RegOpenKeyExW(root, subKey.c_str(), 0, KEY_NOTIFY, key.Put()) == ERROR_SUCCESS;
}

bool RegNotifyChange(HKEY key, HANDLE event)
{
    return RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, event, TRUE)
           == ERROR_SUCCESS;
}

bool RegDeleteKeyTree(HKEY root, const std::wstring& subKey)
{
    return SHDeleteKeyW(root, subKey.c_str()) == ERROR_SUCCESS;
}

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
    source.Close();
    // Only a complete copy may remove the original: a failed copy keeps it.
    if (copied)
        RegDeleteKeyTree(sourceRoot, sourceKey);
    return copied;
}

bool RegValueExists(HKEY key, const std::wstring& name)
{
    return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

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

void RegReadStringDef(HKEY key, const std::wstring& name, std::wstring& value)
{
    if (!RegReadString(key, name, value))
        value.clear();
}

bool RegWriteString(HKEY key, const std::wstring& name, const std::wstring& value)
{
    const BYTE* data = value.empty() ? nullptr : reinterpret_cast<const BYTE*>(value.c_str());
    DWORD size = value.empty() ? 0 : static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, data, size) == ERROR_SUCCESS;
}

std::vector<std::wstring> RegValueNames(HKEY key)
{
    std::vector<std::wstring> names;
    DWORD count = 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    std::vector<wchar_t> buffer(longest + 1);
    for (DWORD index = 0; index < count; ++index) {
        DWORD length = static_cast<DWORD>(buffer.size());
        if (RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            names.emplace_back(buffer.data(), length);
    }
    return names;
}

std::vector<std::wstring> RegSubKeyNames(HKEY key)
{
    std::vector<std::wstring> names;
    DWORD count = 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    std::vector<wchar_t> buffer(longest + 1);
    for (DWORD index = 0; index < count; ++index) {
        DWORD length = static_cast<DWORD>(buffer.size());
        if (RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            names.emplace_back(buffer.data(), length);
    }
    return names;
}

bool RegRemoveValue(HKEY key, const std::wstring& name)
{
    return RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS;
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
    DWORD size = buffers.LongestData;
    if (RegEnumValueW(key, index, buffers.Name.data(), &nameLength, nullptr, nullptr,
                      reinterpret_cast<BYTE*>(buffers.Data.data()), &size) != ERROR_SUCCESS)
        return false;
    name.assign(buffers.Name.data(), nameLength);
    const DWORD available = static_cast<DWORD>(buffers.Data.size() * sizeof(wchar_t));
    text = RegistryDataText(buffers.Data.data(), size < available ? size : available);
    return true;
}

bool RegReadBinary(HKEY key, const std::wstring& name, std::vector<BYTE>& data)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> bytes(size);
    DWORD read = size;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, bytes.data(), &read) != ERROR_SUCCESS)
        return false;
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

bool ReadKeyContent(HKEY key, TRegKeySnapshot& snapshot)
{
    snapshot.Existed = true;
    bool whole = true;
    for (const std::wstring& name : RegValueNames(key)) {
        TRegKeySnapshot::TValue value;
        value.Name = name;
        DWORD size = 0;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size) != ERROR_SUCCESS) {
            whole = false;
            continue;
        }
        value.Data.resize(size);
        if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, value.Data.data(), &size) != ERROR_SUCCESS) {
            whole = false;
            continue;
        }
        value.Data.resize(size);
        snapshot.Values.push_back(std::move(value));
    }
    for (const std::wstring& name : RegSubKeyNames(key)) {
        TRegKeySnapshot sub;
        sub.Name = name;
        TRegKey subKey;
        whole = RegOpenKeyRead(key, name, subKey) && ReadKeyContent(subKey, sub) && whole;
        snapshot.SubKeys.push_back(std::move(sub));
    }
    return whole;
}

bool WriteKeyContent(HKEY key, const TRegKeySnapshot& snapshot)
{
    bool whole = true;
    for (const std::wstring& name : RegValueNames(key))
        whole = RegRemoveValue(key, name) && whole;
    for (const std::wstring& name : RegSubKeyNames(key))
        whole = RegDeleteKeyTree(key, name) && whole;
    for (const TRegKeySnapshot::TValue& value : snapshot.Values)
        whole = RegSetValueExW(key, value.Name.c_str(), 0, value.Type, value.Data.data(),
                               static_cast<DWORD>(value.Data.size())) == ERROR_SUCCESS && whole;
    for (const TRegKeySnapshot& sub : snapshot.SubKeys) {
        TRegKey subKey;
        whole = RegCreateKeyWrite(key, sub.Name, subKey) && WriteKeyContent(subKey, sub) && whole;
    }
    return whole;
}

} // namespace

bool RegTakeSnapshot(HKEY root, const std::wstring& subKey, TRegKeySnapshot& snapshot)
{
    snapshot = {};
    TRegKey key;
    if (!RegOpenKeyRead(root, subKey, key)) {
        // Missing is a state like any other; anything else is unknown.
        TRegKey probe;
        return RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, probe.Put()) == ERROR_FILE_NOT_FOUND;
    }
    return ReadKeyContent(key, snapshot);
}

bool RegRestoreSnapshot(HKEY root, const std::wstring& subKey, const TRegKeySnapshot& snapshot)
{
    if (!snapshot.Existed) {
        TRegKey probe;
        if (!RegOpenKeyRead(root, subKey, probe))
            return true;
        probe.Close();
        return RegDeleteKeyTree(root, subKey);
    }
    TRegKey key;
    return RegCreateKeyWrite(root, subKey, key) && WriteKeyContent(key, snapshot);
}
