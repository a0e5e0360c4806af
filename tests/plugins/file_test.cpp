// Plugin list files: the bytes written, the round trip, and every damaged
// file refused with its message while nothing changes.
#include "pluginsFixture.h"

#include "settings/unitCRC32.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"
#include "startup/unitStartup.h"
#include "support/boxAnswer.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace {

using testsupport::TBoxAnswerer;

// The packages list in the user's or machine's Studio key. Values directly under it have no
// personality, while a sub-key such as Delphi names one.
const std::wstring Known = StudioPath + L"Known Packages";
const wchar_t* const CorruptedText = L"This file is corrupted or has a wrong format.";

// Returns the whole file, or an empty array when it can't be opened, so a missing file and an
// empty one look alike to the caller.
TBytes ReadFileBytes(const std::wstring& Path)
{
    TBytes bytes;
    const HANDLE file = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
}

// Creates the file or replaces what is there. It returns void because ASSERT_NE can only be used
// in a function that does.
void WriteFileBytes(const std::wstring& Path, const TBytes& Bytes)
{
    const HANDLE file = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Overwrites four bytes in place, lowest byte first: 1000 (0x3E8) becomes E8 03 00 00. The array
// must already reach Offset + 4, since nothing is appended.
void StoreUInt32(TBytes& Bytes, std::size_t Offset, std::uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[Offset + i] = static_cast<std::uint8_t>(Value >> (8 * i));
}

// A damaged file whose checksum was made right again, so that only the
// damage itself can refuse it.
void FixChecksum(TBytes& Bytes)
{
    // The checksum sits in bytes 4 to 7 and covers everything from byte 8 on: version, record
    // count and records. The magic in bytes 0 to 3 is outside it. The array must hold at least 8
    // bytes, or the unsigned length would wrap.
    StoreUInt32(Bytes, 4, CalcCRC32(Bytes.data() + 8, Bytes.size() - 8));
}

// Adds to the plugins fixture a list file in the test's own folder, a small starting state and the
// check for a refused load.
class FileTest : public PluginsTest {
protected:
    std::wstring ListFile() const { return TempFile(L"list.vorpl"); }

    // A small real state: entries in every group, one with a personality.
    void LoadState()
    {
        Put(HKEY_CURRENT_USER, StudioPath + L"Known IDE Packages", L"D:\\C\\ide.bpl", L"Ide");
        Put(HKEY_CURRENT_USER, Known + L"\\Delphi", L"$(BDSBIN)\\d.bpl", L"Design");
        // Experts are stored the other way round from packages: the value's name is the
        // description and its data is the file. This one is in the disabled list, so the state
        // also has an entry that is off.
        Put(HKEY_CURRENT_USER, StudioPath + L"Disabled Experts", L"Expert", L"D:\\C\\e.dll");
        Load();
    }

    // What a refused load could disturb, gathered so that one comparison covers it. The defaulted
    // operator compares every member, so a field added here is checked without further work.
    struct TSnapshot {
        std::vector<TEntry> Entries;
        std::vector<std::wstring> Items;
        std::wstring FileName;
        TValues Registry;
        bool operator==(const TSnapshot&) const = default;
    };

    TSnapshot Snapshot()
    {
        // Of the registry only the Delphi packages sub-key is read, which LoadState fills with one
        // value.
        TSnapshot snapshot{Entries(), {}, Model().FileName(), Values(HKEY_CURRENT_USER, Known + L"\\Delphi")};
        for (int item = 0; item < ItemCount(); ++item)
            snapshot.Items.push_back(ItemText(item, 0) + L"|" + ItemText(item, 1));
        return snapshot;
    }

    // Loads a file that must be refused; checks the one message and that
    // the model, the list and the registry are as they were.
    void ExpectRefused(const TBytes& Bytes, const std::string& What)
    {
        SCOPED_TRACE(What);
        WriteFileBytes(ListFile(), Bytes);
        // Taken after the damaged file is written and just before the load, so any difference
        // later comes from the load itself.
        const TSnapshot before = Snapshot();
        const std::size_t groupMessages = GroupMessages().size();
        HICON icon = nullptr;
        TBoxAnswerer answerer(IDOK);
        // The icon has to be fetched while the box is open, because its controls are gone once it
        // is answered. The first id that exists and yields an icon wins.
        answerer.OnShow = [&icon](HWND box) {
            // The icon's static control: id 20 on Windows, stc1 on Wine.
            for (int id : {20, 0x0440})
                if (!icon && GetDlgItem(box, id))
                    icon = reinterpret_cast<HICON>(SendDlgItemMessageW(box, id, STM_GETICON, 0, 0));
        };
        EXPECT_FALSE(Model().LoadFromFile(ListFile()));
        // An ASSERT, as the lines below index the first box and must not run when none was shown.
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].Text, ListFile() + L"\r\n\r\n" + CorruptedText);
        EXPECT_EQ(answerer.Seen()[0].Caption, L"D10.3 Vorlane");
        // LoadIconW returns a shared handle for a system icon, so comparing handles is enough to
        // tell that the box showed the error icon.
        EXPECT_EQ(icon, LoadIconW(nullptr, IDI_ERROR));
        EXPECT_TRUE(before == Snapshot());
        // The groups sent no message either, so the load did not change them and then put them
        // back.
        EXPECT_EQ(GroupMessages().size(), groupMessages);
    }
};

TEST_F(FileTest, TheEmptyModelWritesSixteenBytes)
{
    Load();
    Model().SaveToFile(ListFile());
    // The header alone: the magic "VPL" and a zero byte, the checksum of the last eight bytes,
    // version 1 and a record count of 0, each number lowest byte first.
    const TBytes expected = {0x56, 0x50, 0x4C, 0x00, 0xF7, 0xDF, 0x88, 0xA9,
                             0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(ReadFileBytes(ListFile()), expected);

    // Gives the model one entry, so that loading the empty list has something to clear. The
    // registry still holds it afterwards, which is why the model then counts as changed.
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Model().RevertToRegistry();
    ASSERT_EQ(Model().Count(), 1);
    EXPECT_TRUE(Model().LoadFromFile(ListFile()));
    EXPECT_EQ(Model().Count(), 0);
    EXPECT_EQ(ItemCount(), 0);
    EXPECT_EQ(Model().FileName(), ListFile());
    EXPECT_TRUE(Model().Changed());
}

TEST_F(FileTest, AnExpertRecordIsStoredAsItsHeadAndThreeTexts)
{
    Load();
    Group(pgtExpert).CreatePlugin(TSharedText(), TSharedText(L"Foo"), TSharedText(L"$(BDS)\\bin\\x.dll"), true,
                                  HKEY_CURRENT_USER, rsStudio, true);
    Model().SaveToFile(ListFile());
    const TBytes bytes = ReadFileBytes(ListFile());
    const std::wstring fileName = L"$(BDS)\\bin\\x.dll";
    // Group 2 (experts), enabled, then three lengths in bytes, not characters: the file name's 16
    // characters take 32, "Foo" takes 6 and the missing personality 0. The head is 14 bytes and
    // the texts add 38, so the file is 16 + 52 = 68 bytes long.
    TBytes expected = {0x02, 0x01, 32, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    for (wchar_t c : fileName + L"Foo") {
        expected.push_back(static_cast<std::uint8_t>(c));
        expected.push_back(0);
    }
    ASSERT_EQ(bytes.size(), 16 + expected.size());
    EXPECT_EQ(TBytes(bytes.begin() + 16, bytes.end()), expected);
    EXPECT_EQ(bytes[12], 1); // record count
}

TEST_F(FileTest, ARealConfigurationRoundTrips)
{
    LoadState();
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\machine.bpl", L"Machine");
    Put(HKEY_CURRENT_USER, Known + L"\\CBuilder", L"$(BDSBIN)\\d.bpl", L"Design");
    Put(HKEY_CURRENT_USER, StudioPath + L"Experts", L"Gone", L"D:\\C\\gone.dll");
    Model().RevertToRegistry();
    // These edits are made in the model and not saved to the registry, so the list file has to
    // carry a state the registry doesn't have. Six entries were put there and one is deleted,
    // which leaves five.
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\machine.bpl"), true);
    Group(pgtExpert).Delete(Find(pgtExpert, L"Gone"), false);
    const std::vector<TEntry> saved = Entries();
    ASSERT_EQ(saved.size(), 5u);

    FCaptionUpdates = 0;
    Model().SaveToFile(ListFile());
    EXPECT_EQ(Model().FileName(), ListFile());
    EXPECT_EQ(FCaptionUpdates, 1);
    EXPECT_EQ(Options->RecentSavePath(), Root());
    ASSERT_FALSE(Options->RecentFiles().empty());
    EXPECT_EQ(Options->RecentFiles().front(), ListFile());

    Model().RevertToRegistry();
    EXPECT_TRUE(Model().FileName().empty());
    // The revert brings the deleted expert back. Without this difference the load below could do
    // nothing and still pass.
    EXPECT_NE(Entries(), saved);
    // Cleared after the revert, so the counts below belong to the load alone: one update of each
    // kind, however many entries are read.
    FCaptionUpdates = FButtonUpdates = FSortResets = 0;
    ASSERT_TRUE(Model().LoadFromFile(ListFile()));
    EXPECT_EQ(Entries(), saved);
    EXPECT_EQ(ItemCount(), 5);
    EXPECT_EQ(Model().FileName(), ListFile());
    EXPECT_TRUE(Model().Changed());
    EXPECT_EQ(FCaptionUpdates, 1);
    EXPECT_EQ(FButtonUpdates, 1);
    EXPECT_EQ(FSortResets, 1);
    EXPECT_EQ(Options->RecentOpenPath(), Root());
    for (TPluginGroupType type : AllPluginGroupTypes)
        for (int index = 0; index < Group(type).Count(); ++index) {
            // A record has no field for where an entry came from. The one first read from the
            // machine's key therefore comes back as the user's too, with its registry state set
            // equal to its enabled state.
            EXPECT_EQ(Group(type).Items(index)->RegistryRoot, HKEY_CURRENT_USER);
            EXPECT_EQ(Group(type).Items(index)->RegistrySource, rsStudio);
            EXPECT_EQ(Group(type).Items(index)->RegistryEnabled, Group(type).Items(index)->Enabled);
        }

    // Revert restores the registry's state and forgets the file.
    Model().RevertToRegistry();
    EXPECT_TRUE(Model().FileName().empty());
    EXPECT_FALSE(Model().Changed());
}

TEST_F(FileTest, AHandWrittenFileLoadsItsRecordsAndSavesBackTheSameBytes)
{
    // The header (checksum filled in last), then per record: group, enabled,
    // the three byte lengths, and file name, description and personality as
    // UTF-16LE. Written in the order a save uses: by group, and within a
    // group entries without personality first, then by caption.
    TBytes bytes = {'V', 'P', 'L', 0, 0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
    // Appends one record: group and enabled bytes, all three lengths, then all three texts. It
    // builds the bytes by hand instead of calling BuildPluginList, so the format is checked
    // independently of that helper.
    const auto record = [&bytes](std::uint8_t group, std::uint8_t enabled, const std::wstring& file,
                                 const std::wstring& description, const std::wstring& personality) {
        bytes.push_back(group);
        bytes.push_back(enabled);
        for (const std::wstring* text : {&file, &description, &personality}) {
            const auto length = static_cast<std::uint32_t>(text->size() * 2);
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<std::uint8_t>(length >> shift));
        }
        for (const std::wstring* text : {&file, &description, &personality})
            for (wchar_t c : *text) {
                // Low byte first, then high: é (U+00E9) becomes E9 00.
                bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(c >> 8));
            }
    };
    record(0, 1, L"$(BDSBIN)\\tool.bpl", L"IDE Tool", L"Delphi");
    // Beta comes before Alpha because the caption starts with the personality, and "[C++Builder]
    // Beta" sorts before "[Delphi] Alpha".
    record(1, 0, L"$(BDS)\\lib\\beta.bpl", L"Beta \u00e9", L"CBuilder");
    record(1, 1, L"D:\\C\\alpha.bpl", L"Alpha", L"Delphi");
    record(2, 1, L"D:\\C\\x.dll", L"X Expert", L"Delphi");
    FixChecksum(bytes);
    WriteFileBytes(ListFile(), bytes);

    Load();
    ASSERT_TRUE(Model().LoadFromFile(ListFile()));
    EXPECT_EQ(Entries(),
              (std::vector<TEntry>{
                  {pgtIDE, L"[Delphi] IDE Tool", L"$(BDSBIN)\\tool.bpl", L"IDE Tool", L"Delphi", true},
                  {pgtDesign, L"[C++Builder] Beta \u00e9", L"$(BDS)\\lib\\beta.bpl", L"Beta \u00e9", L"CBuilder",
                   false},
                  {pgtDesign, L"[Delphi] Alpha", L"D:\\C\\alpha.bpl", L"Alpha", L"Delphi", true},
                  {pgtExpert, L"[Delphi] X Expert", L"D:\\C\\x.dll", L"X Expert", L"Delphi", true}}));

    const std::wstring again = TempFile(L"again.vorpl");
    Model().SaveToFile(again);
    // Equal bytes show that order, lengths, texts and checksum all survive a load and a save.
    EXPECT_EQ(ReadFileBytes(again), bytes);
}

TEST_F(FileTest, AFileListingOneFileTwiceLoadsBoth)
{
    // Both records are identical in every field, so the loader may not treat the file name as a
    // unique key.
    const TPluginListRecord record{1, true, L"D:\\C\\twice.bpl", L"Twice", L""};
    WriteFileBytes(ListFile(), BuildPluginList({record, record}));
    Load();
    ASSERT_TRUE(Model().LoadFromFile(ListFile()));
    EXPECT_EQ(Group(pgtDesign).Count(), 2);
    EXPECT_EQ(ItemCount(), 2);
}

TEST_F(FileTest, EveryDamagedFileIsRefusedAndNothingChanges)
{
    LoadState();
    const TPluginListRecord record{2, true, L"D:\\C\\x.dll", L"X", L"Delphi"};
    const TBytes good = BuildPluginList({record});

    // One byte short of the 16-byte header.
    TBytes bytes(good.begin(), good.begin() + 15);
    ExpectRefused(bytes, "15 bytes");
    bytes = good;
    bytes[8] = 2;
    // With the checksum right again, only the version can be the reason for the refusal.
    FixChecksum(bytes);
    ExpectRefused(bytes, "version 2");
    bytes = good;
    bytes[1] = 'Q';
    ExpectRefused(bytes, "magic");
    // The checksum is left alone here. Offsets 4 to 7 spoil the stored value and later ones the
    // data it covers. XOR with a non-zero value changes the byte whatever it was.
    for (std::size_t offset = 4; offset < good.size(); ++offset) {
        bytes = good;
        bytes[offset] ^= 0x5A;
        ExpectRefused(bytes, "byte " + std::to_string(offset) + " altered");
    }

    // Damage behind a right checksum.
    const std::function<void(TBytes&)> damages[] = {
        [](TBytes& b) { StoreUInt32(b, 16 + 2, 1000); },             // file name past the end
        [](TBytes& b) { StoreUInt32(b, 16 + 10, 0xFFFFFFF0u); },     // personality far past the end
        [](TBytes& b) { StoreUInt32(b, 16 + 2, 21); StoreUInt32(b, 16 + 6, 1); }, // odd lengths
        [](TBytes& b) { b[16] = 3; },                                // no such group
        [](TBytes& b) { StoreUInt32(b, 12, 2); },                    // a record too many
        [](TBytes& b) { StoreUInt32(b, 12, 0xFFFFFFFFu); },          // absurd count
    };
    // The record starts at 16, with its lengths at 18, 22 and 26. The odd pair, 21 and 1, adds up
    // to the true 20 and 2, so only the oddness is wrong. With 0xFFFFFFF0 a 32-bit sum of the
    // lengths would wrap to 6 and seem to fit.
    int index = 0;
    for (const auto& damage : damages) {
        bytes = good;
        damage(bytes);
        FixChecksum(bytes);
        ExpectRefused(bytes, "damage " + std::to_string(index++));
    }
    // The same file undamaged is read.
    WriteFileBytes(ListFile(), good);
    EXPECT_TRUE(Model().LoadFromFile(ListFile()));
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{pgtExpert, L"[Delphi] X", L"D:\\C\\x.dll", L"X", L"Delphi", true}}));
}

TEST_F(FileTest, AFileThatCannotBeOpenedIsReportedWithTheSystemsReason)
{
    LoadState();
    const TSnapshot before = Snapshot();
    TBoxAnswerer answerer(IDOK);
    EXPECT_FALSE(Model().LoadFromFile(TempFile(L"missing.vorpl")));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_TRUE(answerer.Seen()[0].Text.starts_with(TempFile(L"missing.vorpl") + L"\r\n\r\n"));
    EXPECT_TRUE(before == Snapshot());

    // The folder doesn't exist, so the save fails. The same answerer collects this box as its
    // second, and the model must not take the name of a file it couldn't write.
    Model().SaveToFile(TempFile(L"no folder\\list.vorpl"));
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_TRUE(answerer.Seen()[1].Text.starts_with(TempFile(L"no folder\\list.vorpl") + L"\r\n\r\n"));
    EXPECT_TRUE(Model().FileName().empty());
}

// The names in a folder, sub-folders included.
std::vector<std::wstring> FolderEntries(const std::wstring& Folder)
{
    // Names only, without going into sub-folders. They are sorted because the system promises no
    // order, so callers can compare with a fixed list.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((Folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileTest, SavingReplacesTheFileAndLeavesNothingBeside)
{
    LoadState();
    const TBytes old(40, 0x33);
    WriteFileBytes(ListFile(), old);
    Model().SaveToFile(ListFile());
    EXPECT_NE(ReadFileBytes(ListFile()), old);
    // Nothing but the fixture's Bin folder and the list itself, so no working file of the save
    // remains.
    EXPECT_EQ(FolderEntries(Root()), (std::vector<std::wstring>{L"Bin", L"list.vorpl"}));
    const std::vector<TEntry> saved = Entries();
    ASSERT_TRUE(Model().LoadFromFile(ListFile()));
    EXPECT_EQ(Entries(), saved);
}

// A save that fails part-way must leave a good file as it was.
struct TFailedSave {
    const char* Name;
    // Arranges the failure; what it returns lives until the save is over.
    std::function<std::shared_ptr<void>(TPlugins& Model, const std::wstring& File)> Arrange;
    DWORD Error; // the reason the box must give, 0 for any
};

// GoogleTest finds this by argument type and shows the case's name; otherwise it would print the
// struct's raw bytes.
void PrintTo(const TFailedSave& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class FailedSaveTest : public FileTest, public testing::WithParamInterface<TFailedSave> {};

// Runs once for each failure: the save must leave the old bytes, add no file, show one box, and
// neither take the file's name nor update the caption.
TEST_P(FailedSaveTest, KeepsTheOldFileAndSaysWhy)
{
    LoadState();
    TBytes old = BuildPluginList({{1, true, L"D:\\C\\old.bpl", L"Old", L""}});
    WriteFileBytes(ListFile(), old);
    TBoxAnswerer answerer(IDOK);
    {
        // The inner block ends the failure before the checks. In the "in use" case the file is
        // open without sharing, so ReadFileBytes could not open it until the handle is closed.
        const std::shared_ptr<void> failure = GetParam().Arrange(Model(), ListFile());
        FCaptionUpdates = 0;
        Model().SaveToFile(ListFile());
    }
    EXPECT_EQ(ReadFileBytes(ListFile()), old);
    EXPECT_EQ(FolderEntries(Root()), (std::vector<std::wstring>{L"Bin", L"list.vorpl"}));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Caption, L"D10.3 Vorlane");
    if (GetParam().Error != 0) {
        EXPECT_EQ(answerer.Seen()[0].Text, FormatDetailedMessage(ListFile(), SystemErrorText(GetParam().Error)));
    } else {
        EXPECT_TRUE(answerer.Seen()[0].Text.starts_with(ListFile() + L"\r\n\r\n"));
    }
    EXPECT_TRUE(Model().FileName().empty());
    EXPECT_EQ(FCaptionUpdates, 0);
}

INSTANTIATE_TEST_SUITE_P(
    PluginListFile, FailedSaveTest,
    testing::Values(
        TFailedSave{"the disk is full",
                    [](TPlugins& model, const std::wstring&) {
                        // Stands in for the write and fails as a full disk would. The error code
                        // is set first because the box must give exactly that reason. Nothing
                        // needs releasing, hence the empty pointer.
                        model.Hooks.WriteListFile = [](HANDLE, const void*, DWORD) {
                            SetLastError(ERROR_DISK_FULL);
                            return false;
                        };
                        return std::shared_ptr<void>();
                    },
                    ERROR_DISK_FULL},
        TFailedSave{"the file is in use",
                    [](TPlugins&, const std::wstring& file) {
                        // Share mode 0 keeps others from opening the file while this handle lives.
                        // The shared pointer owns the handle and closes it through CloseHandle as
                        // its deleter.
                        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                                          FILE_ATTRIBUTE_NORMAL, nullptr);
                        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
                        return std::shared_ptr<void>(handle, CloseHandle);
                    },
                    0}));

TEST_F(FileTest, TheStartUpLoadTakesTheCommandLineFile)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\registry.bpl", L"Registry");
    WriteFileBytes(ListFile(), BuildPluginList({{0, true, L"D:\\C\\file.bpl", L"From file", L""}}));
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    // The name is passed without a folder, so it is resolved against the current directory, yet
    // the model must report the full path. The directory belongs to the whole process and is put
    // back right after the load.
    SetCurrentDirectoryW(Root().c_str());
    Load(L"list.vorpl");
    SetCurrentDirectoryW(current);

    EXPECT_EQ(Model().FileName(), ListFile());
    // A single splash text, the file's name as it was given: no group is announced, and the
    // registry's entry is absent below.
    EXPECT_EQ(FSplash, std::vector<std::wstring>{L"list.vorpl"});
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{pgtIDE, L"From file", L"D:\\C\\file.bpl", L"From file", L"", true}}));
}

TEST_F(FileTest, ADamagedCommandLineFileFallsBackToTheRegistry)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\registry.bpl", L"Registry");
    // Ten bytes are too few for the header, so the file is refused with one box and the registry's
    // single entry is loaded instead.
    WriteFileBytes(ListFile(), TBytes(10, 0));
    const std::wstring fileName = ListFile();
    TBoxAnswerer answerer(IDOK);
    Load(fileName.c_str());
    EXPECT_EQ(answerer.Seen().size(), 1u);
    EXPECT_TRUE(Model().FileName().empty());
    EXPECT_EQ(Model().Count(), 1);
    EXPECT_EQ(FSplash.size(), 4u); // the file's name, then the three groups
}

} // namespace
