// Forms on real windows: DPI scaling, key preview, modal showing and the busy
// check, finding a form by its window, the cursor guard and the clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkDialogs.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"
#include "common/unitUtils.h"
#include "startup/unitDialogs.h"

namespace {

// A sizeable form with a list and two buttons that records its own create and destroy events. The
// border and position arguments let the dialog below reuse the same controls.
class TTestForm : public TForm {
public:
    TLabel lblName{this, {.Caption = L"Name:", .Bounds = {10, 10, 0, 0}}};
    TListView lstItems{this, {.Bounds = {10, 30, 280, 120}}};
    TButton btnOk{this, {.Caption = L"OK", .Bounds = {130, 165, 75, 25}}};
    TButton btnCancel{this, {.Caption = L"Cancel", .Bounds = {215, 165, 75, 25}}};
    std::vector<std::wstring> Log;

    explicit TTestForm(TForm* Owner = nullptr, TBorderStyle Border = bsSizeable, TPosition Place = poScreenCenter)
        : TForm(Owner, {.BorderStyle = Border, .Position = Place, .DesignClientWidth = 300, .DesignClientHeight = 200})
    {
        lstItems.AddColumn(L"Description", 200);
        // The handlers are set in the constructor, which is early enough: OnCreate is raised
        // later, while CreateForm runs, and the first test expects exactly one entry from it.
        OnCreate = [this](TComponent*) { Log.push_back(L"FormCreate"); };
        OnDestroy = [this](TComponent*) {
            // Members and the window still exist here.
            Log.push_back(lstItems.HandleAllocated() ? L"FormDestroy" : L"FormDestroy too late");
        };
    }
};

// Adds what ends a modal showing: a button with a ModalResult closes the form with that value.
// Enter presses the default button, and Escape the one marked Cancel.
class TDialogForm : public TTestForm {
public:
    explicit TDialogForm(TForm* Owner) : TTestForm(Owner, bsDialog, poOwnerFormCenter)
    {
        btnOk.SetDefault(true);
        btnOk.ModalResult = mrOk;
        btnCancel.Cancel = true;
        btnCancel.ModalResult = mrCancel;
    }
};

class FormTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::InitToolkit();
        Form = CreateForm<TTestForm>();
        ASSERT_TRUE(Form);
    }

    TFormPtr<TTestForm> Form;
};

TEST_F(FormTest, CreatesControlsBeforeOnCreateAndFreesAfterOnDestroy)
{
    EXPECT_EQ(Form->Log, std::vector<std::wstring>{L"FormCreate"});
    EXPECT_TRUE(Form->lstItems.HandleAllocated());
    EXPECT_EQ(GetParent(Form->btnOk.Handle()), Form->Handle());
    // The log lives outside the form, because the form's own Log is gone once the form is
    // destroyed.
    std::vector<std::wstring> log;
    // The handler runs in the middle of Form.reset(), so it uses a plain pointer and does not
    // depend on what the smart pointer holds at that moment.
    TTestForm* form = Form.get();
    // Replaces the handler set by the constructor, so Log gets no destroy entry in this test.
    Form->OnDestroy = [&](TComponent*) { log.push_back(form->btnOk.HandleAllocated() ? L"alive" : L"gone"); };
    HWND wnd = Form->Handle();
    Form.reset();
    EXPECT_EQ(log, std::vector<std::wstring>{L"alive"});
    EXPECT_FALSE(IsWindow(wnd));
}

TEST_F(FormTest, LayoutAt96DpiIsInDesignPixelsAndFollowsADpiChange)
{
    ASSERT_EQ(Form->Dpi(), 96u);
    EXPECT_EQ(Form->Scale(75), 75);
    EXPECT_EQ(Form->ClientWidth(), 300);
    EXPECT_EQ(Form->ClientHeight(), 200);
    RECT ok = Form->btnOk.BoundsRect();
    EXPECT_EQ(ok.left, 130);
    EXPECT_EQ(ok.right - ok.left, 75);
    // Kept from before the change, since the default font's height depends on the system.
    int fontHeight = Form->Font.LogFont().lfHeight;
    int columnWidth = Form->lstItems.ColumnWidth(0);
    EXPECT_EQ(columnWidth, 200);

    bool dpiChanged = false;
    Form->OnDpiChanged = [&](TComponent*) { dpiChanged = true; };
    RECT suggested{0, 0, 600, 400};
    // Sent by hand, so the test needs no second monitor. 144 DPI is 1.5 times 96.
    SendMessageW(Form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_TRUE(dpiChanged);
    EXPECT_EQ(Form->Dpi(), 144u);
    EXPECT_EQ(Form->Scale(10), 15);
    ok = Form->btnOk.BoundsRect();
    // The left edge goes from 130 to 195, and the width from 75 to 112.5, rounded up to 113.
    EXPECT_EQ(ok.left, 195);
    EXPECT_EQ(ok.right - ok.left, 113);
    EXPECT_EQ(Form->Font.LogFont().lfHeight, MulDiv(fontHeight, 3, 2));
    EXPECT_EQ(Form->lstItems.ColumnWidth(0), 300);
    // The controls use the new font.
    LOGFONTW used{};
    // The font is asked from the button's window, which shows that the new one was really handed
    // to the controls and not just stored in the form.
    GetObjectW(reinterpret_cast<HFONT>(Form->btnOk.Perform(WM_GETFONT)), sizeof(used), &used);
    EXPECT_EQ(used.lfHeight, Form->Font.LogFont().lfHeight);
}

// Escape is consumed by the form and Delete is not, so the list sees only Delete. The numbers in
// the log are the virtual key codes, 27 for Escape and 46 for Delete.
TEST_F(FormTest, KeyPreviewSeesKeysBeforeTheControlAndCanConsumeThem)
{
    Form->Show();
    std::vector<std::wstring> keys;
    Form->KeyPreview = true;
    Form->OnKeyDown = [&](TComponent*, WORD& key, TShiftState shift) {
        keys.push_back(L"form " + std::to_wstring(key));
        // A key set to 0 counts as consumed and goes no further.
        if (key == VK_ESCAPE && shift == 0)
            key = 0;
    };
    Form->lstItems.OnKeyDown = [&](TComponent* sender, WORD& key, TShiftState) {
        EXPECT_EQ(sender, &Form->lstItems);
        keys.push_back(L"list " + std::to_wstring(key));
        key = 0;
    };
    // Posted, because the keys have to pass through the toolkit's message handling in Pump. A sent
    // message would go straight to the list's window procedure.
    PostMessageW(Form->lstItems.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(Form->lstItems.Handle(), WM_KEYDOWN, VK_DELETE, 0);
    testsupport::Pump();
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"form 27", L"form 46", L"list 46"}));
}

TEST_F(FormTest, ShowModalDisablesTheOwnerUntilAButtonGivesTheResult)
{
    Form->Show();
    auto dialog = CreateForm<TDialogForm>(Form.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetWindow(dialog->Handle(), GW_OWNER), Form->Handle());
    // The checks inside the handler prove nothing if it never runs, so this flag is tested
    // afterwards.
    bool checked = false;
    dialog->btnOk.OnClick = [&](TComponent*) {
        checked = true;
        EXPECT_FALSE(IsWindowEnabled(Form->Handle()));
        EXPECT_TRUE(dialog->IsModal());
        EXPECT_EQ(Application.ModalLevel(), 1);
        EXPECT_EQ(Application.BusyWindow(), dialog->Handle());
        EXPECT_TRUE(CheckBusy(false));
    };
    // The click is queued before the form is shown: ShowModal returns only with a result, and its
    // own message loop picks the click up.
    PostMessageW(dialog->btnOk.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(checked);
    // When ShowModal returns, the owner is enabled again and the dialog is hidden but not
    // destroyed, since its handle is still used here.
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
    EXPECT_EQ(Application.ModalLevel(), 0);
    EXPECT_EQ(Application.BusyWindow(), nullptr);
}

TEST_F(FormTest, EnterEscapeAndCloseEndAModalForm)
{
    Form->Show();
    auto dialog = CreateForm<TDialogForm>(Form.get());
    ASSERT_TRUE(dialog);
    struct TCase {
        UINT Message;
        WPARAM Key;
        TModalResult Expected;
    } cases[] = {{WM_KEYDOWN, VK_RETURN, mrOk}, {WM_KEYDOWN, VK_ESCAPE, mrCancel}, {WM_CLOSE, 0, mrCancel}};
    // One dialog serves all three cases, so this also shows that a form can be shown modally again
    // after it has ended. A plain close counts as mrCancel.
    for (const TCase& c : cases) {
        PostMessageW(dialog->Handle(), c.Message, c.Key, 0);
        EXPECT_EQ(dialog->ShowModal(), c.Expected) << c.Message << " " << c.Key;
    }
    // OnCloseQuery may refuse; the form stays until a later close.
    int asked = 0;
    // The first query gives 1 > 1, which refuses, and the second 2 > 1, which allows. Both closes
    // are queued beforehand, so a refusal cannot leave the test waiting.
    dialog->OnCloseQuery = [&](TComponent*, bool& canClose) { canClose = ++asked > 1; };
    PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
    PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
}

// No modal form of the toolkit is open here; a visible form that is disabled is enough to count as
// busy.
TEST_F(FormTest, ADisabledVisibleFormMakesTheProgramBusy)
{
    Form->Show();
    EXPECT_EQ(Application.BusyWindow(), nullptr);
    EXPECT_FALSE(CheckBusy(false));
    // As while a system dialog owns it.
    EnableWindow(Form->Handle(), FALSE);
    EXPECT_EQ(Application.BusyWindow(), Form->Handle());
    EXPECT_TRUE(CheckBusy(false));
    EnableWindow(Form->Handle(), TRUE);
}

TEST_F(FormTest, HourglassShowsOverTheFormsAndGoesOnEveryWayOut)
{
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_EQ(ScreenCursor(), nullptr);
    // The guard is local to this function, so both ways out have to restore the cursor through its
    // destructor.
    auto work = [&](bool failEarly) {
        THourglass hourglass;
        EXPECT_EQ(GetCursor(), wait);
        // The form keeps the hourglass when the mouse asks for its cursor.
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        // The low word says where the mouse is, here the client area, and the high word which
        // mouse message caused the request.
        SendMessageW(Form->Handle(), WM_SETCURSOR, WPARAM(Form->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), wait);
        if (failEarly)
            return false;
        return true;
    };
    EXPECT_FALSE(work(true));
    EXPECT_EQ(ScreenCursor(), nullptr);
    EXPECT_NE(GetCursor(), wait);
    EXPECT_TRUE(work(false));
    EXPECT_EQ(ScreenCursor(), nullptr);
    EXPECT_NE(GetCursor(), wait);
}

TEST_F(FormTest, FromHandleFindsAFormByItsOwnWindowOnly)
{
    auto second = CreateForm<TTestForm>();
    ASSERT_TRUE(second);
    EXPECT_EQ(TForm::FromHandle(Form->Handle()), Form.get());
    EXPECT_EQ(TForm::FromHandle(second->Handle()), second.get());
    EXPECT_EQ(TForm::FromHandle(Form->btnOk.Handle()), nullptr) << "a control's window";
    EXPECT_EQ(TForm::FromHandle(nullptr), nullptr);
    EXPECT_EQ(TForm::FromHandle(GetDesktopWindow()), nullptr);

    // Another window of the program whose user data happens to hold a form.
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    // The form's address in the user data must not be enough to take a window for a form, since
    // other windows may store anything there.
    SetWindowLongPtrW(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Form.get()));
    EXPECT_EQ(TForm::FromHandle(other), nullptr);
    DestroyWindow(other);

    // Read while the form still exists; after the reset the number names no form and the lookup
    // has to give null.
    const HWND gone = second->Handle();
    second.reset();
    EXPECT_EQ(TForm::FromHandle(gone), nullptr);
}

// The text mixes what a conversion could damage: tabs, a line break, letters outside ASCII, the
// euro sign, and a character that takes two UTF-16 units.
TEST(Clipboard, UnicodeTextRoundTrip)
{
    testsupport::InitToolkit();
    const std::wstring text = L"True\tGr\u00FC\u00DFe\t$(BDS)\\bin\\\u20AC.bpl\r\nFalse\t\U0001F600\tx";
    ASSERT_TRUE(SetClipboardText(text));
    std::wstring read;
    ASSERT_TRUE(GetClipboardText(read));
    EXPECT_EQ(read, text);
    // Empty text has to replace the old contents and still be read as text. The variable holds the
    // long text until then, so a read that leaves it alone would fail.
    ASSERT_TRUE(SetClipboardText(L""));
    ASSERT_TRUE(GetClipboardText(read));
    EXPECT_EQ(read, L"");
}

} // namespace
