// The add-in check on the stand-in's real modules: every kind of fault is
// found with its wording and nothing is said of the good package and
// expert; switched-off entries are checked only when asked for; each
// module is read once however many entries need it.
#include "../plugins/pluginsFixture.h"

#include "checks/unitAddinCheck.h"
#include "common/unitPaths.h"
#include "standin/layout.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"

#include <algorithm>
#include <tuple>

namespace {

using TFound = std::tuple<std::wstring, std::wstring, std::wstring>; // file, problem, details

class AddinCheckTest : public PluginsTest {
protected:
    void SetUp() override
    {
        PluginsTest::SetUp();
        FFolder = Root() + L"\\ThirdParty";
        FEntries = standin::LayOutCheckAddins(StudioBinDir, FFolder);
        ASSERT_FALSE(FEntries.empty());
        for (const standin::CheckAddin& entry : FEntries)
            ASSERT_TRUE(standin::AddEntry(standin::Hive::User, entry.List, L"", entry.Name, entry.Data));
        Load();
    }
    std::vector<TFound> Found(const std::vector<TAddinProblem>& Problems)
    {
        std::vector<TFound> found;
        for (const TAddinProblem& problem : Problems) {
            const std::wstring path = AddinPath(*problem.Plugin);
            const std::wstring folder = path.find(L"\\Copy\\") != std::wstring::npos ? L"Copy\\" : L"";
            found.emplace_back(folder + BareFileName(path), problem.Problem, problem.Details);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::wstring FFolder;
    std::vector<standin::CheckAddin> FEntries;
};

TEST_F(AddinCheckTest, EveryKindOfFaultIsFoundAndTheGoodOnesPass)
{
    TAddinCheck check(TModuleSearch::OfStudio());
    std::vector<TFound> expected = {
        {L"Acme64.bpl", ProblemNotModule,
         L"The module is built for another processor (64-bit or other): the IDE cannot load it."},
        {L"AcmeChain260.bpl", ProblemDependency, L"needs acmecore260.bpl, which needs acmebase260.bpl: not found"},
        {L"AcmeDupB260.bpl", ProblemDuplicateUnit, L"Contains unit AcmeShared, which AcmeDupA260.bpl also contains"},
        {L"AcmeLost260.bpl", ProblemDependency, L"needs acmegone260.bpl: not found"},
        {L"AcmeMissing260.bpl", ProblemFileMissing, L"Cannot find the file specified."},
        {L"AcmeNoWizard.dll", ProblemNotExpert, L"It does not export the IDE's entry point INITWIZARD0001."},
        {L"AcmeOld250.bpl", ProblemOtherVersion, L"Built for Delphi 10.2 Tokyo (rtl250.bpl); this IDE is 10.3 (rtl260.bpl)"},
        {L"AcmePlain260.bpl", ProblemNotPackage, L"It has no PACKAGEINFO resource."},
        {L"AcmeRun260.bpl", ProblemRunOnly, L"The package is built for run time only: the IDE cannot install it."},
        {L"Copy\\AcmeTwice260.bpl", ProblemLoadedTwice, L"Also switched on from " + FFolder},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Found(check.Check(Model())), expected);
}

TEST_F(AddinCheckTest, SwitchedOffEntriesAreCheckedOnlyWhenAskedFor)
{
    for (TPluginGroupType type : AllPluginGroupTypes)
        for (int index = 0; index < Group(type).Count(); ++index)
            Group(type).Enable(Group(type).Items(index), false);
    TAddinCheck check(TModuleSearch::OfStudio());
    EXPECT_TRUE(check.Check(Model()).empty());
    // Each entry alone: no unit or file is shared with another switched-on one.
    const std::vector<TFound> found = Found(check.Check(Model(), true));
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [](const TFound& f) { return std::get<1>(f) == ProblemDuplicateUnit ||
                                                         std::get<1>(f) == ProblemLoadedTwice; }),
              0);
    EXPECT_EQ(found.size(), 8u);
}

TEST_F(AddinCheckTest, EachModuleIsReadOnce)
{
    TAddinCheck check(TModuleSearch::OfStudio());
    check.Check(Model());
    const int read = check.FilesRead();
    // The entries' own files and the IDE's packages they lead to.
    EXPECT_GE(read, 14);
    EXPECT_LE(read, 20);
    check.Check(Model());
    EXPECT_EQ(check.FilesRead(), read);
}

// A dependency is found where the IDE's process finds it, in a folder of
// the user's PATH (its variables expanded); the entry's own folder counts
// only when it is one of the search folders.
TEST_F(AddinCheckTest, DependenciesAreFoundOnTheUsersPathAndNotBesideTheEntry)
{
    const std::wstring onPath = Root() + L"\\OnPath";
    ASSERT_TRUE(standin::WriteModuleFile(onPath + L"\\acmegone260.bpl", {}));
    ASSERT_TRUE(standin::WriteModuleFile(FFolder + L"\\acmebase260.bpl", {}));
    TRegKey environment;
    ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, L"Environment", environment));
    std::wstring saved;
    const bool hadPath = RegReadString(environment, L"Path", saved);
    SetEnvironmentVariableW(L"VORLANE_ON_PATH", onPath.c_str());
    ASSERT_TRUE(RegWriteString(environment, L"Path", L"C:\\Nowhere;%VORLANE_ON_PATH%"));
    const std::vector<TFound> found = Found(TAddinCheck(TModuleSearch::OfStudio()).Check(Model()));
    if (hadPath)
        RegWriteString(environment, L"Path", saved);
    else
        RegRemoveValue(environment, L"Path");
    const auto about = [&](const std::wstring& File) {
        return std::ranges::any_of(found, [&](const TFound& f) { return std::get<0>(f) == File; });
    };
    EXPECT_FALSE(about(L"AcmeLost260.bpl")) << "found on the user's PATH";
    EXPECT_TRUE(about(L"AcmeChain260.bpl")) << "beside the entry is not where the IDE looks";

    TModuleSearch search = TModuleSearch::OfStudio();
    search.Folders.push_back(FFolder);
    const std::vector<TFound> withFolder = Found(TAddinCheck(search).Check(Model()));
    EXPECT_FALSE(std::ranges::any_of(withFolder, [](const TFound& f) { return std::get<0>(f) == L"AcmeChain260.bpl"; }));
}

// The findings of earlier checks are kept by file: a second check reads no
// unchanged file and finds the same, and a file written since is read again.
TEST_F(AddinCheckTest, ASecondCheckReadsOnlyTheFilesThatChanged)
{
    std::vector<TFound> found;
    {
        TAddinCheck first(TModuleSearch::OfStudio(), true);
        found = Found(first.Check(Model()));
        EXPECT_GE(first.FilesRead(), 14);
    }
    {
        TAddinCheck second(TModuleSearch::OfStudio(), true);
        EXPECT_EQ(Found(second.Check(Model())), found);
        EXPECT_EQ(second.FilesRead(), 0);
    }
    const std::wstring touched = FFolder + L"\\AcmeLost260.bpl";
    const HANDLE file = CreateFileW(touched.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    time.dwHighDateTime += 1; // well past the time it had
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    TAddinCheck third(TModuleSearch::OfStudio(), true);
    EXPECT_EQ(Found(third.Check(Model())), found);
    EXPECT_EQ(third.FilesRead(), 1);
}

} // namespace
