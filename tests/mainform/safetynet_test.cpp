// The main window's safety net: OK shows the review first when the option
// asks for it, File, Restore Backup pauses the registry monitor around the
// restore and shows the lists anew, and every OK leaves a "Before OK"
// backup of the lists as they were.
#include "mainformFixture.h"

#include "backups/formRestore.h"
#include "backups/formReview.h"
#include "backups/unitBackups.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/boxAnswer.h"
#include "support/modalDriver.h"
#include "support/registryAccess.h"
#include "support/toolkitSupport.h"
#include "startup/unitRegistry.h"
#include "ui/formMain.h"
#include "ui/unitMonitor.h"

using standin::Hive;
using standin::PluginList;

namespace {

class SafetyNetTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        BackupsFolderOverride = Scratch() + L"\\Backups";
        ClearApplyRecord();
    }
    void TearDown() override
    {
        MainFormTest::TearDown();
        BackupsFolderOverride.clear();
    }
    void CreateWithEntries()
    {
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\other.bpl", L"Other");
        CreateMainForm();
        Options->SetCloseOnApply(false);
    }
    static bool InUserList(PluginList List, const std::wstring& Name)
    {
        std::wstring data;
        return standin::ReadEntry(Hive::User, List, L"", Name, data);
    }
};

TEST_F(SafetyNetTest, TheFirstStartKeepsTheListsAsFound)
{
    CreateWithEntries();
    const std::vector<TBackupEntry> entries = ListBackups();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Backup.Reason, brAsFound);
    EXPECT_EQ(entries[0].Backup.EntryCount(), 2);
}

TEST_F(SafetyNetTest, WithTheOptionOkShowsTheReviewFirstAndCancelWritesNothing)
{
    CreateWithEntries();
    Options->SetReviewBeforeApply(true);
    ToggleByUser(IndexOfCaption(L"On"));
    const std::wstring user = L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\\";
    // The entry by name, the writes that switch it off, and folded the key
    // made for them, which changes nothing the IDE loads by itself.
    std::vector<std::wstring> expected{L"Switched off\tDesign Time Packages\ton.bpl\tOn"};
    expected.push_back(L"Write\t" + user + L"Disabled Packages\tD:\\Lib\\on.bpl\tOn");
    expected.push_back(L"Delete\t" + user + L"Known Packages\tD:\\Lib\\on.bpl\t");
    HKEY disabled = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Embarcadero\\BDS\\20.0\\Disabled Packages", 0, KEY_READ,
                      &disabled) == ERROR_SUCCESS)
        RegCloseKey(disabled);
    else
        expected.push_back(L"[+]\t1 write that changes nothing the IDE loads\t\t");
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        std::vector<std::wstring> shown;
        testsupport::TModalDriver driver(L"TReviewForm", [&](TForm& Form) {
            auto& form = static_cast<TReviewForm&>(Form);
            shown = form.ShownLines();
            (apply ? form.btnApply : form.btnCancel).Click();
        });
        Form().btnOk.Click();
        ASSERT_TRUE(driver.Ran());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"), apply);
        EXPECT_EQ(InUserList(PluginList::KnownPackages, L"D:\\Lib\\on.bpl"), !apply);
        EXPECT_EQ(Plugins->Changed(), !apply);
    }
    // The apply left a "Before OK" backup of the lists before it.
    const std::vector<TBackupEntry> entries = ListBackups();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Backup.Reason, brBeforeOk);
    TApplyRecord record;
    EXPECT_FALSE(ReadApplyRecord(record));
}

TEST_F(SafetyNetTest, RestoreBackupPausesTheMonitorAndShowsTheListsAnew)
{
    CreateWithEntries();
    ToggleByUser(IndexOfCaption(L"On"));
    Form().btnOk.Click();
    ASSERT_TRUE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
    std::vector<std::string> calls;
    MainFormHooks.StopRegistryMonitor = [&] { calls.push_back("stop"); };
    MainFormHooks.StartRegistryMonitor = [&] { calls.push_back("start " + std::to_string(Captions().size())); };
    Options->SetMonitorRegistry(true);
    calls.clear();
    testsupport::TBoxAnswerer boxes(IDYES);
    testsupport::TModalDriver driver(L"TRestoreForm", [&](TForm& Form) {
        auto& form = static_cast<TRestoreForm&>(Form);
        // The newest is the "Before OK" one: the lists before that OK.
        EXPECT_EQ(form.lstBackups.SubItem(0, 1), L"Before OK");
        form.btnRestoreClick();
        form.btnClose.Click();
    });
    Form().mniFileRestore->Click();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(boxes.Seen().size(), 1u);
    EXPECT_TRUE(InUserList(PluginList::KnownPackages, L"D:\\Lib\\on.bpl"));
    EXPECT_FALSE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "stop");
    EXPECT_EQ(calls[1].substr(0, 5), "start");
    EXPECT_TRUE(Form().lstPlugins.Checked(IndexOfCaption(L"On")));
}

// The monitor stops before the review; a change made outside while the
// review is open is found right before the first write: the changes are
// planned again on the lists as they are then, what someone else wrote is
// kept, and the review is shown again only when the new plan differs.
TEST_F(SafetyNetTest, AChangeOutsideWhileTheReviewIsOpenIsKeptAndAChangedPlanReviewedAgain)
{
    CreateWithEntries();
    Options->SetReviewBeforeApply(true);
    bool stoppedBeforeReview = false;
    bool stopped = false;
    MainFormHooks.StopRegistryMonitor = [&] { stopped = true; };
    ToggleByUser(IndexOfCaption(L"On"));
    {
        // Another entry appears: the plan stays what was reviewed.
        testsupport::TModalDriver driver(L"TReviewForm", [&](TForm& Form) {
            stoppedBeforeReview = stopped;
            ASSERT_TRUE(standin::AddEntry(Hive::User, PluginList::KnownPackages, L"", L"D:\\Lib\\new.bpl", L"New"));
            static_cast<TReviewForm&>(Form).btnApply.Click();
        });
        testsupport::TBoxAnswerer boxes(IDOK);
        Form().btnOk.Click();
        ASSERT_TRUE(driver.Ran());
        EXPECT_TRUE(stoppedBeforeReview);
        EXPECT_TRUE(boxes.Seen().empty());
    }
    EXPECT_TRUE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
    EXPECT_FALSE(InUserList(PluginList::KnownPackages, L"D:\\Lib\\on.bpl"));
    EXPECT_TRUE(InUserList(PluginList::KnownPackages, L"D:\\Lib\\new.bpl"));
    EXPECT_FALSE(Plugins->Changed());
    EXPECT_GE(IndexOfCaption(L"New"), 0) << "the window shows the lists as they are";

    // The entry switched off is switched off outside too: nothing is left
    // to write, the review says so and Apply writes nothing.
    ToggleByUser(IndexOfCaption(L"Other"));
    std::vector<std::size_t> reviewed;
    testsupport::TModalDriver first(L"TReviewForm", [&](TForm& Form) {
        auto& review = static_cast<TReviewForm&>(Form);
        reviewed.push_back(review.Review().Lines.size());
        if (reviewed.size() == 1) {
            ASSERT_TRUE(standin::AddEntry(Hive::User, PluginList::DisabledPackages, L"", L"D:\\Lib\\other.bpl",
                                          L"Other"));
            TRegKey known;
            ASSERT_TRUE(RegOpenKeyWrite(HKEY_CURRENT_USER, standin::PluginListPath(PluginList::KnownPackages), known));
            ASSERT_TRUE(RegRemoveValue(known, L"D:\\Lib\\other.bpl"));
        }
        review.btnApply.Click();
    });
    first.Repeat = true;
    testsupport::TBoxAnswerer boxes(IDOK);
    Form().btnOk.Click();
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].Text, ChangedPlanText);
    EXPECT_EQ(reviewed, (std::vector<std::size_t>{2u, 0u}));
    EXPECT_TRUE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\other.bpl"));
    EXPECT_FALSE(InUserList(PluginList::KnownPackages, L"D:\\Lib\\other.bpl"));
    EXPECT_FALSE(Plugins->Changed());
}

// A standard user cannot park the machine's lists: OK names the machine
// entries the IDE would go on loading before it writes anything; Cancel
// keeps every change pending, No applies the rest (Yes, as administrator,
// has tests of its own).
TEST_F(SafetyNetTest, WithoutRightsToTheMachineListsOkNamesThemFirst)
{
    ASSERT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\m.bpl", L"Machine"));
    CreateWithEntries();
    const testsupport::TWritesDenied denied(HKEY_LOCAL_MACHINE, standin::PluginListPath(PluginList::KnownPackages));
    ToggleByUser(IndexOfCaption(L"On"));
    const std::wstring question = L"Some changes are to machine-wide entries and need administrator rights: m.bpl. "
                                  L"Apply them as administrator?";
    EXPECT_TRUE(Form().btnOk.Shield());
    {
        testsupport::TBoxAnswerer boxes(IDCANCEL);
        Form().btnOk.Click();
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].Text, question);
        EXPECT_TRUE(InUserList(PluginList::KnownPackages, L"D:\\Lib\\on.bpl"));
        EXPECT_TRUE(Plugins->Changed());
    }
    testsupport::TBoxAnswerer boxes(IDNO);
    Form().btnOk.Click();
    ASSERT_EQ(boxes.Seen().size(), 1u); // nothing else to say: what was left had been named
    EXPECT_TRUE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
    std::wstring data;
    EXPECT_TRUE(standin::ReadEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\m.bpl", data));
    EXPECT_FALSE(Plugins->Changed());
}

// The machine's list changes while the rights question is open: the save
// plans again from the lists as they are, and as another entry now needs
// the rights, the question is asked again, naming it.
TEST_F(SafetyNetTest, AMachineKeyChangedAfterTheRightsQuestionIsPlannedAgainAndAskedAbout)
{
    ASSERT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\m.bpl", L"Machine"));
    CreateWithEntries();
    RegistryHooks.DenyMachineWrites = true;
    const TScopeGuard allowed([] { RegistryHooks.DenyMachineWrites = false; });
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TBoxAnswerer boxes(IDNO);
    int shown = 0;
    boxes.OnShow = [&](HWND) {
        if (++shown == 1) {
            ASSERT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\late.bpl",
                                          L"Late"));
        }
    };
    Form().btnOk.Click();
    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_NE(boxes.Seen()[0].Text.find(L"m.bpl"), std::wstring::npos);
    EXPECT_EQ(boxes.Seen()[0].Text.find(L"late.bpl"), std::wstring::npos);
    EXPECT_NE(boxes.Seen()[1].Text.find(L"late.bpl"), std::wstring::npos);
    EXPECT_TRUE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
    std::wstring data;
    EXPECT_TRUE(standin::ReadEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\late.bpl", data));
}

// A restore drops what was not applied only when the user agrees: its one
// question says so. The window says afterwards what it restored.
TEST_F(SafetyNetTest, RestoreAsksOnceBeforeItDropsChangesNotApplied)
{
    CreateWithEntries();
    ToggleByUser(IndexOfCaption(L"On"));
    Form().btnOk.Click();
    ToggleByUser(IndexOfCaption(L"Other"));
    for (const UINT answer : {IDNO, IDYES}) {
        std::wstring date;
        testsupport::TBoxAnswerer boxes(answer);
        testsupport::TModalDriver driver(L"TRestoreForm", [&](TForm& Form) {
            auto& form = static_cast<TRestoreForm&>(Form);
            date = form.lstBackups.ItemCaption(0);
            form.btnRestoreClick();
            form.btnClose.Click();
        });
        Form().mniFileRestore->Click();
        ASSERT_TRUE(driver.Ran());
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].Text, L"Restore the IDE's plugin lists as they were on " + date +
                                            L"?\r\n\r\nThe changes you have not applied will be lost.");
        EXPECT_EQ(InUserList(PluginList::KnownPackages, L"D:\\Lib\\on.bpl"), answer == IDYES);
        EXPECT_EQ(Plugins->Changed(), answer == IDNO);
        if (answer == IDYES) {
            EXPECT_EQ(Form().Notice(), L"Restored the plugin lists as they were on " + date + L".");
        }
    }
    TApplyRecord record;
    EXPECT_FALSE(ReadApplyRecord(record));
}

// A change report already queued when OK stopped the monitor is not asked
// about in the middle of the OK (inside its review), and the monitor is
// not started again before the writes: only once the OK is over.
TEST_F(SafetyNetTest, AReportQueuedBeforeOkWaitsForItsEnd)
{
    CreateWithEntries();
    Options->SetReviewBeforeApply(true);
    Options->SetMonitorRegistry(true);
    std::vector<std::string> calls;
    MainFormHooks.StopRegistryMonitor = [&] { calls.push_back("stop"); };
    MainFormHooks.StartRegistryMonitor = [&] { calls.push_back("start"); };
    ToggleByUser(IndexOfCaption(L"On"));
    std::vector<std::string> duringReview;
    for (const bool apply : {false, true}) {
        calls.clear();
        testsupport::TModalDriver driver(L"TReviewForm", [&](TForm& Form) {
            SendMessageW(this->Form().Handle(), WM_REGISTRYCHANGE, 0, 0);
            testsupport::Pump();
            duringReview = calls;
            auto& review = static_cast<TReviewForm&>(Form);
            (apply ? review.btnApply : review.btnCancel).Click();
        });
        testsupport::TBoxAnswerer boxes(IDNO);
        Form().btnOk.Click();
        ASSERT_TRUE(driver.Ran());
        testsupport::Pump();
        EXPECT_EQ(duringReview, std::vector<std::string>{"stop"}) << apply;
        // Cancelled: the question comes after the OK; applied: the lists
        // were just written from what is shown, and the monitor runs again.
        EXPECT_EQ(boxes.Seen().size(), apply ? 0u : 1u) << apply;
        if (!apply) {
            ASSERT_FALSE(boxes.Seen().empty());
            EXPECT_EQ(boxes.Seen()[0].Text, L"Registry has been changed. Reload?");
        }
        EXPECT_EQ(calls, (std::vector<std::string>{"stop", "start"})) << apply;
    }
}

} // namespace
