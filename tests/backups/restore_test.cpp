// A backup taken and restored gives the backed-up keys back byte for byte,
// whatever happened to them in between; a damaged file is never restored.
#include "backupsFixture.h"

#include "settings/unitCRC32.h"
#include "support/boxAnswer.h"
#include "support/registryAccess.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

namespace {

struct TDamage {
    const char* Name;
    std::function<void()> Apply;
};

const std::wstring Known = StudioPath + L"Known Packages";

const TDamage Damages[] = {
    {"user keys wiped",
     [] {
         for (const wchar_t* list : {L"Known Packages", L"Disabled Packages", L"Experts", L"Disabled Experts",
                                     L"Known IDE Packages", L"Disabled IDE Packages"})
             DeleteTree(HKEY_CURRENT_USER, StudioPath + list);
     }},
    {"user keys rewritten",
     [] {
         // Same names, other types and data, as another tool writes them.
         PutText(HKEY_CURRENT_USER, Known, L"C:\\Comps\\Grid.bpl", L"%GRID%\\desc");
         PutRaw(HKEY_CURRENT_USER, Known, L"C:\\Comps\\Dword.bpl", REG_DWORD, {4, 3, 2, 1});
         PutText(HKEY_CURRENT_USER, Known, L"C:\\Comps\\None.bpl", L"now text");
         PutText(HKEY_CURRENT_USER, Known, L"c:\\comps\\binary.bpl", L"other spelling");
         DeleteTree(HKEY_CURRENT_USER, Known + L"\\Delphi");
         PutText(HKEY_CURRENT_USER, Known + L"\\delphi", L"C:\\Comps\\DelphiOnly.bpl", L"Delphi only");
     }},
    {"extra values and keys",
     [] {
         PutText(HKEY_CURRENT_USER, Known, L"C:\\Extra\\e.bpl", L"Extra");
         PutText(HKEY_CURRENT_USER, Known + L"\\Empty", L"x", L"no longer empty");
         PutText(HKEY_CURRENT_USER, Known + L"\\New\\Deeper", L"y", L"new key");
         PutText(HKEY_CURRENT_USER, StudioPath + L"Disabled IDE Packages", L"C:\\Extra\\i.bpl", L"New key");
         PutText(HKEY_LOCAL_MACHINE, StudioPath + L"Experts", L"Machine wizard", L"C:\\w.dll");
     }},
    {"machine keys parked and pruned",
     [] {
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
    ASSERT_GT(before.Values.size(), 15u);
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brBeforeOk, &file));

    GetParam().Apply();
    ASSERT_NE(ReadImage(), before);

    TBackup backup;
    ASSERT_TRUE(LoadBackupFile(file, backup));
    EXPECT_EQ(backup.Reason, brBeforeOk);
    EXPECT_EQ(backup.EntryCount(), static_cast<int>(before.Values.size()));
    EXPECT_TRUE(RestoreBackup(backup).empty());
    EXPECT_EQ(ReadImage(), before);
    // Nothing left to do: a second restore finds every key as it should be.
    EXPECT_TRUE(RestoreBackup(backup).empty());
    EXPECT_EQ(ReadImage(), before);
}

INSTANTIATE_TEST_SUITE_P(Damages, RestoreTest, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<TDamage>& Info) {
                             std::string name;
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
    PutText(HKEY_LOCAL_MACHINE, Known, L"C:\\Added\\m.bpl", L"Added by an installer");
    PutText(HKEY_LOCAL_MACHINE, StudioPath + L"Experts", L"Untouched", L"C:\\u.dll");
    DeleteTree(HKEY_CURRENT_USER, Known);
    TRegistryImage expected = before;
    expected.Values[L"HKLM\\" + Known + L"|C:\\Added\\m.bpl"] = {REG_SZ, TextBytes(L"Added by an installer")};
    TBackup backup;
    ASSERT_TRUE(LoadBackupFile(file, backup));
    {
        // Writes denied on the machine's key; the machine's experts key, not
        // in the backup, may be deleted.
        const testsupport::TWritesDenied denied(HKEY_LOCAL_MACHINE, Known);
        testsupport::TBoxAnswerer boxes(IDOK);
        RestoreWithBackup(backup);
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].Text, L"HKEY_LOCAL_MACHINE\\" + Known +
                                            L"\r\n\r\nThis key could not be written; everything else has been restored.");
        EXPECT_EQ(boxes.Seen()[0].Icon, testsupport::TBoxIcon::Warning);
    }
    EXPECT_EQ(ReadImage(), expected);
}

using BackupFileTest = BackupsTest;

TEST_F(BackupFileTest, KeysThatDidNotExistAreDeletedAgain)
{
    std::wstring file;
    ASSERT_TRUE(MakeBackup(brAsFound, &file));
    FillInstallation();
    TBackup backup;
    ASSERT_TRUE(LoadBackupFile(file, backup));
    EXPECT_EQ(backup.EntryCount(), 0);
    EXPECT_TRUE(RestoreBackup(backup).empty());
    EXPECT_EQ(ReadImage(), TRegistryImage{});
}

// The payload of a good file, changed and given a correct CRC again, so
// that the reader behind the CRC sees it.
TBytes Resealed(TBytes Bytes, const std::function<void(TBytes&)>& Change)
{
    Change(Bytes);
    const std::uint32_t crc = CalcCRC32(Bytes.data() + 4, Bytes.size() - 4);
    std::memcpy(Bytes.data(), &crc, 4);
    return Bytes;
}

void PutInt32(TBytes& Bytes, std::size_t Offset, std::int32_t Value)
{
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
    ASSERT_TRUE(ReadBackup(good.data(), good.size(), parsed));
    // Offsets of the payload: signature 4, version 8, time 12, reason 20,
    // key count 24, first key's root 28, its path's length 32.
    TBackup foreign = parsed;
    foreign.Trees[0].Path = L"Software\\Microsoft\\Windows";
    TBackup tooDeep = parsed;
    const auto existing = std::find_if(tooDeep.Trees.begin(), tooDeep.Trees.end(),
                                       [](const TBackupTree& tree) { return tree.Exists; });
    ASSERT_NE(existing, tooDeep.Trees.end());
    TBackupKey* key = &existing->Contents;
    for (int depth = 0; depth < BackupMaxDepth + 1; ++depth)
        key = &key->SubKeys.emplace_back(TBackupKey{L"d", {}, {}});
    struct TCase {
        const char* Name;
        TBytes Bytes;
    };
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
    DeleteFileW(file.c_str());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::wstring name = Folder() + L"\\2000010" + std::to_wstring(i / 10) + L"-000000-00" +
                                  std::to_wstring(i % 10) + L" BeforeOK.vorbak";
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(handle, cases[i].Bytes.data(), static_cast<DWORD>(cases[i].Bytes.size()), &written, nullptr);
        CloseHandle(handle);
        TBackup backup = parsed;
        EXPECT_FALSE(LoadBackupFile(name, backup));
        EXPECT_EQ(backup, parsed); // untouched
    }
    const std::vector<TBackupEntry> entries = ListBackups();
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
        ASSERT_TRUE(MakeBackup(i % 2 ? brBeforeOk : brBeforeRestore, &file));
        made.push_back(file);
        if (i == 3) {
            ASSERT_TRUE(MakeBackup(brAsFound, &asFound[1]));
        }
    }
    std::vector<std::wstring> listed;
    for (const TBackupEntry& entry : ListBackups()) {
        EXPECT_TRUE(entry.Readable);
        listed.push_back(entry.FileName);
    }
    std::vector<std::wstring> expected(made.rbegin(), made.rbegin() + KeptBackups);
    // Newest first: the second "As found" was made after the fourth backup.
    expected.insert(expected.end(), asFound[1]);
    expected.insert(expected.end(), asFound[0]);
    std::vector<std::wstring> sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    std::vector<std::wstring> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedListed, sortedExpected);
    EXPECT_EQ(listed.front(), made.back());
    EXPECT_EQ(FolderFiles().size(), static_cast<std::size_t>(KeptBackups + 2));
}

} // namespace
