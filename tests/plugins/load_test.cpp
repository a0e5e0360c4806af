// Loading the IDE's lists: which registry values become which entries.
#include "pluginsFixture.h"
#include "support/bitness.h"

#include "plugins/unitListKeys.h"
#include "startup/unitStudio.h"

#include <commctrl.h>

namespace {

const std::wstring UserKnown = StudioPath + L"Known Packages";
const std::wstring UserDisabled = StudioPath + L"Disabled Packages";
// The same path text as UserKnown: the two differ only in the root key a test passes to Put along
// with them.
const std::wstring MachineKnown = StudioPath + L"Known Packages";
const std::wstring UserKnownIDE = StudioPath + L"Known IDE Packages";
const std::wstring UserExperts = StudioPath + L"Experts";

// One registry text to write before a load. Package keys use the file as Name and the description
// as Data; expert keys have it the other way round, the expert's name as Name and the file as
// Data.
struct TValue {
    HKEY Root;
    std::wstring Path;
    std::wstring Name;
    std::wstring Data;
};

struct TLoadCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits only.
    const char* Name;
    std::vector<TValue> Values;
    std::vector<TEntry> Expected; // every entry of all groups, in order
};

// Puts the table rows on the same fixture the plain tests use, so each row runs between its own
// SetUp and TearDown and sees nothing of the row before.
class LoadTest : public PluginsTest, public testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadTest, GivesTheEntries)
{
    // A row may name one key several times. Put creates the key on first use and replaces a value
    // that has the same name.
    for (const TValue& value : GetParam().Values)
        Put(value.Root, value.Path, value.Name, value.Data);
    Load();
    // Vectors compare element by element, so the order within a group and the order of the groups
    // count as much as the contents.
    EXPECT_EQ(Entries(), GetParam().Expected);
    // A load may show something other than the registry text, such as "__Parked" as "Parked"
    // switched off, and this still must not count as an edit.
    EXPECT_FALSE(Model().Changed());
}

// An expected entry reads: group, caption, file name, description, personality, enabled. The
// caption is derived: a description "P" under the sub-key "delphi" gives personality "Delphi" and
// caption "[Delphi] P", which sorts after "[C++Builder] P". For a text with "(Untitled)" only the
// caption turns into "(N/A)"; the description "Old (Untitled) one" stays, and an empty one becomes
// "(Untitled)". Rows whose values are written in another order than the entries expected from them
// also pin the sorting.
const std::vector<TLoadCase> LoadCases = {
    {"UserHidesMachine",
     {{HKEY_CURRENT_USER, UserKnown, L"D:\\C\\a.bpl", L"A"}, {HKEY_LOCAL_MACHINE, MachineKnown, L"D:\\C\\a.bpl", L"A machine"}},
     {{pgtDesign, L"A", L"D:\\C\\a.bpl", L"A", L"", true}}},
    {"MachineOnlyIsShownSwitchedOff",
     {{HKEY_LOCAL_MACHINE, MachineKnown, L"D:\\C\\m.bpl", L"M"}},
     {{pgtDesign, L"M", L"D:\\C\\m.bpl", L"M", L"", false}}},
    {"BothUserKeysGiveOneSwitchedOffEntry",
     {{HKEY_CURRENT_USER, UserKnown, L"D:\\C\\b.bpl", L"B on"}, {HKEY_CURRENT_USER, UserDisabled, L"D:\\C\\b.bpl", L"B off"}},
     {{pgtDesign, L"B off", L"D:\\C\\b.bpl", L"B off", L"", false}}},
    {"PersonalitySubKeysGiveTwoEntries",
     {{HKEY_CURRENT_USER, UserKnown + L"\\delphi", L"D:\\C\\p.bpl", L"P"},
      {HKEY_CURRENT_USER, UserKnown + L"\\CBuilder", L"D:\\C\\p.bpl", L"P"}},
     {{pgtDesign, L"[C++Builder] P", L"D:\\C\\p.bpl", L"P", L"CBuilder", true},
      {pgtDesign, L"[Delphi] P", L"D:\\C\\p.bpl", L"P", L"Delphi", true}}},
    {"BdsBinFoldsToTheBinMacro",
     {{HKEY_CURRENT_USER, UserKnown, L"$(BDS)\\bin\\x.bpl", L"X macro"}},
     {{pgtDesign, L"X macro", L"$(BDSBIN)\\x.bpl", L"X macro", L"", true}}},
    {"UnderscoresSwitchPackagesOffButNotExperts",
     {{HKEY_CURRENT_USER, UserKnownIDE, L"D:\\C\\i.bpl", L"__Parked"},
      {HKEY_CURRENT_USER, UserKnown, L"D:\\C\\d.bpl", L"__Design"},
      {HKEY_CURRENT_USER, UserExperts, L"__Expert", L"D:\\C\\e.dll"}},
     {{pgtIDE, L"Parked", L"D:\\C\\i.bpl", L"Parked", L"", false},
      {pgtDesign, L"Design", L"D:\\C\\d.bpl", L"Design", L"", false},
      {pgtExpert, L"__Expert", L"D:\\C\\e.dll", L"__Expert", L"", true}}},
    {"SubSubKeysAreIgnored",
     {{HKEY_CURRENT_USER, UserKnown + L"\\Delphi\\Deeper", L"D:\\C\\deep.bpl", L"Deep"},
      {HKEY_CURRENT_USER, UserKnown + L"\\Delphi", L"D:\\C\\top.bpl", L"Top"}},
     {{pgtDesign, L"[Delphi] Top", L"D:\\C\\top.bpl", L"Top", L"Delphi", true}}},
    {"ParkedMachineEntriesAreShownSwitchedOff",
     {{HKEY_LOCAL_MACHINE, ParkingPath + L"Known Packages", L"D:\\C\\k.bpl", L"K"},
      {HKEY_LOCAL_MACHINE, ParkingPath + L"Disabled Experts", L"Parked expert", L"D:\\C\\pe.dll"}},
     {{pgtDesign, L"K", L"D:\\C\\k.bpl", L"K", L"", false},
      {pgtExpert, L"Parked expert", L"D:\\C\\pe.dll", L"Parked expert", L"", false}}},
    {"EmptyExpertFileNameOnceOnly",
     {{HKEY_CURRENT_USER, UserExperts, L"First", L""}, {HKEY_CURRENT_USER, UserExperts, L"Second", L""}},
     {{pgtExpert, L"First", L"", L"First", L"", true}}},
    {"EntriesWithoutPersonalityComeFirst",
     {{HKEY_CURRENT_USER, UserKnown + L"\\Delphi", L"D:\\C\\a.bpl", L"Alpha"},
      {HKEY_CURRENT_USER, UserKnown, L"D:\\C\\z.bpl", L"Zed"}},
     {{pgtDesign, L"Zed", L"D:\\C\\z.bpl", L"Zed", L"", true},
      {pgtDesign, L"[Delphi] Alpha", L"D:\\C\\a.bpl", L"Alpha", L"Delphi", true}}},
    {"UntitledBecomesNotAvailable",
     {{HKEY_CURRENT_USER, UserKnown + L"\\CBuilder", L"D:\\C\\u.bpl", L""},
      {HKEY_CURRENT_USER, UserKnown, L"D:\\C\\v.bpl", L"Old (Untitled) one"}},
     {{pgtDesign, L"(N/A)", L"D:\\C\\v.bpl", L"Old (Untitled) one", L"", true},
      {pgtDesign, L"[C++Builder] (N/A)", L"D:\\C\\u.bpl", L"(Untitled)", L"CBuilder", true}}},
};

// The lambda names each test after its row instead of its index, as in
// Registry/LoadTest.GivesTheEntries/UserHidesMachine, so a filter still finds a row after others
// are added above it.
INSTANTIATE_TEST_SUITE_P(Registry, LoadTest, testing::ValuesIn(LoadCases),
                         [](const testing::TestParamInfo<TLoadCase>& info) { return info.param.Name; });

// The same file by its full path: needs the scratch root, so not in the table.
TEST_F(PluginsTest, MacroPathAndFullPathOfOneFileGiveOneEntry)
{
    Put(HKEY_CURRENT_USER, UserKnown, L"$(BDS)\\bin\\x.bpl", L"X macro");
    // For the registry this is a second value name, so both values are stored and only the load
    // can join them. The different letter case makes the test cover case-blind matching as well.
    Put(HKEY_CURRENT_USER, UserKnown, Root() + L"\\Bin\\X.BPL", L"X full");
    Load();
    // Stops the test here on a wrong count, since the next line reads the first item.
    ASSERT_EQ(Group(pgtDesign).Count(), 1);
    // The one entry has the folded macro form with the lower-case spelling of the macro value, not
    // "X.BPL".
    EXPECT_EQ(Group(pgtDesign).Items(0)->FileName, L"$(BDSBIN)\\x.bpl");
}

// Registry text ends at its first null, as everywhere the program reads it.
TEST_F(PluginsTest, ADescriptionEndsAtItsFirstNull)
{
    // The length has to be given: 5 for "Shown", 1 for the null and 6 for "hidden" make 12. Built
    // from the literal alone, the string would end at the null and the hidden part would never
    // reach the registry.
    Put(HKEY_CURRENT_USER, UserKnown, L"D:\\C\\n.bpl", std::wstring(L"Shown\0hidden", 12));
    Load();
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{pgtDesign, L"Shown", L"D:\\C\\n.bpl", L"Shown", L"", true}}));
}

// Loading sorts each group as the record comparison orders it (the column
// sort of the main window uses that comparison), whatever the texts hold:
// case, accents, hyphens and apostrophes, digits, equal captions.
TEST_F(PluginsTest, LoadingSortsAsTheRecordComparisonOrders)
{
    const wchar_t* captions[] = {L"co-op", L"coop", L"Co-op", L"co op", L"a'b", L"ab", L"\u00C4pfel", L"apfel",
                                 L"Zebra", L"zebra", L"10", L"9", L"_x", L"x", L"r\u00E9sum\u00E9", L"resume",
                                 L"Same", L"Same", L"same", L"\u0416uk", L"zz-", L"zz"};
    // Numbers the files so that equal captions get value names of their own. The two "Same" become
    // f16.bpl and f17.bpl; under one name the second would replace the first.
    int file = 0;
    for (const wchar_t* caption : captions) {
        const std::wstring name = L"D:\\C\\f" + std::to_wstring(file++) + L".bpl";
        Put(HKEY_CURRENT_USER, UserKnown, name, caption);
        // The same file and text under a personality sub-key is a separate entry, so the sort also
        // has to order captions with a prefix among those without.
        Put(HKEY_CURRENT_USER, UserKnown + L"\\Delphi", name, caption);
    }
    Load();
    const TPluginGroup& group = Group(pgtDesign);
    // 22 captions in two keys make 44 entries. Without this check a load that dropped some would
    // pass, as the rest could still be in order.
    ASSERT_EQ(group.Count(), 2 * static_cast<int>(std::size(captions)));
    // Compares neighbours only. Zero is allowed, because entries may compare as equal and their
    // order is then open.
    for (int index = 1; index < group.Count(); ++index)
        EXPECT_LE(ComparePlugins(*group.Items(index - 1), *group.Items(index)), 0)
            << testing::PrintToString(group.Items(index - 1)->Caption) << " before "
            << testing::PrintToString(group.Items(index)->Caption);
}

TEST_F(PluginsTest, RecordsTellWhereTheyWereFound)
{
    Put(HKEY_CURRENT_USER, UserDisabled + L"\\Delphi", L"D:\\C\\u.bpl", L"U");
    // Written in lower case on purpose: the key expected further down ends in "CBuilder", the
    // known spelling of the personality.
    Put(HKEY_LOCAL_MACHINE, MachineKnown + L"\\cbuilder", L"D:\\C\\m.bpl", L"M");
    Put(HKEY_LOCAL_MACHINE, ParkingPath + L"Experts", L"Parked", L"D:\\C\\p.dll");
    Load();
    const PPlugin user = Find(pgtDesign, L"D:\\C\\u.bpl");
    const PPlugin machine = Find(pgtDesign, L"D:\\C\\m.bpl");
    // Experts are looked up by name, packages by file.
    const PPlugin parked = Find(pgtExpert, L"Parked");
    ASSERT_TRUE(user && machine && parked);
    EXPECT_EQ(user->RegistryRoot, HKEY_CURRENT_USER);
    // Follows from the list the value was found in, here the disabled one. It is not the state
    // shown: the machine entry below was found in a known list and has true here, though a package
    // only the machine lists is shown switched off.
    EXPECT_FALSE(user->RegistryEnabled);
    EXPECT_EQ(machine->RegistryRoot, HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(machine->RegistryEnabled);
    // Tells the studio's own keys from the parking keys; both entries compared here are under
    // HKEY_LOCAL_MACHINE, so the root alone would not do.
    EXPECT_EQ(machine->RegistrySource, rsStudio);
    EXPECT_EQ(parked->RegistrySource, rsVorlane);

    // The key is put together from root, list and personality sub-key, and names the list the
    // value was read from.
    EXPECT_EQ(Group(pgtDesign).RegistryKey(user),
              L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\\Disabled Packages\\Delphi");
    // The machine's keys as a 64-bit tool such as the registry editor names them.
    EXPECT_EQ(Group(pgtDesign).RegistryKey(machine),
              L"HKEY_LOCAL_MACHINE\\" + testsupport::MachineSoftwareIn64BitView() + L"\\Embarcadero\\BDS\\20.0\\Known Packages\\CBuilder");
    EXPECT_EQ(Group(pgtExpert).RegistryKey(parked), L"HKEY_LOCAL_MACHINE\\" + testsupport::MachineSoftwareIn64BitView() + L"\\D101Vorlane\\Experts");
}

// Thousands of records are kept beside the snapshot they were read from, so
// they hold its texts rather than copies: a path that folds to itself and an
// expert's name are the value's own name, a package's caption its
// description, the entries of one personality sub-key one name.
TEST_F(PluginsTest, RecordsShareTheTextsTheyWereReadFrom)
{
    Put(HKEY_CURRENT_USER, UserKnown, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, UserKnown + L"\\Delphi", L"D:\\C\\d1.bpl", L"D1");
    Put(HKEY_CURRENT_USER, UserKnown + L"\\Delphi", L"D:\\C\\d2.bpl", L"D2");
    Put(HKEY_CURRENT_USER, UserExperts, L"Expert", L"D:\\C\\e.dll");
    Load();
    const PPlugin package = Find(pgtDesign, L"D:\\C\\a.bpl");
    const PPlugin first = Find(pgtDesign, L"D:\\C\\d1.bpl");
    const PPlugin second = Find(pgtDesign, L"D:\\C\\d2.bpl");
    const PPlugin expert = Find(pgtExpert, L"Expert");
    ASSERT_TRUE(package && first && second && expert);
    // Hands out the address of the name inside the model's snapshot, since the checks below are
    // about shared storage and not about equal text. The pointer is good only as long as that
    // snapshot stays unchanged. A missing key or value gives null, which the assertion after the
    // calls catches.
    const auto valueName = [&](const std::wstring& Path, std::wstring_view Name) -> const TSharedText* {
        const TRegTree* tree = Model().ListKeys().Tree(HKEY_CURRENT_USER, Path);
        if (!tree)
            return nullptr;
        for (const TRegRawValue& value : tree->Values)
            if (value.Name == Name)
                return &value.Name;
        return nullptr;
    };
    const TSharedText* packageName = valueName(UserKnown, L"D:\\C\\a.bpl");
    const TSharedText* expertName = valueName(UserExperts, L"Expert");
    ASSERT_TRUE(packageName && expertName);
    EXPECT_TRUE(package->FileName.SharesWith(*packageName));
    // Holds for an entry without personality, whose caption is the description unchanged.
    // "[Delphi] D1" is a different text from "D1".
    EXPECT_TRUE(package->Caption.SharesWith(package->Description));
    EXPECT_TRUE(expert->Description.SharesWith(*expertName));
    EXPECT_TRUE(first->Personality.SharesWith(second->Personality));
    // Sharing alone says nothing about what the shared text holds.
    EXPECT_EQ(first->Personality, L"Delphi");
}

TEST_F(PluginsTest, StartUpLoadShowsEachGroupOnTheSplashAndFillsTheList)
{
    Put(HKEY_CURRENT_USER, UserKnownIDE, L"D:\\C\\i1.bpl", L"I1");
    // Gives the IDE group one entry that is off, so that the header count and the check boxes
    // below have both states to show.
    Put(HKEY_CURRENT_USER, StudioPath + L"Disabled IDE Packages", L"D:\\C\\i2.bpl", L"I2");
    Put(HKEY_CURRENT_USER, UserExperts, L"Exp", L"D:\\C\\e.dll");
    Load();
    // The design time group is announced although this test gives it no entries.
    EXPECT_EQ(FSplash, (std::vector<std::wstring>{L"IDE Packages", L"Design Time Packages", L"Experts"}));
    EXPECT_FALSE(Model().Loading());
    EXPECT_EQ(FCaptionUpdates, 1);
    EXPECT_EQ(FSortResets, 1);

    // Rows run through the groups in order: two IDE packages, no design time package, one expert.
    // The expert is therefore row 2.
    ASSERT_EQ(ItemCount(), 3);
    const std::vector<std::wstring> captions = {ItemText(0, 0), ItemText(1, 0), ItemText(2, 0)};
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"I1", L"I2", L"Exp"}));
    EXPECT_EQ(ItemText(2, 1), L"D:\\C\\e.dll");
    EXPECT_TRUE(ItemChecked(0));
    EXPECT_FALSE(ItemChecked(1));
    // Ties a row of the control to the very record the model holds, not just to equal text.
    EXPECT_EQ(Model().ItemPlugin(0), Find(pgtIDE, L"D:\\C\\i1.bpl"));

    // One collapsible list view group per plugin group, at the index of its type.
    std::vector<TGroupMessage> inserts;
    // The fixture records other group messages too, so the inserts are picked out first.
    for (const TGroupMessage& message : GroupMessages())
        if (message.Message == LVM_INSERTGROUP)
            inserts.push_back(message);
    ASSERT_EQ(inserts.size(), 3u);
    // The numbers are enabled entries and all entries: I1 on and I2 off give (1/2). An empty group
    // still gets its header, with (0/0).
    const wchar_t* headers[] = {L"IDE Packages (1/2)", L"Design Time Packages (0/0)", L"Experts (1/1)"};
    for (int type = 0; type < 3; ++type) {
        // Id is the message's WPARAM, the position to insert at; GroupId comes from the structure.
        // Both have to equal the group type.
        EXPECT_EQ(inserts[type].Id, WPARAM(type));
        EXPECT_EQ(inserts[type].GroupId, type);
        EXPECT_EQ(inserts[type].Header, headers[type]);
        // In a 32-bit build the full structure is 24 members of 4 bytes, 96 in all. The fixed
        // number catches a build whose headers declare a shorter one, which sizeof would follow.
        EXPECT_EQ(inserts[type].Size, testsupport::Is32BitBuild ? 96u : UINT(sizeof(LVGROUP)));
        EXPECT_EQ(inserts[type].Mask, UINT(LVGF_HEADER | LVGF_GROUPID | LVGF_STATE)); // Vista and later
        EXPECT_EQ(inserts[type].State, UINT(LVGS_COLLAPSIBLE));
    }
}

TEST_F(PluginsTest, RevertDropsChangesAndReloads)
{
    Put(HKEY_CURRENT_USER, UserKnown, L"D:\\C\\a.bpl", L"A");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    ASSERT_TRUE(Model().Changed());
    // Written behind the model's back after the load, so B can appear only if the revert reads the
    // registry again.
    Put(HKEY_CURRENT_USER, UserKnown, L"D:\\C\\b.bpl", L"B");
    // The load and the switching may have raised the counter already, so only the difference is
    // checked.
    const int buttons = FButtonUpdates;
    Model().RevertToRegistry();
    EXPECT_FALSE(Model().Changed());
    // A is on again because Enable changed the model and left the registry as it was.
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{pgtDesign, L"A", L"D:\\C\\a.bpl", L"A", L"", true},
                                              {pgtDesign, L"B", L"D:\\C\\b.bpl", L"B", L"", true}}));
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_EQ(FButtonUpdates, buttons + 1);
    EXPECT_TRUE(FSplash.size() == 3); // only the start-up load reports to the splash screen
}

} // namespace

// The start reads the lists and lists their crowded folders on a thread
// while the window is made; what changed after that reading must show as a
// fresh load shows it.
TEST_F(PluginsTest, ListsReadAheadShowWhatChangedAfterTheReading)
{
    for (int index = 0; index < 24; ++index) {
        const std::wstring file = BinFile(L"crowd" + std::to_wstring(index) + L".bpl");
        Put(HKEY_CURRENT_USER, UserKnown, file, L"Crowd " + std::to_wstring(index));
        // Leaves out every third file: 8 of the 24 are missing and 16 exist, so the found flags
        // are a mix that a wrong answer would disturb.
        if (index % 3 != 0)
            MakeFile(file);
    }
    Put(HKEY_CURRENT_USER, UserExperts, L"Expert", BinFile(L"expert.dll"));
    TListKeysReading reading;
    // Without the wait the values below could be written before the lists are read, and the test
    // would no longer cover late changes.
    reading.WaitForRead();
    // The three late writes differ in kind: a new description for a known value, a value in
    // another list, and a value in a new sub-key.
    Put(HKEY_CURRENT_USER, UserKnown, BinFile(L"crowd1.bpl"), L"Renamed since");
    Put(HKEY_CURRENT_USER, UserKnownIDE, BinFile(L"added.bpl"), L"Added since");
    Put(HKEY_CURRENT_USER, UserExperts + L"\\Delphi", L"Sub-key since", BinFile(L"sub.dll"));
    MakeFile(BinFile(L"added.bpl"));

    // Collects the flags in the order Entries uses, so the two vectors describe the same records
    // position by position.
    const auto filesFound = [this] {
        std::vector<bool> found;
        for (TPluginGroupType type : AllPluginGroupTypes)
            for (int index = 0; index < Group(type).Count(); ++index)
                found.push_back(Group(type).Items(index)->Exists);
        return found;
    };
    Model().Load(nullptr, &reading);
    const std::vector<TEntry> readAhead = Entries();
    const std::vector<bool> foundAhead = filesFound();

    // Gives the reference to compare with: a load from the registry as it is now, without the
    // reading made ahead.
    Model().RevertToRegistry();
    EXPECT_EQ(readAhead, Entries());
    EXPECT_EQ(foundAhead, filesFound());
    // 24 crowd packages, the expert, the added IDE package and the expert in the sub-key make 27;
    // the renamed one adds none. This rules out two results that agree but are both too short.
    EXPECT_EQ(readAhead.size(), 27u);
}
