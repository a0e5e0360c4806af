// The list view's columns and their widths at the form's DPI, and sorting the
// items by a comparison of their data.
#include "toolkit/tkListView.h"

#include "toolkit/tkForms.h"

namespace {

int CALLBACK CompareItemData(LPARAM Data1, LPARAM Data2, LPARAM Compare)
{
    // Compare is the address that SortItems passed. It stays valid because LVM_SORTITEMS returns
    // only once the sorting is done.
    const auto& compare = *reinterpret_cast<const std::function<int(void*, void*)>*>(Compare);
    return compare(reinterpret_cast<void*>(Data1), reinterpret_cast<void*>(Data2));
}

} // namespace

TListColumn& TListView::AddColumn(const std::wstring& Caption, int DesignWidth)
{
    Columns.push_back({Caption, DesignWidth, 0});
    // Without a window the column is only stored, and HandleCreated inserts it later.
    if (FHandle)
        InsertColumn(Columns.size() - 1);
    // The reference points into Columns, so a further AddColumn may invalidate it.
    return Columns.back();
}

void TListView::InsertColumn(size_t Index)
{
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = Columns[Index].Caption.data();
    column.cx = ParentForm()->Scale(Columns[Index].DesignWidth);
    column.iSubItem = int(Index);
    SendMessageW(FHandle, LVM_INSERTCOLUMNW, Index, reinterpret_cast<LPARAM>(&column));
}

int TListView::ColumnWidth(int Column) const
{
    return int(Perform(LVM_GETCOLUMNWIDTH, WPARAM(Column)));
}

void TListView::SetColumnWidth(int Column, int Width)
{
    Perform(LVM_SETCOLUMNWIDTH, WPARAM(Column), MAKELPARAM(Width, 0));
}

void TListView::DpiChanged(UINT OldDpi, UINT NewDpi)
{
    // Scales the present width, not DesignWidth, so that a width changed since creation is kept in
    // proportion: going from 96 to 144 DPI, 75 pixels become 113, as MulDiv rounds 112.5 up.
    for (int i = 0; i < int(Columns.size()); ++i)
        SetColumnWidth(i, MulDiv(ColumnWidth(i), int(NewDpi), int(OldDpi)));
}

bool TListView::SortItems(const std::function<int(void* Data1, void* Data2)>& Compare)
{
    return Perform(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&Compare), reinterpret_cast<LPARAM>(&CompareItemData)) != 0;
}
