// Controls made from their creation arguments, on real windows: the window
// starts with them; once it exists the properties are the window's own; when
// the toolkit destroys the window the object keeps what the window last
// showed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/toolkitSupport.h"
#include "toolkit/tkForms.h"

namespace {

// Members are constructed in declaration order and register with the parent passed to them, so a
// group box has to be declared before the controls that name it as their parent.
class TControlsForm : public TForm {
public:
    TButton btnGo{this, {.Caption = L"&Go", .Bounds = {10, 10, 75, 25}, .Tag = 7, .Enabled = false, .Default = true}};
    TCheckBox chkKeep{this, {.Caption = L"Keep", .Bounds = {10, 40, 100, 20}, .Visible = false, .Checked = true}};
    // Width and height 0 leave the size to the caption; the first test checks that the width comes
    // out above zero.
    TLabel lblPlain{this, {.Caption = L"A&B", .Bounds = {10, 70, 0, 0}, .ShowAccelChar = false}};
    TEdit edtName{this, {.Text = L"abc", .Bounds = {10, 100, 100, 21}, .TabStop = false, .MaxLength = 5}};
    TMemo edtNotes{this, {.Text = L"notes", .Bounds = {10, 130, 200, 60}, .ScrollBarVertical = false}};
    TGroupBox gbxBox{this, {.Caption = L"Box", .Bounds = {120, 10, 150, 80}}};
    // Bounds count from the parent box, not from the form: the box is at (120, 10), so this button
    // lands at (130, 30) on the form.
    TButton btnInBox{&gbxBox, {.Caption = L"In", .Bounds = {10, 20, 60, 25}}};
    TGroupBox gbxInner{&gbxBox, {.Caption = L"Inner", .Bounds = {75, 15, 70, 60}}};
    TCheckBox chkInner{&gbxInner, {.Caption = L"On", .Bounds = {5, 20, 50, 20}}};

    TControlsForm() : TForm(nullptr, {.Caption = L"Controls", .DesignClientWidth = 300, .DesignClientHeight = 200}) {}
};

std::wstring WindowText(HWND Wnd)
{
    // Text beyond 63 characters would be cut. A window without text, or a failed call, gives an
    // empty string.
    wchar_t text[64] = L"";
    GetWindowTextW(Wnd, text, 64);
    return text;
}

DWORD StyleOf(const TWinControl& Control)
{
    return static_cast<DWORD>(GetWindowLongW(Control.Handle(), GWL_STYLE));
}

// Makes a new form for each test. A failed assertion in SetUp keeps the test body from running, so
// the tests may use Form without checking it.
class ControlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::InitToolkit();
        Form = CreateForm<TControlsForm>();
        ASSERT_TRUE(Form);
        // The tests compare plain pixel numbers with the design bounds, which agree only at 96
        // DPI.
        ASSERT_EQ(Form->Dpi(), 96u);
    }

    TFormPtr<TControlsForm> Form;
};

TEST_F(ControlsTest, TheWindowsAreMadeFromTheArguments)
{
    TControlsForm& form = *Form;
    EXPECT_EQ(WindowText(form.Handle()), L"Controls");
    EXPECT_EQ(form.ClientWidth(), 300);

    EXPECT_EQ(WindowText(form.btnGo.Handle()), L"&Go");
    EXPECT_FALSE(IsWindowEnabled(form.btnGo.Handle()));
    // The button type is a number in the low style bits and not a set of flags, so it is masked
    // out and compared whole.
    EXPECT_EQ(StyleOf(form.btnGo) & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(form.DefaultButton(), &form.btnGo);
    EXPECT_EQ(form.btnGo.Tag, 7);
    EXPECT_TRUE(StyleOf(form.btnGo) & WS_TABSTOP);

    EXPECT_EQ(form.chkKeep.Perform(BM_GETCHECK), BST_CHECKED);
    // The style bit is read because IsWindowVisible is also false when a parent is hidden, which
    // would hide a mistake in the control's own state.
    EXPECT_FALSE(StyleOf(form.chkKeep) & WS_VISIBLE);

    EXPECT_TRUE(StyleOf(form.lblPlain) & SS_NOPREFIX);
    EXPECT_FALSE(StyleOf(form.lblPlain) & WS_TABSTOP);
    EXPECT_GT(form.lblPlain.Width(), 0) << "sized to its text";

    EXPECT_EQ(WindowText(form.edtName.Handle()), L"abc");
    EXPECT_EQ(form.edtName.Perform(EM_GETLIMITTEXT), 5);
    EXPECT_FALSE(StyleOf(form.edtName) & WS_TABSTOP);

    EXPECT_TRUE(StyleOf(form.edtNotes) & ES_MULTILINE);
    EXPECT_FALSE(StyleOf(form.edtNotes) & WS_VSCROLL);

    // A control in a group box is placed relative to the box.
    const RECT inBox = form.btnInBox.BoundsRect();
    // 120 of the box plus 10 of the button; the top is 10 plus 20.
    EXPECT_EQ(inBox.left, 130);
    EXPECT_EQ(inBox.top, 30);
}

// Controls in a box are the form's windows too: each shows above the boxes
// around it, and an inner box above the outer one.
TEST_F(ControlsTest, GroupBoxesLieUnderWhatTheyHold)
{
    TControlsForm& form = *Form;
    // Returns the form's direct child that lies on top at a point given relative to the control's
    // corner. ChildWindowFromPointEx does not look into grandchildren, so the answers also show
    // that the boxed controls are children of the form itself.
    const auto topmostAt = [&](const TControl& Control, int X, int Y) {
        const RECT bounds = Control.BoundsRect();
        return ChildWindowFromPointEx(form.Handle(), POINT{bounds.left + X, bounds.top + Y}, CWP_SKIPINVISIBLE);
    };
    EXPECT_EQ(topmostAt(form.btnInBox, 5, 5), form.btnInBox.Handle());
    EXPECT_EQ(topmostAt(form.chkInner, 5, 5), form.chkInner.Handle());
    // Offset (3, 50) is bare box: the check box inside covers 5 to 55 across and 20 to 40 down.
    EXPECT_EQ(topmostAt(form.gbxInner, 3, 50), form.gbxInner.Handle());
    // The same offset misses both children of the outer box: the button ends at 45 down, and the
    // inner box begins at 75 across.
    EXPECT_EQ(topmostAt(form.gbxBox, 3, 50), form.gbxBox.Handle());
    // The tab order of what the boxes hold stays the order of creation.
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), form.btnInBox.Handle(), FALSE), form.chkInner.Handle());
}

// Takes each property in both directions: a change made straight on the window must show in the
// object, and a change through the object must reach the window. A copy cached in the object would
// fail the first half.
TEST_F(ControlsTest, OnceTheWindowExistsThePropertiesAreTheWindowsOwn)
{
    TControlsForm& form = *Form;
    for (TControl* control : std::vector<TControl*>{&form.btnGo, &form.chkKeep, &form.lblPlain, &form.edtName}) {
        const HWND wnd = control->Handle();
        // Read before the caption changes, so a failure message names the control by its original
        // text.
        const std::wstring name = WindowText(wnd);
        // Changed behind the object's back: the object answers as the window.
        SetWindowTextW(wnd, L"changed");
        EXPECT_EQ(control->Caption(), L"changed") << name;
        EnableWindow(wnd, TRUE);
        EXPECT_TRUE(control->Enabled()) << name;
        EnableWindow(wnd, FALSE);
        EXPECT_FALSE(control->Enabled()) << name;
        ShowWindow(wnd, SW_SHOWNA);
        // The fixture does not call Show on the form, so this expects the control's own
        // visibility, whatever its parent's is.
        EXPECT_TRUE(control->Visible()) << name;
        ShowWindow(wnd, SW_HIDE);
        EXPECT_FALSE(control->Visible()) << name;
        // Set through the object: the window changes.
        control->SetCaption(L"set");
        EXPECT_EQ(WindowText(wnd), L"set") << name;
        control->SetEnabled(true);
        EXPECT_TRUE(IsWindowEnabled(wnd)) << name;
        // Each control leaves the loop enabled and visible, which the simulated click on the check
        // box below relies on.
        control->SetVisible(true);
        EXPECT_TRUE(GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE) << name;
    }

    int clicks = 0;
    form.chkKeep.OnClick = [&](TComponent*) { ++clicks; };
    // BM_SETCHECK changes the state without notifying the parent, whereas BM_CLICK acts like a
    // real click and does notify. That is why the count is 1 after both.
    form.chkKeep.Perform(BM_SETCHECK, BST_UNCHECKED);
    EXPECT_FALSE(form.chkKeep.Checked());
    form.chkKeep.Perform(BM_CLICK);
    EXPECT_TRUE(form.chkKeep.Checked());
    EXPECT_EQ(clicks, 1);
    form.chkKeep.SetChecked(false);
    EXPECT_EQ(form.chkKeep.Perform(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(clicks, 1) << "only the user's clicks raise OnClick";
}

// The check box starts as "Keep", checked, enabled and hidden. All four are reversed or replaced
// on the window alone, so the values read after its destruction can only come from what the window
// last showed.
TEST_F(ControlsTest, AWindowMadeAgainShowsWhatTheOldOneLastShowed)
{
    TCheckBox& check = Form->chkKeep;
    SetWindowTextW(check.Handle(), L"Changed");
    check.Perform(BM_SETCHECK, BST_UNCHECKED);
    EnableWindow(check.Handle(), FALSE);
    ShowWindow(check.Handle(), SW_SHOWNA);
    check.DestroyHandle();
    ASSERT_FALSE(check.HandleAllocated());
    EXPECT_EQ(check.Caption(), L"Changed");
    EXPECT_FALSE(check.Checked());
    EXPECT_FALSE(check.Enabled());
    EXPECT_TRUE(check.Visible());
    // With no window to hold it, the caption has to be kept by the object and handed to the next
    // window.
    check.SetCaption(L"Set while gone");

    ASSERT_TRUE(check.CreateHandle());
    EXPECT_EQ(WindowText(check.Handle()), L"Set while gone");
    EXPECT_EQ(check.Perform(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(check.Handle()));
    EXPECT_TRUE(GetWindowLongW(check.Handle(), GWL_STYLE) & WS_VISIBLE);
    // The position from the creation arguments also survives the change of window.
    EXPECT_EQ(check.Left(), 10);
}

} // namespace
