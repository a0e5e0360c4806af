// Adding add-ins from their files, on modules laid out as real packages and
// experts are: each file is examined before it is added (its group from
// the module itself, a refusal with its reason, an entry that lists it
// already) and checked in the context of the current list; what is added
// is pending until OK, which writes exactly the IDE's own values.
#include "../plugins/pluginsFixture.h"

#include "checks/unitAddinFiles.h"
#include "common/unitHandles.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "plugins/unitMacros.h"
#include "plugins/unitRegistryPlan.h"
#include "settings/unitCache.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"

#include <algorithm>
#include <fstream>

namespace {

using standin::RealModule;
using TFindings = std::vector<std::pair<std::wstring, std::wstring>>; // problem, details

RealModule Package(const std::wstring& File, std::vector<std::string> Imports, std::vector<std::string> Units,
                   std::uint32_t Flags = standin::RealKindPackage | standin::RealForDelphi)
{
    RealModule module;
    module.File = File;
    module.Flags = Flags;
    module.Imports = std::move(Imports);
    for (std::string& unit : Units)
        module.Units.push_back({std::move(unit)});
    module.Requires = {"rtl260.bpl"};
    const std::wstring stem = File.substr(0, File.find(L'.'));
    module.DcpName.assign(stem.begin(), stem.end());
    module.Description = u"Stand-in " + std::u16string(File.begin(), File.end());
    return module;
}

RealModule Library(const std::wstring& File, std::vector<std::string> Exports)
{
    RealModule module;
    module.File = File;
    module.Flags = standin::RealKindLibrary | standin::RealForDelphi;
    module.Imports = {"rtl260.bpl", "kernel32.dll"};
    module.Exports = std::move(Exports);
    module.Units = {{"Main", standin::RealUnitMain}};
    return module;
}

std::string Stem(const std::wstring& File)
{
    const std::wstring stem = File.substr(0, File.find(L'.'));
    return std::string(stem.begin(), stem.end());
}

TFindings FindingsOf(const TAddinFile& File)
{
    TFindings findings;
    for (const TAddinProblem& finding : File.Findings)
        findings.emplace_back(finding.Problem, finding.Details);
    return findings;
}

class AddFilesTest : public PluginsTest {
protected:
    void SetUp() override
    {
        PluginsTest::SetUp();
        for (const RealModule& module : standin::RealBinModules())
            ASSERT_TRUE(standin::WriteModuleFile(BinFile(module.File), standin::RealPeModule(module)));
        // The list as found: a package whose units a new one may repeat, one
        // that needs a package nobody lists yet, and a package of a name
        // that a new file has too, switched off in another folder.
        ListPackage(Old(L"RealBase260.bpl"), Package(L"RealBase260.bpl", {"rtl260.bpl"}, {"RealBase.Core"}), true);
        ListPackage(Old(L"RealEarly260.bpl"), Package(L"RealEarly260.bpl", {"rtl260.bpl", "zzbase260.bpl"}, {"RealEarly"}),
                    true);
        ListPackage(Old(L"RealTwin260.bpl"), Package(L"RealTwin260.bpl", {"rtl260.bpl"}, {"RealTwinOld"}), false);
        ListExpert(L"RealWizard", Old(L"RealWizard.dll"), Library(L"RealWizard.dll", {"INITWIZARD0001"}));
    }
    std::wstring Old(const std::wstring& File) const { return Root() + L"\\Old\\" + File; }
    std::wstring New(const std::wstring& File) const { return Root() + L"\\New\\" + File; }
    void ListPackage(const std::wstring& Path, const RealModule& Module, bool On)
    {
        ASSERT_TRUE(standin::WriteModuleFile(Path, standin::RealPeModule(Module)));
        Put(HKEY_CURRENT_USER, StudioPath + (On ? L"Known Packages" : L"Disabled Packages"), Path, L"Listed");
    }
    void ListExpert(const std::wstring& Name, const std::wstring& Path, const RealModule& Module)
    {
        ASSERT_TRUE(standin::WriteModuleFile(Path, standin::RealPeModule(Module)));
        Put(HKEY_CURRENT_USER, StudioPath + L"Experts", Name, Path);
    }
    static void Write(const std::wstring& Path, const RealModule& Module)
    {
        ASSERT_TRUE(standin::WriteModuleFile(Path, standin::RealPeModule(Module)));
    }
    std::vector<TAddinFile> Examined(const std::vector<std::wstring>& Paths)
    {
        TAddinCheck check(TModuleSearch::OfStudio());
        std::vector<TAddinFile> files = ExamineAddinFiles(Model(), Paths, check);
        CheckAddinFiles(Model(), files, check);
        return files;
    }
    static const TAddinFile& Of(const std::vector<TAddinFile>& Files, const std::wstring& Path)
    {
        const auto found =
            std::ranges::find_if(Files, [&](const TAddinFile& File) { return SameFileName(File.Path, Path); });
        EXPECT_NE(found, Files.end()) << testing::PrintToString(Path);
        static const TAddinFile none;
        return found == Files.end() ? none : *found;
    }
    std::vector<TPlugin*> AddAll(const std::vector<TAddinFile>& Files)
    {
        std::vector<const TAddinFile*> all;
        for (const TAddinFile& file : Files)
            all.push_back(&file);
        return AddAddinFiles(Model(), all);
    }
};

// Each kind of file: where it goes or why not, and what the check finds
// for it with the list as it is and the other files added too.
TEST_F(AddFilesTest, EachFileGetsItsGroupOrItsReasonAndTheChecksFindings)
{
    constexpr std::uint32_t package = standin::RealKindPackage | standin::RealForDelphi;
    Write(New(L"NewDesign260.bpl"), Package(L"NewDesign260.bpl", {"rtl260.bpl", "designide260.bpl"}, {"NewDesign"},
                                            package | standin::RealDesignOnly));
    Write(New(L"NewExpert.dll"), Library(L"NewExpert.dll", {"INITWIZARD0001"}));
    Write(New(L"NewRun260.bpl"), Package(L"NewRun260.bpl", {"rtl260.bpl"}, {"NewRun"}, package | standin::RealRunOnly));
    Write(New(L"NewLibrary.dll"), Library(L"NewLibrary.dll", {"HelperFunction"}));
    Write(New(L"NewLegacy.dll"), Library(L"NewLegacy.dll", {"INITEXPERT0017"}));
    RealModule wide = Package(L"New64.bpl", {"kernel32.dll"}, {"New64"});
    wide.X86 = false;
    Write(New(L"New64.bpl"), wide);
    std::ofstream(New(L"NotModule.bpl").c_str()) << "not a module";
    Write(New(L"NewLost260.bpl"), Package(L"NewLost260.bpl", {"rtl260.bpl", "newgone260.bpl"}, {"NewLost"}));
    Write(New(L"NewXE150.bpl"), Package(L"NewXE150.bpl", {"rtl150.bpl"}, {"NewXE"}));
    Write(New(L"NewDup260.bpl"), Package(L"NewDup260.bpl", {"rtl260.bpl"}, {"NewDup", "RealBase.Core"}));
    Write(New(L"RealTwin260.bpl"), Package(L"RealTwin260.bpl", {"rtl260.bpl"}, {"RealTwin"}));
    Write(New(L"ZzBase260.bpl"), Package(L"ZzBase260.bpl", {"rtl260.bpl"}, {"ZzBase"}));
    Load();

    struct TCase {
        std::wstring Path;
        TAddinFileState State;
        TPluginGroupType Group;
        TFindings Findings;
    };
    const TCase cases[] = {
        {New(L"NewDesign260.bpl"), TAddinFileState::Addable, pgtDesign, {}},
        {New(L"NewExpert.dll"), TAddinFileState::Addable, pgtExpert, {}},
        {New(L"NewRun260.bpl"), TAddinFileState::Refused, pgtDesign, {{ProblemRunOnly, RunOnlyDetails}}},
        {New(L"NewLibrary.dll"), TAddinFileState::Refused, pgtDesign,
         {{ProblemNeither, L"It is a DLL (library), not a package. It does not export the IDE's entry point "
                           L"INITWIZARD0001 either."}}},
        {New(L"NewLegacy.dll"), TAddinFileState::Refused, pgtDesign, {{ProblemNotExpert, LegacyExpertDetails}}},
        {New(L"New64.bpl"), TAddinFileState::Refused, pgtDesign,
         {{ProblemNotModule, L"The module is built for another processor (64-bit or other): the IDE cannot load it."}}},
        {New(L"NotModule.bpl"), TAddinFileState::Refused, pgtDesign,
         {{ProblemNotModule, L"The file is not a Windows module: the IDE cannot load it."}}},
        {New(L"Gone260.bpl"), TAddinFileState::Refused, pgtDesign,
         {{ProblemFileMissing, L"Cannot find the file specified."}}},
        {New(L"NewLost260.bpl"), TAddinFileState::Addable, pgtDesign,
         {{ProblemDependency, L"needs newgone260.bpl: not found"}}},
        {New(L"NewXE150.bpl"), TAddinFileState::Addable, pgtDesign,
         {{ProblemOtherVersion, L"Built for Delphi XE (rtl150.bpl); this IDE is 10.3 (rtl260.bpl)"}}},
        {New(L"NewDup260.bpl"), TAddinFileState::Addable, pgtDesign,
         {{ProblemDuplicateUnit, L"Contains unit RealBase.Core, which RealBase260.bpl also contains"}}},
        {New(L"RealTwin260.bpl"), TAddinFileState::Addable, pgtDesign,
         {{ProblemSameName, L"Also listed from " + Root() + L"\\Old (switched off)"}}},
        // A package that an entry loaded earlier needs: added now, it loads after it.
        {New(L"ZzBase260.bpl"), TAddinFileState::Addable, pgtDesign,
         {{ProblemDependency, L"For RealEarly260.bpl: needs zzbase260.bpl, which the IDE loads only later (" +
                                  New(L"ZzBase260.bpl") + L")"}}},
        {Old(L"RealBase260.bpl"), TAddinFileState::Listed, pgtDesign, {}},
        {Old(L"RealWizard.dll"), TAddinFileState::Listed, pgtExpert, {}},
    };
    std::vector<std::wstring> paths;
    for (const TCase& test : cases)
        paths.push_back(test.Path);
    paths.push_back(New(L"NewDesign260.bpl")); // named twice: examined once
    const std::vector<TAddinFile> files = Examined(paths);
    ASSERT_EQ(files.size(), std::size(cases));
    for (const TCase& test : cases) {
        const TAddinFile& file = Of(files, test.Path);
        EXPECT_EQ(file.State, test.State) << testing::PrintToString(test.Path);
        if (test.State != TAddinFileState::Refused) {
            EXPECT_EQ(file.Group, test.Group) << testing::PrintToString(test.Path);
        }
        EXPECT_EQ(FindingsOf(file), test.Findings) << testing::PrintToString(test.Path);
    }
    EXPECT_EQ(Of(files, Old(L"RealBase260.bpl")).Entry, Find(pgtDesign, CollapseMacros(Old(L"RealBase260.bpl"))));
}

// The group and the text of a file come from the module, as the list would
// show them: a package's description, an expert's value name made unique.
TEST_F(AddFilesTest, DescriptionsAreTheListsAndExpertNamesAreMadeUnique)
{
    Write(New(L"Described260.bpl"), Package(L"Described260.bpl", {"rtl260.bpl"}, {"Described"}));
    RealModule plain = Package(L"Plain260.bpl", {"rtl260.bpl"}, {"Plain"});
    plain.Description.clear();
    Write(New(L"Plain260.bpl"), plain);
    Write(New(L"RealWizard.dll"), Library(L"RealWizard.dll", {"INITWIZARD0001"}));
    Write(Root() + L"\\Other\\RealWizard.dll", Library(L"RealWizard.dll", {"INITWIZARD0001"}));
    Load();
    const std::vector<TAddinFile> files = Examined(
        {New(L"Described260.bpl"), New(L"Plain260.bpl"), New(L"RealWizard.dll"), Root() + L"\\Other\\RealWizard.dll"});
    EXPECT_EQ(Of(files, New(L"Described260.bpl")).Caption, L"Stand-in Described260.bpl");
    EXPECT_EQ(Of(files, New(L"Described260.bpl")).Description, L"Stand-in Described260.bpl");
    // Without any description a package shows its name.
    EXPECT_EQ(Of(files, New(L"Plain260.bpl")).Caption, L"Plain260");
    EXPECT_EQ(Of(files, New(L"RealWizard.dll")).Description, L"RealWizard (2)");
    EXPECT_EQ(Of(files, Root() + L"\\Other\\RealWizard.dll").Description, L"RealWizard (3)");
    EXPECT_EQ(FindingsOf(Of(files, New(L"RealWizard.dll"))),
              (TFindings{{ProblemSameName, L"Also listed from " + Root() + L"\\Old"}}));
}

// Files added together are each other's context: one needing another is
// written after it; a package moved to the IDE packages loads before the
// design-time ones it needs, and both are told.
TEST_F(AddFilesTest, FilesAddedTogetherAreEachOthersContext)
{
    Write(New(L"AaUser260.bpl"), Package(L"AaUser260.bpl", {"rtl260.bpl", "zzlib260.bpl"}, {"AaUser"}));
    Write(New(L"ZzLib260.bpl"), Package(L"ZzLib260.bpl", {"rtl260.bpl"}, {"ZzLib"}));
    Load();
    TAddinCheck check(TModuleSearch::OfStudio());
    std::vector<TAddinFile> files = ExamineAddinFiles(Model(), {New(L"AaUser260.bpl"), New(L"ZzLib260.bpl")}, check);
    CheckAddinFiles(Model(), files, check);
    EXPECT_EQ(FindingsOf(files[0]), TFindings{});
    EXPECT_EQ(FindingsOf(files[1]), TFindings{});

    files[0].Group = pgtIDE;
    CheckAddinFiles(Model(), files, check);
    const std::wstring details =
        L"needs zzlib260.bpl, which the IDE loads only later (" + New(L"ZzLib260.bpl") + L")";
    EXPECT_EQ(FindingsOf(files[0]), (TFindings{{ProblemDependency, details}}));
    EXPECT_EQ(FindingsOf(files[1]), (TFindings{{ProblemDependency, L"For AaUser260.bpl: " + details}}));

    // Added, each carries its findings for the list's mark and tip.
    const std::vector<TPlugin*> added = AddAll(files);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->GroupType, pgtIDE);
    EXPECT_EQ(added[0]->CheckProblems, std::wstring(ProblemDependency) + L": " + details);
}

// Added entries are switched on and pending like any change; OK writes
// exactly the IDE's own values: a package named by its file with the IDE's
// macros folded in, its data the description; an expert named as above,
// its data the file. Only the files added are read.
TEST_F(AddFilesTest, OkWritesExactlyTheIdesValuesWithItsMacrosFolded)
{
    const std::wstring common = StudioCommonDir + L"\\Bpl\\Common260.bpl";
    const std::wstring lib = Root() + L"\\Lib\\Lib260.bpl";
    const std::wstring bin = BinFile(L"InBin260.bpl");
    // Beside the root, in a folder whose name begins as the root's does.
    const std::wstring elsewhere = Root() + L"Beside\\Elsewhere260.bpl";
    const TScopeGuard removeBeside([this] { testsupport::RemoveTree(Root() + L"Beside"); });
    for (const std::wstring& path : {common, lib, bin, elsewhere})
        Write(path, Package(BareFileName(path), {"rtl260.bpl"}, {Stem(BareFileName(path))}));
    Write(New(L"NewExpert.dll"), Library(L"NewExpert.dll", {"INITWIZARD0001"}));
    Load();
    const TValues before = Values(HKEY_CURRENT_USER, StudioPath + L"Known Packages");
    const int opened = PackageFileOpenCount();

    const std::vector<TAddinFile> files = Examined({common, lib, bin, elsewhere, New(L"NewExpert.dll")});
    const std::vector<TPlugin*> added = AddAll(files);
    ASSERT_EQ(added.size(), 5u);
    EXPECT_EQ(PackageFileOpenCount() - opened, 5) << "each file added is read for its text once";
    for (const TPlugin* entry : added) {
        EXPECT_TRUE(entry->Enabled);
        EXPECT_TRUE(entry->Added);
    }
    EXPECT_TRUE(Model().Changed());
    // The review shows the writes.
    const std::vector<TChangeLine> lines = DescribePlan(Model().PlanSave());
    EXPECT_TRUE(std::ranges::any_of(lines, [](const TChangeLine& Line) {
        return Line.Change == ChangeWrite && Line.Value == L"$(BDSBIN)\\InBin260.bpl";
    })) << lines.size();

    ASSERT_TRUE(Model().SaveToRegistry());
    TValues expected = before;
    expected[L"$(BDSCOMMONDIR)\\Bpl\\Common260.bpl"] = L"Stand-in Common260.bpl";
    expected[L"$(BDS)\\Lib\\Lib260.bpl"] = L"Stand-in Lib260.bpl";
    expected[L"$(BDSBIN)\\InBin260.bpl"] = L"Stand-in InBin260.bpl";
    expected[elsewhere] = L"Stand-in Elsewhere260.bpl";
    EXPECT_EQ(Values(HKEY_CURRENT_USER, StudioPath + L"Known Packages"), expected);
    EXPECT_EQ(Values(HKEY_CURRENT_USER, StudioPath + L"Experts"),
              (TValues{{L"RealWizard", Old(L"RealWizard.dll")}, {L"NewExpert", New(L"NewExpert.dll")}}));
    EXPECT_FALSE(Model().Changed());
    for (const TPlugin* entry : added)
        EXPECT_FALSE(entry->Added);

    // Loaded again, the entries are there as written.
    Load();
    EXPECT_NE(Find(pgtDesign, CollapseMacros(common)), nullptr) << "held as loading holds it";
    EXPECT_NE(Find(pgtExpert, L"NewExpert"), nullptr);
}

// A save that does not land whole leaves the added entry whose value did
// not land pending, listed again after the lists are read back; the next
// OK writes it.
TEST_F(AddFilesTest, AnAddedEntryWhoseValueDidNotLandStaysPending)
{
    Write(New(L"Fresh260.bpl"), Package(L"Fresh260.bpl", {"rtl260.bpl"}, {"Fresh"}));
    Write(New(L"NewExpert.dll"), Library(L"NewExpert.dll", {"INITWIZARD0001"}));
    Load();
    AddAll(Examined({New(L"Fresh260.bpl"), New(L"NewExpert.dll")}));
    const std::wstring experts = L"HKEY_CURRENT_USER\\" + StudioPath + L"Experts";
    RegistryHooks.DenyWrites = [&](const std::wstring& FullName) { return SameFileName(FullName, experts); };
    const TScopeGuard allow([] { RegistryHooks.DenyWrites = nullptr; });
    ASSERT_TRUE(Model().SaveToRegistry());
    EXPECT_FALSE(Model().LastSaveComplete());
    const PPlugin expert = Find(pgtExpert, L"NewExpert");
    const PPlugin package = Find(pgtDesign, CollapseMacros(New(L"Fresh260.bpl")));
    ASSERT_TRUE(expert && package);
    EXPECT_TRUE(expert->Added && expert->Enabled);
    EXPECT_FALSE(package->Added) << "read back as written";
    EXPECT_TRUE(Model().Changed());
    EXPECT_GE(List().IndexOfData(expert), 0) << "listed";

    RegistryHooks.DenyWrites = nullptr;
    ASSERT_TRUE(Model().SaveToRegistry());
    EXPECT_TRUE(Model().LastSaveComplete());
    EXPECT_EQ(Values(HKEY_CURRENT_USER, StudioPath + L"Experts")[L"NewExpert"], New(L"NewExpert.dll"));
}

// Before OK an added entry is a change like any other: Revert drops it, and
// one removed and added again is no change at all.
TEST_F(AddFilesTest, RevertDropsAddedEntriesAndARemovedOneComesBack)
{
    Write(New(L"Fresh260.bpl"), Package(L"Fresh260.bpl", {"rtl260.bpl"}, {"Fresh"}));
    Load();
    AddAll(Examined({New(L"Fresh260.bpl")}));
    ASSERT_TRUE(Model().Changed());
    Model().RevertToRegistry();
    EXPECT_EQ(Find(pgtDesign, CollapseMacros(New(L"Fresh260.bpl"))), nullptr);
    EXPECT_FALSE(Model().Changed());

    const PPlugin base = Find(pgtDesign, CollapseMacros(Old(L"RealBase260.bpl")));
    ASSERT_NE(base, nullptr);
    Group(pgtDesign).Delete(base, false);
    ASSERT_TRUE(Model().Changed());
    const std::vector<TAddinFile> again = Examined({Old(L"RealBase260.bpl")});
    ASSERT_EQ(again[0].State, TAddinFileState::Addable) << "a removed entry no longer lists it";
    EXPECT_EQ(AddAll(again), std::vector<TPlugin*>{base});
    EXPECT_FALSE(base->Deleted);
    EXPECT_FALSE(Model().Changed());
}

} // namespace
