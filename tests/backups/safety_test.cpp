// The safety net around a save and at start: the "Before OK" backup and the
// apply record, the "As found" backup, the question after an apply that did
// not finish (made real by a child process killed in the middle of a save),
// the Restore Backup dialog, and the option that asks for a review.
#include "backupsFixture.h"

#include "backups/formRestore.h"
#include "backups/unitRestore.h"
#include "backups/unitSafetyNet.h"
#include "settings/unitOptions.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitStudio.h"
#include "support/boxAnswer.h"
#include "support/modalDriver.h"
#include "support/toolkitSupport.h"
#include "ui/formOptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Relative to HKEY_CURRENT_USER: the tests below add to this key or delete its whole tree to move
// the registry away from a backup.
const std::wstring Known = StudioPath + L"Known Packages";
// Carries the backups folder to the child, and its presence is also the switch: without it the
// child test skips itself.
constexpr const char* ChildVariable = "VORLANE_BACKUPS_CHILD";
// The environment the child saves in, when not the default one.
constexpr const char* ChildEnvironmentVariable = "VORLANE_BACKUPS_ENVIRONMENT";
const std::wstring ClientKnown = L"Software\\Embarcadero\\Client\\20.0\\Known Packages";
// A value Google Test does not return by itself (0 for passed or skipped, 1 for failed), so seeing
// it proves the child died inside the save's hook.
constexpr UINT KilledExitCode = 77;
const std::wstring Question =
    L"The last apply did not finish. Restore the IDE's plugin lists as they were before it?";

// Switches every design-time entry to the other state and removes one.
void ChangeEverything(TModelHost& Host)
{
    TPluginGroup& design = Host.Model().Groups(pgtDesign);
    for (int i = 0; i < design.Count(); ++i)
        design.Enable(design.Items(i), !design.Items(i)->Enabled);
    // Deleted after the loop, so the indexes the loop walks do not shift under it. The change to
    // an expert entry below makes the save cover a second group. All of this stays in the model
    // until SaveToRegistry.
    design.Delete(Host.Find(pgtDesign, L"C:\\Comps\\Binary.bpl"), false);
    Host.Model().Groups(pgtExpert).Enable(Host.Find(pgtExpert, L"Wizard"), false);
}

using SafetyNetTest = BackupsTest;

TEST_F(SafetyNetTest, AnOkMakesABackupOfTheListsBeforeItAndLeavesNoRecord)
{
    FillInstallation();
    const TRegistryImage before = ReadImage();
    TModelHost host;
    InstallSafetyNet(host.Model().Hooks);
    // AfterWriteStep runs inside the save, where the record must already exist. Each call
    // overwrites the flag, so the value checked at the end is the one seen after the last write
    // step.
    bool recordDuringWrites = false;
    host.Model().Hooks.AfterWriteStep = [&] {
        TApplyRecord file;
        recordDuringWrites = ReadApplyRecord(file);
    };
    ChangeEverything(host);
    ASSERT_TRUE(host.Model().SaveToRegistry());
    EXPECT_TRUE(recordDuringWrites);
    TApplyRecord file;
    EXPECT_FALSE(ReadApplyRecord(file));
    EXPECT_NE(ReadImage(), before);

    // The first write to the environment keeps it as found, too.
    const std::vector<TBackupEntry> entries = ListBackups();
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_TRUE(entries[0].Readable && entries[1].Readable);
    // Adding the two reasons checks the pair without depending on which backup is listed first.
    EXPECT_EQ(entries[0].Backup.Reason + entries[1].Backup.Reason, brAsFound + brBeforeOk);
    // Both backups were taken before the first write, so they hold the same lists and either one
    // can bring the old image back. RestoreBackup answers an empty result when it succeeds.
    EXPECT_TRUE(SameListContents(entries[0].Backup, entries[1].Backup));
    EXPECT_TRUE(RestoreBackup(entries[0].Backup).empty());
    EXPECT_EQ(ReadImage(), before);
}

TEST_F(SafetyNetTest, ABackupThatCannotBeWrittenLetsTheUserKeepTheChanges)
{
    FillInstallation();
    // A file where the folder should be: no backup can be written.
    BackupsFolderOverride = Root() + L"\\blocked";
    HANDLE blocker = CreateFileW(BackupsFolderOverride.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
    // The file stays after its handle is closed. It is the taken name that keeps a folder from
    // being created there, not an open handle.
    CloseHandle(blocker);
    const TRegistryImage before = ReadImage();
    TModelHost host;
    InstallSafetyNet(host.Model().Hooks);
    ChangeEverything(host);
    {
        // Answers No to the question. The block ends this answerer's life before the next one,
        // which answers Yes, is created.
        testsupport::TBoxAnswerer boxes(IDNO);
        EXPECT_FALSE(host.Model().SaveToRegistry());
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].Caption, L"D10.3 Vorlane");
        EXPECT_NE(boxes.Seen()[0].Text.find(L"Apply the changes anyway?"), std::wstring::npos);
    }
    // No must leave both sides alone: the registry as it was, and the model still marked as
    // changed, so that the same edits can be saved again below.
    EXPECT_EQ(ReadImage(), before);
    EXPECT_TRUE(host.Model().Changed());
    {
        testsupport::TBoxAnswerer boxes(IDYES);
        EXPECT_TRUE(host.Model().SaveToRegistry());
    }
    EXPECT_NE(ReadImage(), before);
    EXPECT_FALSE(host.Model().Changed());
}

TEST_F(SafetyNetTest, TheFirstStartKeepsTheListsAsFoundOnce)
{
    FillInstallation();
    {
        testsupport::TBoxAnswerer boxes(IDOK);
        // False means that nothing was restored, not that the start failed. The second call must
        // find the first one's backup and add no other, which the count of one below confirms.
        EXPECT_FALSE(StartSafetyNet());
        EXPECT_FALSE(StartSafetyNet());
        EXPECT_TRUE(boxes.Seen().empty());
    }
    const std::vector<TBackupEntry> entries = ListBackups();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Backup.Reason, brAsFound);
    DeleteTree(HKEY_CURRENT_USER, Known);
    EXPECT_TRUE(RestoreBackup(entries[0].Backup).empty());
    // Adding 0u turns the int count into an unsigned one, so the comparison with size() does not
    // mix signed and unsigned.
    EXPECT_EQ(ReadImage().Values.size(), entries[0].Backup.EntryCount() + 0u);
}

// The child's side of the kill test: a save in this process, ended by the
// system right after its first registry write. Runs only when started so.
TEST(UnfinishedApplyChild, SavesAndDiesAfterTheFirstWrite)
{
    // Null in an ordinary run of the whole program, where going on would kill the test program
    // itself.
    const char* folder = std::getenv(ChildVariable);
    if (!folder)
        GTEST_SKIP() << "runs only as the child of the kill test";
    // Widens byte by byte, the reverse of the narrowing in RunChild. The round trip keeps the path
    // intact as long as it is plain ASCII.
    BackupsFolderOverride = std::wstring(folder, folder + std::strlen(folder));
    const char* environment = std::getenv(ChildEnvironmentVariable);
    if (environment)
        StudioEnvironment = std::wstring(environment, environment + std::strlen(environment));
    testsupport::TTestOptions options;
    TModelHost host;
    // ChangeEverything looks up entries by name that the other environment is not given, so there
    // the child just flips whatever design-time entries it finds. The environment has to be set
    // before the host is built, because the host has its lists from construction on.
    if (environment) {
        TPluginGroup& design = host.Model().Groups(pgtDesign);
        for (int i = 0; i < design.Count(); ++i)
            design.Enable(design.Items(i), !design.Items(i)->Enabled);
    } else {
        ChangeEverything(host);
    }
    InstallSafetyNet(host.Model().Hooks);
    // TerminateProcess runs no destructors and no clean-up code, so the apply record stays behind
    // as it would after a real crash. The hook fires after the first write step, which leaves the
    // lists half changed.
    host.Model().Hooks.AfterWriteStep = [] { TerminateProcess(GetCurrentProcess(), KilledExitCode); };
    host.Model().SaveToRegistry();
    // Reached when no write step called the hook, since ending the own process does not return.
    // The child then exits with 1 and the parent's comparison with KilledExitCode fails.
    FAIL() << "the save wrote nothing";
}

// One answer to the question at start. Restored is what StartSafetyNet must return, picks the
// registry image expected afterwards, and names the test case.
struct TAnswer {
    UINT Button;
    bool Restored;
};

// Shared by the TEST_P and the TEST_F below. GetParam has a value in the parameterized test alone,
// so the TEST_F must not call it.
class UnfinishedApplyTest : public BackupsTest, public testing::WithParamInterface<TAnswer> {
protected:
    // Runs this test program again as the child above, saving in the
    // environment named (the default one when empty); answers its exit code.
    DWORD RunChild(const std::string& Environment = {})
    {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        // The path is quoted because it may contain spaces. The filter keeps the second run to the
        // child test, so it cannot start further children.
        std::wstring command = L"\"" + std::wstring(self) +
                               L"\" --gtest_filter=UnfinishedApplyChild.SavesAndDiesAfterTheFirstWrite";
        const std::wstring wide = Folder();
        const std::string folder(wide.begin(), wide.end());
        SetEnvironmentVariableA(ChildVariable, folder.c_str());
        // A null value removes the variable, so a run for the default environment cannot pick up a
        // name left from elsewhere.
        SetEnvironmentVariableA(ChildEnvironmentVariable, Environment.empty() ? nullptr : Environment.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, hence data() on a string that is not
        // const. The null environment block lets the child inherit the variables set above.
        const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                           &startup, &process);
        // The child has its own copy by now. Left set, the variable would make the child test run
        // for real, and end this process, if its turn came later in the same run.
        SetEnvironmentVariableA(ChildVariable, nullptr);
        SetEnvironmentVariableA(ChildEnvironmentVariable, nullptr);
        // Zero differs from KilledExitCode, so a failed start fails the caller's assertion. The
        // same goes for a child still running after two minutes, whose code reads as STILL_ACTIVE
        // (259).
        if (!started)
            return 0;
        WaitForSingleObject(process.hProcess, 120000);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    }
};

TEST_P(UnfinishedApplyTest, TheNextStartAsksAndYesPutsTheListsBack)
{
    FillInstallation();
    // Options of the settings key would go with the fixture's options: keep
    // them from the child's own.
    const TRegistryImage before = ReadImage();
    ASSERT_EQ(RunChild(), KilledExitCode);
    const TRegistryImage halfDone = ReadImage();
    EXPECT_NE(halfDone, before);
    TApplyRecord record;
    ASSERT_TRUE(ReadApplyRecord(record));

    testsupport::TBoxAnswerer boxes(GetParam().Button);
    EXPECT_EQ(StartSafetyNet(), GetParam().Restored);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].Text, Question);
    EXPECT_EQ(boxes.Seen()[0].Caption, L"D10.3 Vorlane");
    // Yes brings back the image from before the child ran; No keeps the half-written lists. The
    // record is gone after either answer, which is why the next start does not ask.
    EXPECT_EQ(ReadImage(), GetParam().Restored ? before : halfDone);
    EXPECT_FALSE(ReadApplyRecord(record));
    // Asked once: the next start is quiet.
    EXPECT_FALSE(StartSafetyNet());
    EXPECT_EQ(boxes.Seen().size(), 1u);
}

// The record names its environment: a plain start finds it, names that
// environment and restores its lists, and a command refuses to write over it.
TEST_F(UnfinishedApplyTest, ACrashInAnotherEnvironmentIsOfferedAtAPlainStart)
{
    FillInstallation();
    PutText(HKEY_CURRENT_USER, ClientKnown, L"C:\\Client\\c.bpl", L"Client's");
    PutText(HKEY_CURRENT_USER, ClientKnown + L"\\Delphi", L"C:\\Client\\d.bpl", L"Client's Delphi");
    TListKeys clientKeys;
    clientKeys.Read(L"Client");
    TBackup before;
    // Held in memory as the yardstick for the other environment. The later snapshot uses the same
    // reason, so the two should differ in nothing but their lists.
    ASSERT_TRUE(BackupOfListKeys(clientKeys, brBeforeOk, before));
    // Taken before the child runs and compared in the last line, to show that neither the
    // interrupted save nor the restore touched the default environment.
    const TRegistryImage defaultLists = ReadImage();
    ASSERT_EQ(RunChild("Client"), KilledExitCode);
    TApplyRecord record;
    ASSERT_TRUE(ReadApplyRecord(record));
    EXPECT_EQ(record.Environment, L"Client");

    testsupport::TBoxAnswerer boxes(IDYES);
    EXPECT_FALSE(StartSafetyNet()); // the lists shown are not the ones restored
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].Text, L"The last apply to the RAD Studio environment \"Client\" did not finish. "
                                    L"Restore its plugin lists as they were before it?");
    TBackup after;
    // Read again so that the second snapshot rests on the registry after the restore, not on keys
    // read before the child ran.
    clientKeys.Read(L"Client");
    ASSERT_TRUE(BackupOfListKeys(clientKeys, brBeforeOk, after));
    EXPECT_TRUE(SameListContents(after, before));
    EXPECT_FALSE(ReadApplyRecord(record));
    // The default environment kept its lists; the restore left its own backup.
    const std::vector<TBackupEntry> entries = ListBackups();
    // Searches the whole list because the child's save left backups too, so no fixed position is
    // assumed.
    EXPECT_TRUE(std::ranges::any_of(entries, [](const TBackupEntry& Entry) {
        return Entry.Backup.Reason == brBeforeRestore && Entry.Environment == L"Client";
    }));
    EXPECT_TRUE(HasAsFoundBackup(L"Client"));
    EXPECT_EQ(ReadImage(), defaultLists);
}

INSTANTIATE_TEST_SUITE_P(Answers, UnfinishedApplyTest,
                         testing::Values(TAnswer{IDYES, true}, TAnswer{IDNO, false}),
                         [](const testing::TestParamInfo<TAnswer>& Info) {
                             return std::string(Info.param.Restored ? "Yes" : "No");
                         });

using RestoreDialogTest = BackupsTest;

TEST_F(RestoreDialogTest, RestoresTheChosenBackupAfterAskingWithTheMonitorPaused)
{
    FillInstallation();
    std::wstring older;
    ASSERT_TRUE(MakeBackup(brAsFound, &older));
    const TRegistryImage asFound = ReadImage();
    // One entry more than the first backup holds, so the two rows show different counts: with 10
    // values as found, the newer row reads 11 and the older 10.
    PutText(HKEY_CURRENT_USER, Known, L"C:\\Later\\l.bpl", L"Later");
    // Keeps the times of the two backups apart, so that the newer one is sure to come first in the
    // list.
    Sleep(20);
    ASSERT_TRUE(MakeBackup(brBeforeOk));
    // The live lists now match neither backup, so a restore has something to change and its own
    // backup can be told from the other two by its count.
    DeleteTree(HKEY_CURRENT_USER, Known);

    std::vector<std::string> calls;
    TRestoreHooks hooks;
    hooks.BeforeRestore = [&] { calls.push_back("before"); };
    // Compares the registry at the moment of the call: "after 1" means that the lists were already
    // back when the hook ran, "after 0" that it ran too early.
    hooks.AfterRestore = [&] { calls.push_back("after " + std::to_string(ReadImage() == asFound)); };
    std::wstring caption;
    std::vector<std::wstring> columns;
    std::vector<std::wstring> rows;
    std::wstring date;
    testsupport::TBoxAnswerer boxes(std::vector<UINT>{IDNO, IDYES});
    // Must exist before ShowRestoreDialog, which does not return until the dialog closes. The
    // function runs while the form is open, and its results go into the locals above because the
    // form is gone afterwards.
    testsupport::TModalDriver driver(L"TRestoreForm", [&](TForm& Form) {
        auto& form = static_cast<TRestoreForm&>(Form);
        caption = form.Caption();
        for (const TListColumn& column : form.lstBackups.Columns)
            columns.push_back(column.Caption);
        for (int i = 0; i < form.lstBackups.Count(); ++i)
            rows.push_back(form.lstBackups.SubItem(i, 1) + L"/" + form.lstBackups.SubItem(i, 2));
        EXPECT_EQ(form.btnRestore.Caption(), L"&Restore");
        EXPECT_EQ(form.btnClose.Caption(), L"Close");
        // The older one, the second row.
        form.lstBackups.SetSelected(0, false);
        form.lstBackups.SetSelected(1, true);
        // Read before restoring, because the new backup pushes the rows down: the chosen one moves
        // from row 1 to row 2, and row 1 is then the "Before OK" backup.
        date = form.lstBackups.ItemCaption(1);
        form.btnRestoreClick(); // No: nothing happens
        EXPECT_EQ(form.lblResult.Caption(), L"");
        form.btnRestoreClick(); // Yes
        // The new "Before restore" backup heads the list at once, and the dialog says it restored.
        EXPECT_EQ(form.lstBackups.SubItem(0, 1), L"Before restore");
        EXPECT_EQ(form.lblResult.Caption(), L"Restored the plugin lists as they were on " + date + L".");
        form.ModalResult = mrCancel;
    });
    // True although the form was closed with mrCancel: the result tells whether something was
    // restored, not which button closed the dialog.
    EXPECT_TRUE(ShowRestoreDialog(nullptr, hooks));
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(caption, L"Restore Backup");
    EXPECT_EQ(columns, (std::vector<std::wstring>{L"Date", L"Reason", L"Entries"}));
    const std::wstring entries = std::to_wstring(asFound.Values.size());
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Before OK/" + std::to_wstring(asFound.Values.size() + 1),
                                               L"As found/" + entries}));
    ASSERT_EQ(boxes.Seen().size(), 2u);
    for (const testsupport::TSeenBox& box : boxes.Seen())
        EXPECT_EQ(box.Text, L"Restore the IDE's plugin lists as they were on " + date + L"?");
    // Two clicks but one pair of calls, so the click answered with No must not have reached
    // BeforeRestore.
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after 1"}));
    EXPECT_EQ(ReadImage(), asFound);
    // The state before the restore was kept as well.
    const std::vector<TBackupEntry> listed = ListBackups();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Backup.Reason, brBeforeRestore);
    // The restore's own backup holds what was left after the tree was deleted: the values as found
    // minus those under the deleted key. With 10 values, 4 of them under that key, 6 are expected.
    // The later added entry went with the tree and does not count.
    EXPECT_EQ(listed[0].Backup.EntryCount(), static_cast<int>(asFound.Values.size()) -
                                                 static_cast<int>(std::count_if(asFound.Values.begin(),
                                                                                asFound.Values.end(), [](const auto& v) {
                                                                                    // The bar ends the key's own path before a value
                                                                                    // name and the backslash leads into a subkey.
                                                                                    // Testing for both keeps out a sibling key whose
                                                                                    // name merely begins the same way.
                                                                                    return v.first.starts_with(
                                                                                        L"HKCU\\" + Known + L"|") ||
                                                                                           v.first.starts_with(
                                                                                        L"HKCU\\" + Known + L"\\");
                                                                                })));
}

TEST_F(RestoreDialogTest, AnUnreadableFileIsListedButCannotBeRestored)
{
    ASSERT_NO_FATAL_FAILURE(MakeKey(HKEY_CURRENT_USER, Known));
    ASSERT_TRUE(MakeBackup(brAsFound));
    // The far-off date in the name puts this file ahead of the good backup, so it is row 0, the
    // row selected when the dialog opens.
    const std::wstring damaged = Folder() + L"\\29991231-000000-000 BeforeOK.vorbak";
    HANDLE file = CreateFileW(damaged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "damaged!", 8, &written, nullptr);
    CloseHandle(file);
    // Both flags start at the opposite of what is expected, so the test fails if the driver never
    // runs.
    bool enabledOnDamaged = true;
    bool enabledOnGood = false;
    std::wstring reason;
    testsupport::TModalDriver driver(L"TRestoreForm", [&](TForm& Form) {
        auto& form = static_cast<TRestoreForm&>(Form);
        reason = form.lstBackups.SubItem(0, 1);
        enabledOnDamaged = IsWindowEnabled(form.btnRestore.Handle()) != FALSE;
        form.lstBackups.SetSelected(0, false);
        form.lstBackups.SetSelected(1, true);
        // Lets the messages of the new selection be handled before the button's state is read.
        testsupport::Pump();
        enabledOnGood = IsWindowEnabled(form.btnRestore.Handle()) != FALSE;
        form.ModalResult = mrCancel;
    });
    // Would answer Yes to a question. That none was seen shows that opening the dialog and moving
    // the selection ask nothing.
    testsupport::TBoxAnswerer boxes(IDYES);
    EXPECT_FALSE(ShowRestoreDialog(nullptr, {}));
    EXPECT_EQ(reason, L"Unreadable");
    EXPECT_FALSE(enabledOnDamaged);
    EXPECT_TRUE(enabledOnGood);
    EXPECT_TRUE(boxes.Seen().empty());
}

using ReviewOptionTest = BackupsTest;

// The add-in check at load: off by default, stored beside the review in
// "MoreOptions" (version 2), and a version-1 value of an earlier program
// still reads, with the check off.
TEST_F(ReviewOptionTest, TheCheckAtLoadIsOffByDefaultStoredBesideTheReviewAndOldValuesStillRead)
{
    testsupport::TTestOptions options;
    EXPECT_FALSE(Options->CheckAddinsOnLoad());
    Options->SetCheckAddinsOnLoad(true);
    options.Restart(true);
    EXPECT_TRUE(Options->CheckAddinsOnLoad());
    // The two options share one stored value, so this checks that turning on the check does not
    // read back as the review.
    EXPECT_FALSE(Options->ReviewBeforeApply());
    {
        TRegKey key;
        ASSERT_TRUE(CreateSettingsKey(key));
        // Writes the older layout by hand over the value just saved: the number 1, then one byte
        // that turns the review on. It has no field for the check, which must fall back to off
        // instead of keeping the earlier true.
        SaveCheckedValue(key, L"MoreOptions", [](TMemoryStream& Stream) {
            Stream.WriteInt32(1);
            Stream.WriteByte(1);
        });
    }
    options.Restart(false);
    EXPECT_TRUE(Options->ReviewBeforeApply());
    EXPECT_FALSE(Options->CheckAddinsOnLoad());
}

TEST_F(ReviewOptionTest, IsOffByDefaultStoredApartAndReadByTheNextStart)
{
    testsupport::TTestOptions options;
    EXPECT_FALSE(Options->ReviewBeforeApply());
    std::vector<BYTE> stored;
    {
        TRegKey key;
        ASSERT_TRUE(OpenSettingsKey(key));
        ASSERT_TRUE(RegReadBinary(key, L"Options", stored));
        // Pins the size of the old value. Its bytes are kept to be compared after the review
        // option has been switched on.
        EXPECT_EQ(stored.size(), 12u);
        std::vector<BYTE> more;
        EXPECT_FALSE(RegReadBinary(key, L"MoreOptions", more)); // not written while unchanged
    }
    // Through the options dialog.
    testsupport::TModalDriver driver(L"TOptionsForm", [](TForm& Form) {
        auto& form = static_cast<TOptionsForm&>(Form);
        EXPECT_EQ(form.chkReviewBeforeApply.Caption(), L"Re&view changes before applying");
        // OK stays disabled until something differs from the stored options, so the click below
        // has to enable it.
        EXPECT_FALSE(IsWindowEnabled(form.btnOk.Handle()));
        // Goes through the real button message, so the box toggles and notifies the form as under
        // a mouse click. Setting the state directly would not test that path.
        SendMessageW(form.chkReviewBeforeApply.Handle(), BM_CLICK, 0, 0);
        testsupport::Pump();
        EXPECT_TRUE(IsWindowEnabled(form.btnOk.Handle()));
        // Closes the dialog as OK does, so ShowOptionsDialog takes over the new setting. The
        // restart below then shows that it was stored and not just held in memory.
        form.ModalResult = mrOk;
    });
    ShowOptionsDialog(nullptr);
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(Options->ReviewBeforeApply());
    options.Restart(false);
    EXPECT_TRUE(Options->ReviewBeforeApply());
    {
        TRegKey key;
        ASSERT_TRUE(OpenSettingsKey(key));
        std::vector<BYTE> now;
        ASSERT_TRUE(RegReadBinary(key, L"Options", now));
        EXPECT_EQ(now, stored); // the old value as every earlier version reads it
    }
}

} // namespace
