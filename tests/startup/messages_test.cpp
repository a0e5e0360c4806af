// The message box layer: texts, answers, the owner, centring and the other
// windows disabled while a box is shown. Real boxes, answered by a hook.
#include <gtest/gtest.h>

#include "common/unitUtils.h"
#include "helpers.h"
#include "startup/unitDialogs.h"
#include "startup/unitMessages.h"
#include "support/boxAnswer.h"

using testsupport::TBoxAnswerer;
using testsupport::TBoxIcon;

namespace {

// Drives the message functions with real boxes on the test's own thread. A TBoxAnswerer must exist
// before the call: it records what a box showed and presses a button, which lets the modal call
// return, and the test then reads Seen(). OnShow runs while the box is up, so state that exists
// only during that time is captured there. TTestWindow supplies windows that are activated before
// the box opens, because the owner is chosen from the active window. Two tests go further and set
// a timer that acts inside the box's message loop and leaves its findings in a global probe.
LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A visible top-level window of this thread, destroyed with the object.
class TTestWindow {
public:
    TTestWindow(int left, int top, int width, int height)
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = OwnerWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VorlaneTestOwner";
        // A second object registers the same name again. That call fails because the class exists,
        // and the creation below uses the class already registered.
        RegisterClassW(&windowClass);
        FWindow = CreateWindowExW(0, L"VorlaneTestOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  left, top, width, height, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        // A child that can hold the focus, so a restored focus can be told apart from mere
        // activation of the window. It is destroyed together with its parent.
        FEdit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, FWindow,
                                nullptr, windowClass.hInstance, nullptr);
    }
    ~TTestWindow() { DestroyWindow(FWindow); }
    // A copy would destroy the same window twice.
    TTestWindow(const TTestWindow&) = delete;
    TTestWindow& operator=(const TTestWindow&) = delete;
    HWND Get() const { return FWindow; }
    HWND Edit() const { return FEdit; }
    void Activate()
    {
        // Windows may refuse the foreground to a process, but SetActiveWindow still makes this the
        // active window of the thread, which is what GetActiveWindow reports.
        SetForegroundWindow(FWindow);
        SetActiveWindow(FWindow);
        startuptest::PumpMessages(0);
    }

private:
    HWND FWindow;
    HWND FEdit;
};

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

} // namespace

TEST(MessageTexts, DetailsEndWithOnePeriod)
{
    struct TCase {
        const wchar_t* Details;
        const wchar_t* Expected;
    };
    // A period is added unless the details already end in one, so empty details give a lone period
    // and two periods stay two.
    const TCase cases[] = {
        {L"Access is denied", L"C:\\a.bpl\r\n\r\nAccess is denied."},
        {L"Access is denied.", L"C:\\a.bpl\r\n\r\nAccess is denied."},
        {L"", L"C:\\a.bpl\r\n\r\n."},
        {L"Two..", L"C:\\a.bpl\r\n\r\nTwo.."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatDetailedMessage(L"C:\\a.bpl", c.Details), c.Expected) << c.Details;
}

TEST(MessageTexts, SystemErrorTextHasNoTrailingLineBreak)
{
    std::wstring text = SystemErrorText(ERROR_ACCESS_DENIED);
    // Calling back() on an empty string is undefined, so the test must stop here if there is no
    // text.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), L'\n');
    EXPECT_NE(text.back(), L'\r');
}

TEST(MessageBoxes, EachKindShowsItsTextUnderTheProgramCaption)
{
    TBoxAnswerer answerer;
    ShowMessageBox(L"Plain text", MB_ICONERROR);
    ShowDetailedMessage(L"C:\\x.bpl", L"Broken", MB_ICONERROR);
    ShowInformation(L"Key", L"Cannot find the key specified.");
    ShowFileNotFound(L"C:\\gone.bpl", MB_ICONERROR);
    // The error code is set directly before the call that reports it, since other API calls in
    // between could overwrite it.
    SetLastError(ERROR_ACCESS_DENIED);
    ShowLastError(L"C:\\locked.bpl", MB_ICONERROR);

    const std::vector<std::wstring> expected = {
        L"Plain text",
        L"C:\\x.bpl\r\n\r\nBroken.",
        L"Key\r\n\r\nCannot find the key specified.",
        L"C:\\gone.bpl\r\n\r\nCannot find the file specified.",
        FormatDetailedMessage(L"C:\\locked.bpl", SystemErrorText(ERROR_ACCESS_DENIED)),
    };
    // Only the notice is information; the others were asked to show an error.
    const TBoxIcon icons[] = {TBoxIcon::Error, TBoxIcon::Error, TBoxIcon::Information,
                              TBoxIcon::Error, TBoxIcon::Error};
    // The loop indexes Seen() by the expected count, so a missing box has to end the test first.
    ASSERT_EQ(answerer.Seen().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(answerer.Seen()[i].Caption, L"D10.3 Vorlane");
        EXPECT_EQ(answerer.Seen()[i].Text, expected[i]);
        EXPECT_EQ(answerer.Seen()[i].Icon, icons[i]) << i;
    }
    // The expected text was itself built by FormatDetailedMessage, so the closing period is
    // checked on its own.
    EXPECT_EQ(answerer.Seen()[4].Text.back(), L'.');
}

TEST(MessageBoxes, AnswersTheButtonPressed)
{
    {
        // The answers are used in the order of the boxes: IDYES makes the first Confirm true, IDNO
        // the second false. The inner scope ends this answerer before the next one is created.
        TBoxAnswerer answerer(std::vector<UINT>{IDYES, IDNO});
        EXPECT_TRUE(Confirm(L"Remove?"));
        EXPECT_FALSE(Confirm(L"Remove?"));
        ASSERT_EQ(answerer.Seen().size(), 2u);
        EXPECT_EQ(answerer.Seen()[0].Buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(answerer.Seen()[0].Text, L"Remove?");
        EXPECT_EQ(answerer.Seen()[0].Icon, TBoxIcon::Question);
    }
    TBoxAnswerer answerer(IDCANCEL);
    EXPECT_EQ(ShowMessageBox(L"Go on?", MB_OKCANCEL | MB_ICONINFORMATION), IDCANCEL);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Icon, TBoxIcon::Information);
}

TEST(MessageBoxes, CentresOverTheActiveWindow)
{
    struct TCase {
        int Left, Top, Width, Height;
    };
    // A large owner, and one smaller than the box: the box then sticks out
    // to the left and top of it.
    for (const TCase& c : {TCase{100, 80, 700, 500}, TCase{300, 300, 120, 40}}) {
        TTestWindow owner(c.Left, c.Top, c.Width, c.Height);
        owner.Activate();
        ASSERT_EQ(GetActiveWindow(), owner.Get());
        TBoxAnswerer answerer;
        ShowMessageBox(L"Centred", MB_ICONINFORMATION);
        ASSERT_EQ(answerer.Seen().size(), 1u);
        const auto& box = answerer.Seen()[0];
        // The rectangle is read back because Windows can enlarge an overlapped window to its
        // minimum size, so the numbers in the case need not be the real ones.
        RECT ownerRect{};
        GetWindowRect(owner.Get(), &ownerRect);
        EXPECT_EQ(box.Owner, owner.Get());
        // The difference turns negative when the box is wider. With an owner at 300 that is 120
        // wide and a box of 200, the offset is -80 / 2 = -40 and the left edge 260.
        EXPECT_EQ(box.Rect.left, ownerRect.left + (Width(ownerRect) - Width(box.Rect)) / 2);
        EXPECT_EQ(box.Rect.top, ownerRect.top + (Height(ownerRect) - Height(box.Rect)) / 2);
        if (Width(box.Rect) > Width(ownerRect)) {
            EXPECT_LT(box.Rect.left, ownerRect.left);
        }
    }
}

TEST(MessageBoxes, CentringTruncatesTowardZero)
{
    // Box 7 wider than the owner: the offset -3.5 becomes -3, not -4.
    POINT p = CenteredPosition(RECT{100, 100, 110, 110}, RECT{0, 0, 17, 13});
    // The width gives (10 - 17) / 2 = -3, so 100 - 3 = 97. The height gives (10 - 13) / 2 = -1, so
    // 100 - 1 = 99.
    EXPECT_EQ(p.x, 97);
    EXPECT_EQ(p.y, 99);
    p = CenteredPosition(RECT{-50, 0, 50, 100}, RECT{0, 0, 31, 31});
    // Only the size difference is halved: (100 - 31) / 2 = 34, which gives -16. Halving the sum of
    // the edges instead, (-50 + 50 - 31) / 2, would give -15.
    EXPECT_EQ(p.x, -50 + 34);
}

TEST(MessageBoxes, OtherWindowsAreDisabledWhileTheBoxIsShown)
{
    // A modal box disables its owner by itself. This second window shows whether the message layer
    // disables the rest of the thread's windows too.
    TTestWindow other(20, 20, 200, 150);
    TTestWindow owner(300, 200, 400, 300);
    owner.Activate();
    SetFocus(owner.Edit());
    ASSERT_EQ(GetFocus(), owner.Edit());

    // The three start values are the opposite of what is expected below, so the test fails if
    // OnShow does not run.
    bool otherEnabled = true;
    HWND recordedBox = nullptr;
    bool busy = false;
    TBoxAnswerer answerer;
    // The references to locals stay valid because ShowMessageBox does not return before the box is
    // closed.
    answerer.OnShow = [&](HWND) {
        otherEnabled = IsWindowEnabled(other.Get()) != FALSE;
        recordedBox = MessageBoxWindow();
        busy = CheckBusy(false);
    };
    ShowMessageBox(L"Modal", MB_ICONINFORMATION);

    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_FALSE(otherEnabled);
    EXPECT_EQ(recordedBox, answerer.Seen()[0].Window);
    EXPECT_TRUE(busy);
    // Afterwards: everything enabled again, the owner active with its focus.
    EXPECT_TRUE(IsWindowEnabled(other.Get()));
    EXPECT_TRUE(IsWindowEnabled(owner.Get()));
    EXPECT_EQ(GetActiveWindow(), owner.Get());
    EXPECT_EQ(GetFocus(), owner.Edit());
    EXPECT_EQ(MessageBoxWindow(), nullptr);
    EXPECT_FALSE(CheckBusy(false));
}

TEST(MessageBoxes, HiddenActiveWindowMeansNoOwner)
{
    TTestWindow owner(100, 100, 300, 200);
    owner.Activate();
    ShowWindow(owner.Get(), SW_HIDE);
    TBoxAnswerer answerer;
    ShowMessageBox(L"No owner", MB_ICONINFORMATION);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Owner, nullptr);
}

TEST(MessageBoxes, WithoutAnActiveWindowTheMainWindowsLastPopupOwns)
{
    TTestWindow mainWindow(100, 100, 500, 400);
    static HWND mainHandle;
    // Assigned apart from the declaration, because the initialiser of a static runs once and a
    // repeated run would keep the handle of a destroyed window.
    mainHandle = mainWindow.Get();
    ApplicationMainWindow = [] { return mainHandle; };
    // Nothing of this thread is active.
    SetActiveWindow(nullptr);
    // If a window stayed active it could own the box, and the result would say nothing about the
    // main window. The hook is cleared first because GTEST_SKIP leaves the function.
    if (GetActiveWindow() != nullptr) {
        ApplicationMainWindow = nullptr;
        GTEST_SKIP() << "the active window could not be cleared";
    }
    TBoxAnswerer answerer;
    ShowMessageBox(L"Owned by the main window", MB_ICONINFORMATION);
    // Cleared before the assertion, which returns on failure and would leave later tests with a
    // hook that yields a destroyed window.
    ApplicationMainWindow = nullptr;
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Owner, mainWindow.Get());
}

namespace {

// What the busy check did, seen from a timer that runs inside the box's loop.
struct TBusyProbe {
    HWND Box = nullptr;
    bool Busy = false;
    HWND Foreground = nullptr;
};
// Global because a timer procedure receives no pointer of the caller's. OnShow fills in Box, the
// timer the other two fields.
TBusyProbe BusyProbe;

void CALLBACK BusyProbeTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // Such a timer repeats until it is killed. It goes first because Activate pumps messages and
    // could otherwise run this procedure again.
    KillTimer(nullptr, id);
    // Another window comes to the front; then the tray or a second start
    // asks the program to show itself.
    TTestWindow other(10, 10, 200, 100);
    other.Activate();
    BusyProbe.Busy = CheckBusy(true);
    // Read while the other window still exists, since its destruction would itself bring a
    // different window to the front.
    BusyProbe.Foreground = GetForegroundWindow();
    // Posted, not sent, so the box handles the click in its own loop after this procedure has
    // returned.
    PostMessageW(GetDlgItem(BusyProbe.Box, IDOK), BM_CLICK, 0, 0);
}

} // namespace

TEST(MessageBoxes, BusyCheckRaisesTheBoxNotTheMainWindow)
{
    TTestWindow owner(200, 150, 500, 300);
    owner.Activate();
    BusyProbe = TBusyProbe{};
    // The answer 0 leaves the box open; the click that closes it comes from the timer procedure.
    TBoxAnswerer answerer(0);
    answerer.OnShow = [](HWND box) {
        BusyProbe.Box = box;
        SetTimer(nullptr, 0, 10, BusyProbeTimer);
    };
    ShowMessageBox(L"Busy", MB_ICONINFORMATION);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_TRUE(BusyProbe.Busy);
    EXPECT_EQ(BusyProbe.Foreground, answerer.Seen()[0].Window);
}

namespace {

// Outer is the first box's handle. AfterInner is what MessageBoxWindow reports once the second box
// has closed, and the two must match.
struct TNestedProbe {
    HWND Outer = nullptr;
    HWND AfterInner = nullptr;
};
TNestedProbe NestedProbe;

void CALLBACK NestedBoxTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // Without this the timer would fire again in the inner box's loop and open further boxes.
    KillTimer(nullptr, id);
    // Blocks this procedure until the inner box is answered, while the outer box waits further up
    // the same call stack.
    ShowMessageBox(L"Inner", MB_ICONINFORMATION);
    NestedProbe.AfterInner = MessageBoxWindow();
    PostMessageW(GetDlgItem(NestedProbe.Outer, IDOK), BM_CLICK, 0, 0);
}

} // namespace

TEST(MessageBoxes, BoxShownDuringAnotherKeepsTheOuterBoxKnown)
{
    NestedProbe = TNestedProbe{};
    // The first box stays open for the timer, the second is answered with OK at once.
    TBoxAnswerer answerer(std::vector<UINT>{0, IDOK});
    answerer.OnShow = [&](HWND box) {
        // OnShow also runs for the inner box, when the count is 2. Without the check it would
        // overwrite Outer and start another timer.
        if (answerer.Seen().size() == 1) {
            NestedProbe.Outer = box;
            SetTimer(nullptr, 0, 10, NestedBoxTimer);
        }
    };
    ShowMessageBox(L"Outer", MB_ICONINFORMATION);
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_EQ(NestedProbe.AfterInner, NestedProbe.Outer);
    EXPECT_EQ(MessageBoxWindow(), nullptr);
}
