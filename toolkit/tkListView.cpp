// The list view's window: its styles, what it is given once it exists, its
// small images and the update bracket that holds its painting back.
#include "toolkit/tkListView.h"

TListView::TListView(TWinControl* Parent, const TControlArgs& Args) : TControl(Parent, Args) {}

TListView::~TListView() = default;

void TListView::CreateParams(TControlParams& Params)
{
    Params.ClassName = WC_LISTVIEWW;
    // LVS_SHAREIMAGELISTS keeps the list view from destroying the image list along with its
    // window, since the list is not owned.
    Params.Style = LVS_REPORT | LVS_SHAREIMAGELISTS | (MultiSelect ? 0 : LVS_SINGLESEL)
                   | (HideSelection ? 0 : LVS_SHOWSELALWAYS) | (ShowColumnHeaders ? 0 : LVS_NOCOLUMNHEADER);
    Params.ExStyle = WS_EX_CLIENTEDGE;
}

// Brings the new window up to the stored settings. Columns, images and the overlay callback given
// earlier were only stored, because their setters send nothing without a window.
void TListView::HandleCreated()
{
    DWORD extended = (Checkboxes ? LVS_EX_CHECKBOXES : 0) | (RowSelect ? LVS_EX_FULLROWSELECT : 0)
                     | (DoubleBuffered ? LVS_EX_DOUBLEBUFFER : 0) | LVS_EX_INFOTIP;
    SendMessageW(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    for (size_t i = 0; i < Columns.size(); ++i)
        InsertColumn(i);
    if (FSmallImages)
        SetSmallImages(FSmallImages);
    if (FOverlayCallback)
        SendMessageW(FHandle, LVM_SETCALLBACKMASK, LVIS_OVERLAYMASK, 0);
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

void TListView::SetOverlayCallback(std::function<int(TListView* Sender, int Index)> Callback)
{
    FOverlayCallback = std::move(Callback);
    // With the mask set, the list view asks for an item's overlay instead of storing it; an empty
    // callback clears the mask.
    if (FHandle)
        SendMessageW(FHandle, LVM_SETCALLBACKMASK, FOverlayCallback ? LVIS_OVERLAYMASK : 0, 0);
}

void TListView::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        Perform(WM_SETREDRAW, FALSE);
}

void TListView::EndUpdate()
{
    // An unmatched call is ignored, so the count stays at zero or above. After two BeginUpdate
    // calls, the first EndUpdate lowers 2 to 1 and returns; the second reaches 0 and repaints.
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    Perform(WM_SETREDRAW, TRUE);
    Invalidate();
}
