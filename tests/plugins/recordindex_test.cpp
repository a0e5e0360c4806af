// The records' index: an open table whose removals must leave every other
// record findable, whatever shares its slots.
#include "plugins/unitRecordIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TPlugin> Record(const wchar_t* Personality, const std::wstring& FileName)
{
    auto plugin = std::make_unique<TPlugin>();
    plugin->Personality = Personality;
    plugin->FileName = FileName;
    return plugin;
}

} // namespace

TEST(RecordIndex, FindsByPersonalityAndFileNameInAnyCase)
{
    TRecordIndex index;
    const auto plain = Record(L"", L"C:\\Lib\\One.bpl");
    const auto delphi = Record(L"Delphi", L"C:\\Lib\\One.bpl");
    index.Add(plain.get());
    index.Add(delphi.get());
    EXPECT_TRUE(index.Contains(L"", L"c:\\lib\\ONE.BPL"));
    EXPECT_TRUE(index.Contains(L"Delphi", L"C:\\Lib\\One.bpl"));
    EXPECT_FALSE(index.Contains(L"CBuilder", L"C:\\Lib\\One.bpl"));
    EXPECT_FALSE(index.Contains(L"", L"C:\\Lib\\Two.bpl"));
    // The same pair twice: one removal leaves the other.
    const auto twin = Record(L"", L"C:\\LIB\\one.bpl");
    index.Add(twin.get());
    index.Remove(plain.get());
    EXPECT_TRUE(index.Contains(L"", L"C:\\Lib\\One.bpl"));
    index.Remove(twin.get());
    EXPECT_FALSE(index.Contains(L"", L"C:\\Lib\\One.bpl"));
    index.Clear();
    EXPECT_FALSE(index.Contains(L"Delphi", L"C:\\Lib\\One.bpl"));
}

// Records through several growths, removed one by one in an order unlike
// the adding: after each removal every other record is still found, and
// none removed is.
TEST(RecordIndex, RemovalsKeepTheOthersFindable)
{
    constexpr int Count = 700;
    TRecordIndex index;
    std::vector<std::unique_ptr<TPlugin>> records;
    for (int i = 0; i < Count; ++i) {
        records.push_back(Record(i % 7 == 0 ? L"Delphi" : L"", L"C:\\P\\p" + std::to_wstring(i) + L".bpl"));
        index.Add(records.back().get());
    }
    std::vector<bool> removed(Count, false);
    for (int step = 0; step < Count; step += 3) {
        const int victim = step * 337 % Count; // 337 and 700 share no factor: each index comes once
        index.Remove(records[std::size_t(victim)].get());
        removed[std::size_t(victim)] = true;
        for (int i = 0; i < Count; ++i) {
            const TPlugin& record = *records[std::size_t(i)];
            ASSERT_EQ(index.Contains(record.Personality, record.FileName), !removed[std::size_t(i)])
                << "record " << i << " after removing " << victim;
        }
    }
}
