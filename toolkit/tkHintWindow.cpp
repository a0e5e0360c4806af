/*
 * Draws a tool-tip-like popup and decides when it appears. Messages handed to HintMessage reach
 * the one HintShower, which works out what lies under the mouse and runs a single timer to show,
 * keep or drop the hint. Showing sizes the text with CalcHintRect and then passes that rectangle
 * to ActivateHint, which places, shapes and animates the window. The THintWindow object outlives
 * each showing, so its font, style data and last activation time carry over, while its system
 * window is destroyed on every hide and made again by CreateHandle.
 */
#include "toolkit/tkHintWindow.h"

#include <vssym32.h>

#include "common/unitSystemDlls.h"
#include "common/unitUtils.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkControls.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkHandles.h"

// Declared ahead because RegisterHintClass takes its address before the definition; the friend
// declaration in the class does not make the name visible to ordinary lookup.
LRESULT CALLBACK HintWindowProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);

namespace {

constexpr int HintMargin = 10;            // pixels kept to the monitor's edges
constexpr DWORD AnimationGapMs = 250;     // hints closer than this show at once
constexpr std::size_t AnimationMaxText = 100;
constexpr DWORD AnimationMs = 100;
constexpr UINT HintShortPauseMs = 50;     // moving on from one hint to the next
constexpr UINT HintPollMs = 100;          // checks whether the mouse left

// The caller owns the returned font. Null means the metrics could not be read or the font not
// made, and Font() then falls back to a stock font.
HFONT CreateHintFont()
{
    NONCLIENTMETRICSW metrics{};
    // Before Vista the record ends before its last field.
    metrics.cbSize = IsWinVistaOrLater() ? sizeof(NONCLIENTMETRICSW) : sizeof(NONCLIENTMETRICSW) - sizeof(int);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0))
        return nullptr;
    return CreateFontIndirectW(&metrics.lfStatusFont);
}

// A failed query counts as switched off, so a setting the system does not know simply disables its
// effect.
bool SystemSwitch(UINT Action)
{
    BOOL value = FALSE;
    return SystemParametersInfoW(Action, 0, &value, 0) && value;
}

// A null window gives 0, which matters because CalcHintRect usually measures before the window
// exists.
UINT ReadingFlags(HWND Wnd)
{
    return Wnd && (GetWindowLongW(Wnd, GWL_EXSTYLE) & WS_EX_RTLREADING) ? DT_RTLREADING : 0;
}

// The class carries the drop shadow; it is registered again (no hint window
// exists then) whenever the system setting changed since.
bool RegisterHintClass()
{
    // Both values last for the whole run. A failed registration leaves registered false, so the
    // next CreateHandle tries again.
    static bool registered = false;
    static UINT registeredStyle = 0;
    const UINT style = CS_SAVEBITS | (SystemSwitch(SPI_GETDROPSHADOW) ? CS_DROPSHADOW : 0);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (registered && style == registeredStyle)
        return true;
    // Windows refuses to unregister a class that still has windows, so this relies on being called
    // from CreateHandle while FHandle is null.
    if (registered)
        UnregisterClassW(HintWindowClassName, instance);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = style;
    windowClass.lpfnWndProc = &HintWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = HintWindowClassName;
    registered = RegisterClassExW(&windowClass) != 0;
    registeredStyle = style;
    return registered;
}

// Fills a rectangle with a colour through a temporary brush.
void FillColor(HDC DC, const RECT& Rect, COLORREF Color)
{
    TOwnedBrush brush(CreateSolidBrush(Color));
    FillRect(DC, &Rect, brush);
}

} // namespace

RECT FitHintToMonitor(RECT Hint, const RECT& Monitor)
{
    // The size is taken first, because the steps below move left and top without updating right
    // and bottom. On a monitor spanning 0 to 1920, a hint from 1800 to 2000 is 200 wide and moves
    // to 1710, ending at 1910. One 2000 wide is first put at -90, then at 10, and runs over the
    // right side.
    const int width = Hint.right - Hint.left;
    const int height = Hint.bottom - Hint.top;
    if (Hint.right > Monitor.right - HintMargin)
        Hint.left = Monitor.right - HintMargin - width;
    if (Hint.left < Monitor.left + HintMargin)
        Hint.left = Monitor.left + HintMargin;
    if (Hint.top + height > Monitor.bottom - HintMargin)
        Hint.top = Monitor.bottom - HintMargin - height;
    if (Hint.top < Monitor.top + HintMargin)
        Hint.top = Monitor.top + HintMargin;
    return {Hint.left, Hint.top, Hint.left + width, Hint.top + height};
}

DWORD HintAnimationFlags(const THintAnimationInput& Input)
{
    // Any one of these tests suppresses the animation: a gap of exactly 250 ms does, 251 does not;
    // a text of 100 characters does, 99 does not.
    if (Input.SinceLastActivation <= AnimationGapMs || Input.TextLength >= AnimationMaxText ||
        !Input.TooltipAnimation)
        return 0;
    // Fading takes precedence over direction. Without it, a hint whose top lies above the mouse,
    // as when it was pushed up from the bottom edge, slides upwards, and others slide downwards.
    const DWORD effect = Input.TooltipFade ? AW_BLEND : Input.CursorBelowTop ? AW_VER_NEGATIVE : AW_VER_POSITIVE;
    return effect | AW_SLIDE;
}

// ---- THintWindow ------------------------------------------------------------------

LRESULT CALLBACK HintWindowProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    THintWindow* window;
    if (Msg == WM_NCCREATE) {
        // WM_NCCREATE brings the object passed to CreateWindowExW. Storing the handle here, before
        // that call returns, lets WndProc use FHandle for the remaining creation messages.
        window = static_cast<THintWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        window->FHandle = Wnd;
    } else {
        window = reinterpret_cast<THintWindow*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    }
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, have no object yet.
    if (!window)
        return DefWindowProcW(Wnd, Msg, wParam, lParam);
    const LRESULT result = window->WndProc(Msg, wParam, lParam);
    // Cleared after WndProc has run, since it passes FHandle to DefWindowProcW for this last
    // message. From here on a null FHandle means that no window exists, and CreateHandle makes a
    // new one.
    if (Msg == WM_NCDESTROY) {
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
        window->FHandle = nullptr;
        window->FRegion = nullptr; // the window owned it
    }
    return result;
}

THintWindow::THintWindow()
{
    OpenStyle();
}

THintWindow::~THintWindow()
{
    if (FHandle)
        DestroyWindow(FHandle);
    CloseStyle();
}

// Also run on WM_THEMECHANGED, so the old data is closed before anything is opened. FTheme stays
// null when styles are off, and that null selects the classic look in measuring, outlining and
// painting.
void THintWindow::OpenStyle()
{
    CloseStyle();
    if (IsWinVistaOrLater() && SystemDlls::IsAppThemed() && SystemDlls::IsThemeActive())
        FTheme = SystemDlls::OpenThemeData(nullptr, L"tooltip");
}

void THintWindow::CloseStyle()
{
    if (FTheme)
        SystemDlls::CloseThemeData(FTheme);
    FTheme = nullptr;
}

// The font is made on first use and kept by FFont. The stock font is returned without being
// stored, so it is not deleted and the next call tries CreateHintFont again.
HFONT THintWindow::Font()
{
    if (!FFont)
        FFont.Reset(CreateHintFont());
    return FFont ? FFont.Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool THintWindow::CreateHandle()
{
    if (FHandle)
        return true;
    if (!RegisterHintClass())
        return false;
    // A bare popup: no border, no client edge; never in the taskbar.
    CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, HintWindowClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                    nullptr, GetModuleHandleW(nullptr), this);
    // HintWindowProc sets FHandle during creation and clears it if creation is abandoned after
    // WM_NCCREATE, so the field tells the outcome without the call's return value.
    return FHandle != nullptr;
}

RECT THintWindow::CalcHintRect(int MaxWidth, const std::wstring& Hint)
{
    // DT_CALCRECT wraps at MaxWidth and shrinks the rectangle to the text. The additions must
    // match the insets in PaintTo: a text of 100 by 13 gives 112 by 18 themed (6 pixels each side)
    // and 106 by 19 classic (3 pixels each side).
    RECT rect{0, 0, MaxWidth, 0};
    {
        // The null window gives the screen's device context. The font is declared second so that
        // it is deselected before the context is released.
        TWindowDC dc(nullptr);
        TSelectObject font(dc, Font());
        DrawTextW(dc, Hint.c_str(), -1, &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | ReadingFlags(FHandle));
    }
    rect.right += 6;
    rect.bottom += 2;
    if (FTheme) {
        rect.right += 6;
        rect.bottom += 3;
    } else {
        rect.bottom += 4;
    }
    return rect;
}

// Needs an existing window. The style's outline is applied where its background is partly
// transparent; otherwise an earlier region is taken off and the window is a plain rectangle again.
void THintWindow::SetRegion(int Width, int Height)
{
    HRGN region = nullptr;
    const RECT rect{0, 0, Width, Height};
    if (FTheme && SystemDlls::IsThemeBackgroundPartiallyTransparent(FTheme, TTP_STANDARD, 0) &&
        SystemDlls::GetThemeBackgroundRegion(FTheme, nullptr, TTP_STANDARD, 0, &rect, &region) == S_OK && region) {
        FRegion = region;
        SetWindowRgn(FHandle, region, TRUE); // the window owns it now
    } else if (FRegion) {
        // Just forgotten, not deleted: the system owns a region once it is set on a window.
        FRegion = nullptr;
        SetWindowRgn(FHandle, nullptr, FALSE);
    }
}

void THintWindow::ActivateHint(RECT Rect, const std::wstring& Hint)
{
    FHint = Hint;
    OffsetRect(&Rect, 0, 2);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    RECT monitor;
    // The nearest monitor is chosen by the hint's top left corner, which may itself lie off every
    // screen; the primary screen's size serves if the query fails.
    if (GetMonitorInfoW(MonitorFromPoint({Rect.left, Rect.top}, MONITOR_DEFAULTTONEAREST), &info))
        monitor = info.rcMonitor;
    else
        monitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    Rect = FitHintToMonitor(Rect, monitor);
    if (!CreateHandle())
        return;
    // The text is the window's too, for whoever looks (screen readers, tests).
    SetWindowTextW(FHandle, FHint.c_str());
    const int width = Rect.right - Rect.left;
    const int height = Rect.bottom - Rect.top;
    // Size and outline are settled before anything becomes visible, and SWP_NOACTIVATE leaves the
    // focus where it is.
    SetRegion(width, height);
    SetWindowPos(FHandle, HWND_TOPMOST, Rect.left, Rect.top, width, height, SWP_NOACTIVATE);

    POINT cursor{};
    GetCursorPos(&cursor);
    // The unsigned subtraction stays right when the tick count wraps. The gap is counted from the
    // previous activation, not from when that hint was hidden.
    const DWORD flags = HintAnimationFlags({.SinceLastActivation = GetTickCount() - FLastActive,
                                            .TextLength = FHint.size(),
                                            .TooltipAnimation = SystemSwitch(SPI_GETTOOLTIPANIMATION),
                                            .TooltipFade = SystemSwitch(SPI_GETTOOLTIPFADE),
                                            .CursorBelowTop = cursor.y > Rect.top});
    if (flags)
        AnimateWindow(FHandle, AnimationMs, flags);
    // Shows the window when there was no animation, and also when AnimateWindow failed.
    ShowWindow(FHandle, SW_SHOWNOACTIVATE);
    UpdateWindow(FHandle);
    FLastActive = GetTickCount();
}

void THintWindow::ReleaseHandle()
{
    // Hiding sends WM_SHOWWINDOW, whose handler destroys the window, and WM_NCDESTROY then clears
    // FHandle, all before ShowWindow returns.
    if (FHandle)
        ShowWindow(FHandle, SW_HIDE); // hiding destroys the window
}

void THintWindow::PaintTo(HDC DC)
{
    RECT client{};
    GetClientRect(FHandle, &client);
    TOwnedMemoryDC memory(CreateCompatibleDC(DC));
    // Made to match DC rather than memory: a new memory context holds a monochrome bitmap, and a
    // bitmap compatible with it would be monochrome too.
    TOwnedBitmap bitmap(CreateCompatibleBitmap(DC, client.right, client.bottom));
    if (!memory || !bitmap)
        return;
    {
        // The inner block ends both selections before the bitmap and the memory context are
        // deleted, since a bitmap cannot be deleted while selected.
        TSelectObject selectBitmap(memory, bitmap);
        TSelectObject selectFont(memory, Font());
        SetBkMode(memory, TRANSPARENT);
        RECT text = client;
        COLORREF textColor = GetSysColor(COLOR_INFOTEXT);
        if (FTheme) {
            COLORREF fill = GetSysColor(COLOR_INFOBK);
            SystemDlls::GetThemeColor(FTheme, TTP_STANDARD, 0, TMT_EDGEDKSHADOWCOLOR, &fill);
            // Filled first because the style's background may be partly transparent and would
            // otherwise let the bitmap's undefined pixels through.
            FillColor(memory, client, fill);
            SystemDlls::DrawThemeBackground(FTheme, memory, TTP_STANDARD, 0, &client, nullptr);
            SystemDlls::GetThemeColor(FTheme, TTP_STANDARD, 0, TMT_TEXTCOLOR, &textColor);
            text.left += 6;
        } else {
            FillRect(memory, &client, GetSysColorBrush(COLOR_INFOBK));
            FrameRect(memory, &client, GetSysColorBrush(COLOR_WINDOWTEXT));
            text.left += 3;
        }
        text.top += 2;
        SetTextColor(memory, textColor);
        DrawTextW(memory, FHint.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX | ReadingFlags(FHandle));
        BitBlt(DC, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    }
}

void THintWindow::Paint(HDC MessageDC)
{
    // WM_PRINT and WM_PRINTCLIENT, which AnimateWindow uses, supply a context to draw into. Null
    // stands for WM_PAINT, which needs BeginPaint and EndPaint to validate the window.
    if (MessageDC) {
        PaintTo(MessageDC);
        return;
    }
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(FHandle, &paint);
    if (dc)
        PaintTo(dc);
    EndPaint(FHandle, &paint);
}

LRESULT THintWindow::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_NCPAINT:
        return 0;
    case WM_PAINT:
        Paint(nullptr);
        return 0;
    case WM_PRINT:
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    // A click on the hint must not take activation from the window being worked in.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_SHOWWINDOW: {
        const LRESULT result = DefWindowProcW(FHandle, Msg, wParam, lParam);
        // FHandle is null once this returns, so the default handling comes first and nothing after
        // it uses the handle.
        if (!wParam)
            DestroyWindow(FHandle); // every showing starts with a fresh window
        return result;
    }
    case WM_THEMECHANGED:
        OpenStyle();
        break;
    }
    return DefWindowProcW(FHandle, Msg, wParam, lParam);
}

// ---- Showing the controls' hints ----------------------------------------------------

namespace {

// Follows the mouse over the program's controls and shows the hint of the
// one it rests on: of the part it rests on, for a control whose parts say
// different things.
class THintShower {
public:
    void Message(const MSG& Msg);
    void Tick();
    THintWindow* Window() const { return FWindow.get(); }

private:
    // A control under the mouse and what it says there.
    struct TTarget {
        TControl* Control = nullptr;
        std::wstring Text;
        // Control and text are both compared, so moving to a part of the same control with another
        // text counts as a new target. The stored control pointer is compared and tested for null
        // but not followed.
        bool operator==(const TTarget&) const = default;
    };
    static TTarget TargetUnderCursor();
    void Track(const TTarget& Target);
    void Show();
    void Hide();
    void StartTimer(UINT Ms);
    void StopTimer();

    std::unique_ptr<THintWindow> FWindow;
    TTarget FTarget;         // what the mouse rests on that has a hint
    bool FShowing = false;
    bool FCancelled = false; // a click or key ended this hint
    DWORD FShownAt = 0;
    UINT_PTR FTimer = 0;
};

THintShower HintShower;

void CALLBACK HintTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    HintShower.Tick();
}

void HintMessage(const MSG& Msg)
{
    HintShower.Message(Msg);
}

THintShower::TTarget THintShower::TargetUnderCursor()
{
    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return {};
    HWND wnd = WindowFromPoint(cursor);
    // Labels let the mouse through to their form: look for them there.
    if (wnd && TForm::FromHandle(wnd)) {
        // ChildWindowFromPointEx also finds children that are transparent to the mouse, and
        // returns the form itself where no child lies.
        POINT client = cursor;
        ScreenToClient(wnd, &client);
        wnd = ChildWindowFromPointEx(wnd, client, CWP_SKIPINVISIBLE);
    }
    TControl* control = wnd ? FindControl(wnd) : nullptr;
    if (!control || !control->HandleAllocated())
        return {};
    POINT client = cursor;
    ScreenToClient(control->Handle(), &client);
    std::wstring text = control->HintAt(client);
    if (text.empty())
        return {};
    return {control, std::move(text)};
}

void THintShower::Message(const MSG& Msg)
{
    switch (Msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // Where the mouse is now: a late message must not undo a newer move.
        Track(TargetUnderCursor());
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A hint still waiting for its pause is cancelled as well. FTarget is kept, so further
        // movement over the same target does not bring the hint back.
        if (FTarget.Control) {
            FCancelled = true;
            Hide();
            StopTimer();
        }
        break;
    }
}

void THintShower::Track(const TTarget& Target)
{
    // Movement within one target leaves its timer running: the pause counts from arrival there,
    // not from the last movement.
    if (Target == FTarget)
        return;
    // Read before Hide clears it. Moving on from a visible hint waits 50 ms, any other arrival 500
    // ms.
    const bool wasShowing = FShowing;
    Hide();
    FTarget = Target;
    FCancelled = false;
    if (!Target.Control) {
        StopTimer();
        return;
    }
    StartTimer(wasShowing ? HintShortPauseMs : HintPauseMs);
}

void THintShower::Tick()
{
    // Looked up afresh, because the mouse can leave for another program's window without a further
    // mouse message arriving here.
    const TTarget target = TargetUnderCursor();
    if (!FTarget.Control || target != FTarget || FCancelled) {
        Hide();
        StopTimer();
        // A cancelled target is remembered so that Track still recognises it; otherwise the target
        // is emptied, and coming back starts a new pause.
        if (!FCancelled)
            FTarget = {};
        return;
    }
    if (!FShowing) {
        Show();
        // The one timer changes from the pause to polling every 100 ms, which notices the mouse
        // leaving and, from 2500 ms after the showing, ends the hint.
        StartTimer(HintPollMs);
    } else if (GetTickCount() - FShownAt >= HintHidePauseMs) {
        FCancelled = true;
        Hide();
        StopTimer();
    }
}

void THintShower::Show()
{
    if (!FWindow)
        FWindow = std::make_unique<THintWindow>();
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT rect = FWindow->CalcHintRect(GetSystemMetrics(SM_CXSCREEN), FTarget.Text);
    // Under the cursor's picture, as the system's tool tips show.
    OffsetRect(&rect, cursor.x, cursor.y + GetSystemMetrics(SM_CYCURSOR) / 2);
    FWindow->ActivateHint(rect, FTarget.Text);
    FShowing = true;
    FShownAt = GetTickCount();
}

void THintShower::Hide()
{
    if (FShowing && FWindow)
        FWindow->ReleaseHandle();
    FShowing = false;
}

void THintShower::StartTimer(UINT Ms)
{
    // With no window, SetTimer picks a new id on each call, so the old timer must be killed first
    // or it would keep firing with its id lost.
    StopTimer();
    FTimer = SetTimer(nullptr, 0, Ms, &HintTimerProc);
}

void THintShower::StopTimer()
{
    if (FTimer)
        KillTimer(nullptr, FTimer);
    FTimer = 0;
}

} // namespace

void InstallHintWindow()
{
    // The shower gets its messages through this hook alone; until it is set, no control's hint
    // appears.
    Application.HintMessage = &HintMessage;
}

THintWindow* ApplicationHintWindow()
{
    // Null until the first hint is shown. Afterwards the object stays, but its Handle() is null
    // whenever no hint is up.
    return HintShower.Window();
}
