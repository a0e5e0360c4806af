#pragma once
// The registry layer: every registry access of the program goes through
// these functions, which fix the access rights and the string handling.
// Failures are results (false), never messages. No function adds a WOW64
// view flag: the 32-bit program sees the view the system gives it.
#include <windows.h>

#include <string>
#include <vector>

#include "common/unitHandles.h"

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
// Deletes one value of a key (named apart from the Win32 macro RegDeleteValue).
bool RegRemoveValue(HKEY key, const std::wstring& name);

// Binary data, whatever the value's type. RegReadBinary reads the whole data;
// RegReadBinaryInto reads at most Size bytes straight into Buffer (Size
// becomes the count read) and fails, like the API, when the data is larger.
bool RegReadBinary(HKEY key, const std::wstring& name, std::vector<BYTE>& data);
bool RegReadBinaryInto(HKEY key, const std::wstring& name, void* buffer, DWORD& size);
// Stores the bytes as a REG_BINARY value.
bool RegWriteBinary(HKEY key, const std::wstring& name, const void* data, DWORD size);

// The string values of a key with their names, each read with its data in
// one enumeration call into buffers bounded by the key's longest name and
// data; Visit(name, text) runs for each value that could be read.
template <class TVisit>
void RegEnumStringValues(HKEY key, TVisit&& Visit);

// A key's whole content held in memory (its values with their types and
// data, its sub-keys below it), so that a change that failed part-way can
// be taken back.
struct TRegKeySnapshot {
    struct TValue {
        std::wstring Name;
        DWORD Type = REG_NONE;
        std::vector<BYTE> Data;
    };
    std::wstring Name; // of a sub-key; empty for the key taken
    bool Existed = false;
    std::vector<TValue> Values;
    std::vector<TRegKeySnapshot> SubKeys;
};
// Takes the key's content; a missing key gives a snapshot that says so.
// False when the key exists but could not be read whole.
bool RegTakeSnapshot(HKEY root, const std::wstring& subKey, TRegKeySnapshot& snapshot);
// Makes the key hold exactly the snapshot's content again (a key that did
// not exist is deleted). The key itself is kept, not re-created. False when
// something could not be put back.
bool RegRestoreSnapshot(HKEY root, const std::wstring& subKey, const TRegKeySnapshot& snapshot);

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
