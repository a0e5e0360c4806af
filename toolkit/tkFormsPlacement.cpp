// Where and how a form shows: its client size, its window state, the place
// it takes when first shown, showing and hiding.
#include "toolkit/tkForms.h"

#include <algorithm>

namespace {

// The work area of the monitor that holds (or is nearest to) a window.
RECT WorkAreaOf(HWND wnd)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

RECT CenteredIn(const RECT& area, int width, int height)
{
    // On an area from 0 to 1920, a width of 800 gives x = 560. A window larger than the area
    // sticks out equally on both sides.
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    return {x, y, x + width, y + height};
}

// Keeps a window on the work area where it fits.
RECT ClampTo(const RECT& area, RECT rect)
{
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The left edge is applied last and so wins for a window that is too wide. On an area from 0
    // to 1920, a width of 800 at 1500 moves to 1120, while a width of 2000 gives -80 and then 0.
    int x = std::max(area.left, std::min(rect.left, area.right - width));
    int y = std::max(area.top, std::min(rect.top, area.bottom - height));
    return {x, y, x + width, y + height};
}

} // namespace

void TForm::SetClientSize(int W, int H)
{
    if (!FHandle) {
        return;
    }
    // Twice at most: a menu bar may wrap at the old width.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT window{}, client{};
        GetWindowRect(FHandle, &window);
        GetClientRect(FHandle, &client);
        // The frame's size need not be known: the window grows by what the client area lacks. With
        // 400 wanted and 384 found, a window 400 wide becomes 416, and the next pass measures
        // again.
        int dx = W - client.right, dy = H - client.bottom;
        if (!dx && !dy)
            break;
        SetWindowPos(FHandle, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

TWindowState TForm::WindowState() const
{
    // A hidden form reports the state it will be shown in; a visible one is asked directly, as the
    // user may have changed it.
    if (!FHandle || !IsWindowVisible(FHandle))
        return FWindowState;
    if (IsZoomed(FHandle))
        return wsMaximized;
    return IsIconic(FHandle) ? wsMinimized : wsNormal;
}

void TForm::SetWindowState(TWindowState Value)
{
    // Kept for a hidden form too, where Show applies it.
    FWindowState = Value;
    if (FHandle && IsWindowVisible(FHandle))
        ShowWindow(FHandle, Value == wsMaximized ? SW_MAXIMIZE : Value == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TForm::PlaceOnFirstShow()
{
    // Later showings keep the place where the user left the form.
    if (FShown)
        return;
    FShown = true;
    RECT window{};
    GetWindowRect(FHandle, &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    RECT target;
    // A hidden or minimized owner has no useful rectangle to centre on, so such a form goes to the
    // centre of a work area instead.
    if (FPosition == poOwnerFormCenter && FOwner && FOwner->HandleAllocated() && IsWindowVisible(FOwner->Handle())
        && !IsIconic(FOwner->Handle())) {
        RECT owner{};
        GetWindowRect(FOwner->Handle(), &owner);
        target = ClampTo(WorkAreaOf(FOwner->Handle()), CenteredIn(owner, width, height));
    } else if (FPosition == poScreenCenter || FPosition == poOwnerFormCenter) {
        target = CenteredIn(WorkAreaOf(FOwner ? FOwner->Handle() : FHandle), width, height);
    } else {
        // The other positions stay where the window was created.
        return;
    }
    SetWindowPos(FHandle, nullptr, target.left, target.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show()
{
    if (!FHandle)
        return;
    FVisible = true;
    // Moves the window while it is still hidden, so that it does not jump on the screen.
    PlaceOnFirstShow();
    // Showing a visible window again with SW_SHOWNORMAL would undo its maximized state.
    if (IsWindowVisible(FHandle))
        return;
    ShowWindow(FHandle, FWindowState == wsMaximized   ? SW_SHOWMAXIMIZED
                        : FWindowState == wsMinimized ? SW_SHOWMINIMIZED
                                                      : SW_SHOWNORMAL);
}

void TForm::Hide()
{
    FVisible = false;
    if (FHandle)
        ShowWindow(FHandle, SW_HIDE);
}

void TForm::SetVisible(bool Value)
{
    Value ? Show() : Hide();
}

void TForm::BringToFront()
{
    if (FHandle)
        SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
