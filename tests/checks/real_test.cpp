// The add-in check on modules laid out as real packages and experts are
// (standin/layout/realModules.h): each entry gives exactly its lines, good
// ones none; a dependency is had from an entry that loads earlier, in the
// IDE's load order, and one that only a later entry has is said so; the
// IDE's own PATH override decides where modules are found.
#include "../plugins/pluginsFixture.h"

#include "checks/unitAddinCheck.h"
#include "checks/unitModuleImports.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "plugins/unitMacros.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"

#include <algorithm>
#include <map>

namespace {

using TLines = std::vector<std::pair<std::wstring, std::wstring>>; // problem, details

class RealAddinsTest : public PluginsTest {
protected:
    void SetUp() override
    {
        PluginsTest::SetUp();
        FFolder = Root() + L"\\Real";
        FEntries = standin::LayOutRealAddins(StudioBinDir, FFolder);
        ASSERT_FALSE(FEntries.empty());
        for (const standin::CheckAddin& entry : FEntries)
            ASSERT_TRUE(standin::AddEntry(standin::Hive::User, entry.List, L"", entry.Name, entry.Data));
        Load();
    }
    // Every entry's lines, by file name.
    std::map<std::wstring, TLines> LinesByFile(const std::vector<TAddinProblem>& Problems)
    {
        std::map<std::wstring, TLines> lines;
        for (const standin::CheckAddin& entry : FEntries)
            lines[BareFileName(entry.File)];
        for (const TAddinProblem& problem : Problems)
            lines[BareFileName(problem.Path)].emplace_back(problem.Problem, problem.Details);
        return lines;
    }
    std::map<std::wstring, TLines> Checked() { return LinesByFile(TAddinCheck(TModuleSearch::OfStudio()).Check(Model())); }
    std::wstring In(const std::wstring& File) const { return FFolder + L"\\" + File; }
    PPlugin Entry(TPluginGroupType Type, const std::wstring& File)
    {
        const TPluginGroup& group = Group(Type);
        for (int index = 0; index < group.Count(); ++index)
            if (SameFileName(AddinPath(*group.Items(index)), In(File)))
                return group.Items(index);
        return nullptr;
    }

    std::wstring FFolder;
    std::vector<standin::CheckAddin> FEntries;
};

TEST_F(RealAddinsTest, EachEntryGivesExactlyItsLinesAndTheGoodOnesNone)
{
    const std::map<std::wstring, TLines> expected = {
        // SysInit in every module, "Sysinit" from C++Builder, DCP names with
        // 0 to 3 bytes of padding: nothing to say.
        {L"RealBase260.bpl", {}},
        {L"RealComum260.bpl", {}},
        {L"RealCpp260.bpl", {}},
        // Delphi 5: no DCP name, requires without ".bpl".
        {L"RealD5Old50.bpl", {{ProblemOtherVersion, L"Built for Delphi 5 (vcl50.bpl); this IDE is 10.3 (vcl260.bpl)"}}},
        // Requires a package it does not import: the import table is what loads.
        {L"RealDesign260.bpl", {}},
        {L"RealEarly260.bpl",
         {{ProblemDependency,
           L"needs zzbase260.bpl, which the IDE loads only later (" + In(L"ZzBase260.bpl") + L")"}}},
        {L"RealHelper.dll", {{ProblemNotPackage, L"It is a DLL (library), not a package."}}},
        {L"RealImplicitA260.bpl", {}},
        // Implicitly imported units clash like any other; one line names them all.
        {L"RealImplicitB260.bpl",
         {{ProblemDuplicateUnit, L"Contains units RealImplicit.Shared, RealImplicit.Other, which RealImplicitA260.bpl "
                                 L"also contains; unit RealBase.Core, which RealBase260.bpl also contains"}}},
        {L"RealMissing260.bpl",
         {{ProblemDependency,
           L"needs RealGoneA260.bpl, RealGoneB260.bpl; RealChain260.bpl, which needs RealGoneC260.bpl: not found"}}},
        // Needs an earlier entry of its list, which is on no search path.
        {L"RealNFe260.bpl", {}},
        {L"RealPacked260.bpl",
         {{ProblemNotPackage, L"Its PACKAGEINFO resource cannot be decoded (the module may be packed)."}}},
        {L"RealRelatorios260.bpl", {}},
        // 150 import descriptors of each name: each name said once.
        {L"RealRepeats260.bpl", {{ProblemDependency, L"needs RealGoneR260.bpl: not found"}}},
        // Weak packaged units are never duplicates.
        {L"RealWeakA260.bpl", {}},
        {L"RealWeakB260.bpl", {}},
        {L"RealXE150.bpl",
         {{ProblemOtherVersion,
           L"Built for Delphi XE (rtl150.bpl, vcl150.bpl, designide150.bpl); this IDE is 10.3 (rtl260.bpl)"}}},
        {L"ZzBase260.bpl", {}},
        // Known IDE Packages load before Known Packages.
        {L"RealIde260.bpl",
         {{ProblemDependency,
           L"needs RealComum260.bpl, which the IDE loads only later (" + In(L"RealComum260.bpl") + L")"}}},
        // A library's PACKAGEINFO in an expert; experts load after the packages.
        {L"RealExpert.dll", {}},
        {L"RealLegacyExpert.dll",
         {{ProblemNotExpert, L"It is an expert for Delphi 7 or older (INITEXPERT0017); this IDE calls INITWIZARD0001."}}},
    };
    EXPECT_EQ(Checked(), expected);
}

TEST_F(RealAddinsTest, DescriptionsShowAsTheirAuthorsStoredThem)
{
    const PPlugin entry = Entry(pgtDesign, L"RealRelatorios260.bpl");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Description, L"Relat\u00C3\u00B3rios \u2013 Relat\u00F3rios");
}

// Switched off, an entry is not in the process: what needs it finds it
// nowhere, however early it is listed.
TEST_F(RealAddinsTest, ASwitchedOffEntryProvidesNothing)
{
    Group(pgtDesign).Enable(Entry(pgtDesign, L"RealComum260.bpl"), false);
    const std::map<std::wstring, TLines> lines = Checked();
    for (const wchar_t* file : {L"RealNFe260.bpl", L"RealIde260.bpl", L"RealExpert.dll"})
        EXPECT_EQ(lines.at(file), (TLines{{ProblemDependency, L"needs RealComum260.bpl: not found"}})) << file;
}

// Names are 8-bit strings: UTF-8 where they are, else the ANSI code page.
TEST_F(RealAddinsTest, UnitNamesReadAsUtf8ElseInTheAnsiCodePage)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the ANSI name is spelt for code page 1252";
    standin::RealModule first;
    first.File = L"RealNamesA260.bpl";
    first.Imports = {"rtl260.bpl"};
    first.Units = {{"Relat\xC3\xB3rio.Utf8"}, {"Relat\xF3rio.Ansi"}};
    standin::RealModule second = first;
    second.File = L"RealNamesB260.bpl";
    for (const standin::RealModule& module : {first, second}) {
        ASSERT_TRUE(standin::WriteModuleFile(In(module.File), standin::RealPeModule(module)));
        ASSERT_TRUE(standin::AddEntry(standin::Hive::User, standin::PluginList::KnownPackages, L"", In(module.File),
                                      L"Names"));
    }
    Load();
    EXPECT_EQ(Checked().at(L"RealNamesB260.bpl"),
              (TLines{{ProblemDuplicateUnit, L"Contains units Relat\u00F3rio.Utf8, Relat\u00F3rio.Ansi, which "
                                             L"RealNamesA260.bpl also contains"}}));
}

// The order of the IDE's process: the lists by kind, each key's values in
// the registry's order before its personality sub-keys', and an entry
// switched on since the load after them; not the list's order.
TEST_F(PluginsTest, AddinEntriesComeInTheIdesLoadOrder)
{
    const std::wstring folder = Root() + L"\\Order\\";
    Put(HKEY_CURRENT_USER, StudioPath + L"Experts", L"Expert", folder + L"expert.dll");
    Put(HKEY_CURRENT_USER, StudioPath + L"Known Packages\\Delphi", folder + L"a.bpl", L"Alpha");
    Put(HKEY_CURRENT_USER, StudioPath + L"Known Packages", folder + L"b.bpl", L"Zulu");
    Put(HKEY_CURRENT_USER, StudioPath + L"Known Packages", folder + L"c.bpl", L"Yankee");
    Put(HKEY_LOCAL_MACHINE, StudioPath + L"Known Packages", folder + L"0early.bpl", L"Early");
    Put(HKEY_CURRENT_USER, StudioPath + L"Known IDE Packages", folder + L"ide.bpl", L"Xray");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, CollapseMacros(folder + L"0early.bpl")), true);
    std::vector<std::wstring> order;
    for (const TAddinEntry& entry : AddinEntries(Model()))
        order.push_back(BareFileName(entry.Path));
    EXPECT_EQ(order, (std::vector<std::wstring>{L"ide.bpl", L"b.bpl", L"c.bpl", L"a.bpl", L"0early.bpl",
                                                 L"expert.dll"}));
}

// Entries switched on together come in the order OK writes them: each
// after those of them it imports, whatever the list's order, so that the
// check and the save agree on what loads first.
TEST_F(PluginsTest, EntriesSwitchedOnTogetherComeInTheOrderOkWritesThem)
{
    const std::wstring folder = Root() + L"\\Order\\";
    standin::PeModule app, base;
    app.Imports = {"kernel32.dll", "zzbase.bpl"};
    ASSERT_TRUE(standin::WriteModuleFile(folder + L"app.bpl", app));
    ASSERT_TRUE(standin::WriteModuleFile(folder + L"zzbase.bpl", base));
    Put(HKEY_CURRENT_USER, StudioPath + L"Disabled Packages", folder + L"app.bpl", L"App");
    Put(HKEY_CURRENT_USER, StudioPath + L"Disabled Packages", folder + L"zzbase.bpl", L"Base");
    Load();
    Model().Hooks.ModuleImports = ModuleImportNames;
    for (const wchar_t* file : {L"app.bpl", L"zzbase.bpl"})
        Group(pgtDesign).Enable(Find(pgtDesign, CollapseMacros(folder + file)), true);
    std::vector<std::wstring> order;
    for (const TAddinEntry& entry : AddinEntries(Model()))
        order.push_back(BareFileName(entry.Path));
    EXPECT_EQ(order, (std::vector<std::wstring>{L"zzbase.bpl", L"app.bpl"}));
}

// Where the IDE's process finds a module: its PATH override in the IDE's
// "Environment Variables" key, with $(NAME) expanded, else the inherited PATH.
class ProcessPathTest : public PluginsTest {
protected:
    void SetUp() override
    {
        PluginsTest::SetUp();
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, L"Environment", FEnvironment));
        FHadPath = RegReadString(FEnvironment, L"Path", FSavedPath);
        FOnPath = Root() + L"\\OnPath";
        standin::RealModule needing;
        needing.File = L"RealNeedsPath260.bpl";
        needing.Imports = {"kernel32.dll", "realonpath260.bpl"};
        ASSERT_TRUE(standin::WriteModuleFile(FOnPath + L"\\realonpath260.bpl", {}));
        ASSERT_TRUE(standin::WriteModuleFile(Root() + L"\\Real\\" + needing.File, standin::RealPeModule(needing)));
        ASSERT_TRUE(standin::AddEntry(standin::Hive::User, standin::PluginList::KnownPackages, L"",
                                      Root() + L"\\Real\\" + needing.File, L"Needs its PATH"));
        Load();
    }
    void TearDown() override
    {
        if (FHadPath)
            RegWriteString(FEnvironment, L"Path", FSavedPath);
        else
            RegRemoveValueIfPresent(FEnvironment, L"Path");
        RegDeleteKeyTree(HKEY_CURRENT_USER, VariablesKey());
        SetEnvironmentVariableW(L"VORLANE_ON_PATH", nullptr);
        PluginsTest::TearDown();
    }
    static std::wstring VariablesKey() { return StudioUserKey() + L"\\Environment Variables"; }
    bool Found() { return TAddinCheck(TModuleSearch::OfStudio()).Check(Model()).empty(); }

    TRegKey FEnvironment;
    bool FHadPath = false;
    std::wstring FSavedPath;
    std::wstring FOnPath;
};

TEST_F(ProcessPathTest, TheIdesOverrideDecidesWhereModulesAreFound)
{
    struct TCase {
        const wchar_t* UserPath;                                      // "" for none
        std::vector<std::pair<const wchar_t*, std::wstring>> Variables; // the IDE's key; none: no override
        bool Found;
    };
    const std::wstring onPath = FOnPath;
    const std::wstring relative = onPath.substr(Root().size()); // "\OnPath"
    const TCase cases[] = {
        {L"%VORLANE_ON_PATH%", {}, true},
        {L"%VORLANE_ON_PATH%", {{L"PATH", L"C:\\Nowhere"}}, false},
        {L"%VORLANE_ON_PATH%", {{L"Path", L"C:\\Nowhere;$(PATH)"}}, true},
        {L"", {{L"PATH", L"$(BDS)" + relative}}, true},
        {L"", {{L"PATH", L"$(VORLANE_ON_PATH)"}}, true},
        {L"", {{L"PATH", L"C:\\Nowhere;$(LIBS)"}, {L"LIBS", onPath}}, true},
        {L"", {{L"PATH", L"$(NO_SUCH_NAME)" + relative}}, false},
    };
    SetEnvironmentVariableW(L"VORLANE_ON_PATH", onPath.c_str());
    for (const TCase& test : cases) {
        ASSERT_TRUE(RegWriteString(FEnvironment, L"Path", test.UserPath));
        RegDeleteKeyTree(HKEY_CURRENT_USER, VariablesKey());
        for (const auto& [name, value] : test.Variables) {
            TRegKey variables;
            ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, VariablesKey(), variables));
            ASSERT_TRUE(RegWriteString(variables, name, value));
        }
        EXPECT_EQ(Found(), test.Found) << testing::PrintToString(test.UserPath) << " "
                                       << (test.Variables.empty() ? "" : testing::PrintToString(test.Variables[0].second));
    }
}

} // namespace
