// Machine-wide entries for a user without administrator rights: OK's Yes
// writes the user's part itself and hands the machine's part to the
// program started as administrator (under Wine "runas" starts it without a
// prompt, and this process is kept from writing below HKEY_LOCAL_MACHINE
// through the registry layer), which parks the machine's key, leaves no
// plan behind and writes nothing below HKEY_CURRENT_USER. A declined prompt
// leaves the machine's part undone and says so.
#include "mainformFixture.h"

#include "backups/unitBackups.h"
#include "backups/unitRestore.h"
#include "backups/unitElevation.h"
#include "backups/unitElevationFolder.h"
#include "common/unitHandles.h"
#include "common/unitIdentity.h"
#include "common/unitText.h"
#include "plugins/unitListKeys.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitRegistry.h"
#include "support/boxAnswer.h"
#include "support/standinProcesses.h"

#include <shlobj.h>

#include <filesystem>
#include <fstream>

using standin::Hive;
using standin::PluginList;

namespace {

// Everything this program and the IDE keep below HKEY_CURRENT_USER.
std::vector<TBackupTree> UserKeys()
{
    TBackup backup;
    EXPECT_TRUE(CaptureBackup(brBeforeOk, backup));
    std::vector<TBackupTree> trees;
    for (TBackupTree& tree : backup.Trees)
        if (tree.Root == brtCurrentUser)
            trees.push_back(std::move(tree));
    TRegKey settings;
    if (RegOpenKeyRead(HKEY_CURRENT_USER, VorlaneKey, settings)) {
        TBackupTree& tree = trees.emplace_back();
        tree.Path = VorlaneKey;
        tree.Exists = true;
        std::vector<TRegRawValue> values;
        RegRawValues(settings, values);
        for (TRegRawValue& value : values)
            tree.Contents.Values.push_back({value.Name.str(), value.Type, std::move(value.Data)});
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

class ElevationTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        BackupsFolderOverride = Scratch() + L"\\Backups";
        ClearApplyRecord();
        ASSERT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\m.bpl",
                                      L"Machine"));
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        CreateMainForm();
        Options->SetCloseOnApply(false);
        RegistryHooks.DenyMachineWrites = true;
        ElevationHooks.Program = testsupport::ProductExePath();
        // The copy's start, watched: what it finds and leaves below
        // HKEY_CURRENT_USER, the parameters it was given, the window its
        // consent prompt belongs to; a restore's window is answered.
        ElevationHooks.Start = [this](const std::wstring& Program, const std::wstring& Parameters, HWND Owner,
                                      DWORD& Error) {
            FParameters = Parameters;
            FOwner = Owner;
            const std::vector<TBackupTree> before = UserKeys();
            HANDLE process = ShellStartElevated(Program, Parameters, Owner, Error);
            if (process && !FCopyAnswer.empty()) {
                const HWND window = testsupport::WaitForProcessWindow(GetProcessId(process), L"TReviewForm");
                EXPECT_NE(window, nullptr);
                FCopyRows = testsupport::ListViewRows(FindWindowExW(window, nullptr, L"SysListView32", nullptr), 4);
                EXPECT_TRUE(testsupport::ClickButton(window, FCopyAnswer));
            }
            if (process)
                WaitForSingleObject(process, 30000);
            FUserKeysKept = UserKeys() == before;
            return process;
        };
    }
    void TearDown() override
    {
        RegistryHooks = {};
        ElevationHooks = {};
        MainFormTest::TearDown();
        BackupsFolderOverride.clear();
    }
    static bool MachineHolds(const std::wstring& Path)
    {
        TRegKey key;
        return RegOpenKeyRead(HKEY_LOCAL_MACHINE, Path, key) && RegValueExists(key, L"D:\\Machine\\m.bpl");
    }
    static std::wstring MachineKnown() { return standin::PluginListPath(PluginList::KnownPackages); }
    static std::wstring ParkedKnown() { return std::wstring(VorlaneKey) + L"\\Known Packages"; }

    std::wstring FParameters;
    HWND FOwner = nullptr;
    bool FUserKeysKept = false;
    // The button clicked in the copy's window before a restore, and the
    // rows it showed.
    std::wstring FCopyAnswer;
    std::vector<std::wstring> FCopyRows;
};

TEST_F(ElevationTest, YesParksTheMachinesKeyThroughTheCopyAndTheUsersPartIsWrittenHere)
{
    ToggleByUser(IndexOfCaption(L"On"));
    ASSERT_TRUE(Form().btnOk.Shield());
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    ASSERT_EQ(boxes.Seen().size(), 1u) << "the question, and no report: everything landed";
    EXPECT_EQ(boxes.Seen()[0].Text, L"Some changes are to machine-wide entries and need administrator rights: "
                                    L"m.bpl. Apply them as administrator?");
    EXPECT_TRUE(FParameters.starts_with(L"/machineplan \"" + ElevationFolder())) << testing::PrintToString(FParameters);
    EXPECT_EQ(FOwner, Form().Handle()) << "the consent prompt belongs to the main window";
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
    ElevationHooks.Start = [](const std::wstring&, const std::wstring&, HWND, DWORD& Error) -> HANDLE {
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
    EXPECT_TRUE(standin::ReadEntry(Hive::User, PluginList::DisabledPackages, L"", L"D:\\Lib\\on.bpl", data));
    EXPECT_TRUE(NothingLeftIn(ElevationFolder()));
}

// The machine's lists changed by someone else after the plan was made: the
// copy writes nothing and the user hears why.
TEST_F(ElevationTest, MachineKeysChangedSinceThePlanAreLeftAlone)
{
    ToggleByUser(IndexOfCaption(L"On"));
    const auto start = ElevationHooks.Start;
    ElevationHooks.Start = [start](const std::wstring& Program, const std::wstring& Parameters, HWND Owner,
                                   DWORD& Error) {
        RegistryHooks.DenyMachineWrites = false;
        EXPECT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\late.bpl",
                                      L"Late"));
        RegistryHooks.DenyMachineWrites = true;
        return start(Program, Parameters, Owner, Error);
    };
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_TRUE(boxes.Seen()[1].Text.starts_with(MachineKeysChangedNote)) << testing::PrintToString(boxes.Seen()[1].Text);
    EXPECT_TRUE(MachineHolds(MachineKnown()));
    EXPECT_FALSE(MachineHolds(ParkedKnown()));
    EXPECT_TRUE(FUserKeysKept);
}

// A restore that could not write machine keys offers them to the copy;
// declined, the keys are named as not restored.
TEST_F(ElevationTest, ARestoreOffersTheMachineKeysToTheCopy)
{
    RegistryHooks.DenyMachineWrites = false;
    TBackup before;
    ASSERT_TRUE(CaptureBackup(brBeforeOk, before));
    const auto removeMachineEntry = [] {
        RegistryHooks.DenyMachineWrites = false;
        TRegKey key;
        ASSERT_TRUE(RegOpenKeyWrite(HKEY_LOCAL_MACHINE, MachineKnown(), key));
        ASSERT_TRUE(RegRemoveValue(key, L"D:\\Machine\\m.bpl"));
        RegistryHooks.DenyMachineWrites = true;
    };
    const std::wstring question = std::wstring(MachineRestoreQuestion) + L"HKEY_LOCAL_MACHINE\\" + MachineKnown() +
                                  L"\r\n\r\nRestore them as administrator?";

    removeMachineEntry();
    {
        FCopyAnswer = L"Restore";
        testsupport::TBoxAnswerer boxes(IDYES);
        ASSERT_TRUE(RestoreWithBackup(before));
        ASSERT_EQ(boxes.Seen().size(), 1u) << "the question alone: everything was restored";
        EXPECT_EQ(boxes.Seen()[0].Text, question);
        EXPECT_EQ(FCopyRows, (std::vector<std::wstring>{L"Write\tHKEY_LOCAL_MACHINE\\" + MachineKnown() +
                                                        L"\tD:\\Machine\\m.bpl\tMachine"}));
        EXPECT_TRUE(MachineHolds(MachineKnown()));
        EXPECT_TRUE(FUserKeysKept);
    }

    removeMachineEntry();
    ElevationHooks.Start = [](const std::wstring&, const std::wstring&, HWND, DWORD& Error) -> HANDLE {
        Error = ERROR_CANCELLED;
        return nullptr;
    };
    testsupport::TBoxAnswerer boxes(IDYES);
    ASSERT_TRUE(RestoreWithBackup(before));
    ASSERT_EQ(boxes.Seen().size(), 3u);
    EXPECT_EQ(boxes.Seen()[1].Text, ElevationDeclinedNote);
    EXPECT_EQ(boxes.Seen()[2].Text, L"HKEY_LOCAL_MACHINE\\" + MachineKnown() +
                                        L"\r\n\r\nThis key could not be written; everything else has been restored.");
    EXPECT_FALSE(MachineHolds(MachineKnown()));
}

} // namespace

namespace {

class ElevationCasesTest : public ElevationTest {
protected:
    // Writes below HKEY_LOCAL_MACHINE as set-up, past the denial.
    template <class TStep>
    static void AsAdministrator(TStep Step)
    {
        const bool denied = RegistryHooks.DenyMachineWrites;
        RegistryHooks.DenyMachineWrites = false;
        Step();
        RegistryHooks.DenyMachineWrites = denied;
    }
    static bool KeyHolds(const std::wstring& Path, const std::wstring& Value)
    {
        TRegKey key;
        return RegOpenKeyRead(HKEY_LOCAL_MACHINE, Path, key) && RegValueExists(key, Value);
    }
    static std::vector<std::wstring> Texts(const testsupport::TBoxAnswerer& Boxes)
    {
        std::vector<std::wstring> texts;
        for (const testsupport::TSeenBox& box : Boxes.Seen())
            texts.push_back(box.Text);
        return texts;
    }
};

// A folder of a run that crashed goes at the next start; one of a program
// still running stays.
TEST_F(ElevationCasesTest, AFolderLeftBehindByACrashIsRemovedAtTheNextStart)
{
    DestroyMainForm();
    const std::wstring crashed = ElevationFolder() + L"\\4000000000-1-0";
    const std::wstring running = ElevationFolder() + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-1-0";
    std::filesystem::create_directories(crashed);
    std::filesystem::create_directories(running);
    for (const std::wstring& folder : {crashed, running})
        std::ofstream(std::filesystem::path(folder + L"\\" + PlanFileName)) << "plan";
    CreateMainForm();
    EXPECT_FALSE(std::filesystem::exists(crashed));
    EXPECT_TRUE(std::filesystem::exists(running + L"\\" + PlanFileName));
    std::filesystem::remove_all(running);
}

// No local application data folder: no plan anywhere else (never a folder
// at the root of a drive), no copy, and the user hears why.
TEST_F(ElevationCasesTest, WithoutALocalApplicationDataFolderNoCopyIsStarted)
{
    const wchar_t* const shellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, shellFolders, 0, KEY_READ | KEY_SET_VALUE, &key), ERROR_SUCCESS);
    wchar_t saved[MAX_PATH] = {};
    DWORD size = sizeof saved - sizeof(wchar_t);
    DWORD type = REG_EXPAND_SZ;
    const bool had = RegQueryValueExW(key, L"Local AppData", nullptr, &type, reinterpret_cast<BYTE*>(saved), &size) ==
                     ERROR_SUCCESS;
    const std::wstring missing = L"Q:\\Missing";
    RegSetValueExW(key, L"Local AppData", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                   static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t)));
    const TScopeGuard restore([&] {
        if (had)
            RegSetValueExW(key, L"Local AppData", 0, type, reinterpret_cast<const BYTE*>(saved), size);
        else
            RegDeleteValueW(key, L"Local AppData");
        RegCloseKey(key);
    });
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_TRUE(boxes.Seen()[1].Text.starts_with(NoLocalFolderNote)) << testing::PrintToString(boxes.Seen()[1].Text);
    EXPECT_EQ(FParameters, L"") << "no copy started";
    EXPECT_TRUE(MachineHolds(MachineKnown()));
    EXPECT_FALSE(std::filesystem::exists(L"C:\\D101Vorlane"));
}

// With the rights to some machine keys only, this process parks those
// itself and hands the others to the copy, which finds the keys as this
// process left them: mixed rights are no change by someone else.
TEST_F(ElevationCasesTest, WithMixedRightsTheCopyParksWhatThisProcessMayNot)
{
    DestroyMainForm();
    const std::wstring machineExperts = standin::PluginListPath(PluginList::Experts);
    const std::wstring parkedExperts = std::wstring(VorlaneKey) + L"\\Experts";
    ASSERT_TRUE(standin::AddEntry(Hive::Machine, PluginList::Experts, L"", L"Machine Expert", L"D:\\Machine\\e.dll"));
    Add(PluginList::Experts, L"", L"User Expert", L"D:\\Lib\\user.dll");
    RegistryHooks.DenyMachineWrites = false;
    RegistryHooks.DenyWrites = [denied = L"HKEY_LOCAL_MACHINE\\" + machineExperts](const std::wstring& Name) {
        return SameFileName(Name, denied);
    };
    CreateMainForm();
    ToggleByUser(IndexOfCaption(L"On"));
    ToggleByUser(IndexOfCaption(L"User Expert"));
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    ASSERT_EQ(boxes.Seen().size(), 1u) << testing::PrintToString(Texts(boxes));
    EXPECT_EQ(boxes.Seen()[0].Text, L"Some changes are to machine-wide entries and need administrator rights: "
                                    L"Machine Expert. Apply them as administrator?");
    EXPECT_FALSE(MachineHolds(MachineKnown()));
    EXPECT_TRUE(MachineHolds(ParkedKnown())) << "parked here";
    EXPECT_FALSE(KeyHolds(machineExperts, L"Machine Expert"));
    EXPECT_TRUE(KeyHolds(parkedExperts, L"Machine Expert")) << "parked by the copy";
}

// A machine key nested deeper than the reader goes cannot be fingerprinted:
// the copy is not started, and the report says why.
TEST_F(ElevationCasesTest, AMachineKeyTooDeepToReadIsSaidSo)
{
    DestroyMainForm();
    AsAdministrator([] {
        std::wstring deep = MachineKnown();
        for (int level = 0; level <= ListKeyMaxDepth; ++level)
            deep += L"\\Level";
        TRegKey key;
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_LOCAL_MACHINE, deep, key));
    });
    CreateMainForm();
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    ASSERT_FALSE(boxes.Seen().empty());
    EXPECT_TRUE(boxes.Seen().back().Text.starts_with(MachineKeysTooDeepNote)) << testing::PrintToString(Texts(boxes));
    EXPECT_EQ(FParameters, L"") << "no copy started";
    EXPECT_TRUE(MachineHolds(MachineKnown()));
}

// After the first park the machine's entry waits in the parking key: an
// OK that only writes the user's lists shows no shield (it asks nothing);
// one that must delete the parked value, the entry removed, shows it.
TEST_F(ElevationCasesTest, TheShieldShowsOnlyWhenThePlanHasStepsThisProcessMayNotWrite)
{
    DestroyMainForm();
    AsAdministrator([] {
        TRegKey machine, parked;
        ASSERT_TRUE(RegOpenKeyWrite(HKEY_LOCAL_MACHINE, MachineKnown(), machine));
        ASSERT_TRUE(RegRemoveValue(machine, L"D:\\Machine\\m.bpl"));
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_LOCAL_MACHINE, ParkedKnown(), parked));
        ASSERT_TRUE(RegWriteString(parked, L"D:\\Machine\\m.bpl", L"Machine"));
    });
    CreateMainForm();
    ToggleByUser(IndexOfCaption(L"On"));
    EXPECT_TRUE(Plugins->Changed());
    EXPECT_FALSE(Form().btnOk.Shield());
    Plugins->Groups(pgtDesign).Delete(Plugins->ItemPlugin(IndexOfCaption(L"Machine")), false);
    Form().UpdateButtons();
    EXPECT_TRUE(Form().btnOk.Shield());
}

// With close-on-apply the window stays shown until the copy has ended, and
// the consent prompt belongs to it; meanwhile a click on the tray icon,
// the tray's Exit and a second start's request to come forward wait.
TEST_F(ElevationCasesTest, TheWindowStaysUntilTheCopyHasEndedAndNothingElseRunsMeanwhile)
{
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    Options->SetCloseOnApply(true);
    const HWND window = Form().Handle();
    bool shown = false;
    ElevationHooks.Start = [&](const std::wstring& Program, const std::wstring& Parameters, HWND Owner,
                               DWORD& Error) {
        shown = Owner == window && IsWindowVisible(window);
        const HANDLE process = ShellStartElevated(Program, Parameters, Owner, Error);
        PostMessageW(window, WM_TRAYNOTIFY, 0, WM_LBUTTONUP);
        PostMessageW(window, WM_COMMAND, Form().mniTrayExit->Command(), 0);
        COPYDATASTRUCT secondStart{};
        EXPECT_NE(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&secondStart)), 0);
        return process;
    };
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TBoxAnswerer boxes(IDYES);
    Form().btnOk.Click();

    EXPECT_TRUE(shown);
    EXPECT_TRUE(MachineHolds(ParkedKnown()));
    EXPECT_FALSE(IsWindowVisible(window)) << "hidden to the tray once the copy has ended";
    for (const UINT waiting : {WM_TRAYNOTIFY, UINT(WM_COMMAND), WM_BRINGTOFRONT}) {
        MSG message;
        EXPECT_TRUE(PeekMessageW(&message, window, waiting, waiting, PM_REMOVE)) << waiting;
    }
}

// A restore that could not write a personality's key below a machine list
// key offers it to the copy like the list key itself.
TEST_F(ElevationCasesTest, AMachineKeyFailingBelowItsListKeyIsOfferedToTheCopy)
{
    RegistryHooks.DenyMachineWrites = false;
    const std::wstring personality = MachineKnown() + L"\\Delphi";
    AsAdministrator([&] {
        TRegKey key;
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_LOCAL_MACHINE, personality, key));
        ASSERT_TRUE(RegWriteString(key, L"D:\\Machine\\delphi.bpl", L"Delphi"));
    });
    TBackup before;
    ASSERT_TRUE(CaptureBackup(brBeforeOk, before));
    {
        TRegKey key;
        ASSERT_TRUE(RegOpenKeyWrite(HKEY_LOCAL_MACHINE, personality, key));
        ASSERT_TRUE(RegRemoveValue(key, L"D:\\Machine\\delphi.bpl"));
    }
    RegistryHooks.DenyWrites = [denied = L"HKEY_LOCAL_MACHINE\\" + personality](const std::wstring& Name) {
        return SameFileName(Name, denied);
    };
    FCopyAnswer = L"Restore";
    testsupport::TBoxAnswerer boxes(IDYES);
    ASSERT_TRUE(RestoreWithBackup(before));

    ASSERT_EQ(boxes.Seen().size(), 1u) << testing::PrintToString(Texts(boxes));
    EXPECT_EQ(boxes.Seen()[0].Text, std::wstring(MachineRestoreQuestion) + L"HKEY_LOCAL_MACHINE\\" + personality +
                                        L"\r\n\r\nRestore them as administrator?");
    EXPECT_TRUE(KeyHolds(personality, L"D:\\Machine\\delphi.bpl"));
}

} // namespace
