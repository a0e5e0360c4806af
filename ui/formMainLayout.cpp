// The main window's hand-made layout: the list fills the window above a row
// of buttons; Extras sits on the left, the Run buttons, OK and Cancel on the
// right. Lengths are pixels at 96 DPI scaled to the window's DPI.
#include "ui/formMain.h"

#include "startup/unitStudio.h"
#include "ui/formMainImages.h"

#include <algorithm>

namespace {

// Gaps between the buttons at 96 DPI.
constexpr int NarrowGap = 8;  // between OK and Cancel, and between the two Run buttons
constexpr int WideGap = 12;   // between the C++Builder button and OK
constexpr int MinFileNameColumn = 60;

// Value * 1.5, rounded to the nearest integer with ties to even (25 gives 38).
int HalfAgain(int Value)
{
    const int twice = Value * 3;
    int result = twice / 2;
    if (twice % 2 != 0 && result % 2 != 0)
        ++result;
    return result;
}

// Places a button with its right edge at Right; answers its left edge.
int PlaceLeftOf(TButton& Button, int Right, int Top)
{
    const int width = Button.Width();
    Button.SetBounds(Right - width, Top, width, Button.Height());
    return Right - width;
}

} // namespace

void TMainForm::SizeRunButtons()
{
    // The text as it shows: the mnemonic's "&" takes no room.
    std::wstring caption = CBuilderPersonality ? btnBuilder.Caption() : btnDelphi.Caption();
    std::erase(caption, L'&');
    TWindowDC screen(nullptr);
    TOwnedMemoryDC dc(CreateCompatibleDC(screen));
    SIZE extent{};
    {
        TSelectObject font(dc, Font.Handle());
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    }
    const int width = extent.cx + HalfAgain(btnCancel.Height());
    for (TButton* button : {&btnDelphi, &btnBuilder}) {
        const RECT bounds = button->BoundsRect();
        button->SetBounds(bounds.left, bounds.top, width, bounds.bottom - bounds.top);
    }
}

void TMainForm::SetMinimumSize()
{
    RECT window{}, client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    const int margin = lblPlugins.Left();
    // The frame plus room for OK and Cancel.
    MinWidth = (window.right - window.left) - client.right + margin + btnOk.Width() + Scale(NarrowGap)
               + btnCancel.Width() + margin;
    MinHeight = MinWidth + btnOk.Height();
}

void TMainForm::FitFileNameColumn()
{
    if (!lstPlugins.HandleAllocated())
        return;
    RECT client{};
    GetClientRect(lstPlugins.Handle(), &client);
    int width = client.right - lstPlugins.ColumnWidth(0);
    // Room for a vertical scroll bar that more items may bring, so that the
    // list never needs a horizontal one for this column.
    if (!(GetWindowLongW(lstPlugins.Handle(), GWL_STYLE) & WS_VSCROLL))
        width -= GetSystemMetricForDpi(SM_CXVSCROLL, Dpi());
    width = std::max(width, Scale(MinFileNameColumn));
    if (lstPlugins.ColumnWidth(1) != width)
        lstPlugins.SetColumnWidth(1, width);
}

void TMainForm::CreateImages()
{
    CreatePluginImages(imlPlugins, Scale(PluginImageDesignSize));
    lstPlugins.SetSmallImages(imlPlugins.Handle());
}

void TMainForm::DpiChanged()
{
    CreateImages();
    SizeRunButtons();
    SetMinimumSize();
    FormResize();
}

void TMainForm::ClientResized()
{
    // Showing the window sends its size again, unchanged, right after OnShow
    // laid it out.
    if (ClientWidth() != FLaidOutClient.cx || ClientHeight() != FLaidOutClient.cy)
        FormResize();
}

void TMainForm::FormResize()
{
    if (!HandleAllocated() || IsIconic(Handle())) {
        // Whatever changed meanwhile is laid out on restoring.
        FLaidOutClient = {};
        return;
    }
    const int W = ClientWidth(), H = ClientHeight();
    FLaidOutClient = {W, H};
    const int L = lblPlugins.Left(), T = lblPlugins.Top();

    FSizeGrip.PlaceInCorner();

    const int listTop = T + lblPlugins.Height() + T / 2;
    const int statusHeight = stbStatus.PreferredHeight();
    const int listHeight = H - statusHeight - listTop - 2 * T - btnCancel.Height();
    PlaceStatusBar(W, H);
    lstPlugins.SetBounds(L, listTop, W - 2 * L, listHeight);
    FitFileNameColumn();
    PlaceFilter();

    const int top = listTop + listHeight + T;
    const int cancelLeft = PlaceLeftOf(btnCancel, W - L, top);
    const int okLeft = PlaceLeftOf(btnOk, cancelLeft - Scale(NarrowGap), top);
    TButton* leftmost = &btnOk;
    if (CBuilderPersonality) {
        const int gap = DelphiPersonality ? Scale(WideGap) : Scale(NarrowGap);
        PlaceLeftOf(btnBuilder, okLeft - gap, top);
        leftmost = &btnBuilder;
    }
    if (DelphiPersonality) {
        const int right = CBuilderPersonality ? btnBuilder.Left() - Scale(NarrowGap) : okLeft - Scale(NarrowGap);
        PlaceLeftOf(btnDelphi, right, top);
        leftmost = &btnDelphi;
    }
    btnExtras.SetBounds(L, top, btnExtras.Width(), btnExtras.Height());

    // A Run button shows only for an installed personality and only while it
    // fits; Extras only while a gap remains before the right-hand group.
    btnBuilder.SetVisible(CBuilderPersonality && btnBuilder.Left() >= L);
    btnDelphi.SetVisible(DelphiPersonality && btnDelphi.Left() >= L);
    const int gap = DelphiPersonality && CBuilderPersonality ? Scale(WideGap) : Scale(NarrowGap);
    btnExtras.SetVisible(L + btnExtras.Width() + gap <= leftmost->Left());
}
