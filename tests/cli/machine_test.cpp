// The machine's lists under the commands: a machine entry switched by a
// command moves the machine's key out of the IDE's place (parks it) so
// that the IDE follows the user's lists alone; without the rights to
// write the machine's keys the command writes nothing and names the
// entries.
#include "cliFixture.h"

#include "plugins/unitRegistryPlan.h"
#include "support/registryAccess.h"

using standin::PluginList;

namespace {

struct TParking {
    const char* Name;
    const wchar_t* Arguments;
    PluginList MachineList; // where the machine holds the entry
    const wchar_t* Parked;  // that list's name
    const wchar_t* UserKey; // the user's list that holds the entry afterwards
    const wchar_t* Report;  // what the command says it changed
};

class ParkingTest : public CliTest, public testing::WithParamInterface<TParking> {};

TEST_P(ParkingTest, TheMachinesKeyIsParkedAndTheUsersListHoldsTheEntry)
{
    AddMachine(GetParam().MachineList, L"", L"D:\\Lib\\machine.bpl", L"Machine");
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");

    const TRun run = Run(GetParam().Arguments);

    EXPECT_EQ(run.ExitCode, 0u) << testing::PrintToString(run.Err);
    EXPECT_EQ(run.Err, L"");
    EXPECT_EQ(run.Out, GetParam().Report);
    EXPECT_EQ(MachineLists(), TKeyDump{});
    EXPECT_EQ(ParkedLists(), (TKeyDump{{std::wstring(GetParam().Parked) + L"|D:\\Lib\\machine.bpl", L"Machine"}}));
    TKeyDump user{{L"Known Packages|D:\\Lib\\keep.bpl", L"Kept"}};
    user[std::wstring(GetParam().UserKey) + L"|D:\\Lib\\machine.bpl"] = L"Machine";
    EXPECT_EQ(DefaultLists(), user);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ParkingTest,
    testing::Values(TParking{"Disable", L"/disable machine.bpl", PluginList::KnownPackages, L"Known Packages",
                             L"Disabled Packages", L"switched off: 1\r\n"},
                    TParking{"Enable", L"/enable MACHINE.bpl", PluginList::DisabledPackages, L"Disabled Packages",
                             L"Known Packages", L"switched on: 1\r\n"}),
    [](const testing::TestParamInfo<TParking>& Info) { return std::string(Info.param.Name); });

struct TRefused {
    const char* Name;
    const wchar_t* Arguments;
};

class RightsTest : public CliTest, public testing::WithParamInterface<TRefused> {};

// The file was exported before "new.bpl" came, so applying it, as switching
// "machine.bpl" off, would change the user's lists too: none of it happens.
TEST_P(RightsTest, WithoutRightsToTheMachinesKeyNothingIsWrittenAndTheEntriesAreNamed)
{
    AddMachine(PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl", L"Machine");
    AddMachine(PluginList::KnownPackages, L"Delphi", L"D:\\Lib\\other.bpl", L"Other");
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");
    ASSERT_EQ(Run(L"/export lists.vorpl").ExitCode, 0u);
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\new.bpl", L"New");
    const TKeyDump user = DefaultLists();
    const TKeyDump machine = MachineLists();
    const testsupport::TWritesDenied denied(HKEY_LOCAL_MACHINE, standin::PluginListPath(PluginList::KnownPackages));

    const TRun run = Run(GetParam().Arguments);

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Out, L"");
    EXPECT_EQ(run.Err, std::wstring(NeedsRightsText) + L"machine.bpl, other.bpl\r\n\r\nNothing was changed.\r\n");
    EXPECT_EQ(DefaultLists(), user);
    EXPECT_EQ(MachineLists(), machine);
    EXPECT_EQ(ParkedLists(), TKeyDump{});
}

INSTANTIATE_TEST_SUITE_P(Commands, RightsTest,
                         testing::Values(TRefused{"Apply", L"/apply lists.vorpl"},
                                         TRefused{"Disable", L"/disable machine.bpl"}),
                         [](const testing::TestParamInfo<TRefused>& Info) { return std::string(Info.param.Name); });

} // namespace
