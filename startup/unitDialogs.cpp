#include "startup/unitDialogs.h"

#include "common/unitUtils.h"

HWND (*ApplicationMainWindow)() = nullptr;
bool ApplicationRightToLeft = false;

namespace {

// The layer's state for the one box shown at a time.
HWND BoxOwner = nullptr;
HWND BoxWindow = nullptr;
HHOOK BoxHook = nullptr;

void CenterBoxOverOwner()
{
    if (!BoxOwner || !BoxWindow)
        return;
    RECT owner{};
    RECT box{};
    if (!GetWindowRect(BoxOwner, &owner) || !GetWindowRect(BoxWindow, &box))
        return;
    POINT position = CenteredPosition(owner, box);
    SetWindowPos(BoxWindow, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void RemoveBoxHook()
{
    if (BoxHook) {
        UnhookWindowsHookEx(BoxHook);
        BoxHook = nullptr;
    }
}

// Acts on the box's first activation only: records and centres it, then
// removes itself. Other notifications are answered 0 without passing them on.
LRESULT CALLBACK BoxHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HCBT_ACTIVATE)
        return 0;
    BoxWindow = reinterpret_cast<HWND>(wParam);
    CenterBoxOverOwner();
    LRESULT result = CallNextHookEx(BoxHook, code, wParam, lParam);
    RemoveBoxHook();
    return result;
}

HWND ChooseOwner()
{
    HWND owner = GetActiveWindow();
    if (!owner && ApplicationMainWindow) {
        HWND mainWindow = ApplicationMainWindow();
        if (mainWindow)
            owner = GetLastActivePopup(mainWindow);
    }
    if (owner && !IsWindowVisible(owner))
        owner = nullptr;
    return owner;
}

// The other windows are disabled while the box is shown; afterwards the
// owner is active again with the keyboard focus where it was.
int ShowWithOwner(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)
{
    const HWND focus = GetFocus();
    int result;
    {
        TTaskWindowsDisabler disabler(owner);
        result = MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
    }
    SetActiveWindow(owner);
    if (focus && IsWindow(focus))
        SetFocus(focus);
    return result;
}

} // namespace

POINT CenteredPosition(const RECT& owner, const RECT& box)
{
    // C++ integer division truncates toward zero, as the placement requires
    // for boxes larger than their owner.
    LONG left = owner.left + ((owner.right - owner.left) - (box.right - box.left)) / 2;
    LONG top = owner.top + ((owner.bottom - owner.top) - (box.bottom - box.top)) / 2;
    return POINT{left, top};
}

HWND MessageBoxWindow()
{
    return BoxWindow;
}

int ShowCenteredMessageBox(const std::wstring& text, const std::wstring& caption, UINT flags)
{
    // A box requested while another is shown (from a message handled in the
    // first box's loop) must not make the first one's handles forgotten.
    const HWND outerOwner = BoxOwner;
    const HWND outerWindow = BoxWindow;
    BoxOwner = ChooseOwner();
    BoxWindow = nullptr;
    RemoveBoxHook(); // never leave a hook behind that no one removes
    BoxHook = SetWindowsHookExW(WH_CBT, BoxHookProc, nullptr, GetCurrentThreadId());
    if (ApplicationRightToLeft)
        flags |= MB_RTLREADING;
    int result;
    if (BoxOwner)
        result = ShowWithOwner(BoxOwner, text, caption, flags);
    else
        result = MessageBoxW(nullptr, text.c_str(), caption.c_str(), flags);
    RemoveBoxHook();
    BoxOwner = outerOwner;
    BoxWindow = outerWindow;
    return result;
}

TTaskWindowsDisabler::TTaskWindowsDisabler(HWND except) : FExcept(except)
{
    EnumThreadWindows(GetCurrentThreadId(), DisableProc, reinterpret_cast<LPARAM>(this));
}

TTaskWindowsDisabler::~TTaskWindowsDisabler()
{
    for (HWND window : FDisabled)
        if (IsWindow(window))
            EnableWindow(window, TRUE);
}

BOOL CALLBACK TTaskWindowsDisabler::DisableProc(HWND window, LPARAM data)
{
    auto* self = reinterpret_cast<TTaskWindowsDisabler*>(data);
    if (window != self->FExcept && IsWindowVisible(window) && IsWindowEnabled(window)) {
        self->FDisabled.push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

bool CheckBusy(bool Activate)
{
    HWND busy = MessageBoxWindow();
    if (!busy && FormHooks.BusyWindow)
        busy = FormHooks.BusyWindow();
    if (!busy)
        return false;
    if (Activate)
        FlashAttention(ForceActivateWindow(busy, true));
    return true;
}
