// The list view's notifications and painting: its events, the colours and
// font of each item, and the text an empty list shows.
#include "toolkit/tkListView.h"

#include "toolkit/tkForms.h"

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
        // Only the image and the overlay are asked for; both layouts agree up to them.
        auto& item = reinterpret_cast<NMLVDISPINFOW&>(Header).item;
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
