// The program's copy running as administrator, as the first program starts
// it ("/machineplan PLAN RESULT"): a plan of the program's own that only
// parks or prunes the machine's list keys is carried out and reported; a
// plan damaged in any way the reader refuses, one that reaches other keys,
// or one made from machine keys that have changed since is refused with
// nothing written. And "/elevate" with a command, run here in this process
// (kept from writing below HKEY_LOCAL_MACHINE through the registry layer),
// hands the machine's part to the real program.
#include "cliFixture.h"

#include "backups/unitBackups.h"
#include "backups/unitElevation.h"
#include "backups/unitMachinePlanFormat.h"
#include "cli/unitCommandLine.h"
#include "startup/unitRegistry.h"
#include "support/standinProcesses.h"

#include <filesystem>
#include <fstream>

using standin::PluginList;

namespace {

const std::wstring MachineKnown = std::wstring(standin::StudioKeyPath) + L"\\Known Packages";
const std::wstring ParkedKnown = std::wstring(VorlaneKey) + L"\\Known Packages";

TMachinePlan ParkingPlan()
{
    TMachinePlan plan;
    std::vector<TBackupTree> trees;
    EXPECT_TRUE(ReadMachineTrees(trees));
    plan.Fingerprint = MachineKeysFingerprint(trees);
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

class MachinePlanTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        AddMachine(PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl", L"Machine");
    }
    // Runs the copy on these plan bytes; the result file is made empty first,
    // as the first program makes it.
    TRun RunPlan(const TBytes& Plan, TMachineResult& Result)
    {
        const std::wstring plan = Scratch() + L"\\plan.vormp";
        const std::wstring result = Scratch() + L"\\result.vormp";
        WriteFile(plan, Plan);
        WriteFile(result, {});
        const TRun run = Run(L"/machineplan \"" + plan + L"\" \"" + result + L"\"");
        const TBytes bytes = ReadFile(result);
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

    const auto payload = [&](std::int32_t Version, std::int32_t Kind, bool Trailing) {
        return Checked([=](TMemoryStream& Stream) {
            Stream.WriteUInt32(MachinePlanSignature);
            Stream.WriteInt32(Version);
            Stream.WriteInt32(Kind);
            Stream.WriteUInt32(0);
            Stream.WriteInt32(0);
            if (Trailing)
                Stream.WriteByte(0);
        });
    };
    TBytes flipped = good;
    flipped.back() ^= 0x20;
    const TBytes truncated(good.begin(), good.end() - 3);
    TBytes hugeCount = good;
    // The step count, past the signature, version, kind and fingerprint.
    hugeCount[4 + 16] = 0xFF;

    struct TCase {
        const char* Name;
        TBytes Plan;
        TMachineRunStatus Status;
    };
    const TCase cases[] = {
        {"empty", {}, mrsRefused},
        {"checksum", flipped, mrsRefused},
        {"truncated", truncated, mrsRefused},
        {"count past the end", hugeCount, mrsRefused},
        {"version", payload(2, mpkSteps, false), mrsRefused},
        {"kind", payload(1, 3, false), mrsRefused},
        {"trailing byte", payload(1, mpkSteps, true), mrsRefused},
        {"another key moved", WriteMachinePlan(otherKey), mrsRefused},
        {"moved elsewhere", WriteMachinePlan(otherTarget), mrsRefused},
        {"value below a personality", WriteMachinePlan(deepValue), mrsRefused},
        {"user's key restored", WriteMachinePlan(userRestore), mrsRefused},
        {"other machine key restored", WriteMachinePlan(foreignRestore), mrsRefused},
        {"keys changed since", WriteMachinePlan(wrongFingerprint), mrsKeysChanged},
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

// Without the result file the first program made, the copy does nothing.
TEST_F(MachinePlanTest, WithoutItsResultFileTheCopyWritesNothing)
{
    const std::wstring plan = Scratch() + L"\\plan.vormp";
    WriteFile(plan, WriteMachinePlan(ParkingPlan()));
    const TRun run = Run(L"/machineplan \"" + plan + L"\" \"" + Scratch() + L"\\missing.vormp\"");
    EXPECT_EQ(run.ExitCode, 2u);
    EXPECT_EQ(ParkedLists(), TKeyDump{});
    EXPECT_FALSE(MachineLists().empty());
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

TEST_F(ElevateSwitchTest, GoesOnlyWithTheCommandsThatWrite)
{
    const TRun run = Run(L"/elevate /list");
    EXPECT_EQ(run.ExitCode, 2u);
    EXPECT_TRUE(run.Err.starts_with(L"/elevate\r\n\r\nThis switch goes with /apply, /enable or /disable."))
        << testing::PrintToString(run.Err);
}

} // namespace
