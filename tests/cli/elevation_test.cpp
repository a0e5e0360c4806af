// The program's copy running as administrator, as the first program starts
// it ("/machineplan PLAN RESULT"): a plan of the program's own that only
// parks or prunes the machine's list keys, in a folder as the first program
// makes it, is carried out and reported; a plan damaged in any way the
// reader refuses, one that reaches other keys, one made from machine keys
// that have changed since, or one in any other folder (a link in its place,
// one others may open, a result file already there) is refused with
// nothing written. A restore plan is shown in the copy's own window and
// written only on "Restore". And "/elevate" with a command, run here in
// this process (kept from writing below HKEY_LOCAL_MACHINE through the
// registry layer), hands the machine's part to the real program.
#include "cliFixture.h"

#include "backups/formReview.h"
#include "backups/unitBackups.h"
#include "backups/unitElevation.h"
#include "backups/unitElevationFolder.h"
#include "backups/unitMachinePlanFormat.h"
#include "cli/unitCommandLine.h"
#include "common/unitHandles.h"
#include "common/unitUtils.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"
#include "support/standinProcesses.h"
#include "support/boxAnswer.h"
#include "support/studioScratch.h"

#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

using standin::PluginList;

namespace {

const std::wstring MachineKnown = std::wstring(standin::StudioKeyPath) + L"\\Known Packages";
const std::wstring ParkedKnown = std::wstring(VorlaneKey) + L"\\Known Packages";

std::uint32_t MachineFingerprint()
{
    std::vector<TBackupTree> trees;
    EXPECT_TRUE(ReadMachineTrees(trees));
    return MachineKeysFingerprint(trees);
}

TMachinePlan ParkingPlan()
{
    TMachinePlan plan;
    plan.Fingerprint = MachineFingerprint();
    plan.Steps.push_back({msaMoveKey, MachineKnown, L"", L"", ParkedKnown});
    return plan;
}

// A payload written as the plan writer would, with a correct checksum.
TBytes Checked(const std::function<void(TMemoryStream&)>& Payload)
{
    return BuildCheckedData(Payload);
}

void WriteFile(const std::wstring& Name, const TBytes& Bytes)
{
    std::ofstream(std::filesystem::path(Name), std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

TBytes ReadFile(const std::wstring& Name)
{
    std::ifstream in(std::filesystem::path(Name), std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

std::wstring ElevationBase()
{
    return GetSpecialFolder(CSIDL_LOCAL_APPDATA) + ElevationSubFolder;
}

// Runs a program of the Unix side (Wine starts one by its Unix name) and
// waits until Done says it has done its work.
bool RunUnix(std::wstring CommandLine, const std::function<bool()>& Done)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::wstring program = L"Z:" + CommandLine.substr(0, CommandLine.find(L' '));
    if (!CreateProcessW(program.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int attempt = 0; attempt < 250 && !Done(); ++attempt)
        Sleep(20);
    return Done();
}

std::wstring UnixName(const std::wstring& Name)
{
    using TUnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = SystemFunction<TUnixName>(L"kernel32.dll", "wine_get_unix_file_name");
    char* name = unixName ? unixName(Name.c_str()) : nullptr;
    if (!name)
        return {};
    std::wstring result(name, name + std::strlen(name));
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// A symbolic link to a folder: what Wine shows as a reparse point (it
// cannot set a junction itself).
class TFolderLink {
public:
    TFolderLink(const std::wstring& Target, const std::wstring& Link) : FLink(Link)
    {
        EXPECT_TRUE(RunUnix(L"/bin/ln -s \"" + UnixName(Target) + L"\" \"" + UnixName(Link) + L"\"",
                            [&] { return GetFileAttributesW(FLink.c_str()) != INVALID_FILE_ATTRIBUTES; }));
        EXPECT_NE(GetFileAttributesW(FLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    }
    ~TFolderLink()
    {
        const std::wstring link = UnixName(FLink);
        RunUnix(L"/bin/rm \"" + link + L"\"", [&] { return GetFileAttributesW(FLink.c_str()) == INVALID_FILE_ATTRIBUTES; });
    }

private:
    std::wstring FLink;
};

class MachinePlanTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        AddMachine(PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl", L"Machine");
    }
    TRun RunCopy(const std::wstring& Plan, const std::wstring& Result)
    {
        return Run(std::wstring(MachinePlanSwitch) + L" \"" + Plan + L"\" \"" + Result + L"\"");
    }
    // Runs the copy on these plan bytes in a folder as the first program
    // makes it, and reads the result it created.
    TRun RunPlan(const TBytes& Plan, TMachineResult& Result)
    {
        TElevationFolder folder;
        EXPECT_TRUE(folder.Create(Plan));
        const TRun run = RunCopy(folder.PlanFile(), folder.ResultFile());
        const TBytes bytes = ReadFile(folder.ResultFile());
        EXPECT_TRUE(ReadMachineResult(bytes.data(), bytes.size(), Result));
        return run;
    }
};

TEST_F(MachinePlanTest, APlanOfTheProgramsOwnIsCarriedOutAndReported)
{
    TMachineResult result;
    const TRun run = RunPlan(WriteMachinePlan(ParkingPlan()), result);
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(run.Out + run.Err, L"");
    EXPECT_EQ(result.Status, mrsCarriedOut);
    EXPECT_TRUE(result.Failed.empty());
    EXPECT_EQ(MachineLists(), TKeyDump{});
    EXPECT_EQ(ParkedLists(), (TKeyDump{{L"Known Packages|D:\\Lib\\machine.bpl", L"Machine"}}));
    EXPECT_EQ(DefaultLists(), TKeyDump{});
}

TEST_F(MachinePlanTest, EveryOtherPlanIsRefusedWithNothingWritten)
{
    const TBytes good = WriteMachinePlan(ParkingPlan());
    TMachinePlan wrongFingerprint = ParkingPlan();
    wrongFingerprint.Fingerprint ^= 1;
    TMachinePlan otherKey = ParkingPlan();
    otherKey.Steps[0].Path = L"Software\\Wine";
    TMachinePlan otherTarget = ParkingPlan();
    otherTarget.Steps[0].TargetPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    TMachinePlan deepValue = ParkingPlan();
    deepValue.Steps[0] = {msaDeleteValue, ParkedKnown, L"Delphi\\..\\..", L"x", L""};
    TMachinePlan userRestore;
    userRestore.Kind = mpkRestore;
    userRestore.Restore.Trees.push_back({brtCurrentUser, L"Software\\Embarcadero\\BDS\\20.0\\Known Packages", false, {}});
    TMachinePlan foreignRestore;
    foreignRestore.Kind = mpkRestore;
    foreignRestore.Restore.Trees.push_back({brtLocalMachine, L"Software\\Wine", false, {}});

    TMachinePlan staleRestore;
    staleRestore.Kind = mpkRestore;
    staleRestore.Fingerprint = MachineFingerprint() ^ 1;
    staleRestore.Restore.Trees.push_back({brtLocalMachine, MachineKnown, false, {}});

    // The head as the writer writes it, then a count (of steps, of a
    // restore's bytes) and what follows it, with the checksum over them all.
    const auto payload = [&](std::int32_t Version, std::int32_t Kind, std::int32_t Count, const TBytes& Rest) {
        return Checked([=](TMemoryStream& Stream) {
            Stream.WriteUInt32(MachinePlanSignature);
            Stream.WriteInt32(Version);
            Stream.WriteInt32(Kind);
            Stream.WriteUInt32(MachineFingerprint());
            Stream.WriteInt32(Count);
            Stream.Write(Rest.data(), Rest.size());
        });
    };
    // One step whose path claims more characters than follow.
    const TBytes longPath = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 'x', 0};
    TBytes flipped = good;
    flipped.back() ^= 0x20;
    const TBytes truncated(good.begin(), good.end() - 3);

    struct TCase {
        const char* Name;
        TBytes Plan;
        TMachineRunStatus Status;
    };
    const TCase cases[] = {
        {"empty", {}, mrsRefused},
        {"checksum", flipped, mrsRefused},
        {"truncated", truncated, mrsRefused},
        {"step count past the end", payload(MachinePlanVersion, mpkSteps, 0x7FFFFFFF, {}), mrsRefused},
        {"steps fewer than counted", payload(MachinePlanVersion, mpkSteps, 2, longPath), mrsRefused},
        {"path past the end", payload(MachinePlanVersion, mpkSteps, 1, longPath), mrsRefused},
        {"restore size past the end", payload(MachinePlanVersion, mpkRestore, 0x7FFFFFFF, {}), mrsRefused},
        {"negative restore size", payload(MachinePlanVersion, mpkRestore, -1, {}), mrsRefused},
        {"earlier version", payload(MachinePlanVersion - 1, mpkSteps, 0, {}), mrsRefused},
        {"kind", payload(MachinePlanVersion, 3, 0, {}), mrsRefused},
        {"trailing byte", payload(MachinePlanVersion, mpkSteps, 0, {0}), mrsRefused},
        {"another key moved", WriteMachinePlan(otherKey), mrsRefused},
        {"moved elsewhere", WriteMachinePlan(otherTarget), mrsRefused},
        {"value below a personality", WriteMachinePlan(deepValue), mrsRefused},
        {"user's key restored", WriteMachinePlan(userRestore), mrsRefused},
        {"other machine key restored", WriteMachinePlan(foreignRestore), mrsRefused},
        {"keys changed since", WriteMachinePlan(wrongFingerprint), mrsKeysChanged},
        {"restore made from other keys", WriteMachinePlan(staleRestore), mrsKeysChanged},
    };
    const TKeyDump machine = MachineLists();
    for (const TCase& c : cases) {
        TMachineResult result;
        const TRun run = RunPlan(c.Plan, result);
        EXPECT_EQ(run.ExitCode, 2u) << c.Name;
        EXPECT_EQ(result.Status, c.Status) << c.Name;
        EXPECT_EQ(MachineLists(), machine) << c.Name;
        EXPECT_EQ(ParkedLists(), TKeyDump{}) << c.Name;
    }
    TRegKey wine;
    EXPECT_TRUE(RegOpenKeyRead(HKEY_LOCAL_MACHINE, L"Software\\Wine", wine));
}

// Only a folder as the first program made it, in the calling user's
// Elevation folder, is used, and the result is created new there: in any
// other case the copy writes nothing at all, not even a result.
TEST_F(MachinePlanTest, TheCopyWorksOnlyInTheCallersOwnFolder)
{
    const TBytes plan = WriteMachinePlan(ParkingPlan());
    const std::wstring scratchPlan = Scratch() + L"\\" + PlanFileName;
    const std::wstring scratchResult = Scratch() + L"\\" + ResultFileName;
    WriteFile(scratchPlan, plan);
    TElevationFolder target;
    ASSERT_TRUE(target.Create(plan));
    const std::wstring linked = ElevationBase() + L"\\4000000000-1-1";
    const std::wstring open = ElevationBase() + L"\\4000000000-1-2";
    ASSERT_TRUE(CreateDirectoryW(open.c_str(), nullptr)) << "a folder with the system's default rights";
    WriteFile(open + L"\\" + PlanFileName, plan);
    const TBytes kept = {'k', 'e', 'p', 't'};

    struct TCase {
        const char* Name;
        std::wstring Folder;
        std::function<void()> Prepare;
    };
    const TCase cases[] = {
        {"another folder", Scratch(), [] {}},
        {"a link in its place", linked, [] {}},
        {"a folder others may open", open, [] {}},
        {"a result file already there", target.PlanFile().substr(0, target.PlanFile().rfind(L'\\')),
         [&] { WriteFile(target.ResultFile(), kept); }},
    };
    const TKeyDump machine = MachineLists();
    for (const TCase& c : cases) {
        const std::unique_ptr<TFolderLink> link =
            c.Folder == linked ? std::make_unique<TFolderLink>(target.PlanFile().substr(0, target.PlanFile().rfind(L'\\')), linked)
                               : nullptr;
        c.Prepare();
        const std::wstring result = c.Folder + L"\\" + ResultFileName;
        const bool existed = GetFileAttributesW(result.c_str()) != INVALID_FILE_ATTRIBUTES;
        const TRun run = RunCopy(c.Folder + L"\\" + PlanFileName, result);
        EXPECT_EQ(run.ExitCode, 2u) << c.Name;
        EXPECT_EQ(MachineLists(), machine) << c.Name;
        EXPECT_EQ(ParkedLists(), TKeyDump{}) << c.Name;
        if (existed)
            EXPECT_EQ(ReadFile(result), kept) << c.Name;
        else
            EXPECT_EQ(GetFileAttributesW(result.c_str()), INVALID_FILE_ATTRIBUTES) << c.Name;
    }
    DeleteFileW((open + L"\\" + PlanFileName).c_str());
    RemoveDirectoryW(open.c_str());
    DeleteFileW(scratchPlan.c_str());
}

// A restore plan writes what it carries into keys every user's IDE loads:
// even one of the machine's list keys only is shown in the copy's own
// window, what it will write to which key, and written on "Restore" alone.
TEST_F(MachinePlanTest, ARestoreIsShownInTheCopysWindowAndWrittenOnlyOnRestore)
{
    TMachinePlan plan;
    plan.Kind = mpkRestore;
    plan.Fingerprint = MachineFingerprint();
    TBackupTree& tree = plan.Restore.Trees.emplace_back();
    tree.Root = brtLocalMachine;
    tree.Path = MachineKnown;
    tree.Exists = true;
    const std::wstring data = L"Planted";
    tree.Contents.Values.push_back({L"D:\\Planted\\planted.bpl", REG_SZ,
                                    TBytes(reinterpret_cast<const BYTE*>(data.c_str()),
                                           reinterpret_cast<const BYTE*>(data.c_str() + data.size() + 1))});
    const std::wstring key = L"HKEY_LOCAL_MACHINE\\" + MachineKnown;
    const TKeyDump machine = MachineLists();
    for (const std::wstring answer : {L"Cancel", L"Restore"}) {
        std::wstring caption;
        std::vector<std::wstring> rows;
        WhileRunning = [&](HANDLE Process) {
            const HWND window = testsupport::WaitForProcessWindow(GetProcessId(Process), L"TReviewForm");
            ASSERT_NE(window, nullptr);
            caption = testsupport::WindowText(window);
            rows = testsupport::ListViewRows(FindWindowExW(window, nullptr, L"SysListView32", nullptr), 4);
            EXPECT_TRUE(testsupport::ClickButton(window, answer));
        };
        TMachineResult result;
        const TRun run = RunPlan(WriteMachinePlan(plan), result);
        EXPECT_EQ(caption, MachineRestoreCaption);
        EXPECT_EQ(rows, (std::vector<std::wstring>{L"Write\t" + key + L"\tD:\\Planted\\planted.bpl\tPlanted",
                                                   L"Delete\t" + key + L"\tD:\\Lib\\machine.bpl\t"}));
        if (answer == L"Cancel") {
            EXPECT_EQ(run.ExitCode, 2u);
            EXPECT_EQ(result.Status, mrsCancelled);
            EXPECT_EQ(MachineLists(), machine);
        } else {
            EXPECT_EQ(run.ExitCode, 0u);
            EXPECT_EQ(result.Status, mrsCarriedOut);
            EXPECT_EQ(MachineLists(), (TKeyDump{{L"Known Packages|D:\\Planted\\planted.bpl", L"Planted"}}));
        }
    }
}

// "/elevate" with a command: the user's part here, the machine's by the copy.
class ElevateSwitchTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        AddMachine(PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl", L"Machine");
        AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");
        BackupsFolderOverride = Scratch() + L"\\Backups";
        RegistryHooks.DenyMachineWrites = true;
        ElevationHooks.Program = testsupport::ProductExePath();
    }
    void TearDown() override
    {
        RegistryHooks = {};
        ElevationHooks = {};
        BackupsFolderOverride.clear();
        CliTest::TearDown();
    }
};

TEST_F(ElevateSwitchTest, TheMachinesPartIsDoneByTheCopyAndWithoutTheSwitchNothingIsWritten)
{
    const TKeyDump user = DefaultLists();
    EXPECT_EQ(RunCommandLine(L"Vorlane.exe /disable machine.bpl"), ExitRefused);
    EXPECT_EQ(DefaultLists(), user);
    EXPECT_EQ(ParkedLists(), TKeyDump{});

    EXPECT_EQ(RunCommandLine(L"Vorlane.exe /disable machine.bpl /elevate"), ExitDone);
    EXPECT_EQ(MachineLists(), TKeyDump{});
    EXPECT_EQ(ParkedLists(), (TKeyDump{{L"Known Packages|D:\\Lib\\machine.bpl", L"Machine"}}));
    EXPECT_EQ(DefaultLists(), (TKeyDump{{L"Known Packages|D:\\Lib\\keep.bpl", L"Kept"},
                                        {L"Disabled Packages|D:\\Lib\\machine.bpl", L"Machine"}}));
}

// From another environment the copy's parking takes the machine's entries
// away from every environment: the command says so, as when it parks them
// itself.
TEST_F(ElevateSwitchTest, TheCopyParkingForAnotherEnvironmentSaysTheMachinesListsAreShared)
{
    AddClient(PluginList::KnownPackages, L"", L"D:\\Lib\\client.bpl", L"Client");
    const testsupport::TSavedStudioEnvironment folders;
    const TScopeGuard environment([] { StudioEnvironment = DefaultStudioEnvironment; });
    const std::wstring errors = Scratch() + L"\\errors.txt";
    std::wstring written;
    {
        const TOwnedFile file(CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
        SetStdHandle(STD_ERROR_HANDLE, file);
        EXPECT_EQ(RunCommandLine(L"Vorlane.exe -rClient /disable machine.bpl /elevate"), ExitDone);
        SetStdHandle(STD_ERROR_HANDLE, standardError);
    }
    EXPECT_EQ(ReadUtf8File(errors), SharedMachineListsNote(ClientEnvironment) + L"\r\n");
    EXPECT_EQ(ParkedLists(), (TKeyDump{{L"Known Packages|D:\\Lib\\machine.bpl", L"Machine"}}));
}

TEST_F(ElevateSwitchTest, GoesOnlyWithTheCommandsThatWrite)
{
    const TRun run = Run(L"/elevate /list");
    EXPECT_EQ(run.ExitCode, 2u);
    EXPECT_TRUE(run.Err.starts_with(L"/elevate\r\n\r\nThis switch goes with /apply, /enable or /disable."))
        << testing::PrintToString(run.Err);
}

} // namespace
