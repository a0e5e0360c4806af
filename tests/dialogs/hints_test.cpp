// The program's hint window: placement inside the monitor, the animation
// rule, and a control's hint shown when the mouse rests on it, in the
// window's own paint, and gone with its window when the mouse leaves.
#include <gtest/gtest.h>

#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkHintWindow.h"
#include "toolkit/tkLinkLabel.h"

namespace {

struct TFitCase {
    const char* Name;
    RECT Hint;
    RECT Monitor;
    RECT Expected;
};

class FitHintTest : public testing::TestWithParam<TFitCase> {};

TEST_P(FitHintTest, KeepsTheHintTenPixelsInsideTheMonitor)
{
    const RECT fitted = FitHintToMonitor(GetParam().Hint, GetParam().Monitor);
    const RECT& expected = GetParam().Expected;
    EXPECT_EQ(fitted.left, expected.left);
    EXPECT_EQ(fitted.top, expected.top);
    EXPECT_EQ(fitted.right, expected.right);
    EXPECT_EQ(fitted.bottom, expected.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitHintTest,
    testing::Values(TFitCase{"Inside", {100, 100, 200, 120}, {0, 0, 1280, 800}, {100, 100, 200, 120}},
                    TFitCase{"NearTheRightEdge", {1250, 100, 1350, 120}, {0, 0, 1280, 800}, {1170, 100, 1270, 120}},
                    TFitCase{"NearTheBottom", {100, 790, 200, 810}, {0, 0, 1280, 800}, {100, 770, 200, 790}},
                    TFitCase{"LeftOfTheMonitor", {-50, -5, 50, 15}, {0, 0, 1280, 800}, {10, 10, 110, 30}},
                    TFitCase{"WiderThanTheMonitor", {300, 100, 1700, 120}, {0, 0, 1280, 800}, {10, 100, 1410, 120}},
                    TFitCase{"SecondMonitor", {3000, 1000, 3100, 1020}, {1280, 0, 3200, 1080}, {3000, 1000, 3100, 1020}},
                    TFitCase{"SecondMonitorsRightEdge", {3150, 1070, 3250, 1090}, {1280, 0, 3200, 1080},
                             {3090, 1050, 3190, 1070}}),
    [](const testing::TestParamInfo<TFitCase>& Info) { return std::string(Info.param.Name); });

TEST(HintAnimation, FollowsTheSystemSettingsAndSkipsCloseOrLongHints)
{
    const THintAnimationInput slide{.SinceLastActivation = 1000, .TextLength = 20, .TooltipAnimation = true};
    EXPECT_EQ(HintAnimationFlags(slide), DWORD(AW_VER_POSITIVE | AW_SLIDE));
    THintAnimationInput input = slide;
    input.CursorBelowTop = true;
    EXPECT_EQ(HintAnimationFlags(input), DWORD(AW_VER_NEGATIVE | AW_SLIDE)) << "upwards";
    input.TooltipFade = true;
    EXPECT_EQ(HintAnimationFlags(input), DWORD(AW_BLEND | AW_SLIDE));
    input = slide;
    input.SinceLastActivation = 250;
    EXPECT_EQ(HintAnimationFlags(input), 0u) << "within 250 ms of the last hint";
    input = slide;
    input.TextLength = 100;
    EXPECT_EQ(HintAnimationFlags(input), 0u) << "a long text";
    input = slide;
    input.TooltipAnimation = false;
    EXPECT_EQ(HintAnimationFlags(input), 0u);
}

BOOL CALLBACK FindVisibleHint(HWND Wnd, LPARAM Param)
{
    wchar_t name[64] = {};
    GetClassNameW(Wnd, name, 64);
    if (std::wstring(name) == HintWindowClassName && IsWindowVisible(Wnd)) {
        *reinterpret_cast<HWND*>(Param) = Wnd;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleHintWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindVisibleHint, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Pumps until the predicate holds or the time is up.
template <class TPredicate>
bool PumpUntil(TPredicate Predicate, DWORD TimeoutMs = 3000)
{
    const DWORD start = GetTickCount();
    while (!Predicate()) {
        if (GetTickCount() - start > TimeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        testsupport::Pump();
    }
    return true;
}

class HintForm : public TForm {
public:
    HintForm() : TForm(nullptr, {.Caption = L"Hints", .DesignClientWidth = 300, .DesignClientHeight = 120}) {}
    TButton btnOpen{this, {.Caption = L"Open", .Bounds = {10, 10, 75, 25}}};
    TImage imgIcon{this, {.Bounds = {120, 10, 32, 32}, .Hint = L"https://example.org/", .Cursor = IDC_HAND}};
    TButton btnPlain{this, {.Caption = L"Plain", .Bounds = {10, 60, 75, 25}}};
};

class HintShowingTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::InitToolkit();
        InstallHintWindow();
        FForm = CreateForm<HintForm>();
        ASSERT_TRUE(FForm);
        FForm->btnOpen.Hint = L"Opens a plugin list";
        FForm->imgIcon.SetIcon(LoadIconW(nullptr, IDI_APPLICATION));
        FForm->Show();
        SetForegroundWindow(FForm->Handle());
        testsupport::Pump();
    }
    void TearDown() override
    {
        FForm.reset();
        Application.HintMessage = nullptr;
    }

    // Puts the mouse on a control's centre, as the user moves it there.
    static void MoveTo(TControl& Control)
    {
        RECT rect{};
        GetWindowRect(Control.Handle(), &rect);
        SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        POINT client{(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
        PostMessageW(Control.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
        testsupport::Pump();
    }

    TFormPtr<HintForm> FForm;
};

TEST_F(HintShowingTest, AControlsHintShowsInTheProgramsWindowAndGoesWithTheMouse)
{
    MoveTo(FForm->btnOpen);
    ASSERT_TRUE(PumpUntil([] { return VisibleHintWindow() != nullptr; })) << "no hint after the pause";
    HWND hint = VisibleHintWindow();
    EXPECT_EQ(ApplicationHintWindow()->Handle(), hint);
    EXPECT_EQ(ApplicationHintWindow()->Hint(), L"Opens a plugin list");

    // Below the cursor, topmost, a bare popup.
    RECT rect{};
    GetWindowRect(hint, &rect);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_GT(rect.top, cursor.y);
    EXPECT_EQ(GetWindowLongW(hint, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS), LONG(WS_POPUP));
    EXPECT_TRUE(GetWindowLongW(hint, GWL_EXSTYLE) & WS_EX_TOPMOST);
    BOOL shadow = FALSE;
    SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &shadow, 0);
    EXPECT_EQ((GetClassLongPtrW(hint, GCL_STYLE) & CS_DROPSHADOW) != 0, shadow != FALSE);

    // Its own paint: without visual styles a one-pixel frame in the window
    // text colour around the tool-tip background.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(hint, WM_PRINTCLIENT, WPARAM(memory), PRF_CLIENT);
    if (!ApplicationHintWindow()->Themed()) {
        EXPECT_EQ(GetPixel(memory, 0, 0), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(GetPixel(memory, width - 1, height - 1), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(GetPixel(memory, 1, 1), GetSysColor(COLOR_INFOBK));
        EXPECT_EQ(GetPixel(memory, 2, height - 2), GetSysColor(COLOR_INFOBK)) << "left of the text's inset";
        bool text = false;
        for (int x = 3; x < width - 1 && !text; ++x)
            for (int y = 2; y < height - 1 && !text; ++y)
                text = GetPixel(memory, x, y) != GetSysColor(COLOR_INFOBK);
        EXPECT_TRUE(text) << "the hint's text is drawn";
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // To a control without a hint: the hint and its window are gone.
    MoveTo(FForm->btnPlain);
    EXPECT_TRUE(PumpUntil([hint] { return !IsWindow(hint); }));
    EXPECT_EQ(VisibleHintWindow(), nullptr);
}

TEST_F(HintShowingTest, AnImagesHintShowsAndAClickEndsIt)
{
    MoveTo(FForm->imgIcon);
    ASSERT_TRUE(PumpUntil([] { return VisibleHintWindow() != nullptr; }));
    EXPECT_EQ(ApplicationHintWindow()->Hint(), L"https://example.org/");
    HWND hint = VisibleHintWindow();
    PostMessageW(FForm->imgIcon.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 16));
    PostMessageW(FForm->imgIcon.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(16, 16));
    EXPECT_TRUE(PumpUntil([hint] { return !IsWindow(hint); }));
    // Resting on the same control does not bring it back.
    PumpUntil([] { return false; }, 800);
    EXPECT_EQ(VisibleHintWindow(), nullptr);
}

TEST(HintWindow, HidingDestroysTheWindowAndTheSizeFitsTheText)
{
    testsupport::InitToolkit();
    THintWindow window;
    const RECT shortText = window.CalcHintRect(1000, L"Move Up");
    const RECT longText = window.CalcHintRect(1000, L"Move the selected tool up in the list");
    EXPECT_GT(longText.right, shortText.right);
    EXPECT_EQ(longText.bottom, shortText.bottom) << "one line each";
    const RECT wrapped = window.CalcHintRect(60, L"Move the selected tool up in the list");
    EXPECT_GT(wrapped.bottom, shortText.bottom) << "broken into lines";

    window.ActivateHint({100, 100, 100 + shortText.right, 100 + shortText.bottom}, L"Move Up");
    HWND handle = window.Handle();
    ASSERT_TRUE(handle);
    EXPECT_TRUE(IsWindowVisible(handle));
    RECT rect{};
    GetWindowRect(handle, &rect);
    EXPECT_EQ(rect.top, 102) << "two pixels down";
    window.ReleaseHandle();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window.Handle(), nullptr);
    // The next showing starts with a fresh window.
    window.ActivateHint({100, 100, 160, 120}, L"Move Down");
    EXPECT_TRUE(window.Handle());
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
}

} // namespace
