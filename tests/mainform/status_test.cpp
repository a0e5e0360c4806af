// The status bar: each group's entries and how many are on, what is
// pending, and after an OK that keeps the window what it applied.
#include "mainformFixture.h"

#include "backups/formReview.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/boxAnswer.h"
#include "support/modalDriver.h"

using standin::PluginList;

namespace {

class StatusTest : public MainFormTest {
protected:
    void CreateWithEntries()
    {
        Add(PluginList::KnownIDEPackages, L"", L"D:\\Lib\\ide.bpl", L"Ide");
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        Add(PluginList::DisabledPackages, L"", L"D:\\Lib\\off.bpl", L"Off");
        CreateMainForm();
        Options->SetCloseOnApply(false);
    }
    std::wstring Message() { return Form().stbStatus.PartText(Form().stbStatus.PartCount() - 1); }
};

TEST_F(StatusTest, TheBarCountsEachGroupAndSaysWhatIsPendingThenWhatWasApplied)
{
    CreateWithEntries();
    TStatusBar& bar = Form().stbStatus;
    ASSERT_EQ(bar.PartCount(), 4);
    EXPECT_EQ(bar.PartText(0), L"IDE Packages: 1 of 1 on");
    EXPECT_EQ(bar.PartText(1), L"Design Time Packages: 1 of 2 on");
    EXPECT_EQ(bar.PartText(2), L"Experts: 0 of 0 on");
    EXPECT_EQ(Message(), L"No changes pending");
    // Under the buttons, across the window but for the grip's corner.
    EXPECT_GT(bar.BoundsRect().top, Form().btnOk.BoundsRect().bottom);

    ToggleByUser(IndexOfCaption(L"On"));
    ToggleByUser(IndexOfCaption(L"Off"));
    EXPECT_EQ(bar.PartText(1), L"Design Time Packages: 1 of 2 on");
    EXPECT_EQ(Message(), L"2 changes pending: 1 switched off, 1 switched on");

    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    EXPECT_EQ(Message(), L"Applied: 1 switched off, 1 switched on; backup kept");
    // The next change makes it old news.
    ToggleByUser(IndexOfCaption(L"Ide"));
    EXPECT_EQ(Message(), L"1 change pending: 1 switched off");
    EXPECT_EQ(bar.PartText(0), L"IDE Packages: 0 of 1 on");
}

// A plugin list file that holds what the registry holds is pending, yet
// changes nothing the IDE loads: the bar says so.
TEST_F(StatusTest, AFileWithTheRegistrysStateChangesNothingTheIdeLoads)
{
    CreateWithEntries();
    const std::wstring file = Scratch() + L"\\same.vorpl";
    Plugins->SaveToFile(file);
    ASSERT_TRUE(Plugins->LoadFromFile(file));
    ASSERT_TRUE(Plugins->Changed());
    EXPECT_EQ(Message(), L"No change to what the IDE loads");
    // Review Changes says so first, and whatever a save would write waits folded.
    std::wstring summary;
    std::vector<std::wstring> shown;
    testsupport::TModalDriver driver(L"TReviewForm", [&](TForm& Dialog) {
        auto& review = static_cast<TReviewForm&>(Dialog);
        summary = review.lblSummary.Caption();
        shown = review.ShownLines();
        review.btnCancel.Click();
    });
    Form().mniFileReview->Click();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(summary, L"The IDE will load what it loads now.");
    EXPECT_LE(shown.size(), 1u);
    for (const std::wstring& row : shown)
        EXPECT_TRUE(row.starts_with(L"[+]\t")) << testing::PrintToString(row);
}

// A group the View menu hides has no part.
TEST_F(StatusTest, HiddenGroupsHaveNoPart)
{
    CreateWithEntries();
    Options->SetPluginGroups({pgtDesign});
    Form().UpdateStatus();
    ASSERT_EQ(Form().stbStatus.PartCount(), 2);
    EXPECT_EQ(Form().stbStatus.PartText(0), L"Design Time Packages: 1 of 2 on");
}

} // namespace
