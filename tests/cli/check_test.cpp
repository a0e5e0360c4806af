// "/check": one tab-separated line per problem (group, file name, problem,
// details) and exit code 3 when there is one, 0 and no output when every
// switched-on entry will load.
#include "cliFixture.h"

#include "checks/unitAddinCheck.h"
#include "cli/unitCommandLine.h"
#include "common/unitPaths.h"

#include <algorithm>
#include <set>

using standin::PluginList;

namespace {

// Splits on CRLF into lines and each line on tabs into fields. Empty fields are kept, so a row's
// field count can be compared: "a\tb\r\n" gives one row of two fields, and no empty row follows
// the final CRLF.
std::vector<std::vector<std::wstring>> Lines(const std::wstring& Text)
{
    std::vector<std::vector<std::wstring>> lines;
    std::size_t start = 0;
    while (start < Text.size()) {
        const std::size_t end = Text.find(L"\r\n", start);
        // Without a closing CRLF, end is npos and the huge count is cut to what remains, so an
        // unterminated last line is still returned.
        const std::wstring line = Text.substr(start, end - start);
        std::vector<std::wstring>& fields = lines.emplace_back();
        // The test is <=, not <, so that a line ending in a tab yields its last, empty field. For
        // "a\tb", at goes 0, 2, 4 and stops past the size of 3; with no tab left, min takes the
        // line's end.
        for (std::size_t at = 0; at <= line.size();) {
            const std::size_t tab = std::min(line.find(L'\t', at), line.size());
            fields.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        start = end == std::wstring::npos ? Text.size() : end + 2;
    }
    return lines;
}

// Compares group, bare file name and kind of problem only. The details column must be there but
// its wording is not compared.
TEST_F(CliTest, CheckNamesEveryProblemAndExitsWithThree)
{
    const std::vector<standin::CheckAddin> entries =
        standin::LayOutCheckAddins(Installation().BinDir(), Scratch() + L"\\ThirdParty");
    ASSERT_FALSE(entries.empty());
    for (const standin::CheckAddin& entry : entries)
        AddUser(entry.List, L"", entry.Name, entry.Data);

    const TRun run = Run(L"/check");
    EXPECT_EQ(run.ExitCode, static_cast<DWORD>(ExitProblems));
    EXPECT_EQ(run.Err, L"");
    // A set drops the order of the lines and would also merge repeated ones; the real-layout test
    // below compares both.
    std::set<std::wstring> problems;
    for (const std::vector<std::wstring>& fields : Lines(run.Out)) {
        // Must stop the test when it fails, since fields 0 to 2 are indexed next.
        ASSERT_EQ(fields.size(), 4u) << testing::PrintToString(fields);
        problems.insert(fields[0] + L"|" + BareFileName(fields[1]) + L"|" + fields[2]);
    }
    // The explicit std::wstring is needed: a literal and a problem constant cannot be joined with
    // + as plain wide strings.
    const std::set<std::wstring> expected = {
        L"Design|Acme64.bpl|" + std::wstring(ProblemNotModule),
        L"Design|AcmeChain260.bpl|" + std::wstring(ProblemDependency),
        L"Design|AcmeDupB260.bpl|" + std::wstring(ProblemDuplicateUnit),
        L"Design|AcmeLost260.bpl|" + std::wstring(ProblemDependency),
        L"Design|AcmeMissing260.bpl|" + std::wstring(ProblemFileMissing),
        L"Design|AcmeOld250.bpl|" + std::wstring(ProblemOtherVersion),
        L"Design|AcmePlain260.bpl|" + std::wstring(ProblemNotPackage),
        L"Design|AcmeRun260.bpl|" + std::wstring(ProblemRunOnly),
        L"Design|AcmeTwice260.bpl|" + std::wstring(ProblemLoadedTwice),
        L"Expert|AcmeNoWizard.dll|" + std::wstring(ProblemNotExpert),
    };
    EXPECT_EQ(problems, expected);
}

TEST_F(CliTest, CheckWithoutProblemsSaysNothingAndExitsWithZero)
{
    const std::vector<standin::CheckAddin> entries =
        standin::LayOutCheckAddins(Installation().BinDir(), Scratch() + L"\\ThirdParty");
    // The whole set is laid out on disk, but just the good package and the good expert are listed,
    // so the faulty files beside them must not be reported.
    for (const standin::CheckAddin& entry : entries)
        if (entry.File.ends_with(L"AcmeGood260.bpl") || entry.File.ends_with(L"AcmeWizard.dll"))
            AddUser(entry.List, L"", entry.Name, entry.Data);
    const TRun run = Run(L"/check");
    EXPECT_EQ(run.ExitCode, 0u);
    // Joined, so that one comparison shows both streams to be empty.
    EXPECT_EQ(run.Out + run.Err, L"");
    // An environment name that does not exist gives 1, distinct from the 3 for problems found.
    EXPECT_EQ(Run(L"/check -rNoSuchEnvironment").ExitCode, 1u);
}

// The real-layout set: exactly one line per kind of problem per entry, in
// the IDE's load order, and none for the good ones.
TEST_F(CliTest, CheckOnRealLayoutModulesGivesExactlyTheExpectedLines)
{
    const std::wstring folder = Scratch() + L"\\Real\\";
    const std::vector<standin::CheckAddin> entries = standin::LayOutRealAddins(Installation().BinDir(), Scratch() + L"\\Real");
    ASSERT_FALSE(entries.empty());
    for (const standin::CheckAddin& entry : entries)
        AddUser(entry.List, L"", entry.Name, entry.Data);

    const TRun run = Run(L"/check");
    EXPECT_EQ(run.ExitCode, static_cast<DWORD>(ExitProblems));
    EXPECT_EQ(run.Err, L"");
    // Builds a row in the order the command prints its columns; the file column is the full path,
    // hence the folder with its trailing backslash.
    const auto line = [&](const wchar_t* Group, const wchar_t* File, const wchar_t* Problem,
                          const std::wstring& Details) {
        return std::vector<std::wstring>{Group, folder + File, Problem, Details};
    };
    // A vector of rows, so order and repeats count: the IDE package comes first, the expert last.
    // RealImplicitB260.bpl clashes with two packages yet has a single row, its details joined by a
    // semicolon.
    const std::vector<std::vector<std::wstring>> expected = {
        line(L"IDE", L"RealIde260.bpl", ProblemDependency,
             L"needs RealComum260.bpl, which the IDE loads only later (" + folder + L"RealComum260.bpl)"),
        line(L"Design", L"RealD5Old50.bpl", ProblemOtherVersion,
             L"Built for Delphi 5 (vcl50.bpl); this IDE is 10.3 (vcl260.bpl)"),
        line(L"Design", L"RealEarly260.bpl", ProblemDependency,
             L"needs zzbase260.bpl, which the IDE loads only later (" + folder + L"ZzBase260.bpl)"),
        line(L"Design", L"RealHelper.dll", ProblemNotPackage, L"It is a DLL (library), not a package."),
        line(L"Design", L"RealImplicitB260.bpl", ProblemDuplicateUnit,
             L"Contains units RealImplicit.Shared, RealImplicit.Other, which RealImplicitA260.bpl also contains; "
             L"unit RealBase.Core, which RealBase260.bpl also contains"),
        line(L"Design", L"RealMissing260.bpl", ProblemDependency,
             L"needs RealGoneA260.bpl, RealGoneB260.bpl; RealChain260.bpl, which needs RealGoneC260.bpl: not found"),
        line(L"Design", L"RealPacked260.bpl", ProblemNotPackage,
             L"Its PACKAGEINFO resource cannot be decoded (the module may be packed)."),
        line(L"Design", L"RealRepeats260.bpl", ProblemDependency, L"needs RealGoneR260.bpl: not found"),
        line(L"Design", L"RealXE150.bpl", ProblemOtherVersion,
             L"Built for Delphi XE (rtl150.bpl, vcl150.bpl, designide150.bpl); this IDE is 10.3 (rtl260.bpl)"),
        line(L"Expert", L"RealLegacyExpert.dll", ProblemNotExpert,
             L"It is an expert for Delphi 7 or older (INITEXPERT0017); this IDE calls INITWIZARD0001."),
    };
    EXPECT_EQ(Lines(run.Out), expected);

    // A description shows as its author stored it, mis-encoded or not.
    const std::wstring relatorios = L"\tRelat\u00C3\u00B3rios \u2013 Relat\u00F3rios\t";
    const std::wstring list = Run(L"/list").Out;
    EXPECT_NE(list.find(relatorios + folder + L"RealRelatorios260.bpl"), std::wstring::npos) << list;
}

} // namespace
