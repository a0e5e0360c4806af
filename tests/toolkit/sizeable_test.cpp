// Dialogs the user can resize: never below their design size, the anchored
// controls following the frame, the grip in the corner, and the size the
// user left coming back the next time; and the status bar's parts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

#include "support/toolkitSupport.h"
#include "toolkit/tkForms.h"

namespace {

class TSizedForm : public TForm {
public:
    TButton btnLeft{this, {.Caption = L"&Left", .Bounds = {10, 165, 75, 25}}};
    TButton btnRight{this, {.Caption = L"&Right", .Bounds = {215, 165, 75, 25}}};
    TMemo edtText{this, {.Bounds = {10, 10, 280, 145}}};

    TSizedForm()
        : TForm(nullptr, {.WindowClassName = L"TSizedTestForm",
                          .BorderStyle = bsSizeableDialog,
                          .DesignClientWidth = 300,
                          .DesignClientHeight = 200,
                          .RememberSize = true})
    {
        btnLeft.Anchors = akLeft | akBottom;
        btnRight.Anchors = akRight | akBottom;
        edtText.Anchors = akAll;
    }
};

class SizeableDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::InitToolkit();
        FormSizeStore.Read = [this](const std::wstring& Name, SIZE& Size) {
            const auto found = Stored.find(Name);
            if (found == Stored.end())
                return false;
            Size = found->second;
            return true;
        };
        FormSizeStore.Write = [this](const std::wstring& Name, SIZE Size) { Stored[Name] = Size; };
    }
    void TearDown() override { FormSizeStore = {}; }

    std::map<std::wstring, SIZE> Stored;
};

TEST_F(SizeableDialogTest, AnchoredControlsFollowTheFrameThatNeverShrinksBelowTheDesign)
{
    TFormPtr<TSizedForm> form = CreateForm<TSizedForm>();
    ASSERT_TRUE(form);
    form->Show();
    testsupport::Pump();
    EXPECT_NE(GetWindowLongW(form->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
    form->SetClientSize(400, 260);
    testsupport::Pump();
    EXPECT_EQ(form->btnLeft.BoundsRect().left, 10);
    EXPECT_EQ(form->btnLeft.BoundsRect().top, 165 + 60);
    EXPECT_EQ(form->btnRight.BoundsRect().right, 290 + 100);
    EXPECT_EQ(form->edtText.BoundsRect().right, 290 + 100);
    EXPECT_EQ(form->edtText.BoundsRect().bottom, 155 + 60);

    // Dragged smaller than designed, it stays at its design size.
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    MoveWindow(form->Handle(), window.left, window.top, 50, 50, TRUE);
    testsupport::Pump();
    EXPECT_EQ(form->ClientWidth(), 300);
    EXPECT_EQ(form->ClientHeight(), 200);
    EXPECT_EQ(form->btnRight.BoundsRect().right, 290);
}

TEST_F(SizeableDialogTest, TheSizeTheUserLeftComesBackNextTime)
{
    {
        TFormPtr<TSizedForm> form = CreateForm<TSizedForm>();
        ASSERT_TRUE(form);
        form->Show();
        form->SetClientSize(420, 280);
        testsupport::Pump();
    }
    ASSERT_EQ(Stored.count(L"TSizedTestForm"), 1u);
    EXPECT_EQ(Stored[L"TSizedTestForm"].cx, 420);
    EXPECT_EQ(Stored[L"TSizedTestForm"].cy, 280);

    TFormPtr<TSizedForm> again = CreateForm<TSizedForm>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ClientWidth(), 420);
    EXPECT_EQ(again->ClientHeight(), 280);
    EXPECT_EQ(again->btnRight.BoundsRect().right, 290 + 120) << "laid out for the size it came back with";

    // A stored size below the design size is no reason to shrink.
    Stored[L"TSizedTestForm"] = {100, 100};
    TFormPtr<TSizedForm> small = CreateForm<TSizedForm>();
    EXPECT_EQ(small->ClientWidth(), 300);
    EXPECT_EQ(small->ClientHeight(), 200);
}

class TStatusForm : public TForm {
public:
    TStatusBar stbStatus{this};
    TStatusForm() : TForm(nullptr, {.DesignClientWidth = 400, .DesignClientHeight = 300}) {}
};

TEST(StatusBar, PartsKeepTheirTextsAndTheBarShowsThem)
{
    testsupport::InitToolkit();
    TFormPtr<TStatusForm> form = CreateForm<TStatusForm>();
    ASSERT_TRUE(form);
    TStatusBar& bar = form->stbStatus;
    bar.SetParts({100, 120, -1});
    bar.SetPartText(0, L"IDE Packages: 2/3");
    bar.SetPartText(2, L"3 changes pending");
    bar.SetBounds(0, 300 - bar.PreferredHeight(), 400, bar.PreferredHeight());
    EXPECT_EQ(bar.PartCount(), 3);
    EXPECT_EQ(bar.PartText(2), L"3 changes pending");
    EXPECT_EQ(bar.Perform(SB_GETPARTS, 0, 0), 3);
    wchar_t text[64] = {};
    bar.Perform(SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"IDE Packages: 2/3");
    EXPECT_GE(bar.PreferredHeight(), 22);
}

} // namespace
