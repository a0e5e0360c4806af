#pragma once
// Acts inside a modal form that code under test shows on the calling thread:
// a thread timer, dispatched by the form's own modal loop, finds the form by
// its window class and runs the test's action on it once. The action ends
// the form (a button click, ModalResult) or leaves it to the keys it posts.
#include <functional>
#include <string>

#include "toolkit/tkForms.h"

namespace testsupport {

class TModalDriver {
public:
    TModalDriver(std::wstring ClassName, std::function<void(TForm& Form)> Action);
    ~TModalDriver();
    TModalDriver(const TModalDriver&) = delete;
    TModalDriver& operator=(const TModalDriver&) = delete;

    // Whether the action ran (the form was shown).
    bool Ran() const { return FRan; }
    // Acts on every such form shown, each once, instead of on the first.
    bool Repeat = false;

private:
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
    void Tick();

    std::wstring FClassName;
    std::function<void(TForm&)> FAction;
    UINT_PTR FTimer = 0;
    bool FRan = false;
    HWND FActedOn = nullptr; // the window acted on last, while it lasts
};

// Sends the key (down and up) to a control's window through the program's
// message handling, as a key press would arrive (shortcuts, key handlers,
// dialog keys); Ctrl is held while it is sent when Control is set.
void PressKey(HWND Wnd, WORD Key, bool Control = false);

} // namespace testsupport
