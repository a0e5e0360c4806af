#pragma once
// Which (personality, file name) pairs a group's records carry, file names
// compared without regard to case: answers PluginExists without a walk over
// the records, and holds no copy of their texts. An open table of one hash
// and one pointer per slot, in the system's pages: thousands of records are
// indexed, and a node each would cost three times as much.
#include "common/unitFileLookup.h"
#include "common/unitTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TRecordIndex {
public:
    // The record must keep its personality and file name while it is here.
    void Add(const TPlugin* Plugin);
    void Remove(const TPlugin* Plugin);
    bool Contains(std::wstring_view Personality, std::wstring_view FileName) const;
    void Clear();

private:
    struct TSlot {
        std::uint32_t Hash = 0;
        const TPlugin* Plugin = nullptr; // null: free
    };
    static std::uint32_t HashOf(std::wstring_view Personality, std::wstring_view FileName);
    std::size_t Home(std::uint32_t Hash) const { return Hash & (FSlots.size() - 1); }
    std::size_t Next(std::size_t Slot) const { return (Slot + 1) & (FSlots.size() - 1); }
    void Place(TSlot Slot);
    void Grow();

    std::vector<TSlot, TSystemPages<TSlot>> FSlots; // a power of two long, or empty
    std::size_t FCount = 0;
};
