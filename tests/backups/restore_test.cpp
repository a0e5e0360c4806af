// A backup taken and restored gives the backed-up keys back byte for byte,
// whatever happened to them in between; a damaged file is never restored.
#include "backupsFixture.h"

#include "backups/unitBackupIndex.h"
#include "backups/unitRestore.h"
#include "backups/unitSafetyNet.h"
#include "backups/unitElevation.h"
#include "settings/unitCRC32.h"
#include "support/boxAnswer.h"
#include "support/registryAccess.h"
#include "common/unitText.h"
#include "startup/unitRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

namespace {

// A record as a copy that has ended left it: its creation time is not this
// process's.
TApplyRecord EndedWritersRecord(const std::wstring& BackupFile)
{
    return {BackupFile, L"BDS", GetCurrentProcessId(), 1};
}

// One way of spoiling the lists between backup and restore. The name ends up in the test's name;
// Apply must really change the image, because the test checks that it did.
struct TDamage {
    const char* Name;
    std::function<void()> Apply;
};

// StudioPath is defined earlier, through the header, and is therefore initialised before this
// constant is built from it.
const std::wstring Known = StudioPath + L"Known Packages";

const TDamage Damages[] = {
    {"user keys wiped",
     [] {
         // Clears the user's six lists with their subkeys. The machine's lists and the parked ones
         // stay, so the restore has to rebuild one hive beside another that is already right.
         for (const wchar_t* list : {L"Known Packages", L"Disabled Packages", L"Experts", L"Disabled Experts",
                                     L"Known IDE Packages", L"Disabled IDE Packages"})
             DeleteTree(HKEY_CURRENT_USER, StudioPath + list);
     }},
    {"user keys rewritten",
     [] {
         // Same names, other types and data, as another tool writes them.
         PutText(HKEY_CURRENT_USER, Known, L"C:\\Comps\\Grid.bpl", L"%GRID%\\desc");
         // Type and size stay the same and just the bytes differ, so a comparison by type and
         // length would miss it.
         PutRaw(HKEY_CURRENT_USER, Known, L"C:\\Comps\\Dword.bpl", REG_DWORD, {4, 3, 2, 1});
         PutText(HKEY_CURRENT_USER, Known, L"C:\\Comps\\None.bpl", L"now text");
         // Value names ignore case in the registry, so this overwrites the existing Binary.bpl
         // value instead of adding a second one.
         PutText(HKEY_CURRENT_USER, Known, L"c:\\comps\\binary.bpl", L"other spelling");
         // The key has to go first: creating "delphi" while "Delphi" exists would merely open the
         // old key with its old spelling. The image compares names in exact case, so the restore
         // must bring "Delphi" back.
         DeleteTree(HKEY_CURRENT_USER, Known + L"\\Delphi");
         PutText(HKEY_CURRENT_USER, Known + L"\\delphi", L"C:\\Comps\\DelphiOnly.bpl", L"Delphi only");
     }},
    {"extra values and keys",
     [] {
         PutText(HKEY_CURRENT_USER, Known, L"C:\\Extra\\e.bpl", L"Extra");
         PutText(HKEY_CURRENT_USER, Known + L"\\Empty", L"x", L"no longer empty");
         PutText(HKEY_CURRENT_USER, Known + L"\\New\\Deeper", L"y", L"new key");
         // The user has no such list after FillInstallation, so the restore must remove the whole
         // key, not just the value. The machine's Experts key on the next line is the same case in
         // the other hive.
         PutText(HKEY_CURRENT_USER, StudioPath + L"Disabled IDE Packages", L"C:\\Extra\\i.bpl", L"New key");
         PutText(HKEY_LOCAL_MACHINE, StudioPath + L"Experts", L"Machine wizard", L"C:\\w.dll");
     }},
    {"machine keys parked and pruned",
     [] {
         // Both directions at once: the machine's list disappears with its Delphi subkey, a parked
         // list appears that the backup knows as absent, and two parked lists that it does hold
         // are deleted.
         DeleteTree(HKEY_LOCAL_MACHINE, Known);
         PutText(HKEY_LOCAL_MACHINE, ParkingPath + L"Known Packages", L"C:\\Machine\\M.bpl", L"Machine wide");
         DeleteTree(HKEY_LOCAL_MACHINE, ParkingPath + L"Disabled Packages");
         DeleteTree(HKEY_LOCAL_MACHINE, ParkingPath + L"Known IDE Packages");
     }},
};

class RestoreTest : public BackupsTest, public testing::WithParamInterface<TDamage> {};

TEST_P(RestoreTest, GivesEveryKeyBackByteForByte)
{
    FillInstallation();
    const TRegistryImage before = ReadImage();
    // FillInstallation writes 18 values. The check guards against an image that is nearly empty,
    // with which the comparisons below would prove little.
    ASSERT_GT(before.Values.size(), 15u);
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &file));

    GetParam().Apply();
    // Without a visible change the restore would have nothing to do, and the final comparison
    // would pass for no reason.
    ASSERT_NE(ReadImage(), before);

    TBackup backup;
    ASSERT_TRUE(LoadBackupFile(file, backup));
    EXPECT_EQ(backup.Reason, brBeforeOk);
    // The entry count covers values, not keys: empty keys such as "Known Packages\Empty" add
    // nothing to it.
    EXPECT_EQ(backup.EntryCount(), static_cast<int>(before.Values.size()));
    // The result lists the keys that could not be restored, so empty means success.
    EXPECT_TRUE(RestoreBackup(backup).empty());
    EXPECT_EQ(ReadImage(), before);
    // Nothing left to do: a second restore finds every key as it should be.
    EXPECT_TRUE(RestoreBackup(backup).empty());
    EXPECT_EQ(ReadImage(), before);
}

INSTANTIATE_TEST_SUITE_P(Damages, RestoreTest, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<TDamage>& Info) {
                             std::string name;
                             // GoogleTest takes just letters, digits and underscores in a name:
                             // "user keys wiped" becomes "user_keys_wiped". The cast is needed
                             // because isalnum is undefined for negative char values.
                             for (const char* c = Info.param.Name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

using RightsTest = BackupsTest;

TEST_F(RightsTest, AKeyThatCannotBeWrittenIsNamedAndEverythingElseIsRestored)
{
    FillInstallation();
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &file));
    const TRegistryImage before = ReadImage();
    // Three changes with different outcomes: this value stays because its key will refuse writes,
    // the machine's Experts key goes because the backup knows it as absent, and the user's list
    // comes back.
    PutText(HKEY_LOCAL_MACHINE, Known, L"C:\\Added\\m.bpl", L"Added by an installer");
    PutText(HKEY_LOCAL_MACHINE, StudioPath + L"Experts", L"Untouched", L"C:\\u.dll");
    DeleteTree(HKEY_CURRENT_USER, Known);
    TRegistryImage expected = before;
    // The single difference from the earlier state that may remain. Type and bytes are spelled as
    // PutText writes them, terminator included.
    expected.Values[L"HKLM\\" + Known + L"|C:\\Added\\m.bpl"] = {REG_SZ, TextBytes(L"Added by an installer")};
    TBackup backup;
    ASSERT_TRUE(LoadBackupFile(file, backup));
    {
        // Writes denied on the machine's key; the machine's experts key, not
        // in the backup, may be deleted. Offered to a copy running as
        // administrator, declined here.
        const testsupport::TWritesDenied denied(HKEY_LOCAL_MACHINE, Known);
        // The answers are used in order: No declines the offer to go on as administrator, OK
        // closes the report that follows.
        testsupport::TBoxAnswerer boxes(std::vector<UINT>{IDNO, IDOK});
        RestoreWithBackup(backup);
        // Fatal, because the lines below index both boxes.
        ASSERT_EQ(boxes.Seen().size(), 2u);
        EXPECT_EQ(boxes.Seen()[0].Text, std::wstring(MachineRestoreQuestion) + L"HKEY_LOCAL_MACHINE\\" + Known +
                                            L"\r\n\r\nRestore them as administrator?");
        EXPECT_EQ(boxes.Seen()[1].Text, L"HKEY_LOCAL_MACHINE\\" + Known +
                                            L"\r\n\r\nThis key could not be written; everything else has been restored.");
        EXPECT_EQ(boxes.Seen()[1].Icon, testsupport::TBoxIcon::Warning);
    }
    EXPECT_EQ(ReadImage(), expected);
}

// A key that exists but cannot be read is never taken for absent: a backup
// saying "absent" would delete it on restore, and a restore cannot tell
// what in it differs.
TEST_F(RightsTest, AKeyThatCannotBeReadFailsTheBackupAndIsLeftAloneByARestore)
{
    FillInstallation();
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &file));
    TBackup backup;
    ASSERT_TRUE(LoadBackupFile(file, backup));
    // Written after the backup, so a restore of this key would remove it. Its survival at the end
    // shows that the key was not touched.
    PutText(HKEY_CURRENT_USER, Known, L"C:\\Later\\l.bpl", L"Later");
    const TRegistryImage changed = ReadImage();
    const std::size_t files = FolderFiles().size();
    {
        const testsupport::TReadsDenied denied(HKEY_CURRENT_USER, Known);
        TBackup captured;
        EXPECT_FALSE(CaptureBackup(brBeforeOk, captured));
        EXPECT_FALSE(MakeBackup(brBeforeOk));
        // The failed backup must not leave a file behind, not even a partial one: FolderFiles
        // counts every file in the folder.
        EXPECT_EQ(FolderFiles().size(), files);
        const std::vector<std::wstring> failures = RestoreBackup(backup);
        // The list is named once by its top key, and nothing else failed: the remaining lists were
        // restored in spite of it.
        EXPECT_EQ(failures, std::vector<std::wstring>{L"HKEY_CURRENT_USER\\" + Known});
    }
    // Everything but the unreadable key is back; that one is as it was.
    TRegistryImage expected = ReadImage();
    for (const auto& [name, value] : changed.Values) {
        // The two separators pick the key's own values and those of its subkeys. A bare prefix
        // would also match a sibling key whose name begins with "Known Packages".
        if (name.starts_with(L"HKCU\\" + Known + L"|") || name.starts_with(L"HKCU\\" + Known + L"\\")) {
            EXPECT_EQ(expected.Values[name], value) << testing::PrintToString(name);
        }
    }
    EXPECT_TRUE(expected.Values.contains(L"HKCU\\" + Known + L"|C:\\Later\\l.bpl"));
}

using BackupFileTest = BackupsTest;

TEST_F(BackupFileTest, KeysThatDidNotExistAreDeletedAgain)
{
    std::wstring file;
    // SetUp has cleared the lists, so this backup records each of them as absent.
    ASSERT_TRUE(MakeBackup(brAsFound, &file));
    FillInstallation();
    TBackup backup;
    ASSERT_TRUE(LoadBackupFile(file, backup));
    EXPECT_EQ(backup.EntryCount(), 0);
    EXPECT_TRUE(RestoreBackup(backup).empty());
    // An empty image has no keys either: the lists that FillInstallation created must be deleted,
    // not just emptied.
    EXPECT_EQ(ReadImage(), TRegistryImage{});
}

// The payload of a good file, changed and given a correct CRC again, so
// that the reader behind the CRC sees it.
TBytes Resealed(TBytes Bytes, const std::function<void(TBytes&)>& Change)
{
    Change(Bytes);
    // The checksum sits in the first four bytes and covers everything after them. It is computed
    // after the change, which may have altered the length; whatever Change does to those four
    // bytes is overwritten.
    const std::uint32_t crc = CalcCRC32(Bytes.data() + 4, Bytes.size() - 4);
    std::memcpy(Bytes.data(), &crc, 4);
    return Bytes;
}

void PutInt32(TBytes& Bytes, std::size_t Offset, std::int32_t Value)
{
    // There is no range check: Offset plus four must lie within Bytes. The copy works at any
    // alignment.
    std::memcpy(Bytes.data() + Offset, &Value, 4);
}

TEST_F(BackupFileTest, DamagedFilesAreListedAsUnreadableAndChangeNothing)
{
    FillInstallation();
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &file));
    TBytes good;
    {
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        good.resize(GetFileSize(handle, nullptr));
        DWORD read = 0;
        ReadFile(handle, good.data(), static_cast<DWORD>(good.size()), &read, nullptr);
        CloseHandle(handle);
    }
    TBackup parsed;
    // The unchanged bytes must parse, otherwise the refusals below could have another cause than
    // the damage.
    ASSERT_TRUE(ReadBackup(good.data(), good.size(), parsed));
    // Offsets of the payload: signature 4, version 8, time 12, reason 20,
    // key count 24, first key's root 28, its path's length 32.
    TBackup foreign = parsed;
    // A well-formed file with a key that is not among the backed-up ones. It must be refused as a
    // whole, since a restore writes and deletes at the paths it finds in the file.
    foreign.Trees[0].Path = L"Software\\Microsoft\\Windows";
    TBackup tooDeep = parsed;
    // The nesting has to hang on a tree that exists.
    const auto existing = std::find_if(tooDeep.Trees.begin(), tooDeep.Trees.end(),
                                       [](const TBackupTree& tree) { return tree.Exists; });
    ASSERT_NE(existing, tooDeep.Trees.end());
    TBackupKey* key = &existing->Contents;
    // Each round adds one key below the last and steps into it, ending one level past
    // BackupMaxDepth. The pointer stays valid because no list gets a second entry after key has
    // moved into it.
    for (int depth = 0; depth < BackupMaxDepth + 1; ++depth)
        key = &key->SubKeys.emplace_back(TBackupKey{L"d", {}, {}});
    struct TCase {
        const char* Name;
        TBytes Bytes;
    };
    // The first five cases are damaged without a new checksum. The resealed ones carry a correct
    // one and so reach the checks of the single fields. The oversized path length 0x7FFFFFF0 is
    // even on purpose of the case: it passes a test for odd lengths and has to be caught by the
    // bounds.
    std::vector<TCase> cases = {
        {"empty", {}},
        {"header only", TBytes(good.begin(), good.begin() + 4)},
        {"cut short", TBytes(good.begin(), good.end() - 1)},
        {"cut in the middle", TBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"wrong crc", [&] { TBytes b = good; b[good.size() / 2] ^= 1; return b; }()},
        {"trailing byte", Resealed(good, [](TBytes& b) { b.push_back(0); })},
        {"signature", Resealed(good, [](TBytes& b) { b[4] ^= 0x20; })},
        {"version 2", Resealed(good, [](TBytes& b) { PutInt32(b, 8, 2); })},
        {"reason 3", Resealed(good, [](TBytes& b) { PutInt32(b, 20, 3); })},
        {"negative key count", Resealed(good, [](TBytes& b) { PutInt32(b, 24, -1); })},
        {"key count past the end", Resealed(good, [](TBytes& b) { PutInt32(b, 24, 0x7FFFFFFF); })},
        {"root 2", Resealed(good, [](TBytes& b) { PutInt32(b, 28, 2); })},
        {"odd path length", Resealed(good, [](TBytes& b) { PutInt32(b, 32, 3); })},
        {"path past the end", Resealed(good, [](TBytes& b) { PutInt32(b, 32, 0x7FFFFFF0); })},
        {"foreign key", WriteBackup(foreign)},
        {"keys too deep", WriteBackup(tooDeep)},
    };
    const TRegistryImage before = ReadImage();
    // The good file goes, so that the listing at the end holds the damaged ones and nothing else.
    DeleteFileW(file.c_str());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        // Builds distinct names in the pattern of real backups: case 12 becomes
        // "20000101-000000-002 BeforeOK.vorbak".
        const std::wstring name = Folder() + L"\\2000010" + std::to_wstring(i / 10) + L"-000000-00" +
                                  std::to_wstring(i % 10) + L" BeforeOK.vorbak";
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(handle, cases[i].Bytes.data(), static_cast<DWORD>(cases[i].Bytes.size()), &written, nullptr);
        CloseHandle(handle);
        // Filled beforehand, so that a reader which writes part of its result before it fails is
        // noticed.
        TBackup backup = parsed;
        EXPECT_FALSE(LoadBackupFile(name, backup));
        EXPECT_EQ(backup, parsed); // untouched
    }
    const std::vector<TBackupEntry> entries = ListBackups();
    // A damaged file is still listed, marked as unreadable, instead of vanishing from the user's
    // view.
    ASSERT_EQ(entries.size(), cases.size());
    for (const TBackupEntry& entry : entries)
        EXPECT_FALSE(entry.Readable);
    EXPECT_EQ(ReadImage(), before);
}

TEST_F(BackupFileTest, PruningKeepsTheNewestThirtyAndEveryAsFound)
{
    PutText(HKEY_CURRENT_USER, Known, L"C:\\a.bpl", L"A");
    std::vector<std::wstring> asFound(2);
    ASSERT_TRUE(MakeBackup(brAsFound, &asFound[0]));
    std::vector<std::wstring> made;
    for (int i = 0; i < KeptBackups + 5; ++i) {
        std::wstring file;
        // The reasons alternate, starting with brBeforeRestore, so the test shows that both kinds
        // share one limit.
        ASSERT_TRUE(MakeBackup(i % 2 ? brBeforeOk : brBeforeRestore, &file));
        made.push_back(file);
        if (i == 3) {
            // Made early enough to be older than the thirty that stay; it would be pruned if "As
            // found" backups counted.
            ASSERT_TRUE(MakeBackup(brAsFound, &asFound[1]));
        }
    }
    std::vector<std::wstring> listed;
    for (const TBackupEntry& entry : ListBackups()) {
        EXPECT_TRUE(entry.Readable);
        listed.push_back(entry.FileName);
    }
    // Walks backwards from the newest. With thirty kept out of 35, made[0] to made[4] are the ones
    // that go.
    std::vector<std::wstring> expected(made.rbegin(), made.rbegin() + KeptBackups);
    // Newest first: the second "As found" was made after the fourth backup.
    expected.insert(expected.end(), asFound[1]);
    expected.insert(expected.end(), asFound[0]);
    // Both lists are compared sorted because the "As found" files were simply appended above. The
    // order of the listing is checked apart, by its first entry.
    std::vector<std::wstring> sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    std::vector<std::wstring> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedListed, sortedExpected);
    EXPECT_EQ(listed.front(), made.back());
    EXPECT_EQ(FolderFiles().size(), static_cast<std::size_t>(KeptBackups + 2 + 1)); // and the index of their heads
}

} // namespace

namespace {

// A backup of an environment made with its own time inside, whatever the clock says.
std::wstring BackupAt(const std::wstring& Environment, std::uint64_t Time, TBackupReason Reason)
{
    TListKeys keys;
    keys.Read(Environment);
    TBackup backup;
    std::wstring file;
    // Not fatal, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(BackupOfListKeys(keys, Reason, backup));
    // Replaced between building and saving, so the file carries this time inside while its name
    // and its date on disk are made now.
    backup.Time = Time;
    EXPECT_TRUE(SaveBackupFile(backup, file));
    return file;
}

} // namespace

// Each environment keeps its newest thirty by the time inside the files and
// its "As found"; the file just made stays whatever its time, and a partial
// file that a crash left goes.
TEST_F(BackupFileTest, PruningKeepsTheNewestThirtyOfEachEnvironmentByTheirOwnTime)
{
    PutText(HKEY_CURRENT_USER, Known, L"C:\\a.bpl", L"A");
    PutText(HKEY_CURRENT_USER, L"Software\\Embarcadero\\Client\\20.0\\Known Packages", L"C:\\c.bpl", L"C");
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // Joins the two halves into one count of 100-nanosecond units, the unit the backup times are
    // given in here.
    const std::uint64_t today = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 86,400 seconds times 10,000,000 units a second.
    constexpr std::uint64_t Day = 864000000000ULL;
    const std::wstring clientAsFound = BackupAt(L"Client", today - 30 * Day, brAsFound);
    // Far older than anything kept for the default environment, yet the only one of its kind for
    // Client. It survives only if environments are counted apart.
    const std::wstring clientOld = BackupAt(L"Client", today - 20 * Day, brBeforeOk);
    const std::wstring asFound = BackupAt(L"BDS", today - 40 * Day, brAsFound);
    // Thirty from the future: by time they are all newer than the next one.
    std::vector<std::wstring> future;
    // The times run from one to thirty days ahead. The lower-case name must count as the same
    // environment as "BDS", or the limit would never be reached.
    for (int i = 0; i < KeptBackups; ++i)
        future.push_back(BackupAt(L"bds", today + (i + 1) * Day, brBeforeOk));
    const std::wstring leftover = Folder() + L"\\20000101-000000-000.partial";
    HANDLE handle = CreateFileW(leftover.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The low half is zero, which moves the time back by at most about seven minutes, so the file
    // is at least a full day old.
    const FILETIME old{0, static_cast<DWORD>((today - Day) >> 32)};
    SetFileTime(handle, nullptr, nullptr, &old);
    CloseHandle(handle);

    std::wstring made;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &made)); // the oldest of the default's 31 but one, by time
    // By time, both files made now rank behind the thirty from the future. A file is spared only
    // in the run that makes it, so the second run removes the first file.
    ASSERT_TRUE(MakeBackup(brBeforeOk));        // now the one made above goes

    std::vector<std::wstring> left;
    // The index lies in the same folder but is no backup.
    for (const std::wstring& name : FolderFiles())
        if (name != BackupIndexName)
            left.push_back(Folder() + L"\\" + name);
    const auto has = [&left](const std::wstring& File) { return std::ranges::find(left, File) != left.end(); };
    EXPECT_TRUE(has(clientAsFound) && has(clientOld) && has(asFound));
    EXPECT_TRUE(std::ranges::all_of(future, has));
    EXPECT_FALSE(has(made));
    EXPECT_FALSE(has(leftover));
    // Thirty from the future, two of Client, the default's "As found" and the newest one make 34.
    EXPECT_EQ(left.size(), static_cast<std::size_t>(KeptBackups + 4)); // and the newest made
    EXPECT_TRUE(HasAsFoundBackup(L"client") && HasAsFoundBackup(L"BDS"));
    EXPECT_FALSE(HasAsFoundBackup(L"Other"));

    // The index of the files' heads is only a cache: damaged, it is built again.
    handle = CreateFileW((Folder() + L"\\" + BackupIndexName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, "damaged!", 8, &written, nullptr);
    CloseHandle(handle);
    ASSERT_TRUE(MakeBackup(brBeforeOk));
    std::size_t defaults = 0;
    for (const TBackupEntry& entry : ListBackups())
        defaults += !entry.OtherEnvironment && entry.Backup.Reason != brAsFound;
    EXPECT_EQ(defaults, static_cast<std::size_t>(KeptBackups + 1)); // the thirty from the future, and the newest
    EXPECT_TRUE(std::ranges::all_of(future, [](const std::wstring& File) {
        return GetFileAttributesW(File.c_str()) != INVALID_FILE_ATTRIBUTES;
    }));
}

TEST_F(BackupFileTest, OtherEnvironmentsBackupsAreReadableAndMarkedAsTheirs)
{
    PutText(HKEY_CURRENT_USER, L"Software\\Embarcadero\\Client\\20.0\\Known Packages", L"C:\\c.bpl", L"C");
    std::wstring client;
    std::wstring own;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &client, L"Client"));
    // The environment is kept as spelled here: the entry reports "bds", yet it is not marked as
    // another environment's, because names compare ignoring case.
    ASSERT_TRUE(MakeBackup(brBeforeOk, &own, L"bds"));
    for (const TBackupEntry& entry : ListBackups()) {
        EXPECT_TRUE(entry.Readable);
        EXPECT_EQ(entry.OtherEnvironment, entry.FileName == client);
        EXPECT_EQ(entry.Environment, entry.FileName == client ? L"Client" : L"bds");
    }
}

// A file far bigger than the lists ever take is refused before it is read,
// with the message, and the program goes on.
TEST_F(BackupFileTest, AHugeFileIsRefusedWithAMessage)
{
    PutText(HKEY_CURRENT_USER, Known, L"C:\\a.bpl", L"A");
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &file));
    TBytes bytes;
    {
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size{};
        size.QuadPart = 40LL * 1024 * 1024;
        SetFilePointerEx(handle, size, nullptr, FILE_BEGIN);
        SetEndOfFile(handle);
        CloseHandle(handle);
    }
    TBackup backup;
    EXPECT_FALSE(LoadBackupFile(file, backup));
    ASSERT_TRUE(WriteApplyRecord(EndedWritersRecord(file)));
    const TRegistryImage before = ReadImage();
    testsupport::TBoxAnswerer boxes(IDYES);
    EXPECT_FALSE(StartSafetyNet());
    ASSERT_EQ(boxes.Seen().size(), 2u);
    EXPECT_EQ(boxes.Seen()[1].Text, file + L"\r\n\r\nThe backup cannot be read.");
    EXPECT_EQ(ReadImage(), before);
}

// A record whose writer still runs is another copy at work: no restore is
// offered and the record stays. Of an ended writer the lists are kept "as
// found" only once the question is answered.
TEST_F(BackupFileTest, TheRecoveryIsOfferedOnlyForAnEndedWriterAndBeforeTheListsAreKeptAsFound)
{
    PutText(HKEY_CURRENT_USER, Known, L"C:\\a.bpl", L"A");
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &file));
    ASSERT_TRUE(WriteApplyRecord({file, L"BDS"}));
    {
        testsupport::TBoxAnswerer boxes(IDOK);
        EXPECT_FALSE(StartSafetyNet());
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].Text, ApplyInProgressText);
        TApplyRecord record;
        EXPECT_TRUE(ReadApplyRecord(record));
    }
    ASSERT_TRUE(WriteApplyRecord(EndedWritersRecord(file)));
    for (const TBackupEntry& entry : ListBackups()) {
        if (entry.Backup.Reason == brAsFound) {
            ASSERT_TRUE(DeleteFileW(entry.FileName.c_str()));
        }
    }
    testsupport::TBoxAnswerer boxes(IDNO);
    bool asFoundWhenAsked = true;
    boxes.OnShow = [&](HWND) { asFoundWhenAsked = HasAsFoundBackup(L"BDS"); };
    EXPECT_FALSE(StartSafetyNet());
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_FALSE(asFoundWhenAsked);
    EXPECT_TRUE(HasAsFoundBackup(L"BDS"));
    TApplyRecord record;
    EXPECT_FALSE(ReadApplyRecord(record));
}

namespace {

void DeleteValue(HKEY Root, const std::wstring& Path, const std::wstring& Name)
{
    TRegKey key;
    ASSERT_TRUE(RegOpenKeyWrite(Root, Path, key));
    ASSERT_TRUE(RegRemoveValue(key, Name));
}

std::vector<std::wstring> ValueNames(HKEY Root, const std::wstring& Path)
{
    TRegKey key;
    return RegOpenKeyRead(Root, Path, key) ? RegValueNames(key) : std::vector<std::wstring>();
}

// A restore puts an entry back into the key it was in before it leaves
// the key it is in now: while that key refuses the write, the entry stays
// where it is, and both keys are named.
TEST_F(BackupFileTest, ARestoreThatCannotWriteOneKeyTakesNoEntryOutOfTheOther)
{
    const std::wstring disabled = StudioPath + L"Disabled Packages";
    PutText(HKEY_CURRENT_USER, Known, L"C:\\Comps\\Moved.bpl", L"Moved");
    PutText(HKEY_CURRENT_USER, Known, L"C:\\Comps\\Stays.bpl", L"Stays");
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &file));
    // As an OK that switched Moved.bpl off and added Other.bpl left it.
    DeleteValue(HKEY_CURRENT_USER, Known, L"C:\\Comps\\Moved.bpl");
    PutText(HKEY_CURRENT_USER, disabled, L"C:\\Comps\\Moved.bpl", L"Moved");
    PutText(HKEY_CURRENT_USER, disabled, L"C:\\Comps\\Other.bpl", L"Other");
    TBackup backup;
    ASSERT_TRUE(LoadBackupFile(file, backup));
    const std::wstring locked = L"HKEY_CURRENT_USER\\" + Known;
    RegistryHooks.DenyWrites = [&](const std::wstring& FullName) { return SameFileName(FullName, locked); };
    const std::vector<std::wstring> failures = RestoreBackup(backup);
    RegistryHooks.DenyWrites = nullptr;

    EXPECT_EQ(failures, (std::vector<std::wstring>{locked, L"HKEY_CURRENT_USER\\" + disabled}));
    EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, disabled), std::vector<std::wstring>{L"C:\\Comps\\Moved.bpl"})
        << "Other.bpl went, Moved.bpl stays until it is back in its key";
    EXPECT_TRUE(RestoreBackup(backup).empty());
    EXPECT_TRUE(ValueNames(HKEY_CURRENT_USER, disabled).empty());
}

} // namespace
