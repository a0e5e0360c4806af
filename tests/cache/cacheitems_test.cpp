/*
 * Checks the stored byte form of the item cache and its sorted lookup. Payloads are put together
 * field by field from 32-bit numbers and strings, go through Checked, and are then compared with
 * the result of SaveToBytes or handed to LoadFromBytes. One valid payload serves both directions,
 * so the writing and the reading test hold each other to the same layout. FindItem supplies the
 * position that InsertItem takes, and the order of the keys rests on that pairing.
 */
#include "settings/unitCacheItems.h"

#include "support/settingsBytes.h"

#include <gtest/gtest.h>

namespace {

// Short names for the shared byte builders keep the case tables readable.
constexpr auto U32 = &testsupport::UInt32Bytes;
constexpr auto Str = &testsupport::StringBytes;
constexpr auto Cat = &testsupport::Concat;
using testsupport::Checked;

TBytes Record(std::uint32_t size, std::uint32_t low, std::uint32_t high,
              const std::wstring& name, const std::wstring& text)
{
    return Cat({U32(size), U32(low), U32(high), Str(name), Str(text)});
}

// Version 2, two records in key order.
TBytes ValidPayload()
{
    // The first 2 is the version, the second the number of records. The empty text of the second
    // record puts a zero-length string through both directions.
    return Cat({U32(2), U32(2), Record(0x1234, 0xAABBCCDD, 0x01D5, L"a.bpl", L"Alpha"),
                Record(7, 1, 2, L"b.bpl", L"")});
}

class TTestCache : public TCacheItems {};

} // namespace

TEST(CacheItems, WritesTheStoredLayout)
{
    TTestCache cache;
    cache.InsertItem(0, L"b.bpl");
    cache.SetFile(0, 7, {1, 2});
    // Inserting at 0 again moves b.bpl to index 1, so the calls below change a.bpl and the records
    // end up in key order.
    cache.InsertItem(0, L"a.bpl");
    cache.SetFile(0, 0x1234, {0xAABBCCDD, 0x01D5});
    cache.SetDescription(0, L"Replaced");
    cache.SetDescription(0, L"Alpha");
    EXPECT_EQ(cache.SaveToBytes(), Checked(ValidPayload()));
    // Saving clears the changed mark that the edits above had set.
    EXPECT_FALSE(cache.Changed());
}

TEST(CacheItems, ReadsAndFindsByKey)
{
    TTestCache cache;
    const TBytes value = Checked(ValidPayload());
    ASSERT_TRUE(cache.LoadFromBytes(value.data(), value.size()));
    EXPECT_FALSE(cache.Changed());
    ASSERT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.Item(0).Description, L"Alpha");
    EXPECT_EQ(cache.Item(0).FileTime, (TCacheFileTime{0xAABBCCDD, 0x01D5}));
    int index = -1;
    EXPECT_TRUE(cache.FindItem(L"b.bpl", index));
    EXPECT_EQ(index, 1);
    // A miss returns the position where the key belongs: ab.bpl sorts between the two records, so
    // the index is 1, the same as for the hit on b.bpl. Only the result tells them apart.
    EXPECT_FALSE(cache.FindItem(L"ab.bpl", index));
    EXPECT_EQ(index, 1);
    // Past the last key the position equals Count().
    EXPECT_FALSE(cache.FindItem(L"c.bpl", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(cache.FindItem(L"", index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(cache.SaveToBytes(), value);
}

// A value with a correct CRC whose contents do not fit is ignored whole:
// the cache keeps what it had and stays changed, so it is rewritten.
TEST(CacheItems, DamagedValuesAreIgnoredWhole)
{
    const TBytes one = Record(1, 2, 3, L"a.bpl", L"Alpha");
    // Lengths count bytes: 3 cannot hold whole two-byte characters, though three bytes do follow,
    // and 0xFFFFFFFE is -2 when read as signed.
    struct Case {
        const char* Name;
        TBytes Payload;
    } cases[] = {
        {"other version", Cat({U32(1), U32(1), one})},
        {"count past the end", Cat({U32(2), U32(2), one})},
        {"huge count", Cat({U32(2), U32(0x7FFFFFFF), one})},
        {"record cut short", Cat({U32(2), U32(1), TBytes(one.begin(), one.end() - 1)})},
        {"name length past the end", Cat({U32(2), U32(1), U32(1), U32(2), U32(3), U32(400)})},
        {"odd name length", Cat({U32(2), U32(1), U32(1), U32(2), U32(3), U32(3), TBytes(3, 'a'), Str(L"")})},
        {"negative text length", Cat({U32(2), U32(1), U32(1), U32(2), U32(3), Str(L"a.bpl"), U32(0xFFFFFFFE)})},
        {"keys out of order", Cat({U32(2), U32(2), Record(0, 0, 0, L"b.bpl", L""), Record(0, 0, 0, L"a.bpl", L"")})},
        {"key twice", Cat({U32(2), U32(2), one, one})},
        {"version only", U32(2)},
    };
    for (const Case& c : cases) {
        TTestCache cache;
        cache.InsertItem(0, L"kept.bpl");
        cache.SetDescription(0, L"Kept");
        // The check is added after the damage, so a refusal can only come from the contents.
        const TBytes value = Checked(c.Payload);
        EXPECT_FALSE(cache.LoadFromBytes(value.data(), value.size())) << c.Name;
        ASSERT_EQ(cache.Count(), 1) << c.Name;
        EXPECT_EQ(cache.Item(0).Description, L"Kept") << c.Name;
        EXPECT_TRUE(cache.Changed()) << c.Name;
    }
}

TEST(CacheItems, EmptyAndNegativeCountsReadAsEmpty)
{
    // 0xFFFFFFFF is -1 when read as signed. Unlike the huge positive count above, it loads
    // successfully.
    for (std::uint32_t count : {0u, 0xFFFFFFFFu}) {
        TTestCache cache;
        const TBytes value = Checked(Cat({U32(2), U32(count)}));
        EXPECT_TRUE(cache.LoadFromBytes(value.data(), value.size()));
        EXPECT_EQ(cache.Count(), 0);
    }
}

TEST(CacheItems, InsertKeepsOrder)
{
    TTestCache cache;
    // The positions found are 0, 0, 2, 0 and 1. The underscore (0x5F) sorts before z (0x7A) but
    // after Z (0x5A), so a comparison in upper case would swap a_b.bpl and az.bpl.
    for (const wchar_t* key : {L"m.bpl", L"c.bpl", L"x.bpl", L"a_b.bpl", L"az.bpl"}) {
        int index = 0;
        ASSERT_FALSE(cache.FindItem(key, index));
        cache.InsertItem(index, key);
    }
    const wchar_t* expected[] = {L"a_b.bpl", L"az.bpl", L"c.bpl", L"m.bpl", L"x.bpl"};
    ASSERT_EQ(cache.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cache.Item(i).FileName, expected[i]);
}
