// Where a point lies among the list view's items, and where a context menu
// opened by the keyboard appears.
#include "toolkit/tkListView.h"

// The flags decide the result, and the index only settles the bit with two meanings: 0x0008 with
// index -1 gives htAbove, with index 3 htOnStateIcon.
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
    // LVHT_ONITEM is the icon, label and state icon bits together, so all three must be set here;
    // the label bit alone goes on to htOnLabel.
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

// Takes the focused item if it is selected, else the first selected one, and returns the bottom
// left corner of its label in screen coordinates.
POINT TListView::PopupPoint() const
{
    int index = ItemFocused();
    if (index < 0 || !Selected(index))
        index = NextSelected();
    RECT client{};
    GetClientRect(FHandle, &client);
    RECT rect = index >= 0 ? ItemRect(index, LVIR_LABEL) : RECT{};
    POINT point{rect.left, rect.bottom};
    // A label scrolled out of view, or the empty rectangle of a failed ItemRect with its bottom of
    // 0, gives way to the client area's corner.
    if (index < 0 || rect.bottom <= 0 || rect.top >= client.bottom)
        point = {0, 0};
    ClientToScreen(FHandle, &point);
    return point;
}
