// The ".vorpl" association on the real registry: what switching on writes
// (for the current user), when it reads back as present, and that switching
// off removes only the program's own entries.
#include "common/unitUtils.h"
#include "dialogsFixture.h"

#include "settings/unitAssociation.h"
#include "settings/unitOptions.h"

namespace dialogstest {
namespace {

// Ends in a backslash, so that key names can be appended directly. The names are spelled out here
// while RemoveAssociationKeys uses the program's constants, so renaming a key in the program fails
// these tests.
const std::wstring UserClasses = L"Software\\Classes\\";
const std::wstring ExtensionKey = UserClasses + L".vorpl";
const std::wstring ClassKey = UserClasses + L"Vorlane.PluginList";
const std::wstring Tool = L"C:\\Tools\\app.exe";

// Creates the key with any missing parents; an empty Name sets the key's default value. A failed
// ASSERT leaves only this helper, and the calling test runs on.
void WriteString(HKEY Root, const std::wstring& Key, const std::wstring& Name, const std::wstring& Text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(Root, Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const TRawValue value = StringValue(Text);
    RegSetValueExW(key, Name.c_str(), 0, REG_SZ, value.Data.data(), static_cast<DWORD>(value.Data.size()));
    RegCloseKey(key);
}

using AssociationTest = DialogsTest;

TEST_F(AssociationTest, SwitchingOnWritesTheValuesForTheCurrentUserOnly)
{
    WriteAssociation(true, Tool);
    EXPECT_EQ(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey, L""), StringValue(L"Vorlane.PluginList"));
    // StringValue(L"") would not match here, as it holds the 2 bytes of a terminating null.
    EXPECT_EQ(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey + L"\\OpenWithProgids", L"D101Vorlane"),
              (TRawValue{REG_SZ, {}}))
        << "an empty REG_SZ of 0 bytes";
    EXPECT_EQ(ReadRawValue(HKEY_CURRENT_USER, ClassKey, L""), StringValue(L"RAD Studio Plugin List"));
    EXPECT_EQ(ReadRawValue(HKEY_CURRENT_USER, ClassKey + L"\\DefaultIcon", L""),
              StringValue(L"C:\\Tools\\app.exe,3"));
    // The quotes keep a program path or a file name with spaces in one piece when the command line
    // is split.
    EXPECT_EQ(ReadRawValue(HKEY_CURRENT_USER, ClassKey + L"\\Shell\\Open\\Command", L""),
              StringValue(L"\"C:\\Tools\\app.exe\" \"%1\""));
    // Nothing of the machine's: a user without administrator rights gets it too.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.vorpl"));
    // HKEY_CLASSES_ROOT could not show this: it merges both sets of classes and would report the
    // user's new keys too.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Vorlane.PluginList"));
}

TEST_F(AssociationTest, ReadsTrueOnlyForThisVeryProgramFile)
{
    EXPECT_FALSE(AssociationExists(Tool)) << "nothing registered";
    WriteAssociation(true, Tool);
    EXPECT_TRUE(AssociationExists(Tool));
    EXPECT_TRUE(AssociationExists(L"c:\\tools\\APP.EXE")) << "file names compare without case";
    EXPECT_FALSE(AssociationExists(L"D:\\Moved\\app.exe")) << "the program file moved";
    // A path that is merely the beginning of the registered one must not match, so the whole name
    // has to be compared.
    EXPECT_FALSE(AssociationExists(L"C:\\Tools\\app.ex"));

    // The options read it for the running program file.
    EXPECT_FALSE(TestOptions().Associated());
    // Replaces the command written for Tool above. There is one command per class, so only one
    // program file can be the registered one at a time.
    TestOptions().SetAssociated(true);
    EXPECT_TRUE(TestOptions().Associated());
    EXPECT_TRUE(AssociationExists(OwnFileName()));
    EXPECT_FALSE(AssociationExists(Tool)) << "registered anew for the running program";
}

// Each case departs from a complete registration in just one of the two texts, so a failure points
// at the condition that was missed.
struct TForeignCase {
    const char* Name;
    std::wstring ExtensionDefault; // of the user's ".vorpl"
    std::wstring Command;          // of the user's class
};

class ForeignAssociationTest : public AssociationTest, public testing::WithParamInterface<TForeignCase> {};

TEST_P(ForeignAssociationTest, ReadsFalse)
{
    // Writes the complete registration first, so that the two values overwritten next are the only
    // possible reason for a false answer.
    WriteAssociation(true, Tool);
    WriteString(HKEY_CURRENT_USER, ExtensionKey, L"", GetParam().ExtensionDefault);
    WriteString(HKEY_CURRENT_USER, ClassKey + L"\\Shell\\Open\\Command", L"", GetParam().Command);
    EXPECT_FALSE(AssociationExists(Tool));
}

// Registry key names ignore case, so "vorlane.pluginlist" would still lead to the program's class
// and its matching command. The expected false therefore rests on an exact comparison of the class
// name, unlike that of file names. The last argument names the tests after the cases; such names
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignAssociationTest,
    testing::Values(TForeignCase{"AnotherClass", L"Other.PluginList", L"\"C:\\Tools\\app.exe\" \"%1\""},
                    TForeignCase{"ClassInAnotherCase", L"vorlane.pluginlist", L"\"C:\\Tools\\app.exe\" \"%1\""},
                    TForeignCase{"AnotherProgram", L"Vorlane.PluginList", L"\"C:\\Other\\app.exe\" \"%1\""},
                    // The shell's split of an empty line would name the running program.
                    TForeignCase{"EmptyCommand", L"Vorlane.PluginList", L""}),
    [](const testing::TestParamInfo<TForeignCase>& Info) { return std::string(Info.param.Name); });

TEST_F(AssociationTest, TheMachinesRegistrationCountsWhereTheUserHasNone)
{
    // A write through HKEY_CLASSES_ROOT lands in the machine's classes only while the user has no
    // key of that name. SetUp has removed the user's keys, and the user's entry must be written
    // after these two, not before.
    WriteString(HKEY_CLASSES_ROOT, L".vorpl", L"", L"Vorlane.PluginList");
    WriteString(HKEY_CLASSES_ROOT, L"Vorlane.PluginList\\Shell\\Open\\Command", L"", L"\"C:\\Tools\\app.exe\" \"%1\"");
    EXPECT_TRUE(AssociationExists(Tool));
    // The user's own registration wins over the machine's.
    WriteString(HKEY_CURRENT_USER, ExtensionKey, L"", L"Other.PluginList");
    EXPECT_FALSE(AssociationExists(Tool));
}

TEST_F(AssociationTest, SwitchingOffRemovesOnlyTheProgramsOwnEntries)
{
    WriteAssociation(true, Tool);
    // Another program's entries under ".vorpl".
    WriteString(HKEY_CURRENT_USER, ExtensionKey + L"\\OpenWithProgids", L"Other.App", L"");
    // With the value above, this covers both kinds of foreign entry: a value beside the program's
    // own in a shared key, and a separate subkey.
    WriteString(HKEY_CURRENT_USER, ExtensionKey + L"\\ShellNew", L"NullFile", L"");

    WriteAssociation(false, Tool);
    EXPECT_FALSE(AssociationExists(Tool));
    // The class key belongs to the program alone and goes as a whole, while the extension key is
    // shared and is cleared value by value.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ClassKey));
    EXPECT_FALSE(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey, L"")) << "it named the program's class";
    EXPECT_FALSE(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey + L"\\OpenWithProgids", L"D101Vorlane"));
    EXPECT_TRUE(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey + L"\\OpenWithProgids", L"Other.App"));
    EXPECT_TRUE(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey + L"\\ShellNew", L"NullFile"));
}

TEST_F(AssociationTest, SwitchingOffKeepsAnotherProgramsClaimAndLeavesNoEmptyKeys)
{
    WriteAssociation(true, Tool);
    WriteString(HKEY_CURRENT_USER, ExtensionKey, L"", L"Other.PluginList");
    WriteAssociation(false, Tool);
    EXPECT_EQ(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey, L""), StringValue(L"Other.PluginList"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ExtensionKey + L"\\OpenWithProgids")) << "left empty";

    // Nothing but the program's own: nothing is left at all.
    RemoveAssociationKeys();
    // Starts from clean keys, because the other program's default from the first half would
    // rightly keep the extension key alive.
    WriteAssociation(true, Tool);
    WriteAssociation(false, Tool);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ExtensionKey));
    // Switching off what is not there creates nothing.
    WriteAssociation(false, Tool);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ExtensionKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ClassKey));
}

// Another program's default for ".vorpl" comes back when the program lets
// the extension go; kept once, however often it is switched on.
TEST_F(AssociationTest, AnotherProgramsDefaultIsKeptAndPutBack)
{
    WriteString(HKEY_CURRENT_USER, ExtensionKey, L"", L"Other.PluginList");
    EXPECT_TRUE(WriteAssociation(true, Tool));
    // By now the default is the program's own class. Were it saved as the previous one again,
    // "Other.PluginList" would be lost and switching off would have nothing foreign to put back.
    EXPECT_TRUE(WriteAssociation(true, Tool));
    EXPECT_EQ(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey, L""), StringValue(L"Vorlane.PluginList"));
    EXPECT_TRUE(WriteAssociation(false, Tool));
    EXPECT_EQ(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey, L""), StringValue(L"Other.PluginList"));
    // The saved copy goes once it is put back, so a later switch-off can't restore an outdated
    // default.
    EXPECT_FALSE(ReadRawValue(HKEY_CURRENT_USER, ExtensionKey, PreviousDefaultValue));
}

// Registered for every user, the association cannot be removed from here:
// switching off says so instead of pretending.
TEST_F(AssociationTest, AMachineWideRegistrationCannotBeSwitchedOffHere)
{
    WriteString(HKEY_CLASSES_ROOT, L".vorpl", L"", L"Vorlane.PluginList");
    WriteString(HKEY_CLASSES_ROOT, L"Vorlane.PluginList\\Shell\\Open\\Command", L"", L"\"C:\\Tools\\app.exe\" \"%1\"");
    ASSERT_TRUE(AssociationExists(Tool));
    // The result tells whether the association is really gone. The user's classes hold nothing to
    // remove here, and the machine's entries still show through the merged view.
    EXPECT_FALSE(WriteAssociation(false, Tool));
    EXPECT_TRUE(AssociationExists(Tool));
}

// Index 0 is the program itself and its arguments start at 1. An index outside the line, negative
// ones included, gives an empty text.
struct TArgCase {
    std::wstring CommandLine;
    int Index;
    std::wstring Argument;
};

// In the line with "a b"c, the two spaces count as one separator, and the quoted part joins the
// letter after it: argument 1 is "a bc", without quotes. An empty line gives an empty text, where
// the shell's own function would return the running program's path; the EmptyCommand case above
// depends on that.
TEST(GetCommandLineArg, SplitsByTheShellsRules)
{
    const TArgCase cases[] = {
        {L"\"C:\\Program Files\\app.exe\" \"%1\"", 0, L"C:\\Program Files\\app.exe"},
        {L"\"C:\\Program Files\\app.exe\" \"%1\"", 1, L"%1"},
        {L"\"C:\\Program Files\\app.exe\" \"%1\"", 2, L""},
        {L"C:\\app.exe -x", -1, L""},
        {L"C:\\app.exe  \"a b\"c", 1, L"a bc"},
        {L"", 0, L""},
    };
    for (const TArgCase& c : cases)
        EXPECT_EQ(GetCommandLineArg(c.CommandLine, c.Index), c.Argument)
            << testing::PrintToString(c.CommandLine) << " #" << c.Index;
}

} // namespace
} // namespace dialogstest
