// The registry layer on the real (Wine) registry.
#include <gtest/gtest.h>

#include "helpers.h"
#include "startup/unitRegistry.h"

#include <algorithm>
#include <map>

using namespace startuptest;

namespace {

// Checks the registry functions against keys built below a TScratchKey. Where stored bytes matter,
// one side of the round trip goes through the plain test helpers SetValue and GetValue, so a
// mistake shared by the layer's own reading and writing cannot hide. ReadString opens the key and
// reads through the layer, starting from a marker text: a failed read returns the marker, which
// sets it apart from a value that is really empty. The later tests cover creating, deleting and
// moving whole keys, including what must remain after a failure.
std::wstring ReadString(const std::wstring& subKey, const std::wstring& name, bool& ok,
                        const std::wstring& initial = L"untouched")
{
    TRegKey key;
    std::wstring value = initial;
    ok = RegOpenKeyRead(HKEY_CURRENT_USER, subKey, key) && RegReadString(key, name, value);
    return value;
}

// Stores exactly these bytes. The registry adds a terminator to string data
// that lacks one when a null follows it in memory, so a character follows.
void SetStoredBytes(const std::wstring& subKey, const std::wstring& name, DWORD type,
                    std::vector<BYTE> data)
{
    // Taken before the extra bytes are appended, so they lie behind the data in memory but are not
    // part of the value.
    const DWORD size = static_cast<DWORD>(data.size());
    data.insert(data.end(), {'Z', 0, 0, 0});
    SetValue(HKEY_CURRENT_USER, subKey, name, type, data.data(), size);
}

// One stored value and its reading: Expected is the result of the read call, ExpectedText the
// string it must deliver.
struct TStoredValue {
    const wchar_t* Name;
    DWORD Type;
    std::vector<BYTE> Data;
    bool Expected;
    std::wstring ExpectedText;
};

} // namespace

TEST(RegistryLayer, ReadsStringsWhateverTheirData)
{
    TScratchKey scratch;
    // The text length is the byte count halved and rounded down, then cut at the first null. One
    // byte gives 0 characters, three bytes give 1, and the ten bytes of nullBeforeTheEnd give 5,
    // cut to "ab". The type is not held against a value: binary data is read as text too, and %X%
    // is not expanded.
    const std::vector<TStoredValue> cases = {
        {L"text", REG_SZ, {'a', 0, 'b', 0, 'c', 0, 0, 0}, true, L"abc"},
        {L"emptyText", REG_SZ, {0, 0}, true, L""},
        {L"noData", REG_SZ, {}, true, L""},
        {L"expandable", REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}, true, L"%X%"},
        {L"oneByte", REG_BINARY, {'a'}, true, L""},
        // Every character counts, the text ends at the first null.
        {L"unterminated", REG_SZ, {'a', 0, 'b', 0, 'c', 0}, true, L"abc"},
        {L"oneCharUnterminated", REG_SZ, {'a', 0}, true, L"a"},
        {L"nullBeforeTheEnd", REG_SZ, {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0}, true, L"ab"},
        {L"twoTerminators", REG_SZ, {'a', 0, 0, 0, 0, 0}, true, L"a"},
        {L"leadingNull", REG_SZ, {0, 0, 'a', 0}, true, L""},
        {L"halfCharacterAtTheEnd", REG_BINARY, {'a', 0, 'b'}, true, L"a"},
    };
    for (const TStoredValue& c : cases)
        SetStoredBytes(scratch.Path(), c.Name, c.Type, c.Data);
    for (const TStoredValue& c : cases) {
        DWORD type = 0;
        std::vector<BYTE> stored;
        ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, scratch.Path(), c.Name, type, stored));
        // Confirms that the registry kept the exact bytes. Had it added a terminator, the
        // unterminated cases would test something else.
        ASSERT_EQ(stored, c.Data) << c.Name;
        bool ok = false;
        // The string starts as "untouched", so an empty result proves that the read really cleared
        // it.
        std::wstring value = ReadString(scratch.Path(), c.Name, ok);
        EXPECT_EQ(ok, c.Expected) << c.Name;
        EXPECT_EQ(value, c.ExpectedText) << c.Name;
    }
    // The enumeration reads name and data in one call and keeps the same rule.
    std::map<std::wstring, std::wstring> enumerated;
    TRegKey key;
    ASSERT_TRUE(RegOpenKeyRead(HKEY_CURRENT_USER, scratch.Path(), key));
    RegEnumStringValues(key, [&](const std::wstring& name, const std::wstring& text) {
        enumerated[name] = text;
    });
    // The count has to be checked before the loop, because operator[] inserts an empty text for a
    // missing name, and several cases expect exactly that.
    EXPECT_EQ(enumerated.size(), cases.size());
    for (const TStoredValue& c : cases)
        EXPECT_EQ(enumerated[c.Name], c.ExpectedText) << c.Name;
}

TEST(RegistryLayer, ListsNamesDeletesValuesAndKeepsBinaryDataByteForByte)
{
    TScratchKey scratch;
    SetString(HKEY_CURRENT_USER, scratch.Path(), L"a", L"1");
    // Names of very different length show that the enumeration is not limited by the length of the
    // first one.
    SetString(HKEY_CURRENT_USER, scratch.Path(), L"a much longer value name", L"2");
    SetString(HKEY_CURRENT_USER, scratch.Sub(L"Delphi"), L"x", L"3");
    SetString(HKEY_CURRENT_USER, scratch.Sub(L"CBuilder and more"), L"y", L"4");
    TRegKey key;
    // This key is also used for listing and reading further down, so the write access it asks for
    // must include read access.
    ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, scratch.Path(), key));
    // Zeros inside and 0xff show that the data is not treated as text or cut at a null.
    const std::vector<BYTE> bytes = {1, 0, 0, 0, 0xff, 0, 7};
    ASSERT_TRUE(RegWriteBinary(key, L"bytes", bytes.data(), static_cast<DWORD>(bytes.size())));

    // The registry promises no order for names, so both sides are compared sorted. The list is
    // taken by value and the caller's stays as it was.
    auto sorted = [](std::vector<std::wstring> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(RegValueNames(key)),
              (std::vector<std::wstring>{L"a", L"a much longer value name", L"bytes"}));
    EXPECT_EQ(sorted(RegSubKeyNames(key)), (std::vector<std::wstring>{L"CBuilder and more", L"Delphi"}));

    DWORD type = 0;
    std::vector<BYTE> stored;
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, scratch.Path(), L"bytes", type, stored));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    std::vector<BYTE> read;
    ASSERT_TRUE(RegReadBinary(key, L"bytes", read));
    EXPECT_EQ(read, bytes);
    // Into a fixed buffer: data larger than the buffer fails and leaves it alone.
    BYTE small[4] = {9, 9, 9, 9};
    // Holds the capacity on entry and the byte count after success. The value has 7 bytes, so 4
    // are too few, while 8 suffice and the size comes back as 7.
    DWORD size = sizeof(small);
    EXPECT_FALSE(RegReadBinaryInto(key, L"bytes", small, size));
    EXPECT_EQ(small[0], 9);
    BYTE large[8] = {};
    // Set again because the failed call may have changed it.
    size = sizeof(large);
    ASSERT_TRUE(RegReadBinaryInto(key, L"bytes", large, size));
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(std::vector<BYTE>(large, large + size), bytes);

    EXPECT_TRUE(RegRemoveValue(key, L"a"));
    // A second removal finds nothing and reports failure, so the result tells whether a value was
    // really deleted.
    EXPECT_FALSE(RegRemoveValue(key, L"a"));
    EXPECT_FALSE(RegValueExists(key, L"a"));
    // The vector still holds the seven bytes from the earlier read, which the failed read must not
    // clear.
    EXPECT_FALSE(RegReadBinary(key, L"a", read));
    EXPECT_EQ(read, bytes) << "a failed read leaves the data alone";
}

TEST(RegistryLayer, MissingValueFailsAndLeavesTheStringAlone)
{
    TScratchKey scratch;
    SetString(HKEY_CURRENT_USER, scratch.Path(), L"other", L"x");
    // Starts as true so that the false checked below must come from the read.
    bool ok = true;
    EXPECT_EQ(ReadString(scratch.Path(), L"missing", ok), L"untouched");
    EXPECT_FALSE(ok);

    TRegKey key;
    ASSERT_TRUE(RegOpenKeyRead(HKEY_CURRENT_USER, scratch.Path(), key));
    std::wstring value = L"untouched";
    // Unlike RegReadString, this variant replaces the old text with an empty one when the value is
    // missing, so a caller cannot carry on with a stale string.
    RegReadStringDef(key, L"missing", value);
    EXPECT_EQ(value, L"");
    RegReadStringDef(key, L"other", value);
    EXPECT_EQ(value, L"x");
}

TEST(RegistryLayer, WritesStringsAsTerminatedRegSz)
{
    TScratchKey scratch;
    {
        TRegKey key;
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, scratch.Path(), key));
        EXPECT_TRUE(RegWriteString(key, L"empty", L""));
        EXPECT_TRUE(RegWriteString(key, L"text", L"C:\\\u00e9"));
    }
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, scratch.Path(), L"empty", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // An empty string is stored with no data at all, not even a terminator. The reading side
    // accepts this as an empty text.
    EXPECT_EQ(data.size(), 0u);
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, scratch.Path(), L"text", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Four characters and the terminator, two bytes each with the low byte first, make 10 bytes;
    // the accented letter U+00E9 becomes 0xe9, 0.
    EXPECT_EQ(data, (std::vector<BYTE>{'C', 0, ':', 0, '\\', 0, 0xe9, 0, 0, 0}));

    bool ok = false;
    EXPECT_EQ(ReadString(scratch.Path(), L"text", ok), L"C:\\\u00e9");
    EXPECT_TRUE(ok);
}

TEST(RegistryLayer, ValueExistsForAnyType)
{
    TScratchKey scratch;
    DWORD number = 7;
    SetValue(HKEY_CURRENT_USER, scratch.Path(), L"number", REG_DWORD, &number, sizeof(number));
    // The empty name addresses the key's default value, which counts as existing once it is set.
    SetString(HKEY_CURRENT_USER, scratch.Path(), L"", L"default");
    TRegKey key;
    ASSERT_TRUE(RegOpenKeyRead(HKEY_CURRENT_USER, scratch.Path(), key));
    EXPECT_TRUE(RegValueExists(key, L"number"));
    EXPECT_TRUE(RegValueExists(key, L""));
    EXPECT_FALSE(RegValueExists(key, L"missing"));
}

TEST(RegistryLayer, OpenFailsForMissingKeyAndCreateMakesParents)
{
    TScratchKey scratch;
    // Starts as a non-null handle, so the null checked below shows that a failed open clears the
    // caller's variable.
    HKEY raw = reinterpret_cast<HKEY>(1);
    EXPECT_FALSE(RegOpenKeyRead(HKEY_CURRENT_USER, scratch.Sub(L"a"), raw));
    EXPECT_EQ(raw, nullptr);
    {
        TRegKey key;
        // Neither a nor a\b exists yet, so one call has to create three levels.
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, scratch.Sub(L"a\\b\\c"), key));
        EXPECT_TRUE(RegWriteString(key, L"v", L"1"));
    }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, scratch.Sub(L"a\\b\\c")));
    // A key opened for reading cannot be written.
    TRegKey readOnly;
    ASSERT_TRUE(RegOpenKeyRead(HKEY_CURRENT_USER, scratch.Sub(L"a"), readOnly));
    EXPECT_FALSE(RegWriteString(readOnly, L"v", L"1"));

    // The key still contains b\c, so the whole tree has to go. The repeated call further down
    // fails because nothing is left to delete.
    EXPECT_TRUE(RegDeleteKeyTree(HKEY_CURRENT_USER, scratch.Sub(L"a")));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, scratch.Sub(L"a")));
    EXPECT_FALSE(RegDeleteKeyTree(HKEY_CURRENT_USER, scratch.Sub(L"a")));
}

TEST(RegistryLayer, MoveOfMissingSourceCreatesNothing)
{
    TScratchKey scratch;
    EXPECT_FALSE(RegMoveKey(HKEY_CURRENT_USER, scratch.Sub(L"missing"), HKEY_CURRENT_USER,
                            scratch.Sub(L"target")));
    // The source has to be opened before the target is created, or a failed move would leave an
    // empty key behind.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, scratch.Sub(L"target")));
}

TEST(RegistryLayer, MoveMergesIntoAnExistingTarget)
{
    TScratchKey scratch;
    const std::wstring source = scratch.Sub(L"source");
    // The target lies one level deeper, under a parent that the source does not share.
    const std::wstring target = scratch.Sub(L"parked\\target");
    SetString(HKEY_CURRENT_USER, source, L"shared", L"from source");
    SetString(HKEY_CURRENT_USER, source, L"onlySource", L"s");
    SetString(HKEY_CURRENT_USER, source + L"\\Delphi", L"pkg", L"d");
    SetString(HKEY_CURRENT_USER, target, L"shared", L"from target");
    SetString(HKEY_CURRENT_USER, target, L"onlyTarget", L"t");
    SetString(HKEY_CURRENT_USER, target + L"\\CBuilder", L"pkg", L"c");

    EXPECT_TRUE(RegMoveKey(HKEY_CURRENT_USER, source, HKEY_CURRENT_USER, target));

    // After a complete copy the source is gone, which makes this a move and not a copy.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, source));
    bool ok = false;
    // On a name clash the source wins. Values and sub-keys that exist only in the target remain.
    EXPECT_EQ(ReadString(target, L"shared", ok), L"from source");
    // A missing value would read as "untouched", so comparing the text is enough to show that it
    // exists.
    EXPECT_EQ(ReadString(target, L"onlySource", ok), L"s");
    EXPECT_EQ(ReadString(target, L"onlyTarget", ok), L"t");
    EXPECT_EQ(ReadString(target + L"\\Delphi", L"pkg", ok), L"d");
    EXPECT_EQ(ReadString(target + L"\\CBuilder", L"pkg", ok), L"c");
}

// Below a volatile key only volatile keys can be created: a copy into a
// volatile target fails on the source's sub-keys, and creating a target
// below one fails outright. Either way the source must survive whole.
TEST(RegistryLayer, MoveNeverDeletesTheSourceWhenTheCopyFails)
{
    TScratchKey scratch;
    const std::wstring source = scratch.Sub(L"source");
    const std::wstring volatileKey = scratch.Sub(L"volatile");
    SetString(HKEY_CURRENT_USER, source, L"value", L"v");
    // The sub-key is what makes the copy fail: plain values can be written to a volatile key, a
    // non-volatile sub-key cannot be created there.
    SetString(HKEY_CURRENT_USER, source + L"\\Sub", L"inner", L"i");
    {
        HKEY created = nullptr;
        // Created through the API directly because RegCreateKeyWrite takes no option for a
        // volatile key.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, volatileKey.c_str(), 0, nullptr,
                                  REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &created, nullptr),
                  ERROR_SUCCESS);
        TRegKey key(created);
    }
    {
        // The target itself opens: what fails is the copy.
        TRegKey target;
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, volatileKey, target));
    }

    // The copy may already have written the top-level value when it fails at Sub. The source may
    // therefore be deleted only after the whole copy has succeeded.
    EXPECT_FALSE(RegMoveKey(HKEY_CURRENT_USER, source, HKEY_CURRENT_USER, volatileKey));
    EXPECT_FALSE(RegMoveKey(HKEY_CURRENT_USER, source, HKEY_CURRENT_USER,
                            volatileKey + L"\\below"));

    bool ok = false;
    // Both levels are checked, since a deletion that started with the sub-keys would leave the
    // top-level value in place.
    EXPECT_EQ(ReadString(source, L"value", ok), L"v");
    EXPECT_EQ(ReadString(source + L"\\Sub", L"inner", ok), L"i");
    EXPECT_TRUE(ok);
}

// A key a user has no rights to stays read-only however it is reached:
// by its full path, through a parent key's handle, or as a parent whose
// sub-keys are created, deleted or written through its handle.
TEST(RegistryLayer, ADeniedKeyIsReadOnlyThroughEveryHandle)
{
    TScratchKey scratch;
    SetString(HKEY_CURRENT_USER, scratch.Sub(L"Denied\\Personal"), L"v", L"x");
    SetString(HKEY_CURRENT_USER, scratch.Sub(L"Open"), L"v", L"x");
    const std::wstring denied = L"HKEY_CURRENT_USER\\" + scratch.Sub(L"Denied\\Personal");
    RegistryHooks.DenyWrites = [&](const std::wstring& FullName) { return FullName == denied; };

    TRegKey direct, parent, viaParent, created, open;
    EXPECT_FALSE(RegOpenKeyWrite(HKEY_CURRENT_USER, scratch.Sub(L"Denied\\Personal"), direct));
    ASSERT_TRUE(RegOpenKeyRead(HKEY_CURRENT_USER, scratch.Sub(L"Denied"), parent));
    EXPECT_FALSE(RegOpenKeyWrite(parent, L"Personal", viaParent));
    EXPECT_FALSE(RegCreateKeyWrite(parent, L"Personal", created));
    EXPECT_FALSE(RegDeleteKeyTree(parent, L"Personal"));
    TRegKey writableParent;
    ASSERT_TRUE(RegOpenKeyWrite(HKEY_CURRENT_USER, scratch.Sub(L"Denied"), writableParent)) << "only the one key";
    EXPECT_FALSE(RegCreateKeyWrite(writableParent, L"Personal", created));
    EXPECT_TRUE(RegOpenKeyWrite(HKEY_CURRENT_USER, scratch.Sub(L"Open"), open));
    EXPECT_TRUE(RegWriteString(open, L"v", L"y"));
    RegistryHooks.DenyWrites = nullptr;
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, scratch.Sub(L"Denied\\Personal")));
    bool ok = false;
    EXPECT_EQ(ReadString(scratch.Sub(L"Denied\\Personal"), L"v", ok), L"x");
}
