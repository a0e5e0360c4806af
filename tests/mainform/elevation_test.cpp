// Machine-wide entries for a user without administrator rights: OK's Yes
// writes the user's part itself and hands the machine's part to the
// program started as administrator (under Wine "runas" starts it without a
// prompt, and this process is kept from writing below HKEY_LOCAL_MACHINE
// through the registry layer), which parks the machine's key, leaves no
// plan behind and writes nothing below HKEY_CURRENT_USER. A declined prompt
// leaves the machine's part undone and says so.
#include "mainformFixture.h"

#include "backups/unitBackups.h"
#include "backups/unitElevation.h"
#include "common/unitIdentity.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitRegistry.h"
#include "support/boxAnswer.h"
#include "support/standinProcesses.h"

#include <shlobj.h>

#include <filesystem>

using standin::Hive;
using standin::PluginList;

namespace {

// Everything this program and the IDE keep below HKEY_CURRENT_USER.
std::vector<TBackupTree> UserKeys()
{
    // The capture is only the source here: trees under other roots are dropped below, because the
    // copy is expected to change the machine's part and only the user's part has to stay equal.
    TBackup backup;
    EXPECT_TRUE(CaptureBackup(brBeforeOk, backup));
    std::vector<TBackupTree> trees;
    for (TBackupTree& tree : backup.Trees)
        if (tree.Root == brtCurrentUser)
            trees.push_back(std::move(tree));
    // The program's own key is added by hand as one more tree. Its direct values are taken with
    // type and data, its subkeys by name alone, so this tree shows a subkey that appears or
    // vanishes but not a change inside one. If the key is missing no tree is added, and a copy
    // that created it would make the two snapshots differ in length.
    TRegKey settings;
    if (RegOpenKeyRead(HKEY_CURRENT_USER, VorlaneKey, settings)) {
        TBackupTree& tree = trees.emplace_back();
        tree.Path = VorlaneKey;
        tree.Exists = true;
        std::vector<TRegRawValue> values;
        RegRawValues(settings, values);
        for (TRegRawValue& value : values)
            tree.Contents.Values.push_back({value.Name, value.Type, std::move(value.Data)});
        for (const std::wstring& name : RegSubKeyNames(settings))
            tree.Contents.SubKeys.push_back({name, {}, {}});
    }
    return trees;
}

// Only builds the path and creates nothing, so asking for it cannot disturb the check that the
// folder is empty or absent.
std::wstring ElevationFolder()
{
    wchar_t local[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
    return std::wstring(local) + L"\\D101Vorlane\\Elevation";
}

bool NothingLeftIn(const std::wstring& Folder)
{
    // A folder that was never made counts as empty. The overloads taking an error code report a
    // failure through it instead of throwing out of the test.
    std::error_code error;
    return !std::filesystem::exists(Folder, error) || std::filesystem::is_empty(Folder, error);
}

// Each test starts with one machine-wide package and one of the user's, both enabled, in a process
// that may not write the machine's part. The start of the copy is wrapped so that tests can
// inspect it.
class ElevationTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        BackupsFolderOverride = Scratch() + L"\\Backups";
        ClearApplyRecord();
        // The machine entry has to be added before DenyMachineWrites is set below, and both
        // entries before the form is created, so that its list holds them.
        ASSERT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\m.bpl",
                                      L"Machine"));
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        CreateMainForm();
        // The form has to outlive the click on OK, since the tests read the button's state
        // afterwards.
        Options->SetCloseOnApply(false);
        RegistryHooks.DenyMachineWrites = true;
        ElevationHooks.Program = testsupport::ProductExePath();
        // The copy's start, watched: what it finds and leaves below
        // HKEY_CURRENT_USER, and the parameters it was given.
        ElevationHooks.Start = [this](const std::wstring& Program, const std::wstring& Parameters, DWORD& Error) {
            FParameters = Parameters;
            // Taken at the moment of the start, so what this process wrote for the user before it
            // does not count as a change made by the copy.
            const std::vector<TBackupTree> before = UserKeys();
            HANDLE process = ShellStartElevated(Program, Parameters, Error);
            // The second snapshot is only meaningful once the copy has ended, hence the wait of up
            // to 30 seconds. The handle is not closed here but passed on to the caller. After a
            // failed start it is null and there is nothing to wait for.
            if (process)
                WaitForSingleObject(process, 30000);
            FUserKeysKept = UserKeys() == before;
            return process;
        };
    }
    void TearDown() override
    {
        // The start hook captures this fixture, so it must not outlive the test, and the denial
        // must not reach into the next one.
        RegistryHooks = {};
        ElevationHooks = {};
        MainFormTest::TearDown();
        BackupsFolderOverride.clear();
    }
    static bool MachineHolds(const std::wstring& Path)
    {
        // False for a missing key as well as for a key without m.bpl.
        TRegKey key;
        return RegOpenKeyRead(HKEY_LOCAL_MACHINE, Path, key) && RegValueExists(key, L"D:\\Machine\\m.bpl");
    }
    static std::wstring MachineKnown() { return standin::PluginListPath(PluginList::KnownPackages); }
    static std::wstring ParkedKnown() { return std::wstring(VorlaneKey) + L"\\Known Packages"; }

    std::wstring FParameters;
    // Stays false until the wrapped start has run, so a test that expects true also proves that
    // the copy was started.
    bool FUserKeysKept = false;
};

TEST_F(ElevationTest, YesParksTheMachinesKeyThroughTheCopyAndTheUsersPartIsWrittenHere)
{
    // Only the user's entry is toggled. The machine's m.bpl is not touched by the test, yet OK
    // gets its shield and the question names it, because the machine's key has to be parked too.
    ToggleByUser(IndexOfCaption(L"On"));
    ASSERT_TRUE(Form().btnOk.Shield());
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    ASSERT_EQ(boxes.Seen().size(), 1u) << "the question, and no report: everything landed";
    EXPECT_EQ(boxes.Seen()[0].Text, L"Some changes are to machine-wide entries and need administrator rights: "
                                    L"m.bpl. Apply them as administrator?");
    // Only the beginning is compared: the switch, the opening quote and the folder. The plan's
    // file name is left open.
    EXPECT_TRUE(FParameters.starts_with(L"/machineplan \"" + ElevationFolder())) << testing::PrintToString(FParameters);
    EXPECT_FALSE(MachineHolds(MachineKnown())) << "the IDE's machine key is gone";
    EXPECT_TRUE(MachineHolds(ParkedKnown())) << "parked by the copy";
    std::wstring data;
    EXPECT_TRUE(standin::ReadEntry(Hive::User, PluginList::DisabledPackages, L"", L"D:\\Lib\\on.bpl", data));
    EXPECT_TRUE(FUserKeysKept) << "the copy wrote nothing below HKEY_CURRENT_USER";
    EXPECT_TRUE(NothingLeftIn(ElevationFolder())) << "plan and result are gone";
    EXPECT_FALSE(Plugins->Changed());
    EXPECT_FALSE(Form().btnOk.Shield());
}

TEST_F(ElevationTest, ADeclinedPromptLeavesTheMachinesPartAndSaysSo)
{
    // Replaces the watched start, so no process runs and FUserKeysKept says nothing in this test.
    // ERROR_CANCELLED is what Windows reports when the user declines the prompt.
    ElevationHooks.Start = [](const std::wstring&, const std::wstring&, DWORD& Error) -> HANDLE {
        Error = ERROR_CANCELLED;
        return nullptr;
    };
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen()[1].Text, std::wstring(ElevationDeclinedNote) +
                                        L"\r\n\r\nNot every change could be written to the registry.\r\n\r\n"
                                        L"The IDE will still load: m.bpl");
    EXPECT_EQ(boxes.Seen()[1].Icon, testsupport::TBoxIcon::Warning);
    EXPECT_TRUE(MachineHolds(MachineKnown()));
    EXPECT_FALSE(MachineHolds(ParkedKnown()));
    std::wstring data;
    // The user's part is written even though the machine's part was declined.
    EXPECT_TRUE(standin::ReadEntry(Hive::User, PluginList::DisabledPackages, L"", L"D:\\Lib\\on.bpl", data));
    EXPECT_TRUE(NothingLeftIn(ElevationFolder()));
}

// The machine's lists changed by someone else after the plan was made: the
// copy writes nothing and the user hears why.
TEST_F(ElevationTest, MachineKeysChangedSinceThePlanAreLeftAlone)
{
    ToggleByUser(IndexOfCaption(L"On"));
    // The lambda needs its own copy of the watched start: calling through ElevationHooks.Start
    // would call the lambda itself.
    const auto start = ElevationHooks.Start;
    ElevationHooks.Start = [start](const std::wstring& Program, const std::wstring& Parameters, DWORD& Error) {
        // The plan already exists when the start is called, so an entry added here comes after it.
        // The denial is lifted for this one write, which plays the other program, and is back
        // before the copy runs.
        RegistryHooks.DenyMachineWrites = false;
        EXPECT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\late.bpl",
                                      L"Late"));
        RegistryHooks.DenyMachineWrites = true;
        return start(Program, Parameters, Error);
    };
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_TRUE(boxes.Seen()[1].Text.starts_with(MachineKeysChangedNote)) << testing::PrintToString(boxes.Seen()[1].Text);
    EXPECT_TRUE(MachineHolds(MachineKnown()));
    EXPECT_FALSE(MachineHolds(ParkedKnown()));
    // The copy did run, then, and it was the copy that refused the outdated plan.
    EXPECT_TRUE(FUserKeysKept);
}

// A restore that could not write machine keys offers them to the copy;
// declined, the keys are named as not restored.
TEST_F(ElevationTest, ARestoreOffersTheMachineKeysToTheCopy)
{
    RegistryHooks.DenyMachineWrites = false;
    TBackup before;
    ASSERT_TRUE(CaptureBackup(brBeforeOk, before));
    // Makes the registry differ from the backup by taking out m.bpl while its key stays. The
    // denial is set again at the end, so that the restore which follows cannot write the machine's
    // key itself.
    const auto removeMachineEntry = [] {
        RegistryHooks.DenyMachineWrites = false;
        TRegKey key;
        ASSERT_TRUE(RegOpenKeyWrite(HKEY_LOCAL_MACHINE, MachineKnown(), key));
        ASSERT_TRUE(RegRemoveValue(key, L"D:\\Machine\\m.bpl"));
        RegistryHooks.DenyMachineWrites = true;
    };
    const std::wstring question = std::wstring(MachineRestoreQuestion) + L"HKEY_LOCAL_MACHINE\\" + MachineKnown() +
                                  L"\r\n\r\nRestore them as administrator?";

    // First round, accepted. The block ends this answerer before the second round creates its own,
    // whose count then starts at zero.
    removeMachineEntry();
    {
        testsupport::TBoxAnswerer boxes(IDYES);
        ASSERT_TRUE(RestoreWithBackup(before));
        ASSERT_EQ(boxes.Seen().size(), 1u) << "the question alone: everything was restored";
        EXPECT_EQ(boxes.Seen()[0].Text, question);
        EXPECT_TRUE(MachineHolds(MachineKnown()));
        EXPECT_TRUE(FUserKeysKept);
    }

    // Second round, declined. The first one brought m.bpl back, so it has to be removed again.
    removeMachineEntry();
    ElevationHooks.Start = [](const std::wstring&, const std::wstring&, DWORD& Error) -> HANDLE {
        Error = ERROR_CANCELLED;
        return nullptr;
    };
    testsupport::TBoxAnswerer boxes(IDYES);
    // The restore still answers true with a machine key left undone; the boxes alone tell the
    // user.
    ASSERT_TRUE(RestoreWithBackup(before));
    ASSERT_EQ(boxes.Seen().size(), 3u);
    EXPECT_EQ(boxes.Seen()[1].Text, ElevationDeclinedNote);
    EXPECT_EQ(boxes.Seen()[2].Text, L"HKEY_LOCAL_MACHINE\\" + MachineKnown() +
                                        L"\r\n\r\nThis key could not be written; everything else has been restored.");
    EXPECT_FALSE(MachineHolds(MachineKnown()));
}

} // namespace
