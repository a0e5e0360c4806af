// The required and favourite plugins dialogs driven in this process: the
// memo's text against the list at opening and the defaults, the Default
// button, Ctrl+A, Escape, and storing on OK only.
#include "dialogsFixture.h"

#include "settings/unitOptions.h"
#include "support/modalDriver.h"
#include "support/toolkitSupport.h"
#include "ui/formFavorites.h"
#include "ui/formRequired.h"

namespace dialogstest {
namespace {

// One row describes one dialog, so each test runs the same steps on both. Create builds the form
// without showing it; Show runs it modally and returns true only when OK closed it in the cases
// here. Plain function pointers suffice because the lambdas capture nothing.
struct TListDialog {
    const char* Name;
    const wchar_t* ClassName;
    TFormPtr<TPluginNamesForm> (*Create)();
    bool (*Show)(TForm* Owner);
    std::wstring (*Current)();
    std::wstring (*Default)();
    void (*Set)(const std::wstring& Text);
};

// release() passes ownership from the pointer to the concrete form on to one of the base type.
// Options is read when a lambda is called and not when the table is built, so the table may exist
// before Options does.
const TListDialog Dialogs[] = {
    {"Required", L"TRequiredForm", [] { return TFormPtr<TPluginNamesForm>(CreateForm<TRequiredForm>(nullptr).release()); },
     ShowRequiredDialog, [] { return Options->RequiredPlugins(); }, [] { return Options->DefaultRequiredPlugins(); },
     [](const std::wstring& Text) { Options->SetRequiredPlugins(Text); }},
    {"Favorites", L"TFavoritesForm",
     [] { return TFormPtr<TPluginNamesForm>(CreateForm<TFavoritesForm>(nullptr).release()); }, ShowFavoritesDialog,
     [] { return Options->FavoritePlugins(); }, [] { return Options->DefaultFavoritePlugins(); },
     [](const std::wstring& Text) { Options->SetFavoritePlugins(Text); }},
};

class ListDialogTest : public DialogsTest, public testing::WithParamInterface<TListDialog> {
protected:
    static void Type(TMemo& Memo, wchar_t Char)
    {
        // WM_CHAR goes straight to the memo without a key press before it. Pumping lets the form
        // react to the change before the test looks at its buttons.
        SendMessageW(Memo.Handle(), WM_CHAR, Char, 1);
        testsupport::Pump();
    }
    static std::pair<DWORD, DWORD> Selection(TMemo& Memo)
    {
        DWORD start = 0, end = 0;
        // Passing addresses gives the full 32-bit positions; the message's return value has only
        // 16 bits for each.
        SendMessageW(Memo.Handle(), EM_GETSEL, WPARAM(&start), LPARAM(&end));
        return {start, end};
    }
};

TEST_P(ListDialogTest, OpensWithTheListAndFollowsItsTextAndTheDefaults)
{
    const TListDialog& dialog = GetParam();
    // Stored before the form is created, because the memo takes its text at opening.
    dialog.Set(L"mine.bpl\r\n");
    TFormPtr<TPluginNamesForm> form = dialog.Create();
    ASSERT_TRUE(form);
    TMemo& memo = form->edtPlugins;
    EXPECT_EQ(memo.Text(), L"mine.bpl\r\n");
    // Eight characters of the name plus the carriage return and line feed make 10. Equal start and
    // end mean that nothing is selected.
    EXPECT_EQ(Selection(memo), std::make_pair(DWORD(10), DWORD(10))) << "the caret after the last character";
    EXPECT_FALSE(form->btnOk.Enabled());
    EXPECT_TRUE(form->btnDefault.Enabled());

    // A character typed and deleted again is no change.
    Type(memo, L'x');
    EXPECT_TRUE(form->btnOk.Enabled());
    // A backspace reaches an edit control as this character. OK goes off again because the text is
    // compared with the one at opening; a mere "was modified" mark would stay set.
    Type(memo, L'\b');
    EXPECT_EQ(memo.Text(), L"mine.bpl\r\n");
    EXPECT_FALSE(form->btnOk.Enabled());

    // Default fills in the defaults; then only they are no change from them.
    form->btnDefault.Click();
    testsupport::Pump();
    EXPECT_EQ(memo.Text(), dialog.Default());
    // The two buttons compare with different texts: OK with the stored list, which the defaults
    // differ from, and Default with the defaults, which the memo now holds.
    EXPECT_TRUE(form->btnOk.Enabled());
    EXPECT_FALSE(form->btnDefault.Enabled());
    EXPECT_TRUE(memo.Focused());

    // Ctrl+A selects the whole text.
    testsupport::PressKey(memo.Handle(), 'A', true);
    EXPECT_EQ(Selection(memo), std::make_pair(DWORD(0), DWORD(memo.Text().size())));
    EXPECT_EQ(memo.Text(), dialog.Default()) << "the key typed nothing";
    EXPECT_EQ(dialog.Current(), L"mine.bpl\r\n") << "nothing stored before OK";
}

TEST_P(ListDialogTest, OpensWithDefaultDisabledWhenTheListIsTheDefault)
{
    const TListDialog& dialog = GetParam();
    dialog.Set(dialog.Default());
    TFormPtr<TPluginNamesForm> form = dialog.Create();
    EXPECT_FALSE(form->btnDefault.Enabled());
    EXPECT_FALSE(form->btnOk.Enabled());
}

TEST_P(ListDialogTest, EscapeInTheMemoClosesWithoutStoring)
{
    const TListDialog& dialog = GetParam();
    dialog.Set(L"mine.bpl\r\n");
    // The driver must exist before Show, which does not return until the dialog is closed; the
    // callback works on the dialog in the meantime.
    testsupport::TModalDriver driver(dialog.ClassName, [](TForm& Form) {
        auto& form = static_cast<TPluginNamesForm&>(Form);
        // A change is typed first, so that Escape has something to throw away.
        Type(form.edtPlugins, L'x');
        testsupport::PressKey(form.edtPlugins.Handle(), VK_ESCAPE);
    });
    EXPECT_FALSE(dialog.Show(nullptr));
    // Show also returns false when the driver never found the dialog, so its run is checked
    // separately.
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(dialog.Current(), L"mine.bpl\r\n");
}

TEST_P(ListDialogTest, OkStoresTheWholeText)
{
    const TListDialog& dialog = GetParam();
    dialog.Set(L"mine.bpl\r\n");
    testsupport::TModalDriver driver(dialog.ClassName, [](TForm& Form) {
        auto& form = static_cast<TPluginNamesForm&>(Form);
        form.edtPlugins.SetText(L"zed.bpl\r\nC:\\Lib\\Alpha.bpl\r\n\r\n");
        form.btnOk.Click();
    });
    EXPECT_TRUE(dialog.Show(nullptr));
    // The folder of C:\Lib\Alpha.bpl is dropped, the empty line disappears, and Alpha moves ahead
    // of zed.
    EXPECT_EQ(dialog.Current(), L"Alpha.bpl\r\nzed.bpl\r\n") << "bare names in name order";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ListDialogTest, testing::ValuesIn(Dialogs),
                         [](const testing::TestParamInfo<TListDialog>& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace dialogstest
