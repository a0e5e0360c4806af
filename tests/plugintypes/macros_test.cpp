/*
 * Folds folder names into $(...) macros and back, chooses the form of a file name to show, and
 * tidies personality names, checked largely through tables of input and expected text. The path
 * functions depend on four global folders, which the fixture fills with one fixed installation
 * before each test and puts back afterwards. Tests that need another environment overwrite those
 * globals in their own body. The personality tests run without the fixture.
 */
#include "plugins/unitMacros.h"

#include "common/unitUtils.h"
#include "startup/unitStudio.h"
#include "support/testOptions.h"

#include <gtest/gtest.h>

namespace {

// The environment of a default installation; restored after each test so
// the suites that share these globals see what they set themselves.
class MacrosTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The order here has to match the indexes in TearDown: root, bin, common, program files.
        FSaved = {StudioRootDir, StudioBinDir, StudioCommonDir, ProgramFilesFolder};
        StudioRootDir = L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0";
        StudioBinDir = StudioRootDir + L"\\Bin";
        StudioCommonDir = L"C:\\Users\\Public\\Documents\\RAD Studio\\20.0";
        ProgramFilesFolder = L"C:\\Program Files (x86)";
    }
    void TearDown() override
    {
        StudioRootDir = FSaved[0];
        StudioBinDir = FSaved[1];
        StudioCommonDir = FSaved[2];
        ProgramFilesFolder = FSaved[3];
    }

private:
    std::array<std::wstring, 4> FSaved;
};

// Holds an input and the text expected for it. The expand and personality tables reuse it, so
// there Collapsed is simply the expected result.
struct MacroCase {
    const wchar_t* Path;
    const wchar_t* Collapsed;
};

} // namespace

TEST_F(MacrosTest, CollapseTable)
{
    const MacroCase cases[] = {
        {L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\bin\\x.bpl", L"$(BDSBIN)\\x.bpl"},
        {L"c:\\program files (x86)\\EMBARCADERO\\Studio\\20.0\\BIN\\x.bpl", L"$(BDSBIN)\\x.bpl"},
        {L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\lib\\x.bpl", L"$(BDS)\\lib\\x.bpl"},
        {L"C:\\Program Files (x86)\\Acme\\x.bpl", L"$(PROGRAMFILES)\\Acme\\x.bpl"},
        {L"$(BDS)\\bin\\x.bpl", L"$(BDSBIN)\\x.bpl"},
        {L"$(BDSCOMMONDIR)\\Bpl\\x.bpl", L"C:\\Users\\Public\\Documents\\RAD Studio\\20.0\\Bpl\\x.bpl"},
        {L"$(BDSBIN)\\x.bpl", L"$(BDSBIN)\\x.bpl"},
        {L"$(PROGRAMFILES)\\Acme\\x.bpl", L"$(PROGRAMFILES)\\Acme\\x.bpl"},
        {L"$(BDSUSERDIR)\\x.bpl", L"$(BDSUSERDIR)\\x.bpl"},
        // The search for a macro to fold is case-sensitive.
        {L"$(bds)\\bin\\x.bpl", L"$(bds)\\bin\\x.bpl"},
        {L"D:\\Components\\x.bpl", L"D:\\Components\\x.bpl"},
        {L"", L""},
    };
    for (const MacroCase& c : cases)
        EXPECT_EQ(CollapseMacros(c.Path), c.Collapsed) << c.Path;
}

// Unlike folding, expansion accepts a macro in any case, and the folder comes out in the
// environment's spelling, so $(bdsbin) gives Bin. A macro with no folder among the four, such as
// $(BDSUSERDIR), passes through unchanged.
TEST_F(MacrosTest, ExpandTable)
{
    const MacroCase cases[] = {
        {L"$(BDSBIN)\\x.bpl", L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\Bin\\x.bpl"},
        {L"$(bdsbin)\\x.bpl", L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\Bin\\x.bpl"},
        {L"$(BDS)\\lib\\x.bpl", L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\lib\\x.bpl"},
        {L"$(PROGRAMFILES)\\Acme\\x.bpl", L"C:\\Program Files (x86)\\Acme\\x.bpl"},
        {L"$(BDSCOMMONDIR)\\Bpl\\x.bpl", L"C:\\Users\\Public\\Documents\\RAD Studio\\20.0\\Bpl\\x.bpl"},
        {L"$(BDSUSERDIR)\\x.bpl", L"$(BDSUSERDIR)\\x.bpl"},
        // Only the first occurrence is replaced, and only while a macro leads.
        {L"$(BDS)\\$(BDS)\\x.bpl", L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\$(BDS)\\x.bpl"},
        {L"D:\\$(BDS)\\x.bpl", L"D:\\$(BDS)\\x.bpl"},
        {L"D:\\Components\\x.bpl", L"D:\\Components\\x.bpl"},
        {L"", L""},
    };
    for (const MacroCase& c : cases)
        EXPECT_EQ(ExpandMacros(c.Path), c.Collapsed) << c.Path;
}

TEST_F(MacrosTest, ShownFileName)
{
    const std::wstring common = L"C:\\Users\\Public\\Documents\\RAD Studio\\20.0\\Bpl\\x.bpl";
    // This is where the common folder gets its macro, since CollapseMacros leaves that folder
    // written out.
    EXPECT_EQ(GetShownFileName(common, false), L"$(BDSCOMMONDIR)\\Bpl\\x.bpl");
    EXPECT_EQ(GetShownFileName(common, true), common);
    EXPECT_EQ(GetShownFileName(L"$(BDSBIN)\\x.bpl", false), L"$(BDSBIN)\\x.bpl");
    EXPECT_EQ(GetShownFileName(L"$(BDSBIN)\\x.bpl", true),
              L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\Bin\\x.bpl");
    EXPECT_EQ(GetShownFileName(L"D:\\Components\\x.bpl", false), L"D:\\Components\\x.bpl");
    // The common folder in the middle of a path is not shown as a macro.
    const std::wstring nested = L"D:\\Copy\\C:\\Users\\Public\\Documents\\RAD Studio\\20.0\\x.bpl";
    EXPECT_EQ(GetShownFileName(nested, false), nested);
    EXPECT_EQ(GetShownFileName(L"", true), L"");
    EXPECT_EQ(GetShownFileName(nullptr), L"");
}

// A record's shown name follows the program's option.
TEST_F(MacrosTest, ShownFileNameFollowsTheOption)
{
    TPlugin plugin;
    plugin.FileName = L"C:\\Users\\Public\\Documents\\RAD Studio\\20.0\\Bpl\\x.bpl";
    testsupport::TTestOptions options;
    EXPECT_EQ(GetShownFileName(&plugin), L"$(BDSCOMMONDIR)\\Bpl\\x.bpl");
    // The record keeps its full path; the option changes only the text derived from it.
    options.Get().SetExpandFileNames(true);
    EXPECT_EQ(GetShownFileName(&plugin), plugin.FileName);
}

// Without an installation every environment value is empty: nothing is
// folded in, and nothing is folded round in circles.
TEST_F(MacrosTest, EmptyEnvironmentFoldsNothing)
{
    StudioRootDir.clear();
    StudioBinDir.clear();
    StudioCommonDir.clear();
    ProgramFilesFolder.clear();
    // An empty folder is a prefix of every path, so it must not be matched, or this path would
    // gain a macro in front.
    EXPECT_EQ(CollapseMacros(L"D:\\Components\\x.bpl"), L"D:\\Components\\x.bpl");
    EXPECT_EQ(CollapseMacros(L"$(BDSBIN)\\x.bpl"), L"$(BDSBIN)\\x.bpl");
    // $(BDS) is still replaced, by nothing, which leaves the rest of the path; $(BDSBIN) above
    // stays as it is.
    EXPECT_EQ(CollapseMacros(L"$(BDS)\\lib\\x.bpl"), L"\\lib\\x.bpl");
    EXPECT_EQ(GetShownFileName(L"D:\\x.bpl", false), L"D:\\x.bpl");
}

TEST_F(MacrosTest, EnvironmentHoldingAMacroEnds)
{
    // The root holds its own macro here, and below the root and the common folder name each other,
    // so unlimited replacement would never finish. The second case asks only that the call returns
    // some text.
    StudioRootDir = L"$(BDS)";
    EXPECT_EQ(CollapseMacros(L"$(BDS)\\x.bpl"), L"$(BDS)\\x.bpl");
    StudioRootDir = L"$(BDSCOMMONDIR)";
    StudioCommonDir = L"$(BDS)";
    EXPECT_FALSE(CollapseMacros(L"$(BDS)\\x.bpl").empty());
}

TEST(Personality, Normalize)
{
    const MacroCase cases[] = {
        {L"delphi", L"Delphi"}, {L"DELPHI", L"Delphi"}, {L"Delphi", L"Delphi"},
        {L"cbuilder", L"CBuilder"}, {L"CBUILDER", L"CBuilder"},
        {L"Delphi.Win32", L"Delphi.Win32"}, {L"BCB", L"BCB"}, {L"", L""},
    };
    for (const MacroCase& c : cases)
        EXPECT_EQ(NormalizePersonality(c.Path), c.Collapsed) << c.Path;
}

TEST(Personality, Caption)
{
    EXPECT_EQ(PersonalityCaption(L"CBuilder"), L"C++Builder");
    // The caption lookup is case-sensitive, so a name in another case needs NormalizePersonality
    // first.
    EXPECT_EQ(PersonalityCaption(L"cbuilder"), L"cbuilder");
    EXPECT_EQ(PersonalityCaption(L"Delphi"), L"Delphi");
}
