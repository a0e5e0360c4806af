/*
 * Reads a fixed set of registry keys into value trees that can be compared with == and written
 * back. TakeSnapshot walks ListKeys and fills one place per key through the recursive ReadSnapKey;
 * RestoreSnapshot goes the other way through WriteSnapKey. Difference pairs two snapshots by
 * index, so both must come from the same ListKeys order, and turns them into an ordered list of
 * operations. ApplyOperations carries that list out in sequence, while WriteOperations saves it as
 * text.
 */
#pragma once
// The IDE's plugin list keys as one snapshot, for the benchmarks that save:
// taken before and after a save, put back between runs, compared, and
// turned into the writes and deletes that lead from one to the other. Works
// on the registry API directly and shares nothing with the program.
#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Gives the form used as map key for names and paths, so that spellings differing in case meet in
// one entry; the original spelling stays in the Name fields.
inline std::wstring Lower(std::wstring Text)
{
    for (wchar_t& c : Text)
        c = wchar_t(std::towlower(c));
    return Text;
}

// Equality covers the spelling of the name and the type as well as the bytes, so a value rewritten
// with the same data but another type counts as changed.
struct TSnapValue {
    std::wstring Name;
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
    bool operator==(const TSnapValue&) const = default;
};

// One key and everything below it; names compare ignoring case, as the
// registry's do.
struct TSnapKey {
    // Empty for the top key of a place, whose path is in TSnapPlace; ReadSnapKey fills it in for
    // subkeys.
    std::wstring Name;
    // Both maps are keyed by the lowered name, so two snapshots iterate in the same order whatever
    // order the registry enumerated.
    std::map<std::wstring, TSnapValue> Values;
    std::map<std::wstring, TSnapKey> SubKeys;
    bool operator==(const TSnapKey&) const = default;
};

struct TSnapPlace {
    HKEY Root = nullptr;
    std::wstring Path;
    // Tells a missing key from one that exists but is empty; Key stays empty in both cases.
    bool Exists = false;
    TSnapKey Key;
    bool operator==(const TSnapPlace&) const = default;
};

using TSnapshot = std::vector<TSnapPlace>;

// The six lists of the user and of the machine, and the program's parking keys.
inline std::vector<std::pair<HKEY, std::wstring>> ListKeys()
{
    // Six lists under three parents give 18 places, always in the same order.
    const wchar_t* lists[] = {L"Disabled IDE Packages", L"Known IDE Packages", L"Disabled Packages",
                              L"Known Packages",        L"Disabled Experts",   L"Experts"};
    std::vector<std::pair<HKEY, std::wstring>> keys;
    for (const wchar_t* list : lists) {
        keys.emplace_back(HKEY_CURRENT_USER, std::wstring(L"Software\\Embarcadero\\BDS\\20.0\\") + list);
        keys.emplace_back(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Embarcadero\\BDS\\20.0\\") + list);
        keys.emplace_back(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\D101Vorlane\\") + list);
    }
    return keys;
}

// Adds what it can read and skips what it can't: a failed query leaves Snap as it was, and a value
// or subkey that fails to read is simply absent from the snapshot.
inline void ReadSnapKey(HKEY Key, TSnapKey& Snap)
{
    DWORD values = 0, longestName = 0, longestData = 0, subKeys = 0, longestSub = 0;
    if (RegQueryInfoKeyW(Key, nullptr, nullptr, nullptr, &subKeys, &longestSub, nullptr, &values, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The reported name lengths leave out the terminating null, hence the extra character; one
    // buffer serves both value names and subkey names.
    std::vector<wchar_t> name(std::max(longestName, longestSub) + 1);
    std::vector<BYTE> data(longestData + 1);
    for (DWORD index = 0; index < values; ++index) {
        // Both sizes are in and out: the call replaces them with the actual lengths. They must be
        // set to the full capacity on each pass, or a 4-character name would leave too little room
        // for a longer one after it.
        DWORD length = DWORD(name.size()), size = DWORD(data.size()), type = 0;
        if (RegEnumValueW(Key, index, name.data(), &length, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            continue;
        TSnapValue value{std::wstring(name.data(), length), type, std::vector<BYTE>(data.begin(), data.begin() + size)};
        Snap.Values[Lower(value.Name)] = std::move(value);
    }
    for (DWORD index = 0; index < subKeys; ++index) {
        DWORD length = DWORD(name.size());
        if (RegEnumKeyExW(Key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        const std::wstring subName(name.data(), length);
        HKEY sub = nullptr;
        if (RegOpenKeyExW(Key, subName.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        // Map references stay valid while other entries are added, and the recursion fills only
        // the child's own maps.
        TSnapKey& child = Snap.SubKeys[Lower(subName)];
        child.Name = subName;
        ReadSnapKey(sub, child);
        RegCloseKey(sub);
    }
}

inline TSnapshot TakeSnapshot()
{
    TSnapshot snapshot;
    for (const auto& [root, path] : ListKeys()) {
        // The reference holds only until the next emplace_back, which may move the places, so it
        // is not kept beyond this pass.
        TSnapPlace& place = snapshot.emplace_back();
        place.Root = root;
        place.Path = path;
        HKEY key = nullptr;
        place.Exists = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (place.Exists) {
            ReadSnapKey(key, place.Key);
            RegCloseKey(key);
        }
    }
    return snapshot;
}

// Creates the key even when it has no values, then its contents. It only adds or overwrites;
// removing surplus entries is left to the caller's earlier delete.
inline bool WriteSnapKey(HKEY Parent, const std::wstring& Path, const TSnapKey& Snap)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(Parent, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    // The write stands before "&& ok" so that one failure is remembered without skipping the
    // remaining values; the subkeys below follow the same pattern.
    for (const auto& [lower, value] : Snap.Values)
        ok = RegSetValueExW(key, value.Name.c_str(), 0, value.Type, value.Data.data(), DWORD(value.Data.size())) ==
                 ERROR_SUCCESS &&
             ok;
    for (const auto& [lower, sub] : Snap.SubKeys)
        ok = WriteSnapKey(key, sub.Name, sub) && ok;
    RegCloseKey(key);
    return ok;
}

// Puts every key back exactly as the snapshot holds it.
inline bool RestoreSnapshot(const TSnapshot& Snapshot)
{
    bool ok = true;
    for (const TSnapPlace& place : Snapshot) {
        // The delete comes first because WriteSnapKey leaves extra values and subkeys standing.
        // Its result isn't counted, since a key that is already missing also returns an error. A
        // place that didn't exist stays deleted.
        SHDeleteKeyW(place.Root, place.Path.c_str());
        if (place.Exists)
            ok = WriteSnapKey(place.Root, place.Path, place.Key) && ok;
    }
    return ok;
}

// Counts values at every depth but not the keys: two values plus a subkey holding three give 5.
inline int CountValues(const TSnapKey& Key)
{
    int count = int(Key.Values.size());
    for (const auto& [lower, sub] : Key.SubKeys)
        count += CountValues(sub);
    return count;
}

// ---- The writes and deletes between two snapshots ----------------------------

// One registry operation of a bare save: a key tree deleted, a key created,
// a value written, a value deleted.
struct TRegOperation {
    wchar_t Kind = L'W'; // 'D' key tree, 'K' key, 'W' value, 'X' value
    bool Machine = false;
    std::wstring Path;
    // Empty for 'D' and 'K', which act on Path alone; Type and Data carry meaning only for 'W'.
    std::wstring Name;
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

inline TRegOperation Operation(wchar_t Kind, bool Machine, const std::wstring& Path, const std::wstring& Name = {},
                               DWORD Type = REG_NONE, const std::vector<BYTE>& Data = {})
{
    return {Kind, Machine, Path, Name, Type, Data};
}

// Before is null for a key that is new, which then gets a 'K' and a 'W' for each value, as do all
// keys below it. For an existing key with a=1, b=2 before and b=3, c=4 after, the result is W b, W
// c, X a.
inline void DiffKey(bool Machine, const std::wstring& Path, const TSnapKey* Before, const TSnapKey& After,
                    std::vector<TRegOperation>& Operations)
{
    if (!Before)
        Operations.push_back(Operation(L'K', Machine, Path));
    for (const auto& [lower, value] : After.Values) {
        const TSnapValue* old = nullptr;
        if (Before)
            if (const auto found = Before->Values.find(lower); found != Before->Values.end())
                old = &found->second;
        if (!old || !(*old == value))
            Operations.push_back(Operation(L'W', Machine, Path, value.Name, value.Type, value.Data));
    }
    if (Before) {
        for (const auto& [lower, value] : Before->Values)
            if (!After.Values.contains(lower))
                Operations.push_back(Operation(L'X', Machine, Path, value.Name));
        // One 'D' removes the whole subtree, so nothing is listed for the values and keys inside
        // it.
        for (const auto& [lower, sub] : Before->SubKeys)
            if (!After.SubKeys.contains(lower))
                Operations.push_back(Operation(L'D', Machine, Path + L"\\" + sub.Name));
    }
    // Subkeys come after their parent's own operations, so a new parent is created before its
    // children.
    for (const auto& [lower, sub] : After.SubKeys) {
        const TSnapKey* old = nullptr;
        if (Before)
            if (const auto found = Before->SubKeys.find(lower); found != Before->SubKeys.end())
                old = &found->second;
        DiffKey(Machine, Path + L"\\" + sub.Name, old, sub, Operations);
    }
}

// What leads from Before to After: the fewest writes and deletes.
inline std::vector<TRegOperation> Difference(const TSnapshot& Before, const TSnapshot& After)
{
    std::vector<TRegOperation> operations;
    for (std::size_t index = 0; index < Before.size() && index < After.size(); ++index) {
        const TSnapPlace& before = Before[index];
        const TSnapPlace& after = After[index];
        const bool machine = before.Root == HKEY_LOCAL_MACHINE;
        // A place missing afterwards needs one tree delete if it was there before, and nothing
        // otherwise.
        if (!after.Exists) {
            if (before.Exists)
                operations.push_back(Operation(L'D', machine, before.Path));
            continue;
        }
        DiffKey(machine, after.Path, before.Exists ? &before.Key : nullptr, after.Key, operations);
    }
    return operations;
}

// Keys opened once each, as any program writing many values would.
class TOpenedKeys {
public:
    TOpenedKeys() = default;
    TOpenedKeys(const TOpenedKeys&) = delete;
    TOpenedKeys& operator=(const TOpenedKeys&) = delete;
    ~TOpenedKeys()
    {
        for (auto& [path, key] : FKeys)
            RegCloseKey(key);
    }
    HKEY Get(bool Machine, const std::wstring& Path)
    {
        // The prefix keeps the same path under the two roots apart, and lowering it lets different
        // spellings share one handle.
        const std::wstring id = (Machine ? L"M\\" : L"U\\") + Lower(Path);
        const auto found = FKeys.find(id);
        if (found != FKeys.end())
            return found->second;
        HKEY key = nullptr;
        // Opens the key or creates it when missing. A failure returns null and isn't stored, so
        // the next request for that path tries again. The handles belong to this object and
        // callers must not close them.
        if (RegCreateKeyExW(Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, Path.c_str(), 0, nullptr, 0,
                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return nullptr;
        FKeys[id] = key;
        return key;
    }

private:
    std::map<std::wstring, HKEY> FKeys;
};

// Makes the operations and nothing else; answers how many failed.
inline int ApplyOperations(const std::vector<TRegOperation>& Operations)
{
    TOpenedKeys keys;
    int failures = 0;
    for (const TRegOperation& operation : Operations) {
        // Starts as false, so an operation of an unknown kind counts as a failure.
        bool ok = false;
        switch (operation.Kind) {
        // This bypasses the opened keys, so a handle held for a key in the deleted tree would no
        // longer be usable. Lists from Difference never write below a tree they delete.
        case L'D':
            ok = SHDeleteKeyW(operation.Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, operation.Path.c_str()) ==
                 ERROR_SUCCESS;
            break;
        case L'K':
            ok = keys.Get(operation.Machine, operation.Path) != nullptr;
            break;
        case L'W': {
            const HKEY key = keys.Get(operation.Machine, operation.Path);
            ok = key && RegSetValueExW(key, operation.Name.c_str(), 0, operation.Type, operation.Data.data(),
                                       DWORD(operation.Data.size())) == ERROR_SUCCESS;
            break;
        }
        case L'X': {
            const HKEY key = keys.Get(operation.Machine, operation.Path);
            ok = key && RegDeleteValueW(key, operation.Name.c_str()) == ERROR_SUCCESS;
            break;
        }
        }
        failures += ok ? 0 : 1;
    }
    return failures;
}

// The operations as a file for bare_ok.exe: one per line, tab-separated
// fields, the data in hexadecimal; UTF-16LE.
inline bool WriteOperations(const std::wstring& FileName, const std::vector<TRegOperation>& Operations)
{
    std::wstring text;
    // Two hex digits and the terminating null.
    wchar_t hex[3];
    for (const TRegOperation& operation : Operations) {
        text += operation.Kind;
        text += operation.Machine ? L"\tM\t" : L"\tU\t";
        // A DWORD value of 1 named Count for the user ends up as W, U, the path, Count, 4 and
        // 01000000; fields that don't apply stay empty, but their tabs remain.
        text += operation.Path + L"\t" + operation.Name + L"\t" + std::to_wstring(operation.Type) + L"\t";
        for (BYTE b : operation.Data) {
            swprintf(hex, 3, L"%02x", b);
            text += hex;
        }
        text += L"\n";
    }
    // Binary mode keeps the bytes as they are; text mode would put a single carriage return byte
    // before each newline byte and shift the UTF-16 units after it.
    FILE* file = _wfopen(FileName.c_str(), L"wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(text.data(), sizeof(wchar_t), text.size(), file) == text.size();
    // fclose runs first, so the file is closed even after a short write, and an error while
    // flushing the last buffer also gives false.
    return std::fclose(file) == 0 && ok;
}

} // namespace bench
