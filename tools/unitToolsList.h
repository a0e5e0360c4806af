#pragma once
// The external tools as a stored list: one entry per Tools menu line (a
// program to start or a separator), kept as the checked value "Tools" (data
// version 1). Platform-free: also built natively for the fuzz targets; the
// defaults and starting a tool live with the Windows side (unitTools.h).
#include "settings/unitStreamOptions.h"

#include <string>

// One entry as the program handles it.
struct TToolData {
    bool Enabled = false;   // shown in the Tools menu
    bool Separator = false; // a separator line; the four texts play no part
    std::wstring Caption;   // menu text
    std::wstring Command;   // anything the shell can open
    std::wstring Directory; // working directory; empty: none given
    std::wstring Parameters; // passed as written

    bool operator==(const TToolData&) const = default;
};

// The record the list owns.
struct TToolsItem {
    TToolData Data;
};
using PToolsItem = TToolsItem*;

// Stored entry: an 18-byte header (Enabled and Separator as one byte each,
// then the Int32 byte lengths of Caption, Command, Directory and Parameters),
// then the four texts as UTF-16LE without terminators. Unlike the shared
// string layout, all four lengths come first.
inline constexpr std::size_t ToolsItemHeaderSize = 18;
void WriteToolsItem(TMemoryStream& Stream, const TToolData& Data);
// Fails (Data unchanged) on a short header, or a length that is odd,
// negative or reaches past the remaining bytes.
bool ReadToolsItem(TMemoryStream& Stream, TToolData& Data);

class TToolsList : public TListOptions<TToolsItem> {
public:
    // The entries in menu order.
    PToolsItem GetItem(int Index) const { return FList[static_cast<std::size_t>(Index)].get(); }
    int IndexOf(const TToolsItem* Item) const;

    // Whether the Tools menu shows any entry: at least one enabled tool or
    // separator.
    bool Visible() const;
    // Appends an entry; a separator keeps empty texts whatever Data holds.
    PToolsItem Add(const TToolData& Data);
    void GetData(const TToolsItem* Item, TToolData& Data) const;
    // Marks the list changed only where a field really differs.
    void SetData(PToolsItem Item, const TToolData& Data);
    bool GetEnabled(const TToolsItem* Item) const { return Item->Data.Enabled; }
    void SetEnabled(PToolsItem Item, bool Value);
    void Delete(int Index);
    // Callers move only to a position that exists.
    void MoveUp(int Index);
    void MoveDown(int Index);

protected:
    std::wstring GetValueName() const override { return L"Tools"; }
    bool ReadItem(TMemoryStream& Stream, int Version, TToolsItem& Item) override;
    void WriteItem(TMemoryStream& Stream, const TToolsItem& Item) const override;

private:
    void SetSeparator(PToolsItem Item, bool Value);
    void SetCaption(PToolsItem Item, const std::wstring& Value);
    void SetCommand(PToolsItem Item, const std::wstring& Value);
    void SetDirectory(PToolsItem Item, const std::wstring& Value);
    void SetParameters(PToolsItem Item, const std::wstring& Value);
    void SetText(std::wstring& Field, const std::wstring& Value);
    void Swap(int Index1, int Index2);
};
