/*
 * Stores and loads description records and keeps them findable by file name. FindItem gives the
 * position of a key or the place where it belongs, and InsertItem takes that place, so the two are
 * called in that order. ReadData accepts only a list that reads fully and is in strict order;
 * otherwise the earlier list comes back.
 */
#include "settings/unitCacheItems.h"

#include "settings/unitSortedSearch.h"

#include <utility>

void WriteCacheItem(TMemoryStream& Stream, const TCacheItem& Item)
{
    Stream.WriteUInt32(Item.FileSize);
    Stream.WriteUInt32(Item.FileTime.LowDateTime);
    Stream.WriteUInt32(Item.FileTime.HighDateTime);
    WriteStreamString(Stream, Item.FileName);
    WriteStreamString(Stream, Item.Description);
}

bool ReadCacheItem(TMemoryStream& Stream, TCacheItem& Item)
{
    // Item changes only after the last field has been read.
    TCacheItem read;
    const bool ok = Stream.ReadUInt32(read.FileSize) &&
                    Stream.ReadUInt32(read.FileTime.LowDateTime) &&
                    Stream.ReadUInt32(read.FileTime.HighDateTime) &&
                    ReadStreamString(Stream, read.FileName) &&
                    ReadStreamString(Stream, read.Description);
    if (ok)
        Item = std::move(read);
    return ok;
}

bool TCacheItems::FindItem(const std::wstring& Key, int& Index) const
{
    return FindSorted(Count(), [&](int I) { return Item(I).FileName.compare(Key); }, Index);
}

TCacheItem& TCacheItems::InsertItem(int Index, const std::wstring& Key)
{
    auto item = std::make_unique<TCacheItem>();
    item->FileName = Key;
    const auto position = static_cast<std::ptrdiff_t>(
        Index < 0 ? 0 : (Index > Count() ? Count() : Index));
    // The list holds pointers, so the returned reference stays valid when later insertions move
    // the entries.
    auto at = FList.insert(FList.begin() + position, std::move(item));
    return **at;
}

bool TCacheItems::ReadItem(TMemoryStream& Stream, int Version, TCacheItem& Item)
{
    (void)Version;
    return ReadCacheItem(Stream, Item);
}

void TCacheItems::WriteItem(TMemoryStream& Stream, const TCacheItem& Item) const
{
    WriteCacheItem(Stream, Item);
}

bool TCacheItems::ReadData(TMemoryStream& Stream, int Version)
{
    TItemList kept = std::move(FList);
    FList.clear();
    bool ok = TListOptions<TCacheItem>::ReadData(Stream, Version);
    // Strict order also refuses equal neighbours; a list of none or one passes.
    for (std::size_t i = 1; ok && i < FList.size(); ++i)
        ok = FList[i - 1]->FileName < FList[i]->FileName;
    if (!ok)
        FList = std::move(kept);
    return ok;
}
