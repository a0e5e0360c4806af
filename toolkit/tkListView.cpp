#include "toolkit/tkListView.h"

#include <climits>

#include "toolkit/tkForms.h"
#include "common/unitUtils.h"

namespace {

constexpr UINT StateUnchecked = 1; // state image indexes of the check box
constexpr UINT StateChecked = 2;

// Vista's LVGROUP is larger; older common controls want the XP size.
static_assert(sizeof(void*) != 4 || sizeof(LVGROUP) == 96, "the Vista group record");

UINT GroupInfoSize()
{
    return IsWinVistaOrLater() ? sizeof(LVGROUP) : LVGROUP_V5_SIZE;
}

// Collapsible groups came with Vista.
bool GroupsCollapsible()
{
    return IsWinVistaOrLater();
}

int CALLBACK CompareItemData(LPARAM Data1, LPARAM Data2, LPARAM Compare)
{
    const auto& compare = *reinterpret_cast<const std::function<int(void*, void*)>*>(Compare);
    return compare(reinterpret_cast<void*>(Data1), reinterpret_cast<void*>(Data2));
}

// A group record naming its id and header; Header must outlive its use.
LVGROUP HeaderGroup(int GroupId, const std::wstring& Header)
{
    LVGROUP group{};
    group.cbSize = GroupInfoSize();
    group.mask = LVGF_HEADER | LVGF_GROUPID;
    group.pszHeader = const_cast<wchar_t*>(Header.c_str());
    group.cchHeader = int(Header.size());
    group.iGroupId = GroupId;
    return group;
}

} // namespace

// --- TListView -----------------------------------------------------------------

TListView::TListView(TWinControl* Parent, const TControlArgs& Args) : TControl(Parent, Args) {}

TListView::~TListView() = default;

TListColumn& TListView::AddColumn(const std::wstring& Caption, int DesignWidth)
{
    Columns.push_back({Caption, DesignWidth, 0});
    if (FHandle)
        InsertColumn(Columns.size() - 1);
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

void TListView::CreateParams(TControlParams& Params)
{
    Params.ClassName = WC_LISTVIEWW;
    Params.Style = LVS_REPORT | LVS_SHAREIMAGELISTS | (MultiSelect ? 0 : LVS_SINGLESEL)
                   | (HideSelection ? 0 : LVS_SHOWSELALWAYS) | (ShowColumnHeaders ? 0 : LVS_NOCOLUMNHEADER);
    Params.ExStyle = WS_EX_CLIENTEDGE;
}

void TListView::HandleCreated()
{
    DWORD extended = (Checkboxes ? LVS_EX_CHECKBOXES : 0) | (RowSelect ? LVS_EX_FULLROWSELECT : 0)
                     | (DoubleBuffered ? LVS_EX_DOUBLEBUFFER : 0);
    SendMessageW(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    for (size_t i = 0; i < Columns.size(); ++i)
        InsertColumn(i);
    if (FSmallImages)
        SetSmallImages(FSmallImages);
    if (GroupView)
        EnableGroupView(true);
    FBoldFont.Reset(CreateBoldFont(reinterpret_cast<HFONT>(SendMessageW(FHandle, WM_GETFONT, 0, 0))));
}

void TListView::SetSmallImages(HIMAGELIST Images)
{
    FSmallImages = Images;
    if (FHandle)
        SendMessageW(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(Images));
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
    for (int i = 0; i < int(Columns.size()); ++i)
        SetColumnWidth(i, MulDiv(ColumnWidth(i), int(NewDpi), int(OldDpi)));
}

// --- Items -------------------------------------------------------------------

int TListView::Count() const
{
    return int(Perform(LVM_GETITEMCOUNT));
}

int TListView::InsertItem(int Index, const std::wstring& Caption, void* Data, bool Checked, int GroupId)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    // Past the end appends, without asking for the count first.
    item.iItem = Index < 0 ? INT_MAX : Index;
    item.pszText = const_cast<wchar_t*>(Caption.c_str());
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
    return Perform(LVM_DELETEITEM, WPARAM(Index)) != 0;
}

void TListView::Clear()
{
    Perform(LVM_DELETEALLITEMS);
}

std::wstring TListView::SubItem(int Index, int Column) const
{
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
    return int(Perform(LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
}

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

void TListView::MakeVisible(int Index)
{
    Perform(LVM_ENSUREVISIBLE, WPARAM(Index), FALSE);
}

RECT TListView::ItemRect(int Index, int Part) const
{
    RECT rect{};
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

// --- Groups ------------------------------------------------------------------

bool TListView::EnableGroupView(bool Enable)
{
    return Perform(LVM_ENABLEGROUPVIEW, Enable) != -1;
}

bool TListView::InsertGroup(int GroupId, const std::wstring& Header, int Index, bool Collapsible)
{
    LVGROUP group = HeaderGroup(GroupId, Header);
    if (Collapsible && GroupsCollapsible()) {
        group.mask |= LVGF_STATE;
        group.stateMask = LVGS_COLLAPSIBLE;
        group.state = LVGS_COLLAPSIBLE;
    }
    return Perform(LVM_INSERTGROUP, WPARAM(Index), reinterpret_cast<LPARAM>(&group)) != -1;
}

bool TListView::SetGroupHeader(int GroupId, const std::wstring& Header)
{
    constexpr int TemporaryId = 0x7FFFFFFF;
    LVGROUP group = HeaderGroup(TemporaryId, Header);
    bool changed = Perform(LVM_SETGROUPINFO, WPARAM(GroupId), reinterpret_cast<LPARAM>(&group)) != -1;
    LVGROUP back{};
    back.cbSize = GroupInfoSize();
    back.mask = LVGF_GROUPID;
    back.iGroupId = GroupId;
    Perform(LVM_SETGROUPINFO, WPARAM(TemporaryId), reinterpret_cast<LPARAM>(&back));
    return changed;
}

bool TListView::RemoveGroup(int GroupId)
{
    return Perform(LVM_REMOVEGROUP, WPARAM(GroupId)) != -1;
}

void TListView::RemoveAllGroups()
{
    Perform(LVM_REMOVEALLGROUPS);
}

// --- Update bracket, sorting, hit tests ------------------------------------

void TListView::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        Perform(WM_SETREDRAW, FALSE);
}

void TListView::EndUpdate()
{
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    Perform(WM_SETREDRAW, TRUE);
    Invalidate();
}

bool TListView::SortItems(const std::function<int(void* Data1, void* Data2)>& Compare)
{
    return Perform(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&Compare), reinterpret_cast<LPARAM>(&CompareItemData)) != 0;
}

THitTests TListView::GetHitTestInfoAt(int X, int Y) const
{
    LVHITTESTINFO info{};
    info.pt = {X, Y};
    int index = int(Perform(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    THitTests result = 0;
    // LVHT_ABOVE and LVHT_ONITEMSTATEICON share a bit: above means no item.
    if ((info.flags & LVHT_ABOVE) && index < 0)
        result |= htAbove;
    if (info.flags & LVHT_BELOW)
        result |= htBelow;
    if (info.flags & LVHT_NOWHERE)
        result |= htNowhere;
    if ((info.flags & LVHT_ONITEM) == LVHT_ONITEM) {
        result |= htOnItem;
    } else {
        if (info.flags & LVHT_ONITEMICON)
            result |= htOnIcon;
        if (info.flags & LVHT_ONITEMLABEL)
            result |= htOnLabel;
        if ((info.flags & LVHT_ONITEMSTATEICON) && index >= 0)
            result |= htOnStateIcon;
    }
    if (info.flags & LVHT_TOLEFT)
        result |= htToLeft;
    if (info.flags & LVHT_TORIGHT)
        result |= htToRight;
    return result;
}

int TListView::GetItemAt(int X, int Y) const
{
    LVHITTESTINFO info{};
    info.pt = {X, Y};
    int index = int(Perform(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    return (info.flags & LVHT_ONITEM) ? index : -1;
}

POINT TListView::CursorPos() const
{
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(FHandle, &point);
    return point;
}

POINT TListView::PopupPoint() const
{
    int index = ItemFocused();
    if (index < 0 || !Selected(index))
        index = NextSelected();
    RECT client{};
    GetClientRect(FHandle, &client);
    RECT rect = index >= 0 ? ItemRect(index, LVIR_LABEL) : RECT{};
    POINT point{rect.left, rect.bottom};
    if (index < 0 || rect.bottom <= 0 || rect.top >= client.bottom)
        point = {0, 0};
    ClientToScreen(FHandle, &point);
    return point;
}

// --- Notifications and drawing -------------------------------------------

bool TListView::HandleNotify(NMHDR& Header, LRESULT& Result)
{
    Result = 0;
    if (OnNotify && OnNotify(this, Header, Result))
        return true;
    switch (Header.code) {
    case NM_CUSTOMDRAW:
        Result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(Header));
        return true;
    case LVN_GETDISPINFOW:
    case LVN_GETDISPINFOA: {
        // Only the image is asked for; both layouts agree up to it.
        auto& item = reinterpret_cast<NMLVDISPINFOW&>(Header).item;
        if (item.mask & LVIF_IMAGE)
            item.iImage = OnGetImageIndex ? OnGetImageIndex(this, item.iItem) : I_IMAGENONE;
        return true;
    }
    case LVN_ITEMCHANGED:
        ItemChanged(reinterpret_cast<NMLISTVIEW&>(Header));
        return true;
    case LVN_COLUMNCLICK:
        if (OnColumnClick)
            OnColumnClick(this, reinterpret_cast<NMLISTVIEW&>(Header).iSubItem);
        return true;
    case NM_DBLCLK:
        if (OnDblClick)
            OnDblClick(this);
        return true;
    case LVN_GETEMPTYMARKUP: {
        if (EmptyText.empty())
            return false;
        FMarkupAsked = true;
        auto& markup = reinterpret_cast<NMLVEMPTYMARKUP&>(Header);
        markup.dwFlags = EMF_CENTERED;
        lstrcpynW(markup.szMarkup, EmptyText.c_str(), L_MAX_URL_LENGTH);
        Result = TRUE;
        return true;
    }
    }
    return false;
}

void TListView::ItemChanged(const NMLISTVIEW& Change)
{
    if (!(Change.uChanged & LVIF_STATE))
        return;
    UINT changed = Change.uNewState ^ Change.uOldState;
    if ((changed & LVIS_STATEIMAGEMASK) && Change.iItem >= 0 && !FInserting) {
        // An item being inserted gets its first state image: no change of a check mark.
        bool hadImage = (Change.uOldState & LVIS_STATEIMAGEMASK) != 0;
        bool hasImage = (Change.uNewState & LVIS_STATEIMAGEMASK) != 0;
        if (hadImage && hasImage && OnItemChecked) {
            // A copy: the handler may detach itself (an update bracket).
            auto handler = OnItemChecked;
            handler(this, Change.iItem);
        }
    }
    if ((changed & LVIS_SELECTED) && OnSelectItem)
        OnSelectItem(this, Change.iItem, (Change.uNewState & LVIS_SELECTED) != 0);
}

void TListView::ApplyDrawInfo(NMLVCUSTOMDRAW& Draw, const TItemDrawInfo& Info)
{
    if (Info.FontColor)
        Draw.clrText = ColorToRGB(*Info.FontColor);
    if (Info.BrushColor)
        Draw.clrTextBk = ColorToRGB(*Info.BrushColor);
    // Every item names its font, so a bold one never leaks into the next.
    HFONT font = Info.Bold && FBoldFont ? FBoldFont.Get() : reinterpret_cast<HFONT>(Perform(WM_GETFONT));
    if (font)
        SelectObject(Draw.nmcd.hdc, font);
}

LRESULT TListView::CustomDraw(NMLVCUSTOMDRAW& Draw)
{
    switch (Draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return OnCustomDrawItem ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT: {
        // The item's colours and font hold for its sub-items too.
        TItemDrawInfo info;
        if (OnCustomDrawItem)
            OnCustomDrawItem(this, int(Draw.nmcd.dwItemSpec), info);
        ApplyDrawInfo(Draw, info);
        return CDRF_NEWFONT;
    }
    }
    return CDRF_DODEFAULT;
}

bool TListView::PaintEmptyText(HDC DC)
{
    if (EmptyText.empty() || FMarkupAsked || Count() > 0 || !FHandle)
        return false;
    RECT rect{};
    GetClientRect(FHandle, &rect);
    auto header = reinterpret_cast<HWND>(Perform(LVM_GETHEADER));
    if (header && IsWindowVisible(header)) {
        RECT headerRect{};
        GetWindowRect(header, &headerRect);
        rect.top += headerRect.bottom - headerRect.top;
    }
    rect.top += ParentForm() ? ParentForm()->Scale(8) : 8;
    InflateRect(&rect, -4, 0);
    TSelectObject font(DC, reinterpret_cast<HGDIOBJ>(Perform(WM_GETFONT)));
    int oldMode = SetBkMode(DC, TRANSPARENT);
    COLORREF oldColor = SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(DC, EmptyText.c_str(), -1, &rect, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    SetTextColor(DC, oldColor);
    SetBkMode(DC, oldMode);
    return true;
}

LRESULT TListView::ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_PAINT: {
        // The list view paints first; during that it asks for the markup
        // where it can show it itself.
        LRESULT result = DefaultProc(Msg, wParam, lParam);
        if (wParam) {
            PaintEmptyText(reinterpret_cast<HDC>(wParam));
        } else if (!FMarkupAsked && !EmptyText.empty() && Count() == 0) {
            TWindowDC dc(FHandle);
            PaintEmptyText(dc);
        }
        return result;
    }
    case WM_SETFONT: {
        LRESULT result = DefaultProc(Msg, wParam, lParam);
        FBoldFont.Reset(CreateBoldFont(reinterpret_cast<HFONT>(wParam)));
        return result;
    }
    case WM_SIZE:
        // The centred text moves with the width.
        if (!EmptyText.empty() && Count() == 0)
            Invalidate(true);
        break;
    }
    return DefaultProc(Msg, wParam, lParam);
}
