// The commands on another environment than the default (-r<Name>): they
// read and write that environment's user lists, share the machine's lists,
// and leave the default environment's lists alone.
#include "cliFixture.h"

#include "plugins/unitRegistryPlan.h"

using standin::PluginList;

namespace {

// Each test calls AddEntries before its first run, and the expected lists below all derive from
// that one set of entries, so changing an entry there means reworking every expectation.
class EnvironmentTest : public CliTest {
protected:
    // The entries overlap on purpose: both.bpl is in both environments, so a write to the wrong
    // one shows, while default.bpl and client.bpl are each in one only, so a mixed-up read shows
    // too.
    void AddEntries()
    {
        AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\default.bpl", L"Default only");
        AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\both.bpl", L"Both");
        AddClient(PluginList::KnownPackages, L"", L"D:\\Lib\\both.bpl", L"Both");
        // The second argument becomes a subkey: this entry appears as "Disabled Packages\Delphi"
        // in a dump and as "Delphi" in the fourth column of /list.
        AddClient(PluginList::DisabledPackages, L"Delphi", L"D:\\Lib\\client.bpl", L"Client only");
        AddMachine(PluginList::KnownIDEPackages, L"", L"D:\\Lib\\machine.bpl", L"Machine");
    }
};

TEST_F(EnvironmentTest, ListShowsTheEnvironmentsUserListsAndTheMachinesLists)
{
    AddEntries();

    const TRun run = Run(L"-rClient /list");

    EXPECT_EQ(run.ExitCode, 0u) << run.Err;
    EXPECT_EQ(run.Err, L"");
    // The comparison covers order and completeness, so default.bpl turning up would fail it. The
    // machine's entry reads "off" although it sits in a Known list; no user list of this
    // environment names it.
    EXPECT_EQ(Lines(run.Out), (std::vector<std::wstring>{
                                  L"IDE\toff\tmachine\t\tMachine\tD:\\Lib\\machine.bpl",
                                  L"Design\ton\tuser\t\tBoth\tD:\\Lib\\both.bpl",
                                  L"Design\toff\tuser\tDelphi\tClient only\tD:\\Lib\\client.bpl",
                              }));
}

TEST_F(EnvironmentTest, SwitchingWritesTheEnvironmentAndLeavesTheDefaultOneUntouched)
{
    AddEntries();
    const TKeyDump defaultBefore = DefaultLists();

    const TRun run = Run(L"/disable both.bpl -rClient");

    EXPECT_EQ(run.ExitCode, 0u) << run.Err;
    // The whole dump is compared, so both.bpl left behind under Known Packages would fail as
    // surely as one missing from Disabled Packages.
    EXPECT_EQ(ClientLists(), (TKeyDump{
                                 {L"Disabled Packages|D:\\Lib\\both.bpl", L"Both"},
                                 {L"Disabled Packages\\Delphi|D:\\Lib\\client.bpl", L"Client only"},
                             }));
    EXPECT_EQ(DefaultLists(), defaultBefore);
}

TEST_F(EnvironmentTest, ExportOfOneEnvironmentAppliedToAnotherGivesItTheSameLists)
{
    AddEntries();
    // A failed export has to stop the test here, as the apply below would have no file to read.
    ASSERT_EQ(Run(L"-rClient /export client.vorpl").ExitCode, 0u);
    const TKeyDump client = ClientLists();

    // Without -r the default environment is the target. Its lists are replaced, not merged:
    // default.bpl is not in the file and is gone afterwards.
    const TRun run = Run(L"/apply client.vorpl");

    EXPECT_EQ(run.ExitCode, 0u) << run.Err;
    // The machine's entry, shown switched off there, now is the user's.
    EXPECT_EQ(DefaultLists(), (TKeyDump{
                                  {L"Disabled IDE Packages|D:\\Lib\\machine.bpl", L"Machine"},
                                  {L"Known Packages|D:\\Lib\\both.bpl", L"Both"},
                                  {L"Disabled Packages\\Delphi|D:\\Lib\\client.bpl", L"Client only"},
                              }));
    EXPECT_EQ(ClientLists(), client);
}

TEST_F(EnvironmentTest, AnEnvironmentTheIdeNeverMadeEndsWithOneAndItsMessage)
{
    AddEntries();

    const TRun run = Run(L"-rNowhere /list");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Out, L"");
    EXPECT_EQ(run.Err, L"You must run your RAD Studio 10.3 installation with -rNowhere at least once before "
                       L"using this environment.\r\n");
}

// Parking the machine's key takes the machine's entries away from every
// environment: the command says so and goes on.
TEST_F(EnvironmentTest, ParkingTheMachinesListsFromAnotherEnvironmentSaysTheyAreShared)
{
    AddEntries();
    const TKeyDump defaultBefore = DefaultLists();

    const TRun run = Run(L"-rClient /disable machine.bpl");

    EXPECT_EQ(run.ExitCode, 0u) << testing::PrintToString(run.Err);
    EXPECT_EQ(run.Out, L"switched off: 1\r\n");
    // The opening is spelled out because the full comparison below takes its text from
    // SharedMachineListsNote and would follow any change of wording there.
    EXPECT_TRUE(run.Err.starts_with(L"The machine's plugin lists are shared by all RAD Studio environments."))
        << testing::PrintToString(run.Err);
    EXPECT_EQ(run.Err, SharedMachineListsNote(ClientEnvironment) + L"\r\n");
    EXPECT_EQ(ParkedLists(), (TKeyDump{{L"Known IDE Packages|D:\\Lib\\machine.bpl", L"Machine"}}));
    EXPECT_EQ(MachineLists(), TKeyDump{});
    // The parked copy keeps its Known list name, while the user's copy goes to the matching
    // Disabled list.
    EXPECT_EQ(ClientLists(), (TKeyDump{
                                 {L"Disabled IDE Packages|D:\\Lib\\machine.bpl", L"Machine"},
                                 {L"Known Packages|D:\\Lib\\both.bpl", L"Both"},
                                 {L"Disabled Packages\\Delphi|D:\\Lib\\client.bpl", L"Client only"},
                             }));
    // The default environment loses the machine's entry too, yet gets no copy of it in its own
    // lists.
    EXPECT_EQ(DefaultLists(), defaultBefore);
}

} // namespace
