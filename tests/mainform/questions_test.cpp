// The questions that keep the user's work: every way of closing the window
// or reading the lists again asks before changes not yet applied are lost.
#include "mainformFixture.h"

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"

using standin::PluginList;

namespace {

const std::wstring DiscardQuestion = L"The changes you have not applied will be lost. Continue?";

enum class TWay { Escape, CloseButton, Cancel, F5, TrayExit };

struct TDiscardCase {
    TWay Way;
    UINT Answer;
};

void PrintTo(const TDiscardCase& Case, std::ostream* Out)
{
    static const char* ways[] = {"Escape", "CloseButton", "Cancel", "F5", "TrayExit"};
    *Out << ways[static_cast<int>(Case.Way)] << (Case.Answer == IDYES ? " Yes" : " No");
}

class DiscardTest : public MainFormTest, public testing::WithParamInterface<TDiscardCase> {
protected:
    void CreateWithChange()
    {
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        CreateMainForm();
        Options->SetShowTrayIcon(false);
        Application.MainForm = &Form();
        ToggleByUser(IndexOfCaption(L"On"));
        ASSERT_TRUE(Plugins->Changed());
    }
    void Press(WORD Key)
    {
        Form().lstPlugins.SetFocus();
        PostMessageW(Form().lstPlugins.Handle(), WM_KEYDOWN, Key, 1);
        testsupport::Pump();
    }
    void Go(TWay Way)
    {
        switch (Way) {
        case TWay::Escape:
            Press(VK_ESCAPE);
            break;
        case TWay::CloseButton:
            SendMessageW(Form().Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            testsupport::Pump();
            break;
        case TWay::Cancel:
            Form().btnCancel.Click();
            break;
        case TWay::F5:
            Press(VK_F5);
            break;
        case TWay::TrayExit:
            Form().mniTrayExit->Click();
            break;
        }
    }
};

TEST_P(DiscardTest, PendingChangesAreLostOnlyAfterTheQuestion)
{
    CreateWithChange();
    testsupport::TBoxAnswerer answerer(GetParam().Answer);
    Go(GetParam().Way);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text, DiscardQuestion);
    EXPECT_EQ(answerer.Seen()[0].Buttons, (std::vector<int>{IDYES, IDNO}));
    const bool yes = GetParam().Answer == IDYES;
    if (GetParam().Way == TWay::F5) {
        // Read again: the entry is on as the registry has it.
        EXPECT_EQ(Plugins->Changed(), !yes);
        EXPECT_EQ(Form().lstPlugins.Checked(IndexOfCaption(L"On")), yes);
        EXPECT_FALSE(QuitPosted());
    } else {
        EXPECT_EQ(QuitPosted(), yes);
        if (!yes) {
            EXPECT_TRUE(IsWindowVisible(Form().Handle()));
            EXPECT_TRUE(Plugins->Changed());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, DiscardTest,
                         testing::Values(TDiscardCase{TWay::Escape, IDYES}, TDiscardCase{TWay::Escape, IDNO},
                                         TDiscardCase{TWay::CloseButton, IDYES},
                                         TDiscardCase{TWay::CloseButton, IDNO}, TDiscardCase{TWay::Cancel, IDYES},
                                         TDiscardCase{TWay::Cancel, IDNO}, TDiscardCase{TWay::F5, IDYES},
                                         TDiscardCase{TWay::F5, IDNO}, TDiscardCase{TWay::TrayExit, IDYES},
                                         TDiscardCase{TWay::TrayExit, IDNO}));

class QuietCloseTest : public DiscardTest {};

// Nothing to lose, or nothing lost: the window goes (or hides) without a word.
TEST_F(QuietCloseTest, WithoutChangesOrToTheTrayNothingIsAsked)
{
    Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
    CreateMainForm();
    Application.MainForm = &Form();
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TBoxAnswerer answerer(IDNO);
    Press(VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(Form().Handle())) << "closed to the tray";
    EXPECT_TRUE(Plugins->Changed()) << "hidden, not lost";

    Form().Show();
    ToggleByUser(IndexOfCaption(L"On"));
    Options->SetShowTrayIcon(false);
    Press(VK_ESCAPE);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(answerer.Seen().empty());
}

// Pending IDE tweaks go with the window too.
TEST_F(QuietCloseTest, PendingTweaksAloneAskOnClose)
{
    MainFormHooks.ExtrasPending = [] { return true; };
    Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
    CreateMainForm();
    Options->SetShowTrayIcon(false);
    Application.MainForm = &Form();
    testsupport::TBoxAnswerer answerer(IDNO);
    Form().btnCancel.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text, DiscardQuestion);
    EXPECT_FALSE(QuitPosted());
}

} // namespace
