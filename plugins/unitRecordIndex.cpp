// The records' index by personality and file name.
#include "plugins/unitRecordIndex.h"

#include "common/unitText.h"

#include <functional>

void TRecordIndex::Remove(const TPlugin* Plugin)
{
    const auto [first, last] = FRecords.equal_range(Plugin);
    for (auto record = first; record != last; ++record)
        if (*record == Plugin) {
            FRecords.erase(record);
            return;
        }
}

std::size_t TRecordIndex::HashOf(const TProbe& Probe)
{
    // Lower-cased as file names compare, in a buffer kept for the next one.
    thread_local std::wstring lower;
    lower.assign(Probe.FileName);
    if (!lower.empty())
        CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    const std::hash<std::wstring_view> hash;
    return hash(lower) * 31u ^ hash(Probe.Personality);
}

bool TRecordIndex::SameKey(const TProbe& Left, const TProbe& Right)
{
    return Left.Personality == Right.Personality && SameFileName(Left.FileName, Right.FileName);
}
