// Settings objects stored as checked values in the real settings key.
#include "settings/unitSettingsKey.h"
#include "settings/unitStreamOptions.h"
#include "settingsRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct TTestItem {
    std::uint32_t Number = 0;
    std::wstring Name;
};

// A list of (number, name) records stored as "SettingsTestList", version 3;
// its defaults are one record (7, "ab").
class TTestList : public TListOptions<TTestItem> {
public:
    std::vector<std::pair<std::uint32_t, std::wstring>> Items() const
    {
        std::vector<std::pair<std::uint32_t, std::wstring>> items;
        for (const auto& item : FList)
            items.emplace_back(item->Number, item->Name);
        return items;
    }
    // Sets FChanged by hand because FList is filled directly. Without it Save would treat the list
    // as unchanged and write nothing.
    void Add(std::uint32_t Number, const std::wstring& Name)
    {
        FList.push_back(std::make_unique<TTestItem>(TTestItem{Number, Name}));
        FChanged = true;
    }

protected:
    // Only fills FList and leaves FChanged alone, although the tests expect a list of defaults to
    // report Changed().
    void SetDefaults() override { FList.push_back(std::make_unique<TTestItem>(TTestItem{7, L"ab"})); }
    std::wstring GetValueName() const override { return L"SettingsTestList"; }
    int GetVersion() const override { return 3; }
    // Stops at the first failed read. The false result makes the whole load fall back to the
    // defaults, so a half-read item does not end up in the list. The stored version is not used
    // here.
    bool ReadItem(TMemoryStream& Stream, int, TTestItem& Item) override
    {
        return Stream.ReadUInt32(Item.Number) && ReadStreamString(Stream, Item.Name);
    }
    void WriteItem(TMemoryStream& Stream, const TTestItem& Item) const override
    {
        Stream.WriteUInt32(Item.Number);
        WriteStreamString(Stream, Item.Name);
    }
};

const wchar_t* const ValueName = L"SettingsTestList";

// Payload layout: version, count, then the items. Count is passed apart from Items so that a test
// can make the two disagree, as with a count of 2 over a single record.
TBytes ListPayload(std::int32_t Version, std::int32_t Count, const TBytes& Items)
{
    return Concat({Int32Bytes(Version), Int32Bytes(Count), Items});
}

const TBytes DefaultItems = Concat({Int32Bytes(7), StringBytes(L"ab")});
// Has to stay below DefaultItems: globals of one source file are initialized in order of
// definition, and this one copies the other. The size is 4 bytes from Checked, 4 version, 4 count,
// 4 number and 8 for "ab" (length 4 plus two UTF-16 units), 24 in total.
const TBytes DefaultValue = Checked(ListPayload(3, 1, DefaultItems));

using TPairs = std::vector<std::pair<std::uint32_t, std::wstring>>;

class StreamOptions : public ::testing::Test {
protected:
    // Belongs to the fixture and so outlives the locals of a test body. A value written by a
    // list's destructor at the end of a test is still deleted.
    TSettingsScratch FScratch{ValueName};
};

} // namespace

TEST_F(StreamOptions, NothingStoredGivesDefaultsWrittenByteExact)
{
    auto list = CreateStreamOptions<TTestList>();
    // Defaults count as a change, which is why destroying the list below writes them out.
    EXPECT_TRUE(list->Changed());
    EXPECT_EQ(list->Items(), (TPairs{{7, L"ab"}}));
    list.reset();
    EXPECT_EQ(ReadSettingsValue(ValueName), DefaultValue);
}

TEST_F(StreamOptions, ValidValueLoadsAndUnchangedSaveWritesNothing)
{
    const TBytes items = Concat({Int32Bytes(1), StringBytes(L"x"), Int32Bytes(2), StringBytes(L"")});
    WriteSettingsValue(ValueName, Checked(ListPayload(3, 2, items)));
    auto list = CreateStreamOptions<TTestList>();
    EXPECT_FALSE(list->Changed());
    EXPECT_EQ(list->Items(), (TPairs{{1, L"x"}, {2, L""}}));
    // Gone from the registry: an unchanged object must not write it again.
    DeleteSettingsValue(ValueName);
    list.reset();
    EXPECT_EQ(ReadSettingsValue(ValueName), std::nullopt);
}

TEST_F(StreamOptions, ChangedObjectWritesAtSave)
{
    WriteSettingsValue(ValueName, DefaultValue);
    auto list = CreateStreamOptions<TTestList>();
    list->Add(9, L"z");
    // The list is still alive when the value is read back, so the stored bytes come from Save and
    // not from the destructor.
    list->Save();
    EXPECT_FALSE(list->Changed());
    EXPECT_EQ(ReadSettingsValue(ValueName),
              Checked(ListPayload(3, 2, Concat({DefaultItems, Int32Bytes(9), StringBytes(L"z")}))));
}

TEST_F(StreamOptions, CorruptedValuesAreIgnoredAndRewritten)
{
    const TBytes good = Checked(ListPayload(3, 1, Concat({Int32Bytes(5), StringBytes(L"q")})));
    TBytes flipped = good;
    // One changed bit under an unchanged checksum, while the length stays right.
    flipped[9] ^= 0x01;
    // Apart from the two-byte and flipped rows, the stored bytes carry a matching checksum, so it
    // is the content that has to be refused. The over-long count announces 2 records but holds
    // one, and the string past the end announces 40 bytes with none following.
    const struct {
        const char* What;
        TBytes Stored;
    } cases[] = {
        {"four bytes", Checked({})},
        {"shorter than its header", {0x01, 0x02}},
        {"flipped byte", flipped},
        {"wrong version", Checked(ListPayload(2, 1, Concat({Int32Bytes(5), StringBytes(L"q")})))},
        {"over-long count", Checked(ListPayload(3, 2, Concat({Int32Bytes(5), StringBytes(L"q")})))},
        {"huge count", Checked(ListPayload(3, 0x7FFFFFFF, Int32Bytes(5)))},
        {"string past the end", Checked(ListPayload(3, 1, Concat({Int32Bytes(5), Int32Bytes(40)})))},
        {"odd string length",
         Checked(ListPayload(3, 1, Concat({Int32Bytes(5), Int32Bytes(3), TBytes{0x61, 0, 0}})))},
        {"negative string length", Checked(ListPayload(3, 1, Concat({Int32Bytes(5), Int32Bytes(-2)})))},
        {"second item cut short",
         Checked(ListPayload(3, 2, Concat({Int32Bytes(5), StringBytes(L"q"), Int32Bytes(6)})))},
    };
    for (const auto& c : cases) {
        // Replaces the defaults that the previous round left behind, so a row does not depend on
        // the one before it.
        WriteSettingsValue(ValueName, c.Stored);
        auto list = CreateStreamOptions<TTestList>();
        EXPECT_TRUE(list->Changed()) << c.What;
        EXPECT_EQ(list->Items(), (TPairs{{7, L"ab"}})) << c.What;
        list.reset();
        EXPECT_EQ(ReadSettingsValue(ValueName), DefaultValue) << c.What;
    }
}

// A count of -1 is taken as a valid empty list and not as damage: the defaults do not come in and
// the object stays unchanged.
TEST_F(StreamOptions, NegativeCountReadsAsEmptyList)
{
    WriteSettingsValue(ValueName, Checked(ListPayload(3, -1, {})));
    auto list = CreateStreamOptions<TTestList>();
    EXPECT_FALSE(list->Changed());
    EXPECT_TRUE(list->Items().empty());
}

TEST(BinaryValue, ShorterFillsLeadingBytesLongerIsRefused)
{
    const wchar_t* name = L"SettingsTestRecord";
    // Declared ahead of the TRegKey objects, so those are destroyed first and the value is deleted
    // last.
    TSettingsScratch scratch{name};
    // The record has 12 bytes. A stored size of 10 fills bytes 0 to 9 and leaves 10 and 11 as they
    // were, 14 is refused without touching the record, and 0 succeeds with nothing filled.
    const struct {
        std::size_t StoredSize;
        bool Ok;
        std::size_t Filled;
    } cases[] = {{10, true, 10}, {12, true, 12}, {14, false, 0}, {0, true, 0}};
    for (const auto& c : cases) {
        TBytes stored(c.StoredSize);
        for (std::size_t i = 0; i < stored.size(); ++i)
            stored[i] = std::uint8_t(0xA0 + i);
        WriteSettingsValue(name, stored);
        std::uint8_t record[12];
        // The filler 0x55 lies outside the stored range 0xA0 to 0xAD, so an untouched byte cannot
        // be mistaken for a copied one.
        std::memset(record, 0x55, sizeof record);
        TRegKey key;
        ASSERT_TRUE(OpenSettingsKey(key));
        EXPECT_EQ(ReadBinaryValue(key, name, record, sizeof record), c.Ok) << c.StoredSize;
        // stored[i] is evaluated only below Filled, which does not exceed the stored size, so
        // short rows are not read past their end.
        for (std::size_t i = 0; i < sizeof record; ++i)
            EXPECT_EQ(record[i], i < c.Filled ? stored[i] : 0x55) << c.StoredSize << " at " << i;
    }
    TRegKey key;
    ASSERT_TRUE(OpenSettingsKey(key));
    std::uint8_t record[4] = {1, 2, 3, 4};
    // A missing value fails, unlike the present but empty one in the table above.
    EXPECT_FALSE(ReadBinaryValue(key, L"SettingsTestMissing", record, 4));
}

TEST(BinaryValue, WrittenAsPlainBytes)
{
    const wchar_t* name = L"SettingsTestRecord";
    TSettingsScratch scratch{name};
    const std::uint8_t record[3] = {9, 8, 7};
    {
        TRegKey key;
        ASSERT_TRUE(CreateSettingsKey(key));
        WriteBinaryValue(key, name, record, sizeof record);
    }
    EXPECT_EQ(ReadSettingsValue(name), (TBytes{9, 8, 7}));
}
