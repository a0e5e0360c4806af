// A form's window messages: commands, notifications and colours handed to
// its controls, context menus, DPI changes and the rest of WndProc.
#include "toolkit/tkForms.h"

#include <windowsx.h>

#include <algorithm>

#include "toolkit/tkApplication.h"

bool TForm::HandleCommandMessage(WPARAM wParam, LPARAM lParam)
{
    WORD id = LOWORD(wParam), code = HIWORD(wParam);
    auto* from = reinterpret_cast<HWND>(lParam);
    // Controls send their window in lParam; menu commands send 0 there, with code 0. A control
    // that declines its command falls through to the Enter and Escape check below.
    if (from) {
        TControl* control = FindControl(from);
        if (control && control->ParentForm() == this && control->HandleCommand(code))
            return true;
    } else if (code == 0 && TMenuItem::DispatchCommand(id)) {
        return true;
    }
    // Enter and Escape from the dialog manager.
    if (id == IDOK || id == IDCANCEL) {
        // The command counts as handled even where no button can be pressed, so Enter or Escape
        // then does nothing.
        TButton* button = id == IDOK ? DefaultButton() : CancelButton();
        if (button && button->Enabled() && button->Visible())
            button->Click();
        return true;
    }
    return false;
}

bool TForm::ContextMenu(HWND Wnd, LPARAM lParam)
{
    TControl* control = FindControl(Wnd);
    if (!control || control->ParentForm() != this)
        return false;
    // The keyboard (Shift+F10 or the menu key) gives -1 instead of a position. The signed macros
    // below matter for monitors left of or above the primary one, whose coordinates are negative.
    bool keyboard = lParam == -1;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The handler gets (-1, -1) for a keyboard request and client coordinates of the control for a
    // mouse one.
    POINT mouse{-1, -1};
    if (!keyboard) {
        mouse = screen;
        ScreenToClient(control->Handle(), &mouse);
    }
    bool handled = false;
    if (control->OnContextPopup)
        control->OnContextPopup(control, mouse, handled);
    if (handled)
        return true;
    if (!control->PopupMenu)
        return false;
    // PopupPoint stands in for the mouse position that a keyboard request lacks.
    if (keyboard)
        screen = control->PopupPoint();
    control->PopupMenu->PopupAt(FHandle, screen.x, screen.y);
    return true;
}

void TForm::DpiChanged(UINT Dpi, const RECT* Suggested)
{
    UINT old = FDpi;
    FDpi = Dpi;
    if (FBorderStyle == bsSizeableDialog) {
        MinWidth = MulDiv(MinWidth, int(Dpi), int(old));
        MinHeight = MulDiv(MinHeight, int(Dpi), int(old));
    }
    Font.SetDpi(Dpi);
    for (TControl* control : FControls) {
        control->DpiChanged(old, Dpi);
        control->PlaceAtDpi();
    }
    if (Suggested)
        SetWindowPos(FHandle, nullptr, Suggested->left, Suggested->top, Suggested->right - Suggested->left,
                     Suggested->bottom - Suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    else if (OnResize)
        OnResize(this);
    if (OnDpiChanged)
        OnDpiChanged(this);
}

LRESULT TForm::DefaultHandler(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(FHandle, Msg, wParam, lParam);
}

LRESULT TForm::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_COMMAND:
        if (HandleCommandMessage(wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY: {
        auto& header = *reinterpret_cast<NMHDR*>(lParam);
        TControl* control = FindControl(header.hwndFrom);
        LRESULT result = 0;
        if (control && control->ParentForm() == this && control->HandleNotify(header, result))
            return result;
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        TControl* control = FindControl(reinterpret_cast<HWND>(lParam));
        LRESULT result = 0;
        if (control && control->HandleColor(reinterpret_cast<HDC>(wParam), result))
            return result;
        break;
    }
    case WM_CONTEXTMENU:
        if (ContextMenu(reinterpret_cast<HWND>(wParam), lParam))
            return 0;
        break;
    case WM_INITMENUPOPUP:
        if (TMenuItem::InitMenuPopup(reinterpret_cast<HMENU>(wParam)))
            return 0;
        break;
    case WM_ENTERMENULOOP:
        Application.MenuLoopEntered();
        break;
    case WM_EXITMENULOOP:
        Application.MenuLoopLeft();
        break;
    case WM_SIZE:
        if (!FCreating) {
            LayOutAnchored();
            if (OnResize)
                OnResize(this);
        }
        return 0;
    case WM_SHOWWINDOW:
        if (wParam && !FCreating && OnShow)
            OnShow(this);
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_GETMINMAXINFO: {
        auto& info = *reinterpret_cast<MINMAXINFO*>(lParam);
        info.ptMinTrackSize.x = std::max<LONG>(info.ptMinTrackSize.x, MinWidth);
        info.ptMinTrackSize.y = std::max<LONG>(info.ptMinTrackSize.y, MinHeight);
        return 0;
    }
    case WM_DPICHANGED:
        DpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SETCURSOR:
        if (HCURSOR cursor = ScreenCursor()) {
            SetCursor(cursor);
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(FHandle, focus))
                FFocusedControl = focus;
        } else {
            Application.FormActivated(this);
            if (!HIWORD(wParam)) {
                HWND focus = FFocusedControl && IsWindow(FFocusedControl) && IsChild(FHandle, FFocusedControl)
                                 ? FFocusedControl
                                 : GetNextDlgTabItem(FHandle, nullptr, FALSE);
                if (focus) {
                    ::SetFocus(focus);
                    return 0;
                }
            }
        }
        break;
    case DM_GETDEFID:
        if (TButton* button = DefaultButton())
            return MAKELRESULT(button->ControlId(), DC_HASDEFID);
        return 0;
    }
    return DefaultHandler(Msg, wParam, lParam);
}
