// The commands for scripts on the default environment: /list line by line,
// /export and /apply round trips, refused files, /enable and /disable by
// file name with the backup a save makes first, the missing IDE, a
// registry that refuses a write (and one that refuses the taking back too),
// an apply that did not finish, the arguments that are not a command, and
// the console companion.
#include "cliFixture.h"
#include "cli/unitCommandLine.h"

#include "backups/unitBackups.h"
#include "backups/unitRestore.h"
#include "common/unitHandles.h"

using standin::PluginList;

namespace {

using ListTest = CliTest;

TEST_F(ListTest, WritesEveryEntryInListOrderWithItsSixFields)
{
    // Package entries have the file as value name and the description as data; experts have it the
    // other way round, as the calls below show.
    const std::wstring bin = Installation().BinDir();
    standin::PackageFile package;
    package.Description = L"Real package";
    // This package exists on disk with a description of its own, which the output must show in
    // place of "Registry text".
    ASSERT_TRUE(standin::WritePackageFile(bin + L"\\real240.bpl", package));
    AddUser(PluginList::KnownPackages, L"", bin + L"\\real240.bpl", L"Registry text");
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\alpha.bpl", L"Alpha");
    AddUser(PluginList::DisabledPackages, L"Delphi", L"D:\\Lib\\beta.bpl", L"Beta");
    AddUser(PluginList::KnownPackages, L"CBuilder", L"D:\\Lib\\gamma.bpl", L"Gamma");
    AddMachine(PluginList::KnownIDEPackages, L"", L"D:\\Lib\\ide.bpl", L"Machine IDE");
    AddUser(PluginList::KnownIDEPackages, L"", L"D:\\Lib\\userIde.bpl", L"User IDE");
    AddUser(PluginList::Experts, L"", L"My Expert", L"D:\\Lib\\expert.dll");
    AddUser(PluginList::DisabledExperts, L"", L"Other Expert", L"$(BDS)\\Experts\\other.dll");

    const TRun run = Run(L"/list");

    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(run.Err, L"");
    // Fields are kind, state, hive, personality, description and file. The expected order goes by
    // kind, then personality with the empty one first, then description; on and off do not
    // separate entries. The machine's entry counts as off although it stands in a Known list, and
    // the path below the bin folder comes out as $(BDSBIN).
    EXPECT_EQ(Lines(run.Out), (std::vector<std::wstring>{
                                  L"IDE\toff\tmachine\t\tMachine IDE\tD:\\Lib\\ide.bpl",
                                  L"IDE\ton\tuser\t\tUser IDE\tD:\\Lib\\userIde.bpl",
                                  L"Design\ton\tuser\t\tAlpha\tD:\\Lib\\alpha.bpl",
                                  L"Design\ton\tuser\t\tReal package\t$(BDSBIN)\\real240.bpl",
                                  L"Design\ton\tuser\tC++Builder\tGamma\tD:\\Lib\\gamma.bpl",
                                  L"Design\toff\tuser\tDelphi\tBeta\tD:\\Lib\\beta.bpl",
                                  L"Expert\ton\tuser\t\tMy Expert\tD:\\Lib\\expert.dll",
                                  L"Expert\toff\tuser\t\tOther Expert\t$(BDS)\\Experts\\other.dll",
                              }));
    // Lines() gives the same result with or without a final line break, so the break is checked on
    // the raw text.
    EXPECT_TRUE(run.Out.ends_with(L"\r\n"));
}

TEST_F(ListTest, WithoutTheIdeItEndsWithOneAndTheInstallationMessage)
{
    ASSERT_TRUE(standin::RemoveStudioKeys());

    const TRun run = Run(L"/list");

    EXPECT_EQ(run.ExitCode, 1u);
    // The message goes to standard error alone, so a script reading the list does not take it for
    // an entry.
    EXPECT_EQ(run.Out, L"");
    EXPECT_EQ(run.Err, L"You must run your RAD Studio 10.3 installation at least once before using this "
                       L"program.\r\n");
}

// Adds a known set of entries and the list file's full path for the tests that export and apply.
// Commands may name the file as plain lists.vorpl because the program runs in the scratch folder,
// while checks from the test process need the full path.
class FileTest : public CliTest {
protected:
    // Six values: shared and personality entries, on and off, packages and experts. A test that
    // counts the dump relies on that number, so an entry added here changes it there.
    void AddEntries()
    {
        AddUser(PluginList::KnownIDEPackages, L"", L"D:\\Lib\\ide.bpl", L"IDE package");
        AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\alpha.bpl", L"Alpha");
        AddUser(PluginList::KnownPackages, L"Delphi", L"$(BDSBIN)\\delphi.bpl", L"Delphi only");
        AddUser(PluginList::DisabledPackages, L"CBuilder", L"D:\\Lib\\beta.bpl", L"Beta");
        AddUser(PluginList::Experts, L"", L"Expert", L"D:\\Lib\\expert.dll");
        AddUser(PluginList::DisabledExperts, L"", L"Off Expert", L"D:\\Lib\\off.dll");
    }
    std::wstring ListFile() const { return Scratch() + L"\\lists.vorpl"; }
};

TEST_F(FileTest, ExportThenApplyGivesTheExportedRegistryBack)
{
    AddEntries();
    const TRun exported = Run(L"/export lists.vorpl");
    ASSERT_EQ(exported.ExitCode, 0u) << exported.Err;
    EXPECT_EQ(exported.Out + exported.Err, L"");
    ASSERT_NE(GetFileAttributesW(ListFile().c_str()), INVALID_FILE_ATTRIBUTES);
    const TKeyDump before = DefaultLists();
    // Guards the comparison at the end: two empty dumps would be equal as well.
    ASSERT_EQ(before.size(), 6u);

    // Changed behind the file's back: a new entry, another switched off.
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\new.bpl", L"New");
    // alpha.bpl now stands in the Disabled list while the file has it in the Known one, which
    // gives the apply something to switch back on.
    ASSERT_EQ(Run(L"/disable alpha.bpl").ExitCode, 0u);
    ASSERT_NE(DefaultLists(), before);

    // The full path in quotes, where the export used the bare name, so both ways of naming a file
    // are covered.
    const TRun applied = Run(L"/apply \"" + ListFile() + L"\"");
    EXPECT_EQ(applied.ExitCode, 0u) << applied.Err;
    // alpha.bpl on again, new.bpl gone.
    EXPECT_EQ(applied.Out, L"switched on: 1\r\nremoved: 1\r\n");
    EXPECT_EQ(applied.Err, L"");
    EXPECT_EQ(DefaultLists(), before);
}

// One way of damaging an exported file and the message it must lead to. Spoil is a plain function
// pointer, so the lambdas given for it cannot capture anything.
struct TBadFile {
    const char* Name;
    void (*Spoil)(const std::wstring& Path);
    const wchar_t* Details; // the reason after the file's name; null: the system's text
};

// Keeps the first Size bytes: SetEndOfFile cuts at the file pointer, which therefore has to be
// moved first. The handle closes on return, before the program opens the file.
void Truncate(const std::wstring& Path, DWORD Size)
{
    const TOwnedFile file(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    SetFilePointer(file.Get(), static_cast<LONG>(Size), nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(file.Get()));
}

// An exclusive or with a value other than zero changes the byte whatever it held, for example 0x00
// to 0x5A and 0xFF to 0xA5, so the file is sure to differ. The file's length stays the same.
void FlipByte(const std::wstring& Path, DWORD Offset)
{
    const TOwnedFile file(CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    ASSERT_TRUE(file);
    BYTE byte = 0;
    DWORD done = 0;
    SetFilePointer(file.Get(), static_cast<LONG>(Offset), nullptr, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(file.Get(), &byte, 1, &done, nullptr) && done == 1);
    byte ^= 0x5A;
    // Reading moved the pointer one byte on; without going back the next byte would be overwritten
    // instead.
    SetFilePointer(file.Get(), static_cast<LONG>(Offset), nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(file.Get(), &byte, 1, &done, nullptr) && done == 1);
}

class BadFileTest : public FileTest, public testing::WithParamInterface<TBadFile> {};

// Each case starts from a good export and spoils it afterwards, so the damage is the one thing
// that can make the apply refuse it.
TEST_P(BadFileTest, ApplyEndsWithTwoAndTheFilesMessageAndChangesNothing)
{
    AddEntries();
    ASSERT_EQ(Run(L"/export lists.vorpl").ExitCode, 0u);
    // Makes the registry differ from the file. Were the spoiled file applied after all, alpha.bpl
    // would be switched on again and the last comparison would notice.
    ASSERT_EQ(Run(L"/disable alpha.bpl").ExitCode, 0u);
    GetParam().Spoil(ListFile());
    const TKeyDump before = DefaultLists();

    const TRun run = Run(L"/apply lists.vorpl");

    EXPECT_EQ(run.ExitCode, 2u);
    EXPECT_EQ(run.Out, L"");
    // The system's text depends on the language of Windows, so without fixed details only the file
    // name and the blank line after it are compared.
    if (GetParam().Details)
        EXPECT_EQ(run.Err, ListFile() + L"\r\n\r\n" + GetParam().Details + L"\r\n");
    else
        EXPECT_TRUE(run.Err.starts_with(ListFile() + L"\r\n\r\n")) << testing::PrintToString(run.Err);
    EXPECT_EQ(DefaultLists(), before);
}

// Altered and shortened files share one message, while a missing file brings the system's own. The
// names become part of the test names, where only letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    testing::Values(
        TBadFile{"ByteAltered", [](const std::wstring& Path) { FlipByte(Path, 20); },
                 L"This file is corrupted or has a wrong format."},
        TBadFile{"ChecksumAltered", [](const std::wstring& Path) { FlipByte(Path, 4); },
                 L"This file is corrupted or has a wrong format."},
        TBadFile{"CutShort", [](const std::wstring& Path) { Truncate(Path, 15); },
                 L"This file is corrupted or has a wrong format."},
        TBadFile{"Missing", [](const std::wstring& Path) { DeleteFileW(Path.c_str()); }, nullptr}),
    [](const testing::TestParamInfo<TBadFile>& Info) { return std::string(Info.param.Name); });

using SwitchTest = CliTest;

// The match is on the file name alone, without regard to case or folder, and takes in the
// personality lists as well as the IDE packages.
TEST_F(SwitchTest, DisableAndEnableSwitchEveryEntryOfThatFileNameAndNothingElse)
{
    AddUser(PluginList::KnownPackages, L"Delphi", L"$(BDSBIN)\\shared240.bpl", L"Shared");
    AddUser(PluginList::KnownPackages, L"CBuilder", L"$(BDSBIN)\\shared240.bpl", L"Shared");
    AddUser(PluginList::KnownIDEPackages, L"", L"X:\\Other\\SHARED240.BPL", L"Shared elsewhere");
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");
    // The value name of an expert is its title, not its file: this one loads expert.dll and must
    // stay where it is.
    AddUser(PluginList::Experts, L"", L"shared240.bpl", L"D:\\Lib\\expert.dll");

    const TRun disabled = Run(L"/disable Shared240.bpl");

    EXPECT_EQ(disabled.ExitCode, 0u) << disabled.Err;
    // What changed, a line per kind; the expert of that name is another file.
    EXPECT_EQ(disabled.Out, L"switched off: 3\r\n");
    EXPECT_EQ(disabled.Err, L"");
    // Each entry moves to the Disabled list of its own kind and personality and keeps its
    // spelling, such as SHARED240.BPL, whatever case the command used.
    EXPECT_EQ(DefaultLists(), (TKeyDump{
                                  {L"Disabled IDE Packages|X:\\Other\\SHARED240.BPL", L"Shared elsewhere"},
                                  {L"Disabled Packages\\CBuilder|$(BDSBIN)\\shared240.bpl", L"Shared"},
                                  {L"Disabled Packages\\Delphi|$(BDSBIN)\\shared240.bpl", L"Shared"},
                                  {L"Known Packages|D:\\Lib\\keep.bpl", L"Kept"},
                                  {L"Experts|shared240.bpl", L"D:\\Lib\\expert.dll"},
                              }));

    // A third spelling, which must find the same three entries in the Disabled lists and bring the
    // dump back to its start.
    const TRun enabled = Run(L"/enable SHARED240.bpl");

    EXPECT_EQ(enabled.ExitCode, 0u) << enabled.Err;
    EXPECT_EQ(enabled.Out, L"switched on: 3\r\n");
    EXPECT_EQ(DefaultLists(), (TKeyDump{
                                  {L"Known IDE Packages|X:\\Other\\SHARED240.BPL", L"Shared elsewhere"},
                                  {L"Known Packages\\CBuilder|$(BDSBIN)\\shared240.bpl", L"Shared"},
                                  {L"Known Packages\\Delphi|$(BDSBIN)\\shared240.bpl", L"Shared"},
                                  {L"Known Packages|D:\\Lib\\keep.bpl", L"Kept"},
                                  {L"Experts|shared240.bpl", L"D:\\Lib\\expert.dll"},
                              }));
}

TEST_F(SwitchTest, ASaveFirstBacksUpTheListsAsTheyWereAndLeavesNoApplyRecord)
{
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");
    const TKeyDump before = DefaultLists();
    // Backups from earlier runs may be present, so the test remembers the first one and later asks
    // for a different file name instead of counting.
    const std::vector<TBackupEntry> earlier = ListBackups();

    const TRun run = Run(L"/disable keep.bpl");

    ASSERT_EQ(run.ExitCode, 0u) << run.Err;
    ASSERT_NE(DefaultLists(), before);
    const std::vector<TBackupEntry> backups = ListBackups();
    ASSERT_FALSE(backups.empty());
    ASSERT_TRUE(earlier.empty() || backups[0].FileName != earlier[0].FileName);
    // The restore further down works from this entry's contents, so an unreadable one ends the
    // test here.
    ASSERT_TRUE(backups[0].Readable);
    EXPECT_EQ(backups[0].Backup.Reason, brBeforeOk);
    // A record left after a finished save would make the next writing command refuse to run.
    TApplyRecord record;
    EXPECT_FALSE(ReadApplyRecord(record)) << record.BackupFile;

    // Restoring shows that the backup holds the lists from before the change: one made after the
    // save would leave keep.bpl disabled.
    EXPECT_TRUE(RestoreBackup(backups[0].Backup).empty());
    EXPECT_EQ(DefaultLists(), before);
}

TEST_F(SwitchTest, ANameThatMatchesNothingEndsWithTwoAndChangesNothing)
{
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");
    const TKeyDump before = DefaultLists();

    const TRun run = Run(L"/disable missing.bpl");

    // Code 2 stands for something wrong in what the caller gave, such as a name, a file or
    // arguments; code 1 for a missing IDE or lists that cannot be written at present.
    EXPECT_EQ(run.ExitCode, 2u);
    EXPECT_EQ(run.Out, L"");
    EXPECT_EQ(run.Err, L"missing.bpl\r\n\r\nCannot find a plugin with this file name.\r\n");
    EXPECT_EQ(DefaultLists(), before);
}

// A key created volatile cannot get a lasting sub-key: the write of a
// personality's entry into it fails part-way through the save.
TEST_F(SwitchTest, AKeyThatCannotBeWrittenEndsWithOneAndLeavesNothingHalfDone)
{
    const std::wstring known = L"Software\\Embarcadero\\BDS\\20.0\\Known Packages";
    HKEY volatileKey = nullptr;
    // The key has to be made before the first AddUser. Creating a key that exists merely opens it,
    // so the volatile option would have no effect later.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, known.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    // Closing the handle does not remove the key; a volatile key lasts until it is deleted or its
    // hive is unloaded.
    RegCloseKey(volatileKey);
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
    // Both entries name one file, but only one can be moved: the shared entry is a plain value in
    // "Known Packages", which a volatile key accepts, while the Delphi entry needs a new sub-key
    // there, which it refuses.
    AddUser(PluginList::DisabledPackages, L"", L"D:\\Lib\\plain.bpl", L"Plain");
    AddUser(PluginList::DisabledPackages, L"Delphi", L"D:\\Lib\\plain.bpl", L"Plain for Delphi");
    const TKeyDump before = DefaultLists();

    const TRun run = Run(L"/enable plain.bpl");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Out, L"");
    EXPECT_EQ(run.Err, L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\r\n\r\nNot every change could be "
                       L"written to the registry.\r\n\r\nThe IDE will still not load: plain.bpl\r\n\r\nThe plugin "
                       L"lists cannot be written, so nothing was changed.\r\n");
    // Both entries are off again, including the shared one whose own write could succeed.
    EXPECT_EQ(DefaultLists(), before);
}

// Taking back fails too when the save removed a key that cannot be made
// again: a volatile key cannot get a lasting sub-key, so "Delphi" below a
// volatile "Disabled Packages" cannot be made again once the save deleted
// it. The IDE packages' save fails the same way ("CBuilder" below a
// volatile "Known IDE Packages"), after the design packages' save has
// landed. The entry that cannot go back stays where the save put it (it is
// never in neither list), both keys are named, and the apply record stays
// for the window's next start.
TEST_F(SwitchTest, ATakeBackThatFailsTooLosesNoEntryNamesTheKeysAndLeavesTheRecovery)
{
    const std::wstring studio = L"Software\\Embarcadero\\BDS\\20.0\\";
    // Parents come before children: "Delphi" can be made below the volatile "Disabled Packages"
    // only because it is volatile too. "Known Packages" is left out on purpose of the list, so
    // that the design package's move succeeds.
    for (const wchar_t* key : {L"Disabled Packages", L"Disabled Packages\\Delphi", L"Known IDE Packages"}) {
        HKEY volatileKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (studio + key).c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &volatileKey, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(volatileKey);
    }
    AddUser(PluginList::DisabledPackages, L"Delphi", L"D:\\Lib\\plain.bpl", L"Plain for Delphi");
    // The source key is an ordinary one, so this entry can be added; switching it on is what
    // fails, for want of a "CBuilder" key below "Known IDE Packages".
    AddUser(PluginList::DisabledIDEPackages, L"CBuilder", L"D:\\Lib\\plain.bpl", L"Plain for C++");
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");
    // The expected end state is the starting dump with one entry moved. The Delphi design package
    // has landed in the Known list and cannot go back, while the IDE package never left its
    // Disabled list. The erase must report 1, or a mistyped key would go unnoticed.
    TKeyDump moved = DefaultLists();
    ASSERT_EQ(moved.erase(L"Disabled Packages\\Delphi|D:\\Lib\\plain.bpl"), 1u);
    moved[L"Known Packages\\Delphi|D:\\Lib\\plain.bpl"] = L"Plain for Delphi";
    // Runs also when an ASSERT leaves the test early, so that the record does not make the
    // commands of later tests refuse.
    const TScopeGuard cleared([] { ClearApplyRecord(); });

    const TRun run = Run(L"/enable plain.bpl");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(run.Out, L"");
    // The two keys named are the two ends of the stranded move: the one that cannot be made again
    // and the one that still holds the entry.
    EXPECT_EQ(run.Err, L"Not every change could be written to the registry.\r\n\r\nThe IDE will still not load: "
                       L"plain.bpl\r\n\r\nTaking the changes back failed as well; these keys may differ from "
                       L"before:\r\nHKEY_CURRENT_USER\\" + studio + L"Disabled Packages\\Delphi\r\nHKEY_CURRENT_USER\\" +
                       studio + L"Known Packages\r\n\r\n" + TakeBackFailedHint + L"\r\n");
    EXPECT_EQ(DefaultLists(), moved);
    TApplyRecord record;
    EXPECT_TRUE(ReadApplyRecord(record)) << "the window's next start offers the recovery";
}

// Only the window puts the lists back after an apply that did not finish;
// until then a command writes nothing and leaves the record to it.
TEST_F(SwitchTest, AnUnfinishedApplyRefusesEveryWritingCommandAndStays)
{
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");
    // Exported before the record exists, and before new.bpl is added, so that the later apply has
    // a valid file and a change it would make.
    ASSERT_EQ(Run(L"/export lists.vorpl").ExitCode, 0u);
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\new.bpl", L"New");
    const TKeyDump before = DefaultLists();
    // As a copy that has ended left it (its creation time is not this process's).
    ASSERT_TRUE(WriteApplyRecord({Scratch() + L"\\before.vorbak", ClientEnvironment, GetCurrentProcessId(), 1}));
    const TScopeGuard cleared([] { ClearApplyRecord(); });
    TApplyRecord record;
    // Read back instead of built by hand, so the expected message rests on the record as the
    // program will read it.
    ASSERT_TRUE(ReadApplyRecord(record));

    // Both commands meet the same record: the second would go through if the first had cleared it.
    for (const wchar_t* arguments : {L"/disable keep.bpl", L"/apply lists.vorpl"}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const TRun run = Run(arguments);

        EXPECT_EQ(run.ExitCode, 1u);
        EXPECT_EQ(run.Out, L"");
        EXPECT_EQ(run.Err, UnfinishedApplyText(record) + L"\r\n");
        EXPECT_EQ(DefaultLists(), before);
        TApplyRecord kept;
        ASSERT_TRUE(ReadApplyRecord(kept));
        EXPECT_EQ(kept.BackupFile, record.BackupFile);
        EXPECT_EQ(kept.Environment, ClientEnvironment);
    }
}

// A faulty command line and the argument that the program must blame for it.
struct TBadArguments {
    const char* Name;
    const wchar_t* Arguments;
    const wchar_t* FirstLine; // of standard error
};

class ArgumentsTest : public CliTest, public testing::WithParamInterface<TBadArguments> {};

// The first line of standard error is the offending argument by itself; the usage must start a
// line of its own further down.
TEST_P(ArgumentsTest, EndWithTwoTheReasonAndTheUsageOnStandardError)
{
    // One case names keep.bpl after /disable. If part of a faulty command line were carried out,
    // the entry would move and the last check would fail.
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");

    const TRun run = Run(GetParam().Arguments);

    EXPECT_EQ(run.ExitCode, 2u);
    EXPECT_EQ(run.Out, L"");
    const std::vector<std::wstring> lines = Lines(run.Err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], GetParam().FirstLine);
    EXPECT_NE(run.Err.find(L"\r\nUsage: Vorlane.exe"), std::wstring::npos) << testing::PrintToString(run.Err);
    EXPECT_EQ(DefaultLists(), (TKeyDump{{L"Known Packages|D:\\Lib\\keep.bpl", L"Kept"}}));
}

// With two commands or two environments the second is blamed; when a value is missing, the switch
// that needs it. A valid -rClient in front does not change which argument is named.
INSTANTIATE_TEST_SUITE_P(
    Commands, ArgumentsTest,
    testing::Values(TBadArguments{"ExportWithoutFile", L"/export", L"/export"},
                    TBadArguments{"EnableWithoutName", L"-rClient /enable", L"/enable"},
                    TBadArguments{"TwoCommands", L"/list /disable keep.bpl", L"/disable"},
                    TBadArguments{"StrayArgument", L"/list keep.bpl", L"keep.bpl"},
                    TBadArguments{"UnknownSwitch", L"/list /quiet", L"/quiet"},
                    // Alone, a switch it does not know opens no window either.
                    TBadArguments{"UnknownSwitchAlone", L"/quiet", L"/quiet"},
                    TBadArguments{"UnknownDashSwitchAlone", L"-x", L"-x"},
                    TBadArguments{"UnknownSwitchWithEnvironment", L"-rClient /quiet", L"/quiet"},
                    TBadArguments{"EmptyEnvironment", L"-r /list", L"-r"},
                    TBadArguments{"TwoEnvironments", L"-rClient -rOther /list", L"-rOther"}),
    [](const testing::TestParamInfo<TBadArguments>& Info) { return std::string(Info.param.Name); });

// Each way of asking for help prints the usage, naming the program as it
// was started: the console companion names itself.
TEST_F(CliTest, EveryHelpSwitchPrintsTheUsageToStandardOutput)
{
    // The whole usage goes to standard output with code 0, since it was asked for; after wrong
    // arguments it goes to standard error with code 2.
    for (const wchar_t* help : {L"/?", L"/help", L"-h", L"--help"}) {
        SCOPED_TRACE(testing::PrintToString(help));
        const TRun run = Run(help);

        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(run.Err, L"");
        EXPECT_TRUE(run.Out.starts_with(L"Usage: Vorlane.exe [-r<Name>] [FILE]\r\n       Vorlane.exe "))
            << testing::PrintToString(run.Out);
        for (const wchar_t* command : {L"/list", L"/export FILE", L"/apply FILE", L"/enable NAME",
                                       L"/disable NAME", L"-r<Name>", L"--help"})
            EXPECT_NE(run.Out.find(command), std::wstring::npos) << testing::PrintToString(command);
    }
    const TRun console = RunConsole(L"--help");
    EXPECT_EQ(console.ExitCode, 0u);
    EXPECT_TRUE(console.Out.starts_with(L"Usage: Vorlane.com [-r<Name>] [FILE]\r\n       Vorlane.com "))
        << testing::PrintToString(console.Out);
    // The companion's own name has to appear in the usage after an error too, not only in the
    // help.
    const TRun wrong = RunConsole(L"/quiet");
    EXPECT_NE(wrong.Err.find(L"\r\nUsage: Vorlane.com"), std::wstring::npos) << testing::PrintToString(wrong.Err);
}

// A package the IDE needs is switched off all the same, with a warning on
// standard error; what changed goes to standard output.
TEST_F(CliTest, SwitchingOffARequiredPackageWarnsAndGoesOn)
{
    AddUser(PluginList::KnownIDEPackages, L"", L"D:\\Studio\\delphide260.bpl", L"Delphi IDE");

    const TRun run = Run(L"/disable delphide260.bpl");

    EXPECT_EQ(run.ExitCode, 0u) << run.Err;
    // The run still counts as a success, so a script that looks only at the exit code does not
    // learn of the warning.
    EXPECT_EQ(run.Err, L"Warning: These packages are required by the IDE: delphide260.bpl.\r\n");
    EXPECT_EQ(run.Out, L"switched off: 1\r\n");
    EXPECT_EQ(DefaultLists(), (TKeyDump{{L"Disabled IDE Packages|D:\\Studio\\delphide260.bpl", L"Delphi IDE"}}));
}

TEST_F(CliTest, ExportToAFolderThatDoesNotExistSaysSo)
{
    const std::wstring folder = Scratch() + L"\\no such folder";
    // The folder name contains spaces, so the argument is quoted to reach the program as one.
    const TRun run = Run(L"/export \"" + folder + L"\\lists.vorpl\"");

    EXPECT_EQ(run.ExitCode, 2u);
    EXPECT_EQ(run.Out, L"");
    EXPECT_EQ(run.Err, folder + L"\\lists.vorpl\r\n\r\nThe folder " + folder + L" does not exist.\r\n");
    // A refused export must not create the folder on the way.
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The console companion is what a command prompt waits for: it passes the
// arguments as typed and its handles on and ends as the program ended.
TEST_F(CliTest, TheConsoleCompanionGivesWhatTheProgramGives)
{
    AddUser(PluginList::KnownPackages, L"", L"D:\\Lib\\keep.bpl", L"Kept");

    // One success and two failures, the last with a quoted name and an environment to show that
    // spaces survive being passed on. std::pair turns the literals into pointers, which gives the
    // three elements one type despite their different lengths.
    for (const auto& [arguments, exitCode] : {std::pair{L"/list", 0u}, std::pair{L"/disable missing.bpl", 2u},
                                              std::pair{L"-rClient /enable \"no such.bpl\"", 2u}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // None of these commands changes the lists, so the second run starts from the same
        // registry as the first.
        const TRun program = Run(arguments);
        const TRun console = RunConsole(arguments);

        EXPECT_EQ(program.ExitCode, exitCode);
        // Without this, two programs that both print nothing would pass as equal.
        EXPECT_NE(program.Out + program.Err, L"");
        EXPECT_EQ(console.ExitCode, program.ExitCode);
        EXPECT_EQ(console.Out, program.Out);
        EXPECT_EQ(console.Err, program.Err);
    }
}

} // namespace
