// The records' index by personality and file name.
#include "plugins/unitRecordIndex.h"

#include "common/unitText.h"

#include <functional>
#include <string>
#include <utility>

std::uint32_t TRecordIndex::HashOf(std::wstring_view Personality, std::wstring_view FileName)
{
    // Lower-cased as file names compare, in a buffer kept for the next one.
    thread_local std::wstring lower;
    lower.assign(FileName);
    if (!lower.empty())
        CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    const std::hash<std::wstring_view> hash;
    return static_cast<std::uint32_t>(hash(lower) * 31u ^ hash(Personality));
}

void TRecordIndex::Place(TSlot Slot)
{
    std::size_t at = Home(Slot.Hash);
    while (FSlots[at].Plugin)
        at = Next(at);
    FSlots[at] = Slot;
}

void TRecordIndex::Grow()
{
    std::vector<TSlot, TSystemPages<TSlot>> old(FSlots.empty() ? 16 : FSlots.size() * 2);
    old.swap(FSlots);
    for (const TSlot& slot : old)
        if (slot.Plugin)
            Place(slot);
}

void TRecordIndex::Add(const TPlugin* Plugin)
{
    // At most three slots in four taken, so that a search soon meets a free one.
    if ((FCount + 1) * 4 > FSlots.size() * 3)
        Grow();
    Place({HashOf(Plugin->Personality, Plugin->FileName), Plugin});
    ++FCount;
}

void TRecordIndex::Remove(const TPlugin* Plugin)
{
    if (FSlots.empty())
        return;
    std::size_t at = Home(HashOf(Plugin->Personality, Plugin->FileName));
    while (FSlots[at].Plugin && FSlots[at].Plugin != Plugin)
        at = Next(at);
    if (!FSlots[at].Plugin)
        return;
    FSlots[at] = TSlot();
    --FCount;
    // The slots after it up to the next free one are taken out and placed
    // again, so that no search stops at the hole before reaching them.
    for (std::size_t next = Next(at); FSlots[next].Plugin; next = Next(next))
        Place(std::exchange(FSlots[next], TSlot()));
}

bool TRecordIndex::Contains(std::wstring_view Personality, std::wstring_view FileName) const
{
    if (FSlots.empty())
        return false;
    const std::uint32_t hash = HashOf(Personality, FileName);
    for (std::size_t at = Home(hash); FSlots[at].Plugin; at = Next(at)) {
        const TPlugin& plugin = *FSlots[at].Plugin;
        if (FSlots[at].Hash == hash && plugin.Personality == Personality && SameFileName(plugin.FileName, FileName))
            return true;
    }
    return false;
}

void TRecordIndex::Clear()
{
    std::vector<TSlot, TSystemPages<TSlot>>().swap(FSlots);
    FCount = 0;
}
