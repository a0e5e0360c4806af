// The list view's items: adding and removing them, their text and data,
// their check, selection and focus states, and where they lie.
#include "toolkit/tkListView.h"

#include <climits>

namespace {

// Image 0 means no check box at all. INDEXTOSTATEIMAGEMASK moves the index into bits 12 to 15, so
// unchecked is 0x1000 and checked 0x2000.
constexpr UINT StateUnchecked = 1; // state image indexes of the check box
constexpr UINT StateChecked = 2;

} // namespace

int TListView::Count() const
{
    return int(Perform(LVM_GETITEMCOUNT));
}

int TListView::InsertItem(int Index, const wchar_t* Caption, void* Data, bool Checked, int GroupId)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    // Past the end appends, without asking for the count first.
    item.iItem = Index < 0 ? INT_MAX : Index;
    item.pszText = OnGetText ? LPSTR_TEXTCALLBACKW : const_cast<wchar_t*>(Caption);
    item.lParam = reinterpret_cast<LPARAM>(Data);
    item.iImage = I_IMAGECALLBACK;
    if (GroupId >= 0) {
        item.mask |= LVIF_GROUPID;
        item.iGroupId = GroupId;
    }
    if (Checkboxes) {
        item.mask |= LVIF_STATE;
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(Checked ? StateChecked : StateUnchecked);
    }
    int index = int(Perform(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // A list view may give a new item the unchecked box whatever it asked
    // for; then the mark is set afterwards, which is no change of a mark.
    if (index >= 0 && Checkboxes && Checked && !this->Checked(index)) {
        FInserting = true;
        SetChecked(index, true);
        FInserting = false;
    }
    return index;
}

bool TListView::DeleteItem(int Index)
{
    ForgetItem(Index);
    return Perform(LVM_DELETEITEM, WPARAM(Index)) != 0;
}

void TListView::Clear()
{
    FPathTexts.clear();
    Perform(LVM_DELETEALLITEMS);
}

bool TListView::IsPathColumn(int Column) const
{
    return Column > 0 && Column < int(Columns.size()) && Columns[size_t(Column)].PathEllipsis;
}

bool TListView::AsksOwner(int Column) const
{
    return OnGetText && (Column == 0 || IsPathColumn(Column));
}

std::uint64_t TListView::TextKey(int Index, int Column) const
{
    // The id stays with the item when others come and go or the list is sorted.
    const auto id = static_cast<std::uint64_t>(Perform(LVM_MAPINDEXTOID, WPARAM(Index)));
    return id << 8 | static_cast<std::uint64_t>(Column);
}

void TListView::ForgetItem(int Index)
{
    if (FPathTexts.empty())
        return;
    for (int column = 1; column < int(Columns.size()); ++column)
        if (IsPathColumn(column))
            FPathTexts.erase(TextKey(Index, column));
}

std::wstring TListView::SubItem(int Index, int Column) const
{
    if (AsksOwner(Column))
        return OnGetText(const_cast<TListView*>(this), Index, Column);
    if (IsPathColumn(Column)) {
        const auto found = FPathTexts.find(TextKey(Index, Column));
        return found == FPathTexts.end() ? std::wstring() : found->second.Text;
    }
    std::wstring text(1024, L'\0');
    LVITEMW item{};
    item.iSubItem = Column;
    item.pszText = text.data();
    item.cchTextMax = int(text.size());
    text.resize(size_t(Perform(LVM_GETITEMTEXTW, WPARAM(Index), reinterpret_cast<LPARAM>(&item))));
    return text;
}

void TListView::SetSubItem(int Index, int Column, const std::wstring& Text)
{
    LVITEMW item{};
    item.iSubItem = Column;
    item.pszText = const_cast<wchar_t*>(Text.c_str());
    if (AsksOwner(Column)) {
        // Asked of the owner as it is shown (ShownText follows its changes).
        item.pszText = LPSTR_TEXTCALLBACKW;
    } else if (IsPathColumn(Column)) {
        // Asked for as it is painted, shortened to the width it gets then.
        FPathTexts[TextKey(Index, Column)] = TPathText{Text, -1, {}};
        item.pszText = LPSTR_TEXTCALLBACKW;
    }
    Perform(LVM_SETITEMTEXTW, WPARAM(Index), reinterpret_cast<LPARAM>(&item));
}

std::wstring TListView::ItemCaption(int Index) const
{
    return SubItem(Index, 0);
}

void TListView::SetItemCaption(int Index, const std::wstring& Caption)
{
    SetSubItem(Index, 0, Caption);
}

// Null means either that the item could not be read or that null was stored with it.
void* TListView::Data(int Index) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = Index;
    if (!Perform(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<void*>(item.lParam);
}

int TListView::IndexOfData(const void* Data) const
{
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(Data);
    // Starting at -1 includes the first item. If several items hold the same pointer the lowest
    // index wins; -1 means none does.
    return int(Perform(LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
}

// Only the bits in Mask change. Index -1 applies the change to every item, which SelectAll and
// ClearSelection rely on.
void TListView::SetItemState(int Index, UINT State, UINT Mask)
{
    LVITEMW item{};
    item.stateMask = Mask;
    item.state = State;
    Perform(LVM_SETITEMSTATE, WPARAM(Index), reinterpret_cast<LPARAM>(&item));
}

bool TListView::Checked(int Index) const
{
    UINT state = UINT(Perform(LVM_GETITEMSTATE, WPARAM(Index), LVIS_STATEIMAGEMASK));
    // The state image is a number, not a flag, so the whole field is compared; an item without an
    // image counts as unchecked.
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(StateChecked);
}

void TListView::SetChecked(int Index, bool Value)
{
    SetItemState(Index, INDEXTOSTATEIMAGEMASK(Value ? StateChecked : StateUnchecked), LVIS_STATEIMAGEMASK);
}

bool TListView::Selected(int Index) const
{
    return (Perform(LVM_GETITEMSTATE, WPARAM(Index), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void TListView::SetSelected(int Index, bool Value)
{
    SetItemState(Index, Value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void TListView::SelectAll()
{
    SetSelected(-1, true);
}

void TListView::ClearSelection()
{
    SetSelected(-1, false);
}

int TListView::SelCount() const
{
    return int(Perform(LVM_GETSELECTEDCOUNT));
}

// The search begins after Start, so -1 finds the first selected item, and passing each result back
// in walks the selection until -1 is returned.
int TListView::NextSelected(int Start) const
{
    return int(Perform(LVM_GETNEXTITEM, WPARAM(Start), MAKELPARAM(LVNI_SELECTED, 0)));
}

int TListView::ItemFocused() const
{
    return int(Perform(LVM_GETNEXTITEM, WPARAM(-1), MAKELPARAM(LVNI_FOCUSED, 0)));
}

void TListView::SetItemFocused(int Index)
{
    SetItemState(Index, LVIS_FOCUSED, LVIS_FOCUSED);
}

// FALSE refuses a partly visible item: the list scrolls until the whole item shows.
void TListView::MakeVisible(int Index)
{
    Perform(LVM_ENSUREVISIBLE, WPARAM(Index), FALSE);
}

RECT TListView::ItemRect(int Index, int Part) const
{
    RECT rect{};
    // The message reads the wanted part from left before it overwrites the rectangle with the
    // result in client coordinates.
    rect.left = Part;
    if (!Perform(LVM_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&rect)))
        return {};
    return rect;
}

int TListView::ItemGroupId(int Index) const
{
    LVITEMW item{};
    item.mask = LVIF_GROUPID;
    item.iItem = Index;
    if (!Perform(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return item.iGroupId;
}

void TListView::UpdateItem(int Index)
{
    Perform(LVM_UPDATE, WPARAM(Index));
}
