// The list view's notifications and painting: its events, the colours and
// font of each item, and the text an empty list shows.
#include "toolkit/tkListView.h"

#include "toolkit/tkForms.h"

#include <algorithm>
#include <cwchar>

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
        // The image, the overlay and the texts of path columns are asked
        // for; both layouts agree up to them, and only the wide one asks for
        // text (the window is a Unicode one).
        auto& item = reinterpret_cast<NMLVDISPINFOW&>(Header).item;
        if (Header.code == LVN_GETDISPINFOW && (item.mask & LVIF_TEXT) &&
            (IsPathColumn(item.iSubItem) || AsksOwner(item.iSubItem)))
            ProvideText(reinterpret_cast<NMLVDISPINFOW&>(Header));
        if (item.mask & LVIF_IMAGE)
            item.iImage = OnGetImageIndex ? OnGetImageIndex(this, item.iItem) : I_IMAGENONE;
        if ((item.mask & LVIF_STATE) && FOverlayCallback) {
            item.state = (item.state & ~LVIS_OVERLAYMASK) |
                         INDEXTOOVERLAYMASK(static_cast<UINT>(FOverlayCallback(this, item.iItem)));
            item.stateMask |= LVIS_OVERLAYMASK;
        }
        return true;
    }
    case LVN_GETINFOTIPW:
        InfoTip(reinterpret_cast<NMLVGETINFOTIPW&>(Header));
        return true;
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

std::wstring TListView::ShownText(int Index, int Column) const
{
    if (!IsPathColumn(Column) || !FHandle)
        return SubItem(Index, Column);
    const std::uint64_t key = TextKey(Index, Column);
    auto found = FPathTexts.find(key);
    if (AsksOwner(Column)) {
        std::wstring text = OnGetText(const_cast<TListView*>(this), Index, Column);
        if (found == FPathTexts.end()) {
            // Only what is painted comes here: a screenful or a few.
            if (FPathTexts.size() >= MaxShortenedPaths)
                FPathTexts.clear();
            found = FPathTexts.emplace(key, TPathText{std::move(text), -1, {}}).first;
        } else if (found->second.Text != text) {
            found->second = TPathText{std::move(text), -1, {}};
        }
    }
    if (found == FPathTexts.end() || found->second.Text.empty())
        return {};
    TPathText& path = found->second;
    // The room the list view gives a sub-item's text: its column less the
    // margins it keeps on both sides.
    const int room = std::max(ColumnWidth(Column) - (ParentForm() ? ParentForm()->Scale(12) : 12), 0);
    if (path.Room == room)
        return path.Shown;
    if (!FMeasureDC) {
        TWindowDC screen(nullptr);
        FMeasureDC.Reset(CreateCompatibleDC(screen));
    }
    const HDC dc = FMeasureDC.Get();
    TSelectObject font(dc, reinterpret_cast<HGDIOBJ>(Perform(WM_GETFONT)));
    const std::wstring& text = path.Text;
    path.Room = room;
    SIZE extent{};
    if (GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent) && extent.cx <= room) {
        path.Shown = text;
        return path.Shown;
    }
    std::wstring shown = text;
    shown.resize(text.size() + 8);
    RECT rect{0, 0, room, 100};
    // DT_MODIFYSTRING writes the shortened text over the buffer, ellipsis included.
    DrawTextW(dc, shown.data(), int(text.size()), &rect,
              DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    shown.resize(wcsnlen(shown.c_str(), shown.size()));
    path.Shown = std::move(shown);
    return path.Shown;
}

void TListView::ProvideText(NMLVDISPINFOW& Info)
{
    auto& item = Info.item;
    if (!item.pszText || item.cchTextMax <= 0)
        return;
    const std::wstring shown = ShownText(item.iItem, item.iSubItem);
    lstrcpynW(item.pszText, shown.c_str(), item.cchTextMax);
}

std::wstring TListView::HintAt(POINT Client) const
{
    if (!FHandle)
        return Hint;
    LVHITTESTINFO hit{};
    hit.pt = Client;
    if (Perform(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0 || hit.iItem < 0
        || !(hit.flags & LVHT_ONITEM))
        return Hint;
    // An item with a tip of its own shows that one.
    if (OnGetInfoTip && !OnGetInfoTip(const_cast<TListView*>(this), hit.iItem).empty())
        return {};
    const int column = hit.iSubItem;
    const std::wstring text = SubItem(hit.iItem, column);
    if (text.empty())
        return Hint;
    if (IsPathColumn(column))
        return ShownText(hit.iItem, column) != text ? text : Hint;
    RECT label = ItemRect(hit.iItem, LVIR_LABEL);
    if (column > 0) {
        // LVM_GETSUBITEMRECT takes the sub-item in top and the part in left.
        label = {LVIR_LABEL, column, 0, 0};
        Perform(LVM_GETSUBITEMRECT, WPARAM(hit.iItem), reinterpret_cast<LPARAM>(&label));
    }
    const int width = int(Perform(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
    const int margins = ParentForm() ? ParentForm()->Scale(12) : 12;
    return width + margins > label.right - label.left ? text : Hint;
}

void TListView::FocusAnItem()
{
    if (Count() == 0 || ItemFocused() >= 0)
        return;
    const int selected = NextSelected();
    SetItemFocused(selected >= 0 ? selected : 0);
}

void TListView::InfoTip(NMLVGETINFOTIPW& Tip)
{
    if (!OnGetInfoTip || !Tip.pszText || Tip.cchTextMax <= 0)
        return;
    const std::wstring text = OnGetInfoTip(this, Tip.iItem);
    if (!text.empty())
        lstrcpynW(Tip.pszText, text.c_str(), Tip.cchTextMax);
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
        // Another font, other widths: the shortened texts are measured anew.
        for (auto& [key, path] : FPathTexts)
            path.Room = -1;
        FBoldFont.Reset(CreateBoldFont(reinterpret_cast<HFONT>(wParam)));
        return result;
    }
    case WM_SETFOCUS: {
        const LRESULT result = DefaultProc(Msg, wParam, lParam);
        // Space and the arrows then work on an item the user can see.
        FocusAnItem();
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
