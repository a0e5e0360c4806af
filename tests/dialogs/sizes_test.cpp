// Every dialog that shows a list can be resized and opens again as large
// as the user left it, each its own size, through the settings' store.
#include "dialogsFixture.h"

#include "backups/formRestore.h"
#include "backups/formReview.h"
#include "checks/formCheck.h"
#include "settings/unitDialogSizes.h"
#include "support/settingsBytes.h"
#include "support/toolkitSupport.h"
#include "tools/formTools.h"
#include "ui/formFavorites.h"
#include "ui/formRequired.h"

#include <functional>

namespace dialogstest {
namespace {

// Name is also the name under which the dialog's size is stored, so it has to match the form's
// class name. Create can be called repeatedly and returns a new form each time.
struct TSizedDialog {
    const wchar_t* Name;
    std::function<TFormPtr<TForm>()> Create;
};

// The arguments are captured by value, so the returned function can make a form long after this
// call has ended, and more than once. Releasing the typed pointer hands the form over to the base
// one, leaving a single owner.
template <class T, class... TArgs>
std::function<TFormPtr<TForm>()> Maker(TArgs... Args)
{
    return [=] {
        TFormPtr<T> form = CreateForm<T>(nullptr, Args...);
        return TFormPtr<TForm>(form.release());
    };
}

class DialogSizesTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        testsupport::InitToolkit();
        // A size left from an earlier run would be taken for the designed one, so the value is
        // removed before any form is created.
        testsupport::DeleteSettingsValue(DialogSizesValueName);
        FormSizeStore.Read = ReadDialogSize;
        FormSizeStore.Write = WriteDialogSize;
    }
    void TearDown() override
    {
        // The store is detached before the value is deleted, so no form can write a size back
        // afterwards.
        FormSizeStore = {};
        testsupport::DeleteSettingsValue(DialogSizesValueName);
        DialogsTest::TearDown();
    }
};

TEST_F(DialogSizesTest, EachListDialogCanBeResizedAndComesBackAtItsSize)
{
    const TSizedDialog dialogs[] = {
        {L"TReviewForm", Maker<TReviewForm>(TReview{}, false)},
        {L"TRestoreForm", Maker<TRestoreForm>(TRestoreHooks{})},
        {L"TCheckForm", Maker<TCheckForm>(std::vector<TAddinProblem>{}, TAddinCheckRun{})},
        {L"TToolsForm", Maker<TToolsForm>()},
        {L"TRequiredForm", Maker<TRequiredForm>()},
        {L"TFavoritesForm", Maker<TFavoritesForm>()},
    };
    int grow = 40;
    for (const TSizedDialog& dialog : dialogs) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(dialog.Name)));
        SIZE designed{};
        {
            // The form is destroyed at the end of this block, so the size read below comes from
            // the store and not from a live window.
            TFormPtr<TForm> form = dialog.Create();
            ASSERT_TRUE(form);
            EXPECT_NE(GetWindowLongW(form->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
            designed = {form->ClientWidth(), form->ClientHeight()};
            form->Show();
            // Width and height grow by different amounts, 40 and 20 for the first dialog, so a
            // mix-up of the two would be noticed.
            form->SetClientSize(designed.cx + grow, designed.cy + grow / 2);
            testsupport::Pump();
            // The controls follow the frame: the last one stays in the corner.
            const TControl* last = form->Controls().back();
            EXPECT_LE(last->BoundsRect().right, form->ClientWidth());
        }
        SIZE stored{};
        ASSERT_TRUE(ReadDialogSize(dialog.Name, stored));
        EXPECT_EQ(stored.cx, designed.cx + grow);
        TFormPtr<TForm> again = dialog.Create();
        EXPECT_EQ(again->ClientWidth(), designed.cx + grow);
        EXPECT_EQ(again->ClientHeight(), designed.cy + grow / 2);
        grow += 10; // each its own size
    }
    // The first dialog's size is read again after the other five have stored theirs, which shows
    // that they did not overwrite it. Its designed width is 640.
    SIZE review{};
    ASSERT_TRUE(ReadDialogSize(L"TReviewForm", review));
    EXPECT_EQ(review.cx, 640 + 40);
}

} // namespace
} // namespace dialogstest
