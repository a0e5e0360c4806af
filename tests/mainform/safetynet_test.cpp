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
#include "support/toolkitSupport.h"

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
    std::vector<std::wstring> expected;
    HKEY disabled = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Embarcadero\\BDS\\20.0\\Disabled Packages", 0, KEY_READ,
                      &disabled) == ERROR_SUCCESS)
        RegCloseKey(disabled);
    else
        expected.push_back(L"Create key\t" + user + L"Disabled Packages\t\t");
    expected.push_back(L"Write\t" + user + L"Disabled Packages\tD:\\Lib\\on.bpl\tOn");
    expected.push_back(L"Delete\t" + user + L"Known Packages\tD:\\Lib\\on.bpl\t");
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

} // namespace
