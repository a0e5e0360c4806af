#include "support/modalDriver.h"

#include "toolkit/tkApplication.h"

namespace testsupport {

namespace {

TModalDriver* ActiveDriver = nullptr;

std::wstring WindowClass(HWND Wnd)
{
    wchar_t name[256] = {};
    GetClassNameW(Wnd, name, 256);
    return name;
}

} // namespace

TModalDriver::TModalDriver(std::wstring ClassName, std::function<void(TForm& Form)> Action)
    : FClassName(std::move(ClassName)), FAction(std::move(Action))
{
    ActiveDriver = this;
    FTimer = SetTimer(nullptr, 0, 20, &TimerProc);
}

TModalDriver::~TModalDriver()
{
    if (FTimer)
        KillTimer(nullptr, FTimer);
    if (ActiveDriver == this)
        ActiveDriver = nullptr;
}

void CALLBACK TModalDriver::TimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (ActiveDriver)
        ActiveDriver->Tick();
}

void TModalDriver::Tick()
{
    if (FActedOn && IsWindow(FActedOn))
        return;
    for (TForm* form : Application.Forms()) {
        if (!form->IsModal() || !form->HandleAllocated() || WindowClass(form->Handle()) != FClassName)
            continue;
        if (!Repeat) {
            KillTimer(nullptr, FTimer);
            FTimer = 0;
        }
        FRan = true;
        FActedOn = form->Handle();
        FAction(*form);
        return;
    }
}

void PressKey(HWND Wnd, WORD Key, bool Control)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    const BYTE saved = state[VK_CONTROL];
    if (Control) {
        // The high bit of a key's state byte means the key is down.
        state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
    }
    MSG msg{Wnd, WM_KEYDOWN, Key, 1, 0, {}};
    Application.ProcessMessage(msg);
    // The top two bits mark a key that was down and is now released; the low 1 is the repeat
    // count.
    MSG up{Wnd, WM_KEYUP, Key, LPARAM(0xC0000001), 0, {}};
    Application.ProcessMessage(up);
    if (Control) {
        state[VK_CONTROL] = saved;
        SetKeyboardState(state);
    }
}

} // namespace testsupport
