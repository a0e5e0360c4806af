// The label: a static text that sizes itself to its caption and paints in
// its own colour on the form's face.
#include "toolkit/tkControls.h"

TLabel::TLabel(TWinControl* Parent, const TLabelArgs& Args)
    : TControl(Parent, SharedControlArgs(Args)),
      FAutoSize(Args.AutoSize), FShowAccelChar(Args.ShowAccelChar), FFontColor(Args.FontColor)
{
}

void TLabel::CreateParams(TControlParams& Params)
{
    Params.ClassName = L"STATIC";
    // SS_NOPREFIX shows an ampersand as it is instead of underlining the next letter; AdjustSize
    // must measure with the matching DT_NOPREFIX or the width comes out wrong.
    Params.Style = SS_LEFT | (FShowAccelChar ? 0 : SS_NOPREFIX);
}

void TLabel::HandleCreated()
{
    AdjustSize();
}

void TLabel::SetFontColor(TColor Color)
{
    FFontColor = Color;
    Invalidate();
}

void TLabel::AdjustSize()
{
    if (!FAutoSize || !FHandle)
        return;
    std::wstring text = Caption();
    TWindowDC dc(FHandle);
    // A window DC starts with the system font, so the label's own font is selected before
    // measuring.
    TSelectObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(FHandle, WM_GETFONT, 0, 0)));
    RECT rect{0, 0, 0, 0};
    // DT_CALCRECT only measures. An empty caption is measured as one space, which keeps the label
    // one line high.
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &rect,
              DT_CALCRECT | DT_EXPANDTABS | (FShowAccelChar ? 0 : DT_NOPREFIX));
    RECT bounds = BoundsRect();
    SetWindowPos(FHandle, nullptr, bounds.left, bounds.top, rect.right, rect.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TLabel::FontChanged(HFONT)
{
    AdjustSize();
}

void TLabel::PlaceAtDpi()
{
    TControl::PlaceAtDpi();
    // Runs after the base has placed the label, so that the measured size has the last word.
    AdjustSize();
}

bool TLabel::HandleColor(HDC DC, LRESULT& Result)
{
    SetTextColor(DC, ColorToRGB(FFontColor));
    SetBkMode(DC, TRANSPARENT);
    Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return true;
}

LRESULT TLabel::ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // The default handling goes first so that the window holds the new text when AdjustSize asks
    // for the caption.
    LRESULT result = DefaultProc(Msg, wParam, lParam);
    if (Msg == WM_SETTEXT)
        AdjustSize();
    return result;
}
