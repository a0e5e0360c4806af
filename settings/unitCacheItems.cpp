/*
 * Holds the cached file records as two growing buffers, one of fixed-size number records and one
 * of running text, and turns them into a stream and back. A caller finds a name with FindItem,
 * inserts it at the returned index if it is missing, then fills in its file data and description
 * there. An index holds until the next insertion, read or release, since each of these can move
 * records. Reading builds a fresh pair of buffers and swaps them in at the end.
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
    // Read into a local record, so a stream that ends halfway leaves the caller's Item as it was.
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

TCacheItem TCacheItems::Item(int Index) const
{
    const TPackedItem& item = At(Index);
    return TCacheItem{std::wstring(TextOf(item.FileName)), item.FileSize, item.FileTime,
                      std::wstring(TextOf(item.Description))};
}

bool TCacheItems::FindItem(std::wstring_view Key, int& Index) const
{
    return FindSorted(Count(), [&](int I) { return TextOf(At(I).FileName).compare(Key); }, Index);
}

TCacheItems::TText TCacheItems::Append(TTexts& Texts, std::wstring_view Text)
{
    // The start is taken before appending: with 10 characters held, "abc" becomes start 10, length
    // 3. Offsets stay valid when the buffer grows and moves; a view from DescriptionAt may not.
    const TText text{static_cast<std::uint32_t>(Texts.size()), static_cast<std::uint32_t>(Text.size())};
    Texts.append(Text);
    return text;
}

void TCacheItems::InsertItem(int Index, std::wstring_view Key)
{
    TPackedItem item;
    item.FileName = Append(FTexts, Key);
    // An index outside the list is clamped, so with three records -1 becomes 0 and 7 becomes 3.
    // That keeps the iterator valid, not the order.
    const auto position = static_cast<std::ptrdiff_t>(Index < 0 ? 0 : (Index > Count() ? Count() : Index));
    FItems.insert(FItems.begin() + position, item);
}

void TCacheItems::SetFile(int Index, std::uint32_t Size, TCacheFileTime Time)
{
    TPackedItem& item = FItems[static_cast<std::size_t>(Index)];
    item.FileSize = Size;
    item.FileTime = Time;
}

void TCacheItems::SetDescription(int Index, std::wstring_view Description)
{
    // An unchanged text is not appended again, which would grow the buffer for nothing.
    if (TextOf(At(Index).Description) != Description)
        FItems[static_cast<std::size_t>(Index)].Description = Append(FTexts, Description);
}

void TCacheItems::Release()
{
    // Swapping with empty temporaries frees the storage, whereas clear() may keep the capacity.
    TItems().swap(FItems);
    TTexts().swap(FTexts);
}

void TCacheItems::WriteData(TMemoryStream& Stream) const
{
    Stream.WriteInt32(Count());
    for (int i = 0; i < Count(); ++i)
        WriteCacheItem(Stream, Item(i));
}

bool TCacheItems::ReadData(TMemoryStream& Stream, int Version)
{
    (void)Version;
    std::int32_t count = 0;
    if (!Stream.ReadInt32(count))
        return false;
    TItems items;
    TTexts texts;
    if (count > 0) {
        // Every stored record takes at least its 20 bytes of numbers and
        // lengths; a larger count is corrupt and must not drive a huge
        // allocation.
        if (std::size_t(count) > Stream.Remaining() / 20)
            return false;
        items.reserve(std::size_t(count));
        texts.reserve(Stream.Remaining() / 2);
    }
    TCacheItem read;
    std::wstring previous;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!ReadCacheItem(Stream, read) || Stream.Failed())
            return false;
        // Strictly ascending, as the binary search needs.
        if (i > 0 && !(previous < read.FileName))
            return false;
        items.push_back({read.FileSize, read.FileTime, Append(texts, read.FileName), Append(texts, read.Description)});
        // The name is already copied into texts, so it can be swapped away; the next read replaces
        // what lands in its place.
        previous.swap(read.FileName);
    }
    FItems = std::move(items);
    FTexts = std::move(texts);
    return true;
}
