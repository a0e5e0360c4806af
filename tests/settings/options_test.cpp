// The program options against the real settings key.
#include "settings/unitOptions.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitProgram.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "settingsRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

namespace {

// The record is stored without the checksum wrapper that the lists have. Its first byte is a set
// of groups, one bit each: 7 = 1 + 2 + 4 for IDE, design and expert. The highlight type is at
// offset 4 and the other bytes are switches.
const TBytes DefaultOptionsBytes = {7, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1};
// Six strings come before the count of recent files. The test values put the open path in the
// first of them.
const TBytes EmptyRecent = Checked(Concat({StringBytes(L""), StringBytes(L""), StringBytes(L""),
                                           StringBytes(L""), StringBytes(L""), StringBytes(L""),
                                           Int32Bytes(0)}));

// Builds the expected bytes of a stored list independently of the program: the count, then each
// name, with the check over all of it.
TBytes ListValue(const TNameList& Names)
{
    TBytes payload = Int32Bytes(std::int32_t(Names.size()));
    for (const auto& name : Names)
        payload = Concat({payload, StringBytes(name)});
    return Checked(payload);
}

template <std::size_t N>
TBytes ListValue(const std::array<const wchar_t*, N>& Names)
{
    return ListValue(NameList(Names));
}

// One check covers the whole value, paths and files together. ListValue already puts its own 4
// check bytes in front, so they are cut off and just the count and the names are appended.
TBytes RecentValue(const TNameList& Files)
{
    TBytes payload = Concat({StringBytes(L"C:\\Open"), StringBytes(L""), StringBytes(L""),
                             StringBytes(L""), StringBytes(L""), StringBytes(L"")});
    TBytes list = ListValue(Files);
    return Checked(Concat({payload, TBytes(list.begin() + 4, list.end())}));
}

// The four parts follow each other from the most to the least significant, but each is stored low
// byte first: 0x0102 becomes 02 01. That makes 8 bytes.
TBytes VersionBytes(const TFileVersion& V)
{
    TBytes bytes;
    for (std::uint16_t part : {V.MajorHi, V.MajorLo, V.MinorHi, V.MinorLo}) {
        bytes.push_back(std::uint8_t(part));
        bytes.push_back(std::uint8_t(part >> 8));
    }
    return bytes;
}

// The options compare the stored version with that of the running program, which here is the test
// executable, so the expected value is read from it instead of being fixed.
TFileVersion TestExeVersion()
{
    TFileVersion version;
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    GetFileVersion(path, version);
    return version;
}

const wchar_t* const AllValues[] = {L"Options", L"Position", L"Recent",
                                    L"Favorites", L"Required", L"Version", L"RecentAdd"};

// Gives each test options that work on the real settings key while the shell stays out of it.
// Constructing TOptions reads the stored values, Save writes what is due, and destroying the
// object writes the rest.
class OptionsTest : public ::testing::Test {
protected:
    TSettingsScratch FScratch{L"Options", L"Position", L"Recent", L"Favorites", L"Required", L"Version"};

    // Options without the shell's recent documents; counts the calls.
    std::unique_ptr<TOptions> Create()
    {
        // Returned as a pointer so that a test can end the object's life with reset and look at
        // what its destructor wrote. The hooks refer to the fixture's counters, so the options
        // must not outlive the fixture.
        auto options = std::make_unique<TOptions>();
        options->Hooks.AddToRecentDocuments = [this](const std::wstring&) { ++FShellAdds; };
        options->Hooks.ClearRecentDocuments = [this] { ++FShellClears; };
        return options;
    }
    // Every value stored as a first run writes them.
    void StoreFirstRun() { Create()->Save(false); }
    // Tells whether anything was written after a test cleared the values. A value that is present
    // counts even if it is empty.
    bool NoneStored()
    {
        for (const wchar_t* name : AllValues)
            if (ReadSettingsValue(name))
                return false;
        return true;
    }

    int FShellAdds = 0;
    int FShellClears = 0;
};

// A top-level window of a known size standing in for the main window.
struct TTestWindow {
    // The size of 300 by 200 turns up again in the stored position. The window is created without
    // WS_VISIBLE, so it does not appear on the screen.
    HWND Handle = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ~TTestWindow() { DestroyWindow(Handle); }
};

} // namespace

// With nothing stored, the options start from the defaults and treat the version as changed. Save
// then writes each group except the position, which waits until the object is destroyed because
// the window can still move.
TEST_F(OptionsTest, FirstRunWritesEveryGroupWithDefaultsAndPositionAtExit)
{
    auto options = Create();
    EXPECT_EQ(options->RequiredPlugins(), options->DefaultRequiredPlugins());
    EXPECT_EQ(options->FavoritePlugins(), options->DefaultFavoritePlugins());
    EXPECT_TRUE(options->VersionChanged());
    EXPECT_FALSE(options->ValidFormPosition());

    options->Save(false);
    EXPECT_EQ(ReadSettingsValue(L"Options"), DefaultOptionsBytes);
    EXPECT_EQ(ReadSettingsValue(L"Recent"), EmptyRecent);
    EXPECT_EQ(ReadSettingsValue(L"Required"), ListValue(DefaultRequiredList));
    EXPECT_EQ(ReadSettingsValue(L"Favorites"), ListValue(DefaultFavoriteList));
    EXPECT_EQ(ReadSettingsValue(L"Version"), VersionBytes(TestExeVersion()));
    // Save has run but no position exists yet; it is first written by the reset below.
    EXPECT_EQ(ReadSettingsValue(L"Position"), std::nullopt);
    EXPECT_FALSE(options->VersionChanged());

    TTestWindow window;
    // The destructor takes the window size and the column width through these hooks, so the window
    // has to live until after reset.
    options->Hooks.MainWindow = [&window] { return window.Handle; };
    options->Hooks.DescriptionColumnWidth = [] { return 123; };
    options.reset();
    const auto position = ReadSettingsValue(L"Position");
    ASSERT_TRUE(position);
    // The 25 bytes are width and height (8), one further byte (1), 12 bytes that are not compared
    // here, and the column width at offset 21 (4).
    ASSERT_EQ(position->size(), 25u);
    EXPECT_EQ(TBytes(position->begin(), position->begin() + 9),
              Concat({Int32Bytes(300), Int32Bytes(200), TBytes{0}}));
    EXPECT_EQ(TBytes(position->begin() + 21, position->end()), Int32Bytes(123));

    auto reloaded = Create();
    EXPECT_TRUE(reloaded->ValidFormPosition());
    EXPECT_EQ(reloaded->MainFormWidth(), 300);
    EXPECT_EQ(reloaded->DescriptionColumnWidth(), 123);
}

// Setting a value to what it already is must not mark it as changed. The same goes for removing a
// favourite that is not listed and for adding a listed one with a folder and in other case.
TEST_F(OptionsTest, UnchangedOptionsWriteNothing)
{
    StoreFirstRun();
    auto options = Create();
    EXPECT_FALSE(options->VersionChanged());
    // The stored values are removed while the options stay loaded, so any write by a setter or the
    // destructor would show up as a value that exists again.
    testsupport::ClearOptionsValues();
    options->SetPluginGroups(options->PluginGroups());
    options->SetFavoritePlugins(options->FavoritePlugins());
    options->SetRequiredPlugins(options->RequiredPlugins());
    options->SetRecentOpenPath(options->RecentOpenPath());
    options->DeleteFavoritePlugins({L"notthere.bpl"});
    options->AddFavoritePlugins({L"C:\\Dir\\DCLSTD240.BPL"});
    options.reset();
    EXPECT_TRUE(NoneStored());
}

// The folder add-ins were last added from: a checked value of its own,
// written once it changed, so that "Recent" stays as it was.
TEST_F(OptionsTest, TheAddFolderIsAValueOfItsOwn)
{
    StoreFirstRun();
    auto options = Create();
    testsupport::ClearOptionsValues();
    options->SetRecentAddPath(L"");
    options.reset();
    EXPECT_TRUE(NoneStored());

    // The check above left the key empty, so a first run is stored again; the unchanged "Recent"
    // can then be compared with known bytes.
    StoreFirstRun();
    options = Create();
    options->SetRecentAddPath(L"C:\\Add-ins");
    options.reset();
    EXPECT_EQ(ReadSettingsValue(L"RecentAdd"), Checked(StringBytes(L"C:\\Add-ins")));
    EXPECT_EQ(ReadSettingsValue(L"Recent"), EmptyRecent);
    EXPECT_EQ(Create()->RecentAddPath(), L"C:\\Add-ins");
}

// Changing the groups writes the options record immediately, while the tray switch waits for a
// save.
TEST_F(OptionsTest, ViewOptionIsWrittenAtOnceOthersAtSave)
{
    StoreFirstRun();
    auto options = Create();
    testsupport::ClearOptionsValues();
    options->SetCloseToTray(false);
    EXPECT_EQ(ReadSettingsValue(L"Options"), std::nullopt);
    options->SetPluginGroups({pgtIDE, pgtExpert});
    // The whole record is written, so the pending tray switch goes along: byte 0 is 1 + 4 = 5 for
    // IDE and expert, and byte 8 is the 0 set earlier. "Recent" is a separate value and remains
    // unwritten.
    EXPECT_EQ(ReadSettingsValue(L"Options"), (TBytes{5, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(ReadSettingsValue(L"Recent"), std::nullopt);
}

// A value that cannot be read is dropped as a whole: the defaults apply, nothing read before the
// damage is kept, and good bytes are written back when the options are destroyed.
TEST_F(OptionsTest, CorruptedValuesKeepDefaultsAndAreRewritten)
{
    TBytes flipped = ListValue({L"a.bpl"});
    // Byte 6 follows the 4 check bytes and lies within the count, so the check no longer fits the
    // content.
    flipped[6] ^= 0x40;
    // These two have a correct check, so the reader has to notice the damage itself: a count of 3
    // with one name behind it, and a string of 3 bytes although a character takes two.
    const TBytes overLong = Checked(Concat({Int32Bytes(3), StringBytes(L"a.bpl")}));
    const TBytes oddLength = Checked(Concat({Int32Bytes(1), Int32Bytes(3), TBytes{0x61, 0, 0}}));
    const struct {
        const char* What;
        const wchar_t* Value;
        TBytes Stored;
        TBytes Rewritten;
    } cases[] = {
        {"required, 4 bytes", L"Required", Checked({}), ListValue(DefaultRequiredList)},
        {"required, flipped byte", L"Required", flipped, ListValue(DefaultRequiredList)},
        {"favorites, over-long count", L"Favorites", overLong, ListValue(DefaultFavoriteList)},
        {"favorites, odd string length", L"Favorites", oddLength, ListValue(DefaultFavoriteList)},
        {"recent, string past the end", L"Recent",
         Checked(Concat({StringBytes(L"C:\\x"), Int32Bytes(100)})), EmptyRecent},
        {"options longer than its record", L"Options", TBytes(14, 0), DefaultOptionsBytes},
    };
    for (const auto& c : cases) {
        // Each case starts from a complete, valid set, so the value written next is the only
        // damaged one.
        StoreFirstRun();
        WriteSettingsValue(c.Value, c.Stored);
        auto options = Create();
        EXPECT_EQ(options->RequiredPlugins(), options->DefaultRequiredPlugins()) << c.What;
        EXPECT_EQ(options->FavoritePlugins(), options->DefaultFavoritePlugins()) << c.What;
        EXPECT_TRUE(options->RecentFiles().empty()) << c.What;
        // In the damaged "Recent" the first string C:\x is readable, but the next claims a length
        // past the end. The path must still come out empty, not half loaded.
        EXPECT_EQ(options->RecentOpenPath(), L"") << c.What;
        // The 14 zero bytes would switch this off if they were used; the default is on.
        EXPECT_TRUE(options->MarkNonexistentFiles()) << c.What;
        // No setter was called, so the rewriting comes from the failed read alone.
        options.reset();
        EXPECT_EQ(ReadSettingsValue(c.Value), c.Rewritten) << c.What;
    }
}

// A record of 3 bytes sets the first three fields: 3 = 1 + 2 for IDE and design, shading on, the
// mark for missing files off. The fields after it, such as MonitorRegistry at offset 11, keep
// their defaults.
TEST_F(OptionsTest, ShorterOptionsKeepDefaultsOfTheRest)
{
    WriteSettingsValue(L"Options", {3, 1, 0});
    auto options = Create();
    EXPECT_EQ(options->PluginGroups(), (TPluginGroupTypes{pgtIDE, pgtDesign}));
    EXPECT_TRUE(options->AlternateBackgroundColor());
    EXPECT_FALSE(options->MarkNonexistentFiles());
    EXPECT_TRUE(options->MonitorRegistry());
}

namespace {

// The "Options" bytes as the getters see them, each field at the offset its
// stored layout gives it.
TBytes OptionsAsStored(const TOptions& O)
{
    // The order here is the stored layout, not the order of the getters in the class, so a new
    // field must be added at its own offset in the record.
    return {O.PluginGroups().ToByte(),         std::uint8_t(O.AlternateBackgroundColor()),
            std::uint8_t(O.MarkNonexistentFiles()), std::uint8_t(O.ExpandFileNames()),
            std::uint8_t(O.HighlightType()),   std::uint8_t(O.MarkFavoritePlugins()),
            std::uint8_t(O.ShowTrayIcon()),    std::uint8_t(O.StartToTray()),
            std::uint8_t(O.CloseToTray()),     std::uint8_t(O.MinimizeToTray()),
            std::uint8_t(O.CloseOnApply()),    std::uint8_t(O.MonitorRegistry())};
}

} // namespace

// Many fields share a default, so a field at a wrong offset would pass
// unnoticed with default data: each field in turn gets a value of its own
// while the others keep their defaults, read back and written.
TEST_F(OptionsTest, EachOptionReadsAndWritesItsOwnByte)
{
    // Offset and value describe the byte as it is stored, and Set makes the same change through
    // the program's own setter. The two halves of the loop must therefore agree on one record.
    const struct {
        std::size_t Offset;
        std::uint8_t Value;
        std::function<void(TOptions&)> Set;
    } cases[] = {
        {0, 2, [](TOptions& O) { O.SetPluginGroups({pgtDesign}); }},
        {1, 1, [](TOptions& O) { O.SetAlternateBackgroundColor(true); }},
        {2, 0, [](TOptions& O) { O.SetMarkNonexistentFiles(false); }},
        {3, 1, [](TOptions& O) { O.SetExpandFileNames(true); }},
        {4, 12, [](TOptions& O) { O.SetHighlightType(phtFavoriteSelected); }},
        {5, 0, [](TOptions& O) { O.SetMarkFavoritePlugins(false); }},
        {6, 1, [](TOptions& O) { O.SetShowTrayIcon(true); }},
        {7, 1, [](TOptions& O) { O.SetStartToTray(true); }},
        {8, 0, [](TOptions& O) { O.SetCloseToTray(false); }},
        {9, 0, [](TOptions& O) { O.SetMinimizeToTray(false); }},
        {10, 0, [](TOptions& O) { O.SetCloseOnApply(false); }},
        {11, 0, [](TOptions& O) { O.SetMonitorRegistry(false); }},
    };
    // One case for each byte of the record; a new option without its case makes this fail.
    ASSERT_EQ(std::size(cases), DefaultOptionsBytes.size());
    for (const auto& c : cases) {
        TBytes stored = DefaultOptionsBytes;
        // A value equal to the default would prove nothing, so such a case is refused.
        ASSERT_NE(stored[c.Offset], c.Value) << "offset " << c.Offset;
        stored[c.Offset] = c.Value;

        WriteSettingsValue(L"Options", stored);
        EXPECT_EQ(OptionsAsStored(*Create()), stored) << "read, offset " << c.Offset;

        // The second half starts from the defaults again. Without this the options would already
        // load the changed byte, and the setter would have nothing to do.
        DeleteSettingsValue(L"Options");
        auto options = Create();
        ASSERT_EQ(OptionsAsStored(*options), DefaultOptionsBytes);
        c.Set(*options);
        options->Save(false);
        EXPECT_EQ(ReadSettingsValue(L"Options"), stored) << "written, offset " << c.Offset;
    }
}

// Byte 4 holds 200, which is no member of the enumeration. It reads as phtNone instead of being
// cast into a meaningless value.
TEST_F(OptionsTest, HighlightOutsideTheEnumerationReadsAsNone)
{
    WriteSettingsValue(L"Options", {7, 0, 1, 0, 200, 1, 0, 0, 1, 1, 1, 1});
    EXPECT_EQ(Create()->HighlightType(), phtNone);
}

// A stored version that differs from the program's reports a change until Save writes the current
// one.
TEST_F(OptionsTest, VersionAndScreen)
{
    StoreFirstRun();
    WriteSettingsValue(L"Version", VersionBytes({9, 9, 9, 9}));
    // The record has its full length of 25 bytes, so it is refused for its content: zeros do not
    // describe a usable window.
    TBytes position(25, 0);
    WriteSettingsValue(L"Position", position);
    auto options = Create();
    EXPECT_TRUE(options->VersionChanged());
    EXPECT_FALSE(options->ValidFormPosition());
    options->Save(false);
    EXPECT_FALSE(options->VersionChanged());
    EXPECT_EQ(ReadSettingsValue(L"Version"), VersionBytes(TestExeVersion()));
}

// The newest file stands first and a path appears once, compared without regard to case. Files
// added in the order c, b, A are therefore listed as A, b, c.
TEST_F(OptionsTest, RecentFileRules)
{
    auto options = Create();
    for (const wchar_t* file : {L"C:\\c.vorpl", L"C:\\b.vorpl", L"C:\\Lists\\A.vorpl"})
        options->RecentFile(file);
    EXPECT_EQ(FShellAdds, 3);

    options->RecentFile(L"c:\\lists\\a.VORPL"); // already first: nothing
    EXPECT_EQ(FShellAdds, 3);
    EXPECT_EQ(options->RecentFiles(), (TNameList{L"C:\\Lists\\A.vorpl", L"C:\\b.vorpl", L"C:\\c.vorpl"}));

    // A file that is already listed moves to the top and takes the spelling of the latest call.
    options->RecentFile(L"C:\\C.VORPL"); // third moves to the top
    EXPECT_EQ(options->RecentFiles(), (TNameList{L"C:\\C.VORPL", L"C:\\Lists\\A.vorpl", L"C:\\b.vorpl"}));

    // The list holds at most 15 files. After f0 to f19 the oldest are gone and f19 down to f5
    // remain.
    for (int i = 0; i < 20; ++i)
        options->RecentFile(L"C:\\f" + std::to_wstring(i) + L".vorpl");
    EXPECT_EQ(options->RecentFiles().size(), 15u);
    EXPECT_EQ(options->RecentFiles().front(), L"C:\\f19.vorpl");
    EXPECT_EQ(options->RecentFiles().back(), L"C:\\f5.vorpl");

    options->ClearRecentFiles();
    EXPECT_TRUE(options->RecentFiles().empty());
    EXPECT_EQ(FShellClears, 1);
    // The list is already empty, so the second call does not reach the shell and the counter stays
    // at 1.
    options->ClearRecentFiles();
    EXPECT_EQ(FShellClears, 1);
}

// The limit applies when a file is added, not when the list is read: all 17 stored files load as
// they are, and the next addition cuts the list to 15.
TEST_F(OptionsTest, StoredLongRecentListShortenedByNextAddition)
{
    TNameList files;
    for (int i = 0; i < 17; ++i)
        files.push_back(L"C:\\s" + std::to_wstring(i) + L".vorpl");
    WriteSettingsValue(L"Recent", RecentValue(files));
    auto options = Create();
    EXPECT_EQ(options->RecentFiles(), files);
    EXPECT_EQ(options->RecentOpenPath(), L"C:\\Open");
    options->RecentFile(L"C:\\new.vorpl");
    EXPECT_EQ(options->RecentFiles().size(), 15u);
    options->Save(false);
    TNameList expected = {L"C:\\new.vorpl"};
    // The new file takes one of the 15 places, so the first 14 stored files stay and s14, s15 and
    // s16 drop out.
    expected.insert(expected.end(), files.begin(), files.begin() + 14);
    EXPECT_EQ(ReadSettingsValue(L"Recent"), RecentValue(expected));
}

// The recent list is worth showing only if it offers something other than the file that is open.
// An entry equal to the open file, compared without regard to case, does not count.
TEST_F(OptionsTest, RecentVisibilityAndCaption)
{
    auto options = Create();
    EXPECT_FALSE(options->RecentFilesVisible(L""));
    options->RecentFile(L"C:\\R&D\\a.vorpl");
    EXPECT_FALSE(options->RecentFilesVisible(L"c:\\r&d\\A.vorpl"));
    EXPECT_TRUE(options->RecentFilesVisible(L""));
    options->RecentFile(L"C:\\b.vorpl");
    EXPECT_TRUE(options->RecentFilesVisible(L"c:\\r&d\\A.vorpl"));
    // Index 0 is the newest file, so 1 is the R&D one. Its ampersand is doubled because a menu
    // would take a single one as the mark of an access key.
    EXPECT_EQ(options->RecentCaption(1), L"C:\\R&&D\\a.vorpl");
}

// Required names are replaced from text and stored immediately. Favourites are changed by adding
// and deleting, and wait for a save.
TEST_F(OptionsTest, RequiredAndFavoriteLists)
{
    StoreFirstRun();
    auto options = Create();
    EXPECT_TRUE(options->IsRequiredPlugin(L"DELPHIDE240.BPL"));
    EXPECT_TRUE(options->IsDefaultPlugin(L"azurecloud240.bpl"));
    EXPECT_FALSE(options->IsRequiredPlugin(L" delphide240.bpl"));

    // Four lines yield two names: x.BPL repeats X.bpl, the blank line is skipped and y.bpl loses
    // its folder.
    options->SetRequiredPlugins(L"X.bpl\r\nx.BPL\r\n\r\nC:\\Dir\\y.bpl");
    EXPECT_EQ(options->RequiredPlugins(), L"X.bpl\r\ny.bpl\r\n");
    EXPECT_EQ(ReadSettingsValue(L"Required"), ListValue({L"X.bpl", L"y.bpl"}));

    // Removing the stored value makes it visible that the changes below are not written before
    // Save.
    DeleteSettingsValue(L"Favorites");
    // The first name is trimmed and loses its folder, and the last is a folder only, so it has no
    // name left and adds nothing.
    options->AddFavoritePlugins({L"  C:\\Dir\\az.bpl ", L"a_b.bpl", L"C:\\Dir\\"});
    EXPECT_TRUE(options->IsFavoritePlugin(L"AZ.bpl"));
    EXPECT_TRUE(options->IsFavoritePlugin(L"a_b.BPL"));
    options->DeleteFavoritePlugins({L"D:\\other\\DCLSTD240.bpl"});
    EXPECT_FALSE(options->IsFavoritePlugin(L"dclstd240.bpl"));
    EXPECT_EQ(ReadSettingsValue(L"Favorites"), std::nullopt); // waits for the next save
    options->Save(false);
    // The expected list is built by the same steps on the defaults: two names added, dclstd240.bpl
    // removed.
    TNameList expected = NameList(DefaultFavoriteList);
    AddSortedString(expected, L"az.bpl");
    AddSortedString(expected, L"a_b.bpl");
    expected.erase(std::find(expected.begin(), expected.end(), L"dclstd240.bpl"));
    EXPECT_EQ(ReadSettingsValue(L"Favorites"), ListValue(expected));
    // The two names must stand side by side in this order, because '_' sorts after 'Z'.
    auto azAt = std::find(expected.begin(), expected.end(), L"az.bpl");
    EXPECT_EQ(*(azAt + 1), L"a_b.bpl");
}

// 10.3's files carry the suffix 260 where the default lists say 240: the
// marks, and the favourite commands on such a file, follow the 240 entry.
TEST_F(OptionsTest, The103SpellingsOfTheListedNames)
{
    StoreFirstRun();
    auto options = Create();
    EXPECT_TRUE(options->IsRequiredPlugin(L"delphide260.bpl"));
    EXPECT_TRUE(options->IsRequiredPlugin(L"DELPHIDE240.BPL"));
    EXPECT_FALSE(options->IsRequiredPlugin(L"delphide250.bpl"));
    EXPECT_TRUE(options->IsDefaultPlugin(L"rtl260.bpl"));
    EXPECT_TRUE(options->IsFavoritePlugin(L"dclstd260.bpl"));

    // The whole text is kept for comparison, since a 260 entry added beside the 240 one would
    // still pass a simple lookup.
    const std::wstring before = options->FavoritePlugins();
    options->AddFavoritePlugins({L"C:\\Studio\\Bin\\dclstd260.bpl"});
    EXPECT_EQ(options->FavoritePlugins(), before) << "already a favourite by its 240 entry";
    // Deleting by the 260 name removes the 240 entry, so afterwards neither spelling is a
    // favourite.
    options->DeleteFavoritePlugins({L"C:\\Studio\\Bin\\dclstd260.bpl"});
    EXPECT_FALSE(options->IsFavoritePlugin(L"dclstd260.bpl"));
    EXPECT_FALSE(options->IsFavoritePlugin(L"dclstd240.bpl"));
    // With the 240 entry gone there is nothing to match, and the name is added in the spelling it
    // was given.
    options->AddFavoritePlugins({L"dclstd260.bpl"});
    EXPECT_TRUE(options->IsFavoritePlugin(L"dclstd260.bpl"));
    EXPECT_NE(options->FavoritePlugins().find(L"dclstd260.bpl"), std::wstring::npos);
}

TEST_F(OptionsTest, StartupSwitchesStayInMemory)
{
    // StartupSettings is global and the setters write straight into it. It is copied here and put
    // back at the end so that later tests see the former switches.
    const TStartupSettings saved = StartupSettings;
    TSettingsScratch startup{L"Startup"};
    auto options = Create();
    options->SetShowSplashScreen(true);
    options->SetMultipleInstances(false);
    EXPECT_EQ(StartupSettings.ShowSplashScreen, 1u);
    EXPECT_EQ(StartupSettings.MultipleInstances, 0u);
    EXPECT_TRUE(options->ShowSplashScreen());
    // Destroying the options writes what is pending, yet no "Startup" value appears: these
    // switches are not part of what TOptions stores.
    options.reset();
    EXPECT_EQ(ReadSettingsValue(L"Startup"), std::nullopt);
    StartupSettings = saved;
}

// Clearing the jump list needs OLE on the calling thread: without it the
// shell's object cannot even be made; with OLE initialised the way the
// program's main block does it, the call reaches the jump list.
TEST(RecentDocuments, ClearingTheJumpListNeedsOle)
{
    ASSERT_TRUE(IsWin7OrLater()) << "older systems have no jump list to clear";
    HRESULT withoutOle = S_OK;
    // OLE is initialised per thread, so a new thread is certain to be without it, whatever the
    // test's own thread has done. Joining first makes the result ready to read.
    std::thread([&withoutOle] { withoutOle = ClearRecentDocuments(); }).join();
    EXPECT_EQ(withoutOle, CO_E_NOTINITIALIZED);

    HRESULT withOle = E_UNEXPECTED;
    bool initialized = false;
    std::thread([&] {
        // The apartment object lives to the end of the thread's function, so OLE is still
        // available during the call that follows.
        TOleApartment ole;
        initialized = ole.Initialized();
        withOle = ClearRecentDocuments();
    }).join();
    EXPECT_TRUE(initialized);
    // Windows answers S_OK; Wine's application destinations are stubs that
    // answer E_NOTIMPL once they are reached.
    EXPECT_TRUE(SUCCEEDED(withOle) || withOle == E_NOTIMPL) << std::hex << withOle;
}

// The list's sort joined "MoreOptions" as version 3: its two bytes follow
// the earlier ones, and a version 2 value still reads (sorting as the groups do).
TEST(MoreOptions, TheSortIsStoredAfterTheEarlierOptionsAndOlderValuesStillRead)
{
    TSettingsScratch scratch{L"Options", L"Position", L"Recent", L"Favorites", L"Required", L"Version",
                             L"MoreOptions"};
    // A version 2 value: the version number and two bytes, one for the review and one for the
    // check on loading. Both are set, so they can be recognised after the upgrade.
    WriteSettingsValue(L"MoreOptions", Checked(Concat({Int32Bytes(2), TBytes{1, 1}})));
    {
        // The block ends the object's life, which writes the changed sort. The old value has no
        // sort bytes, so column 0 ascending is the default here.
        TOptions options;
        EXPECT_TRUE(options.ReviewBeforeApply());
        EXPECT_TRUE(options.CheckAddinsOnLoad());
        EXPECT_EQ(options.SortColumn(), 0);
        EXPECT_TRUE(options.SortAscending());
        options.SetSort(1, false);
    }
    // The value is now version 3 with the two old bytes kept, followed by the column 1 and by 0
    // for descending.
    EXPECT_EQ(ReadSettingsValue(L"MoreOptions"), Checked(Concat({Int32Bytes(3), TBytes{1, 1, 1, 0}})));
    TOptions reread;
    EXPECT_EQ(reread.SortColumn(), 1);
    EXPECT_FALSE(reread.SortAscending());
}
