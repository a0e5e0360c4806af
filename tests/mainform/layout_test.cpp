// The hand-made layout: the order and gaps of the buttons, the hiding order
// when the window narrows, the personalities, the size grip, and the same
// at 144 DPI.
#include "mainformFixture.h"

#include "support/toolkitSupport.h"

namespace {

struct TRow {
    RECT Extras, Delphi, Builder, Ok, Cancel;
};

RECT Bounds(const TWinControl& Control)
{
    return Control.BoundsRect();
}

class LayoutTest : public MainFormTest {
public:
    TRow Row()
    {
        TMainForm& form = Form();
        return {Bounds(form.btnExtras), Bounds(form.btnDelphi), Bounds(form.btnBuilder), Bounds(form.btnOk),
                Bounds(form.btnCancel)};
    }
    int Scale(int Pixels) { return Form().Scale(Pixels); }
    // Width of a Run button: its text plus one and a half button heights,
    // given by the caller as a number.
    int RunButtonWidth(const std::wstring& Caption, int HalfAgainHeight)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, Form().Font.Handle());
        SIZE size{};
        GetTextExtentPoint32W(dc, Caption.c_str(), static_cast<int>(Caption.size()), &size);
        SelectObject(dc, old);
        DeleteDC(dc);
        return size.cx + HalfAgainHeight;
    }
};

// HalfAgainHeight: one and a half button heights, rounded with ties to even.
void ExpectDesignRow(LayoutTest& test, TMainForm& form, int HalfAgainHeight)
{
    const int W = form.ClientWidth();
    const int H = form.ClientHeight();
    const int L = test.Scale(10);
    const TRow row = test.Row();
    const int height = test.Scale(25);
    EXPECT_EQ(form.lblPlugins.Left(), L);
    EXPECT_EQ(form.lblPlugins.Top(), L);
    // The list: below the label, full width, the buttons one margin below it.
    const RECT list = form.lstPlugins.BoundsRect();
    EXPECT_EQ(list.left, L);
    EXPECT_EQ(list.top, L + form.lblPlugins.Height() + L / 2);
    EXPECT_EQ(list.right, W - L);
    EXPECT_EQ(row.Cancel.top, list.bottom + L);
    // The status bar below them.
    EXPECT_EQ(row.Cancel.bottom, H - form.stbStatus.Height() - L);
    EXPECT_EQ(form.stbStatus.BoundsRect().bottom, H);
    // Left to right: Extras, Delphi, C++Builder, OK, Cancel.
    EXPECT_EQ(row.Extras.left, L);
    EXPECT_LT(row.Extras.right, row.Delphi.left);
    EXPECT_EQ(row.Builder.left - row.Delphi.right, test.Scale(8));
    EXPECT_EQ(row.Ok.left - row.Builder.right, test.Scale(12));
    EXPECT_EQ(row.Cancel.left - row.Ok.right, test.Scale(8));
    EXPECT_EQ(row.Cancel.right, W - L);
    for (const RECT& button : {row.Extras, row.Delphi, row.Builder, row.Ok, row.Cancel}) {
        EXPECT_EQ(button.top, row.Cancel.top);
        EXPECT_EQ(button.bottom - button.top, height);
    }
    for (const RECT& button : {row.Extras, row.Ok, row.Cancel})
        EXPECT_EQ(button.right - button.left, test.Scale(75));
    const int runWidth = test.RunButtonWidth(L"OK and Run C++Builder D10.3", HalfAgainHeight);
    EXPECT_EQ(row.Delphi.right - row.Delphi.left, runWidth);
    EXPECT_EQ(row.Builder.right - row.Builder.left, runWidth);
    for (TButton* button : {&form.btnExtras, &form.btnDelphi, &form.btnBuilder, &form.btnOk, &form.btnCancel})
        EXPECT_TRUE(button->Visible()) << testing::PrintToString(button->Caption());
}

TEST_F(LayoutTest, AtTheDesignSizeTheButtonsKeepTheirOrderAndGaps)
{
    CreateMainForm();
    ASSERT_EQ(Form().Dpi(), 96u);
    EXPECT_EQ(Form().ClientWidth(), 784);
    EXPECT_EQ(Form().ClientHeight(), 485);
    // The label's height decides the list's top: 28 with the 13-pixel message font.
    EXPECT_EQ(Form().lstPlugins.Top(), 10 + Form().lblPlugins.Height() + 5);
    ExpectDesignRow(*this, Form(), 38); // 25 * 1.5 = 37.5
}

TEST_F(LayoutTest, At144DpiEveryLengthIsScaled)
{
    CreateMainForm();
    RECT window{};
    GetWindowRect(Form().Handle(), &window);
    RECT suggested{window.left, window.top, window.left + (window.right - window.left) * 3 / 2,
                   window.top + (window.bottom - window.top) * 3 / 2};
    SendMessageW(Form().Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    testsupport::Pump();
    ASSERT_EQ(Form().Dpi(), 144u);
    EXPECT_EQ(Scale(25), 38);
    ExpectDesignRow(*this, Form(), 57); // 38 * 1.5
}

TEST_F(LayoutTest, NarrowingHidesExtrasThenDelphiThenCBuilderWhileOkAndCancelStay)
{
    CreateMainForm();
    TMainForm& form = Form();
    const int run = form.btnDelphi.Width();
    // From the right: margin 10, Cancel 75, 8, OK 75, 12, C++Builder, 8,
    // Delphi, and Extras needs 12 pixels before the Delphi button.
    const int builderFrom = 10 + run + 12 + 75 + 8 + 75 + 10;
    const int delphiFrom = builderFrom + run + 8;
    const int extrasFrom = delphiFrom + 75 + 12;
    struct TStep {
        int Width;
        bool Extras, Delphi, Builder;
    };
    const TStep steps[] = {
        {extrasFrom, true, true, true},      {extrasFrom - 1, false, true, true},
        {delphiFrom, false, true, true},     {delphiFrom - 1, false, false, true},
        {builderFrom, false, false, true},   {builderFrom - 1, false, false, false},
    };
    for (const TStep& step : steps) {
        SetClientSize(step.Width, 485);
        ASSERT_EQ(form.ClientWidth(), step.Width);
        EXPECT_EQ(form.btnExtras.Visible(), step.Extras) << step.Width;
        EXPECT_EQ(form.btnDelphi.Visible(), step.Delphi) << step.Width;
        EXPECT_EQ(form.btnBuilder.Visible(), step.Builder) << step.Width;
        EXPECT_TRUE(form.btnOk.Visible() && form.btnCancel.Visible()) << step.Width;
    }
    // The minimum size leaves exactly the room for OK and Cancel.
    SetClientSize(50, 50);
    EXPECT_EQ(form.ClientWidth(), 10 + 75 + 8 + 75 + 10);
    EXPECT_TRUE(form.btnOk.Visible() && form.btnCancel.Visible());
    EXPECT_EQ(form.btnOk.Left(), 10);
    EXPECT_EQ(form.btnCancel.BoundsRect().right, form.ClientWidth() - 10);
    EXPECT_FALSE(form.btnExtras.Visible() || form.btnDelphi.Visible() || form.btnBuilder.Visible());
}

struct TPersonalities {
    bool Delphi, CBuilder;
};

class PersonalityLayoutTest : public LayoutTest, public testing::WithParamInterface<TPersonalities> {};

// A Run button of a personality that is not installed never shows, however
// wide the window; the one that is sits 8 pixels left of OK, and Extras
// needs only 8 pixels before it.
TEST_P(PersonalityLayoutTest, OnlyInstalledPersonalitiesGetARunButton)
{
    const TPersonalities installed = GetParam();
    SetPersonalities(installed.Delphi, installed.CBuilder);
    CreateMainForm();
    TMainForm& form = Form();
    for (int width : {1200, 784, 400, 178}) {
        SetClientSize(width, 485);
        EXPECT_TRUE(installed.Delphi || !form.btnDelphi.Visible()) << width;
        EXPECT_TRUE(installed.CBuilder || !form.btnBuilder.Visible()) << width;
    }
    SetClientSize(784, 485);
    const TRow row = Row();
    TButton* run = installed.Delphi ? &form.btnDelphi : installed.CBuilder ? &form.btnBuilder : nullptr;
    if (run) {
        EXPECT_TRUE(run->Visible());
        EXPECT_EQ(row.Ok.left - run->BoundsRect().right, 8);
    }
    const int leftmost = run ? run->Left() : row.Ok.left;
    const int extrasShownFrom = 784 - (leftmost - (10 + 75 + 8));
    SetClientSize(extrasShownFrom, 485);
    EXPECT_TRUE(form.btnExtras.Visible());
    SetClientSize(extrasShownFrom - 1, 485);
    EXPECT_FALSE(form.btnExtras.Visible());
}

INSTANTIATE_TEST_SUITE_P(Personalities, PersonalityLayoutTest,
                         testing::Values(TPersonalities{true, false}, TPersonalities{false, true},
                                         TPersonalities{false, false}));

TEST_F(LayoutTest, MaximizingHidesTheSizeGripAndRestoringShowsIt)
{
    CreateMainForm();
    TMainForm& form = Form();
    const HWND grip = form.SizeGrip();
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(grip, GWL_STYLE)), 0x56000010u);
    EXPECT_TRUE(IsWindowVisible(grip));
    RECT rect{};
    GetWindowRect(grip, &rect);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.right, form.ClientWidth());
    EXPECT_EQ(rect.bottom, form.ClientHeight());
    EXPECT_EQ(GetNextWindow(grip, GW_HWNDNEXT), nullptr) << "at the bottom of the Z order";

    ShowWindow(form.Handle(), SW_MAXIMIZE);
    testsupport::Pump();
    EXPECT_FALSE(IsWindowVisible(grip));
    EXPECT_FALSE(form.SizeGripVisible());
    ShowWindow(form.Handle(), SW_RESTORE);
    testsupport::Pump();
    EXPECT_TRUE(IsWindowVisible(grip));
    EXPECT_TRUE(form.SizeGripVisible());
}

} // namespace
