// Closing a form and showing it modally; either way OnCloseQuery and OnClose
// are asked before the form goes.
#include "toolkit/tkForms.h"

#include <vector>

#include "toolkit/tkApplication.h"

namespace {

// Disables the thread's other visible, enabled top-level windows while a
// modal form is shown; returns them for re-enabling.
struct TDisableContext {
    HWND Keep;
    std::vector<HWND> Disabled;
};

BOOL CALLBACK DisableWindowProc(HWND wnd, LPARAM param)
{
    auto* context = reinterpret_cast<TDisableContext*>(param);
    if (wnd != context->Keep && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
        EnableWindow(wnd, FALSE);
        context->Disabled.push_back(wnd);
    }
    return TRUE;
}

} // namespace

void TForm::Close()
{
    if (FModal) {
        ModalResult = mrCancel; // the modal loop asks OnCloseQuery and OnClose
        return;
    }
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    TCloseAction action = Application.MainForm == this ? caFree : caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        ShowWindow(FHandle, SW_MINIMIZE);
        break;
    case caFree:
        if (Application.MainForm == this)
            Application.Terminate();
        else
            Hide(); // the owner of the object frees it
        break;
    case caNone:
        break;
    }
}

void TForm::CloseModal()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    TCloseAction action = canClose ? caHide : caNone;
    if (canClose && OnClose)
        OnClose(this, action);
    if (action == caNone)
        ModalResult = mrNone;
}

TModalResult TForm::ShowModal()
{
    if (!FHandle || FModal || IsWindowVisible(FHandle))
        return mrCancel;
    HWND active = GetActiveWindow();
    ModalResult = mrNone;
    FModal = true;
    Application.ModalStarted();
    TDisableContext disable{FHandle, {}};
    EnumThreadWindows(GetCurrentThreadId(), &DisableWindowProc, reinterpret_cast<LPARAM>(&disable));
    Show();
    MSG msg{};
    for (;;) {
        if (ModalResult != mrNone) {
            CloseModal();
            if (ModalResult != mrNone)
                break;
        }
        if (!FHandle || !IsWindowVisible(FHandle)) {
            ModalResult = mrCancel;
            break;
        }
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(int(msg.wParam)); // for the outer loop
            ModalResult = mrCancel;
            break;
        }
        Application.ProcessMessage(msg);
    }
    // Enable the others before hiding, so that activation returns to them.
    for (HWND wnd : disable.Disabled)
        if (IsWindow(wnd))
            EnableWindow(wnd, TRUE);
    if (active && IsWindow(active) && active != FHandle)
        SetActiveWindow(active);
    Hide();
    FModal = false;
    Application.ModalFinished();
    return ModalResult;
}
