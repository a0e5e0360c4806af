/*
 * Stores tool entries to a stream and keeps the list of them in memory. An entry is written as two
 * flag bytes, four text lengths and then the four texts, and is read back in that order. The list
 * owns its entries and hands out plain pointers to them. Its changing methods raise FChanged, the
 * setters only when a value really differs.
 */
#include "tools/unitToolsList.h"

#include <algorithm>
#include <array>
#include <utility>

void WriteToolsItem(TMemoryStream& Stream, const TToolData& Data)
{
    const std::array<const std::wstring*, 4> texts{&Data.Caption, &Data.Command, &Data.Directory,
                                                   &Data.Parameters};
    Stream.WriteByte(Data.Enabled ? 1 : 0);
    Stream.WriteByte(Data.Separator ? 1 : 0);
    // Lengths count bytes, two for each UTF-16 unit: "Cmd" gives 6. All four stand before the
    // first text, so the reader can check them together.
    for (const std::wstring* text : texts)
        Stream.WriteInt32(static_cast<std::int32_t>(text->size() * 2));
    for (const std::wstring* text : texts)
        WriteStreamText(Stream, *text);
}

// Data is replaced only when the whole entry was read; on failure it keeps its old value.
bool ReadToolsItem(TMemoryStream& Stream, TToolData& Data)
{
    std::uint8_t enabled = 0;
    std::uint8_t separator = 0;
    std::array<std::int32_t, 4> lengths{};
    bool ok = Stream.ReadByte(enabled) && Stream.ReadByte(separator);
    for (std::int32_t& length : lengths)
        ok = ok && Stream.ReadInt32(length);
    if (!ok)
        return false;
    // All four texts must fit in what is left, each of whole code units.
    std::size_t total = 0;
    for (std::int32_t length : lengths) {
        // The sign is tested before the cast, which would turn a negative length into a huge one.
        // Total never exceeds what remains, so the subtraction cannot wrap: with 10 bytes left,
        // lengths 6 and 4 pass and a following 2 fails.
        if (length < 0 || length % 2 != 0 || std::size_t(length) > Stream.Remaining() - total) {
            Stream.Fail();
            return false;
        }
        total += std::size_t(length);
    }
    TToolData read;
    read.Enabled = enabled != 0;
    read.Separator = separator != 0;
    const std::array<std::wstring*, 4> texts{&read.Caption, &read.Command, &read.Directory, &read.Parameters};
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!ReadStreamText(Stream, static_cast<std::size_t>(lengths[i]), *texts[i]))
            return false;
    Data = std::move(read);
    return true;
}

// Compares addresses, not contents, so two entries with equal texts are told apart; -1 if Item is
// not in the list.
int TToolsList::IndexOf(const TToolsItem* Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i) == Item)
            return i;
    return -1;
}

// One enabled entry is enough, even a separator; an empty list gives false.
bool TToolsList::Visible() const
{
    return std::any_of(FList.begin(), FList.end(), [](const auto& item) { return item->Data.Enabled; });
}

// Texts passed with a separator are dropped. The pointer returned stays valid while other entries
// come, go or move, until this entry is deleted.
PToolsItem TToolsList::Add(const TToolData& Data)
{
    auto item = std::make_unique<TToolsItem>();
    item->Data.Enabled = Data.Enabled;
    item->Data.Separator = Data.Separator;
    if (!Data.Separator) {
        item->Data.Caption = Data.Caption;
        item->Data.Command = Data.Command;
        item->Data.Directory = Data.Directory;
        item->Data.Parameters = Data.Parameters;
    }
    FList.push_back(std::move(item));
    FChanged = true;
    return FList.back().get();
}

void TToolsList::GetData(const TToolsItem* Item, TToolData& Data) const
{
    Data = Item->Data;
}

// Goes through the setters, so writing back equal data does not mark the list as changed.
void TToolsList::SetData(PToolsItem Item, const TToolData& Data)
{
    SetEnabled(Item, Data.Enabled);
    SetSeparator(Item, Data.Separator);
    SetCaption(Item, Data.Caption);
    SetCommand(Item, Data.Command);
    SetDirectory(Item, Data.Directory);
    SetParameters(Item, Data.Parameters);
}

void TToolsList::SetEnabled(PToolsItem Item, bool Value)
{
    if (Item->Data.Enabled != Value) {
        Item->Data.Enabled = Value;
        FChanged = true;
    }
}

void TToolsList::SetSeparator(PToolsItem Item, bool Value)
{
    if (Item->Data.Separator != Value) {
        Item->Data.Separator = Value;
        FChanged = true;
    }
}

void TToolsList::SetText(std::wstring& Field, const std::wstring& Value)
{
    if (Field != Value) {
        Field = Value;
        FChanged = true;
    }
}

void TToolsList::SetCaption(PToolsItem Item, const std::wstring& Value)
{
    SetText(Item->Data.Caption, Value);
}

void TToolsList::SetCommand(PToolsItem Item, const std::wstring& Value)
{
    SetText(Item->Data.Command, Value);
}

void TToolsList::SetDirectory(PToolsItem Item, const std::wstring& Value)
{
    SetText(Item->Data.Directory, Value);
}

void TToolsList::SetParameters(PToolsItem Item, const std::wstring& Value)
{
    SetText(Item->Data.Parameters, Value);
}

// Index must be in range, and pointers to this entry are invalid afterwards.
void TToolsList::Delete(int Index)
{
    FList.erase(FList.begin() + Index);
    FChanged = true;
}

// Needs an Index of at least 1, as MoveDown needs one below the last; the caller checks this.
void TToolsList::MoveUp(int Index)
{
    Swap(Index, Index - 1);
}

void TToolsList::MoveDown(int Index)
{
    Swap(Index, Index + 1);
}

void TToolsList::Swap(int Index1, int Index2)
{
    // Exchanges the owning pointers, not the entries, so each entry keeps its address.
    std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
    FChanged = true;
}

bool TToolsList::ReadItem(TMemoryStream& Stream, int Version, TToolsItem& Item)
{
    (void)Version;
    // The same layout is read whatever the version.
    return ReadToolsItem(Stream, Item.Data);
}

void TToolsList::WriteItem(TMemoryStream& Stream, const TToolsItem& Item) const
{
    WriteToolsItem(Stream, Item.Data);
}
