// The group box: a captioned frame around other controls, which stay the
// form's windows.
#include "toolkit/tkControls.h"

TGroupBox::TGroupBox(TWinControl* Parent, const TGroupBoxArgs& Args)
    : TControl(Parent, SharedControlArgs(Args))
{
}

void TGroupBox::CreateParams(TControlParams& Params)
{
    Params.ClassName = L"BUTTON";
    Params.Style = BS_GROUPBOX;
}

LRESULT TGroupBox::ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // The box paints only its frame and caption, and the form clips its
    // children: the inside would keep whatever was there before.
    if (Msg == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(Handle(), &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return TControl::ControlProc(Msg, wParam, lParam);
}
