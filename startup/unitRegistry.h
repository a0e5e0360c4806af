#pragma once
// The registry layer: every registry access of the program goes through
// these functions, which fix the access rights and the string handling.
// Failures are results (false), never messages. No function adds a WOW64
// view flag: the 32-bit program sees the view the system gives it.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/unitHandles.h"
#include "common/unitSharedText.h"

// What a test may change in the layer: DenyMachineWrites makes every key
// below HKEY_LOCAL_MACHINE open for reading only, as for a user without
// administrator rights (Wine lets every process write there); DenyWrites
// does so for the keys it answers true for, asked with a key's full name
// ("HKEY_LOCAL_MACHINE\Software\..."), however the key is reached, also
// through a parent key's handle.
struct TRegistryHooks {
    bool DenyMachineWrites = false;
    std::function<bool(const std::wstring& FullName)> DenyWrites;
    // Told of each string value written and each value deleted, in order,
    // with the key as opened: a key stores its values in the order they
    // were created, which the IDE loads them in and Wine's enumeration does
    // not show.
    std::function<void(HKEY Key, const std::wstring& Name, bool Deleted)> ValueChanged;
};
extern TRegistryHooks RegistryHooks;

// Owns one open key and closes it when it goes out of scope. The closer
// lives in the layer: no other file calls the registry API.
struct TRegKeyCloser { static void Close(HKEY key); };
using TRegKey = TOwnedHandle<HKEY, TRegKeyCloser>;

bool RegOpenKeyRead(HKEY root, const std::wstring& subKey, HKEY& key);
bool RegCreateKeyWrite(HKEY root, const std::wstring& subKey, HKEY& key);
// Opens an existing key with the writing rights, never creating it.
bool RegOpenKeyWrite(HKEY root, const std::wstring& subKey, HKEY& key);
// Opens a key of the merged class view for reading: the current user's
// classes ("Software\Classes") where they hold the key, else the machine's
// (HKEY_CLASSES_ROOT). Done here rather than left to HKEY_CLASSES_ROOT,
// which on some systems (Wine) shows the machine's classes only.
bool RegOpenClassKeyRead(const std::wstring& subKey, HKEY& key);
bool RegDeleteKeyTree(HKEY root, const std::wstring& subKey);
// As above, and a key or value that is not there counts as removed.
bool RegRemoveKeyTree(HKEY root, const std::wstring& subKey);
bool RegRemoveValueIfPresent(HKEY key, const std::wstring& name);
bool RegMoveKey(HKEY sourceRoot, const std::wstring& sourceKey,
                HKEY targetRoot, const std::wstring& targetKey);
bool RegValueExists(HKEY key, const std::wstring& name);
// The text of a string value: every character of its data up to the first
// null (a value without a terminator keeps its last character, one with an
// embedded null ends there). The value's type is not examined.
bool RegReadString(HKEY key, const std::wstring& name, std::wstring& value);
void RegReadStringDef(HKEY key, const std::wstring& name, std::wstring& value);
bool RegWriteString(HKEY key, const std::wstring& name, const std::wstring& value);

// The names of a key's values and of its sub-keys, in the registry's order;
// empty when the key cannot be examined.
std::vector<std::wstring> RegValueNames(HKEY key);
std::vector<std::wstring> RegSubKeyNames(HKEY key);
// The same, false when the key cannot be examined or a name cannot be read.
bool RegSubKeyNamesRead(HKEY key, std::vector<std::wstring>& names);
// Deletes one value of a key (named apart from the Win32 macro RegDeleteValue).
bool RegRemoveValue(HKEY key, const std::wstring& name);

// Binary data, whatever the value's type. RegReadBinary reads the whole data;
// RegReadBinaryInto reads at most Size bytes straight into Buffer (Size
// becomes the count read) and fails, like the API, when the data is larger.
bool RegReadBinary(HKEY key, const std::wstring& name, std::vector<BYTE>& data);
bool RegReadBinaryInto(HKEY key, const std::wstring& name, void* buffer, DWORD& size);
// Stores the bytes as a REG_BINARY value.
bool RegWriteBinary(HKEY key, const std::wstring& name, const void* data, DWORD size);

// One value exactly as stored: its name, type and raw data.
struct TRegRawValue {
    // Shared with the records loaded from it: a package's path as read.
    TSharedText Name;
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};
// Every value of a key with its type and raw bytes, in the registry's order;
// false when the key cannot be examined or a value cannot be read whole
// (Values then holds those that could).
bool RegRawValues(HKEY key, std::vector<TRegRawValue>& values);
// Stores raw bytes under the given type, whatever they hold.
bool RegWriteRaw(HKEY key, const std::wstring& name, DWORD type, const std::vector<BYTE>& data);
// A value's data read as a string value is (RegistryDataText's rule).
std::wstring RegValueText(const TRegRawValue& value);

// Opening a key for reading, telling a key that is not there from one that
// cannot be opened (no rights, a damaged hive).
enum TRegOpenResult { rorOpened, rorNotFound, rorFailed };
TRegOpenResult RegOpenKeyReadResult(HKEY root, const std::wstring& subKey, TRegKey& key);
// The same for writing (never creating the key).
TRegOpenResult RegOpenKeyWriteResult(HKEY root, const std::wstring& subKey, TRegKey& key);

// A key and everything below it as read at one moment: its values exactly
// as stored, its sub-keys, and what tells later whether it has been written
// since (RegTreeCurrent).
struct TRegTree {
    std::wstring Name; // as the registry spells it; empty for the key read
    // Kept open, so that asking whether the key was written since costs no
    // second opening; a key deleted meanwhile answers that it was.
    TRegKey Key;
    std::vector<TRegRawValue> Values;
    std::vector<TRegTree> SubKeys;
    FILETIME LastWrite{}; // the key's last write as it was before its values were read
    // Every value and sub-key here and below was read, none deeper than allowed.
    bool Whole = false;
    // Last written long enough before it was read that a later write cannot
    // carry the same time (the clock that stamps writes ticks coarsely on
    // some systems); a key written just before is read again at its next use.
    bool Settled = false;
};
// Reads an open key (kept in the tree) and its sub-keys down to maxDepth
// levels (1: the key alone); answers whether the tree is whole.
bool RegReadTree(TRegKey key, TRegTree& tree, int maxDepth);
// Whether the key and every key below it still hold exactly what the tree
// read: whole and settled when read, and none of them written since.
bool RegTreeCurrent(const TRegTree& tree);
// Writes the tree's values and sub-keys into the key (created as needed),
// over what it holds; true when every one of them landed.
bool RegWriteTree(HKEY root, const std::wstring& subKey, const TRegTree& tree);

// The string values of a key with their names, each read with its data in
// one enumeration call into buffers bounded by the key's longest name and
// data; Visit(name, text) runs for each value that could be read.
template <class TVisit>
void RegEnumStringValues(HKEY key, TVisit&& Visit);

// Opens or creates a key with exactly the given access rights (where a
// caller's rights are fixed by the stored format's history).
bool RegCreateKeyAccess(HKEY root, const std::wstring& subKey, REGSAM access, TRegKey& key);

// Change notification: a key opened only to be watched, and a one-shot
// asynchronous watch of it and its whole sub-tree (names and values) that
// signals Event at the first change.
bool RegOpenKeyNotify(HKEY root, const std::wstring& subKey, TRegKey& key);
bool RegNotifyChange(HKEY key, HANDLE event);

// The same rule for data already read: Size bytes at Data.
std::wstring RegistryDataText(const wchar_t* Data, DWORD Size);

// The buffers of one enumeration, sized once from the key's longest name and
// data. RegEnumStringValue reads the value at Index into them and answers its
// name and text; false when that value could not be read.
struct TRegValueBuffers {
    std::vector<wchar_t> Name;
    std::vector<wchar_t> Data;
    DWORD Count = 0;
    DWORD LongestData = 0;
};
bool RegPrepareValueBuffers(HKEY key, TRegValueBuffers& buffers);
bool RegEnumStringValue(HKEY key, DWORD index, TRegValueBuffers& buffers, std::wstring& name,
                        std::wstring& text);

template <class TVisit>
void RegEnumStringValues(HKEY key, TVisit&& Visit)
{
    TRegValueBuffers buffers;
    if (!RegPrepareValueBuffers(key, buffers))
        return;
    std::wstring name;
    std::wstring text;
    for (DWORD index = 0; index < buffers.Count; ++index)
        if (RegEnumStringValue(key, index, buffers, name, text))
            Visit(name, text);
}

// RAII conveniences over the two openers.
inline bool RegOpenKeyRead(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return RegOpenKeyRead(root, subKey, *key.Put());
}
inline bool RegCreateKeyWrite(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return RegCreateKeyWrite(root, subKey, *key.Put());
}
inline bool RegOpenKeyWrite(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return RegOpenKeyWrite(root, subKey, *key.Put());
}
inline bool RegOpenClassKeyRead(const std::wstring& subKey, TRegKey& key)
{
    return RegOpenClassKeyRead(subKey, *key.Put());
}
