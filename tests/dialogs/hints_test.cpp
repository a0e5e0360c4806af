// The program's hint window: placement inside the monitor, the animation
// rule, and a control's hint shown when the mouse rests on it, in the
// window's own paint, and gone with its window when the mouse leaves.
#include <gtest/gtest.h>

#include <vssym32.h>

#include <functional>

#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkHintWindow.h"
#include "toolkit/tkLinkLabel.h"

namespace {

// In each row Expected has the size of Hint: fitting moves the rectangle and never shrinks it,
// even when it cannot fit.
struct TFitCase {
    const char* Name;
    RECT Hint;
    RECT Monitor;
    RECT Expected;
};

class FitHintTest : public testing::TestWithParam<TFitCase> {};

TEST_P(FitHintTest, KeepsTheHintTenPixelsInsideTheMonitor)
{
    // The four edges are compared one by one because the Win32 RECT has no equality operator; a
    // failure also names the edge that is off.
    const RECT fitted = FitHintToMonitor(GetParam().Hint, GetParam().Monitor);
    const RECT& expected = GetParam().Expected;
    EXPECT_EQ(fitted.left, expected.left);
    EXPECT_EQ(fitted.top, expected.top);
    EXPECT_EQ(fitted.right, expected.right);
    EXPECT_EQ(fitted.bottom, expected.bottom);
}

// NearTheRightEdge: the limit is 1280 - 10 = 1270 and the hint ends at 1350, so it moves left by
// 80 to 1170..1270. WiderThanTheMonitor: the same rule would put its left edge at 1270 - 1400 =
// -130, but the left margin wins, so it starts at 10 and runs past the right side to 1410. The
// second monitor starts at x = 1280, so its limits come from its own rectangle and not from zero.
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
    // The starting point passes both limits (1000 ms is more than 250, 20 characters are fewer
    // than 100). The cases below copy it and change what they test, so a different result comes
    // from that change.
    const THintAnimationInput slide{.SinceLastActivation = 1000, .TextLength = 20, .TooltipAnimation = true};
    EXPECT_EQ(HintAnimationFlags(slide), DWORD(AW_VER_POSITIVE | AW_SLIDE));
    THintAnimationInput input = slide;
    input.CursorBelowTop = true;
    EXPECT_EQ(HintAnimationFlags(input), DWORD(AW_VER_NEGATIVE | AW_SLIDE)) << "upwards";
    // CursorBelowTop is still set from the step before, so this also shows that fading takes the
    // place of the slide's direction.
    input.TooltipFade = true;
    EXPECT_EQ(HintAnimationFlags(input), DWORD(AW_BLEND | AW_SLIDE));
    input = slide;
    // The limit itself still counts as too soon: 250 gives no animation.
    input.SinceLastActivation = 250;
    EXPECT_EQ(HintAnimationFlags(input), 0u) << "within 250 ms of the last hint";
    input = slide;
    // 100 characters already count as long.
    input.TextLength = 100;
    EXPECT_EQ(HintAnimationFlags(input), 0u) << "a long text";
    input = slide;
    input.TooltipAnimation = false;
    EXPECT_EQ(HintAnimationFlags(input), 0u);
}

// Param carries the address of the caller's HWND. Returning FALSE ends the enumeration, so the
// first match is the one kept.
BOOL CALLBACK FindVisibleHint(HWND Wnd, LPARAM Param)
{
    // Zeroed, so the name reads as empty text if the call fails.
    wchar_t name[64] = {};
    GetClassNameW(Wnd, name, 64);
    // A hint window that exists but is hidden does not count. The name is compared as a
    // std::wstring, by its characters and not by its address.
    if (std::wstring(name) == HintWindowClassName && IsWindowVisible(Wnd)) {
        *reinterpret_cast<HWND*>(Param) = Wnd;
        return FALSE;
    }
    return TRUE;
}

// Looks only at windows of the calling thread, so call it from the thread that shows the hints.
// Gives null when no hint is visible.
HWND VisibleHintWindow()
{
    HWND found = nullptr;
    // The call's own result is ignored: it is FALSE as soon as the callback stops at a match, so
    // only the variable tells whether a hint was found.
    EnumThreadWindows(GetCurrentThreadId(), &FindVisibleHint, reinterpret_cast<LPARAM>(&found));
    return found;
}

// What lies under the mouse, for a failure message.
std::string Where()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND wnd = WindowFromPoint(cursor);
    // With no window under the mouse the name stays empty, and the message ends after the
    // coordinates.
    char name[64] = {};
    GetClassNameA(wnd, name, 64);
    return std::to_string(cursor.x) + "," + std::to_string(cursor.y) + " " + name;
}

// Pumps until the predicate holds or the time is up.
template <class TPredicate>
bool PumpUntil(TPredicate Predicate, DWORD TimeoutMs = 3000)
{
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    const DWORD start = GetTickCount();
    // The predicate is tried before any pumping, so a condition that already holds returns at
    // once. One that is always false turns the call into a pumped delay, which MoveTo and the
    // click test use.
    while (!Predicate()) {
        if (GetTickCount() - start > TimeoutMs)
            return false;
        // Sleeps until input arrives, but 20 ms at the longest, so a predicate that depends on
        // time alone is still tried again without a busy loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        testsupport::Pump();
    }
    return true;
}

// One control for each case: btnOpen gets its hint later in SetUp, imgIcon has it from
// construction, and btnPlain has none and serves as the place to move to. They do not overlap, so
// the centre of one never lies over another.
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
        // The toolkit is set up before the hint window is installed and the form created. The form
        // must be on the screen before MoveTo can work from its controls' screen positions.
        testsupport::InitToolkit();
        InstallHintWindow();
        FForm = CreateForm<HintForm>();
        ASSERT_TRUE(FForm);
        FForm->btnOpen.Hint = L"Opens a plugin list";
        // A stock icon loaded without a module is shared by the system, so nobody has to destroy
        // it.
        FForm->imgIcon.SetIcon(LoadIconW(nullptr, IDI_APPLICATION));
        FForm->Show();
        SetForegroundWindow(FForm->Handle());
        testsupport::Pump();
    }
    void TearDown() override
    {
        // The form goes first. Application outlives the test, so its handler is cleared here and
        // does not carry over into the next one.
        FForm.reset();
        Application.HintMessage = nullptr;
    }

    // Puts the mouse on a control's centre, as the user moves it there.
    static void MoveTo(TControl& Control)
    {
        // Screen coordinates, as SetCursorPos expects them.
        RECT rect{};
        GetWindowRect(Control.Handle(), &rect);
        const POINT target{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        // Under X the pointer lands a moment later, and motion events of the
        // old place may still arrive: wait until it stays put.
        int steady = 0;
        // Three readings in a row must find the pointer on the target; one miss starts the count
        // again. After 50 rounds of about 40 ms each the loop gives up without failing, and the
        // test's own wait for the hint then reports the trouble.
        for (int attempt = 0; attempt < 50 && steady < 3; ++attempt) {
            SetCursorPos(target.x, target.y);
            PumpUntil([] { return false; }, 40);
            POINT cursor{};
            GetCursorPos(&cursor);
            steady = cursor.x == target.x && cursor.y == target.y ? steady + 1 : 0;
        }
        // The message wants coordinates relative to the control, here half its size: a 75 by 25
        // button gives (37, 12). Posting it makes sure the control sees a move even if the pointer
        // was already there.
        POINT client{(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
        PostMessageW(Control.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
        testsupport::Pump();
    }

    TFormPtr<HintForm> FForm;
};

TEST_F(HintShowingTest, AControlsHintShowsInTheProgramsWindowAndGoesWithTheMouse)
{
    MoveTo(FForm->btnOpen);
    // The default limit of three seconds has to cover the pause before a hint as well as its
    // showing.
    ASSERT_TRUE(PumpUntil([] { return VisibleHintWindow() != nullptr; })) << "no hint after the pause: " << Where();
    HWND hint = VisibleHintWindow();
    EXPECT_EQ(ApplicationHintWindow()->Handle(), hint);
    EXPECT_EQ(ApplicationHintWindow()->Hint(), L"Opens a plugin list");

    // Below the cursor, topmost, a bare popup.
    RECT rect{};
    GetWindowRect(hint, &rect);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_GT(rect.top, cursor.y);
    // WS_VISIBLE comes from showing the window and the system adds WS_CLIPSIBLINGS to top-level
    // windows by itself, so both are masked out before the comparison.
    EXPECT_EQ(GetWindowLongW(hint, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS), LONG(WS_POPUP));
    EXPECT_TRUE(GetWindowLongW(hint, GWL_EXSTYLE) & WS_EX_TOPMOST);
    BOOL shadow = FALSE;
    SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &shadow, 0);
    // The drop shadow is a class style and has to agree with the user's current setting, whichever
    // that is. Both sides are reduced to true or false first.
    EXPECT_EQ((GetClassLongPtrW(hint, GCL_STYLE) & CS_DROPSHADOW) != 0, shadow != FALSE);

    // To a control without a hint: the hint and its window are gone.
    MoveTo(FForm->btnPlain);
    // The handle is captured by value, so the question is about the old window. It must be
    // destroyed, not just hidden.
    EXPECT_TRUE(PumpUntil([hint] { return !IsWindow(hint); }));
    EXPECT_EQ(VisibleHintWindow(), nullptr);
}

TEST_F(HintShowingTest, AnImagesHintShowsAndAClickEndsIt)
{
    MoveTo(FForm->imgIcon);
    ASSERT_TRUE(PumpUntil([] { return VisibleHintWindow() != nullptr; }));
    EXPECT_EQ(ApplicationHintWindow()->Hint(), L"https://example.org/");
    HWND hint = VisibleHintWindow();
    // Posted and not sent, so the click passes through the message queue like a real one. (16, 16)
    // is the middle of the 32 by 32 image.
    PostMessageW(FForm->imgIcon.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(16, 16));
    PostMessageW(FForm->imgIcon.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(16, 16));
    EXPECT_TRUE(PumpUntil([hint] { return !IsWindow(hint); }));
    // Resting on the same control does not bring it back.
    PumpUntil([] { return false; }, 800);
    // The mouse has not moved during the 800 ms pumped before this, so a hint that came back by
    // itself would show here.
    EXPECT_EQ(VisibleHintWindow(), nullptr);
}

// What a window paints for WM_PRINTCLIENT, or what Draw paints, as pixels.
class TPixels {
public:
    // The bitmap is made to match the screen and not the new memory DC, which starts with a
    // monochrome bitmap and would give a monochrome one, losing the colours the tests compare.
    TPixels(int Width, int Height) : FWidth(Width), FHeight(Height)
    {
        HDC screen = GetDC(nullptr);
        FDC = CreateCompatibleDC(screen);
        FBitmap = CreateCompatibleBitmap(screen, Width, Height);
        ReleaseDC(nullptr, screen);
        // The DC's first bitmap is kept because it has to be put back before the own one can be
        // deleted.
        FOld = SelectObject(FDC, FBitmap);
    }
    ~TPixels()
    {
        // This order matters: a bitmap cannot be deleted while it is selected into a DC.
        SelectObject(FDC, FOld);
        DeleteObject(FBitmap);
        DeleteDC(FDC);
    }
    HDC DC() const { return FDC; }
    COLORREF At(int X, int Y) const { return GetPixel(FDC, X, Y); }
    // Whether a pixel of the area differs from Color.
    bool AnyOtherThan(const RECT& Area, COLORREF Color) const
    {
        // The right and bottom edges are excluded, as usual for a RECT, so {1, 1, 3, h} looks at
        // columns 1 and 2. An empty area gives false.
        for (int x = Area.left; x < Area.right; ++x)
            for (int y = Area.top; y < Area.bottom; ++y)
                if (At(x, y) != Color)
                    return true;
        return false;
    }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    int FWidth, FHeight;
    HDC FDC;
    HBITMAP FBitmap;
    HGDIOBJ FOld;
};

// Shows a hint and prints it.
std::unique_ptr<TPixels> ShowAndPrint(THintWindow& Window, const std::wstring& Text)
{
    // The measured rectangle starts at the origin, so it is moved to a place on the screen before
    // the window is shown there.
    RECT rect = Window.CalcHintRect(1000, Text);
    OffsetRect(&rect, 200, 200);
    Window.ActivateHint(rect, Text);
    auto pixels = std::make_unique<TPixels>(rect.right - rect.left, rect.bottom - rect.top);
    // Sending returns only after the window has painted, so the pixels are complete when the
    // caller gets them. The window must have been activated first, since it has no handle before
    // that.
    SendMessageW(Window.Handle(), WM_PRINTCLIENT, WPARAM(pixels->DC()), PRF_CLIENT);
    return pixels;
}

// Whichever look the system gives (Wine's default prefix has visual styles).
TEST(HintWindow, PaintsTheStylesToolTipOrAFramedBoxInTheToolTipColours)
{
    testsupport::InitToolkit();
    THintWindow window;
    auto pixels = ShowAndPrint(window, L"Opens a plugin list");
    const int width = pixels->Width(), height = pixels->Height();
    // The window itself says which look it uses, so the test holds with and without visual styles.
    if (window.Themed()) {
        // The style's background over its dark edge colour, the text 6 pixels in.
        TPixels reference(width, height);
        HTHEME theme = OpenThemeData(nullptr, L"tooltip");
        COLORREF fill = 0;
        GetThemeColor(theme, TTP_STANDARD, 0, TMT_EDGEDKSHADOWCOLOR, &fill);
        // The reference is built in the same order as the hint's paint, colour first and theme
        // part on top, because pixels the theme leaves uncovered show the colour beneath.
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(reference.DC(), &all, brush);
        DeleteObject(brush);
        DrawThemeBackground(theme, reference.DC(), TTP_STANDARD, 0, &all, nullptr);
        CloseThemeData(theme);
        // The first six columns hold no text and must match exactly over the full height. ASSERT
        // stops at the first wrong pixel instead of reporting each of them.
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(pixels->At(x, y), reference.At(x, y)) << x << "," << y;
        // Past the margin, one pixel that differs from the plain background is enough to prove
        // that text was drawn. The exact glyphs depend on the font and are not compared.
        bool text = false;
        for (int x = 6; x < width && !text; ++x)
            for (int y = 2; y < height && !text; ++y)
                text = pixels->At(x, y) != reference.At(x, y);
        EXPECT_TRUE(text) << "the hint's text is drawn";
    } else {
        // A one-pixel frame in the window text colour around the tool-tip
        // background, the text 3 pixels in.
        EXPECT_EQ(pixels->At(0, 0), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(pixels->At(width - 1, height - 1), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(pixels->At(width / 2, 0), GetSysColor(COLOR_WINDOWTEXT));
        // Columns 1 and 2 only, between the frame at 0 and the text at 3.
        EXPECT_FALSE(pixels->AnyOtherThan({1, 1, 3, height - 1}, GetSysColor(COLOR_INFOBK))) << "left of the text";
        EXPECT_FALSE(pixels->AnyOtherThan({1, 1, width - 1, 2}, GetSysColor(COLOR_INFOBK))) << "above the text";
        // The area ends before the frame on the right and bottom, so the frame's colour cannot be
        // taken for text.
        EXPECT_TRUE(pixels->AnyOtherThan({3, 2, width - 1, height - 1}, GetSysColor(COLOR_INFOBK))) << "the text";
    }
}

TEST(HintWindow, HidingDestroysTheWindowAndTheSizeFitsTheText)
{
    testsupport::InitToolkit();
    THintWindow window;
    // Measuring works before the window has been shown. The rectangles start at the origin, so
    // right and bottom are the width and height.
    const RECT shortText = window.CalcHintRect(1000, L"Move Up");
    const RECT longText = window.CalcHintRect(1000, L"Move the selected tool up in the list");
    EXPECT_GT(longText.right, shortText.right);
    EXPECT_EQ(longText.bottom, shortText.bottom) << "one line each";
    // 60 pixels are too few for this text on one line, so the height has to grow beyond that of a
    // single line.
    const RECT wrapped = window.CalcHintRect(60, L"Move the selected tool up in the list");
    EXPECT_GT(wrapped.bottom, shortText.bottom) << "broken into lines";

    window.ActivateHint({100, 100, 100 + shortText.right, 100 + shortText.bottom}, L"Move Up");
    // Kept in a local because window.Handle() is null after the release, while the check needs the
    // old value.
    HWND handle = window.Handle();
    ASSERT_TRUE(handle);
    EXPECT_TRUE(IsWindowVisible(handle));
    RECT rect{};
    GetWindowRect(handle, &rect);
    // The window was asked to stand at 100, so ActivateHint itself adds the two pixels.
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
