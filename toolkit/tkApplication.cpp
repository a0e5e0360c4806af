/*
 * Runs the program's message loop and keeps the list of forms that the busy check searches. Run
 * and the nested ProcessMessages both hand their messages to ProcessMessage, which offers each one
 * to the hint hook, then to the form's key handling and the dialog keys, and dispatches what is
 * left. FormActivated keeps the form list in activation order, and BusyWindow depends on that
 * order when several forms qualify.
 */
#include "toolkit/tkApplication.h"

#include <commctrl.h>

#include <algorithm>

#include "toolkit/tkForms.h"

TApplication Application;

namespace {

TForm* FormOfWindow(HWND wnd)
{
    // Thread messages have no window, so they belong to no form.
    return wnd ? TForm::FromHandle(GetAncestor(wnd, GA_ROOT)) : nullptr;
}

} // namespace

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    FormHooks.BusyWindow = [] { return Application.BusyWindow(); };
}

int TApplication::Run()
{
    if (MainForm && ShowMainForm)
        MainForm->Show();
    MSG msg{};
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        ProcessMessage(msg);
    FTerminated = true;
    return int(msg.wParam);
}

void TApplication::Terminate(int ExitCode)
{
    FTerminated = true;
    PostQuitMessage(ExitCode);
}

void TApplication::ProcessMessages()
{
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave it for the loop that owns the program's end.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        ProcessMessage(msg);
    }
}

void TApplication::ProcessMessage(MSG& Msg)
{
    if (HintMessage)
        HintMessage(Msg);
    TForm* form = FormOfWindow(Msg.hwnd);
    // The form sees keys before IsDialogMessageW, which would otherwise take Tab, Enter and Escape
    // for itself.
    if (form && (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN) && form->HandleKeyDown(Msg))
        return;
    if (form && form->HandleAllocated() && IsDialogMessageW(form->Handle(), &Msg))
        return;
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
}

void TApplication::AddForm(TForm* Form)
{
    FForms.push_back(Form);
}

void TApplication::RemoveForm(TForm* Form)
{
    std::erase(FForms, Form);
    if (MainForm == Form)
        MainForm = nullptr;
}

void TApplication::FormActivated(TForm* Form)
{
    auto found = std::find(FForms.begin(), FForms.end(), Form);
    // Moves one form to the front and keeps the others in order: A, B, C with C activated becomes
    // C, A, B.
    if (found != FForms.end())
        std::rotate(FForms.begin(), found, found + 1);
}

HWND TApplication::BusyWindow() const
{
    if (FModalLevel > 0)
        for (TForm* form : FForms)
            if (form->IsModal() && form->HandleAllocated())
                return form->Handle();
    for (TForm* form : FForms) {
        HWND wnd = form->Handle();
        if (wnd && IsWindowVisible(wnd) && !IsWindowEnabled(wnd))
            return wnd;
    }
    return nullptr;
}

HWND TApplication::Handle()
{
    if (!FHandle)
        FHandle = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance(), nullptr);
    return FHandle;
}
