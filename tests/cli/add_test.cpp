// "/add FILE...": one tab-separated line per file (group, file name, "added"
// or the reason), the values written as the IDE writes its own, and the
// exit code: 0 all added, 3 one added with problems, 1 one not added, 2 a
// usage error.
#include "cliFixture.h"

#include "cli/unitCommandAdd.h"
#include "cli/unitCommandLine.h"
#include "support/addinFiles.h"

using standin::PluginList;

namespace {

class CliAddTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        ASSERT_TRUE(testsupport::WriteAddinFiles(Installation().BinDir(), Scratch() + L"\\ThirdParty"));
    }
    std::wstring In(const std::wstring& File) const { return Scratch() + L"\\ThirdParty\\" + File; }
    static std::wstring Quoted(const std::wstring& Path) { return L"\"" + Path + L"\""; }
};

TEST_F(CliAddTest, AllAddedWritesTheValuesAndExitsWithZero)
{
    // Names relative to the current folder are taken as the shell means them.
    const TRun run = Run(L"/add ThirdParty\\AcmeNew260.bpl " + Quoted(In(L"AcmeWizard.dll")));
    EXPECT_EQ(run.ExitCode, static_cast<DWORD>(ExitDone)) << run.Err;
    EXPECT_EQ(run.Err, L"");
    EXPECT_EQ(Lines(run.Out), (std::vector<std::wstring>{L"Design\t" + In(L"AcmeNew260.bpl") + L"\tadded",
                                                          L"Expert\t" + In(L"AcmeWizard.dll") + L"\tadded"}));
    EXPECT_EQ(DefaultLists(), (TKeyDump{{L"Known Packages|" + In(L"AcmeNew260.bpl"), L"Stand-in AcmeNew260.bpl"},
                                        {L"Experts|AcmeWizard", In(L"AcmeWizard.dll")}}));

    // Again: listed already, nothing to do.
    const TRun again = Run(L"/add " + Quoted(In(L"AcmeNew260.bpl")));
    EXPECT_EQ(again.ExitCode, static_cast<DWORD>(ExitDone));
    EXPECT_EQ(Lines(again.Out), std::vector<std::wstring>{L"Design\t" + In(L"AcmeNew260.bpl") + L"\talready listed"});
    EXPECT_EQ(DefaultLists().size(), 2u);
}

TEST_F(CliAddTest, ProblemsOrRefusalsGiveTheirLinesAndExitCodes)
{
    struct TCase {
        std::vector<std::wstring> Files;
        DWORD ExitCode;
        std::vector<std::wstring> Lines;
        std::size_t Written; // values in the user's lists afterwards
    };
    const std::wstring lost = In(L"AcmeLost260.bpl");
    const std::wstring wide = In(L"Acme64.bpl");
    const std::wstring good = In(L"AcmeNew260.bpl");
    const TCase cases[] = {
        {{lost}, ExitProblems, {L"Design\t" + lost + L"\tadded\tMissing dependency: needs acmegone260.bpl: not found"}, 1},
        // The good file is added; the one that cannot be is said so.
        {{wide, good},
         ExitRefused,
         {L"\t" + wide + L"\tThe module is built for another processor (64-bit or other): the IDE cannot load it.",
          L"Design\t" + good + L"\tadded"},
         2},
        {{In(L"AcmeGone260.bpl")}, ExitRefused, {L"\t" + In(L"AcmeGone260.bpl") + L"\tCannot find the file specified."}, 2},
    };
    for (const TCase& test : cases) {
        std::wstring arguments = L"/add";
        for (const std::wstring& file : test.Files)
            arguments += L" " + Quoted(file);
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, test.ExitCode) << testing::PrintToString(arguments);
        EXPECT_EQ(Lines(run.Out), test.Lines) << testing::PrintToString(arguments);
        EXPECT_EQ(DefaultLists().size(), test.Written) << testing::PrintToString(arguments);
    }
}

TEST_F(CliAddTest, UsageErrorsExitWithTwoAndChangeNothing)
{
    const std::wstring file = Quoted(In(L"AcmeNew260.bpl"));
    for (const std::wstring& arguments : std::vector<std::wstring>{L"/add", L"/add /list", L"/elevate /add " + file,
                                                                  L"/add " + file + L" /check"}) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, static_cast<DWORD>(ExitBadInput)) << testing::PrintToString(arguments);
        EXPECT_NE(run.Err.find(L"Usage:"), std::wstring::npos) << testing::PrintToString(arguments);
    }
    EXPECT_TRUE(DefaultLists().empty());
    EXPECT_NE(Run(L"/?").Out.find(L"/add FILE..."), std::wstring::npos);
}

// -r<Name>: the environment's own lists take the entries.
TEST_F(CliAddTest, AnEnvironmentsListsTakeTheEntries)
{
    const TRun run = Run(L"-r" + ClientEnvironment + L" /add " + Quoted(In(L"AcmeNew260.bpl")));
    EXPECT_EQ(run.ExitCode, static_cast<DWORD>(ExitDone)) << run.Err;
    EXPECT_EQ(ClientLists(), (TKeyDump{{L"Known Packages|" + In(L"AcmeNew260.bpl"), L"Stand-in AcmeNew260.bpl"}}));
    EXPECT_TRUE(DefaultLists().empty());
}

} // namespace
