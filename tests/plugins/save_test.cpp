// Saving to the registry, end to end: the user's keys, the parked machine
// keys, pruning, deleting files, and what a failing key must not lose.
#include "pluginsFixture.h"
#include "support/bitness.h"
#include "support/registryAccess.h"
#include "support/valueOrder.h"

#include "checks/unitModuleImports.h"
#include "plugins/unitMacros.h"
#include "standin/layout.h"

#include "common/unitText.h"
#include "settings/unitOptions.h"
#include "startup/unitRegistry.h"

#include <shlwapi.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace {

const std::wstring Known = StudioPath + L"Known Packages";
const std::wstring Disabled = StudioPath + L"Disabled Packages";
const std::wstring ParkedKnown = ParkingPath + L"Known Packages";
const std::wstring ParkedDisabled = ParkingPath + L"Disabled Packages";

using SaveTest = PluginsTest;

TEST_F(SaveTest, SwitchingOneEntryOffMovesExactlyThatValue)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\b.bpl", L"B");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\c.bpl", L"C");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\z.bpl", L"Z");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\b.bpl"), false);
    Model().SaveToRegistry();

    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\a.bpl", L"A"}, {L"D:\\C\\c.bpl", L"C"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\b.bpl", L"B"}, {L"D:\\C\\z.bpl", L"Z"}}));
    EXPECT_FALSE(Model().Changed());
    // Committed: a second save of the same state writes nothing.
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\outside.bpl", L"Outside");
    Model().SaveToRegistry();
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known).size(), 3u);
}

TEST_F(SaveTest, SwitchingOffAndOnAgainTouchesNothing)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\m.bpl", L"M");
    Load();
    const PPlugin a = Find(pgtDesign, L"D:\\C\\a.bpl");
    Group(pgtDesign).Enable(a, false);
    Group(pgtDesign).Enable(a, true);
    EXPECT_FALSE(Model().Changed());
    Model().SaveToRegistry();
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, Known), (TValues{{L"D:\\C\\m.bpl", L"M"}}));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ParkedKnown));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Disabled));
}

TEST_F(SaveTest, MachineEntrySwitchedOnLandsInTheUsersKeyAndTheMachineKeyIsParked)
{
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\m.bpl", L"M");
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\n.bpl", L"N");
    Put(HKEY_LOCAL_MACHINE, Known + L"\\Delphi", L"D:\\C\\d.bpl", L"D");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\m.bpl"), true);
    Model().SaveToRegistry();

    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\m.bpl", L"M"}}));
    // Left switched off: the user's key of switched-off entries names it.
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\n.bpl", L"N"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled + L"\\Delphi"), (TValues{{L"D:\\C\\d.bpl", L"D"}}));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Known));
    const TValues parked{{L"D:\\C\\m.bpl", L"M"}, {L"D:\\C\\n.bpl", L"N"}};
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, ParkedKnown), parked);
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, ParkedKnown + L"\\Delphi"), (TValues{{L"D:\\C\\d.bpl", L"D"}}));
    // The 32-bit program's machine key is the WOW64 view, as 64-bit tools see it.
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE,
                     testsupport::MachineSoftwareIn64BitView() + L"\\D101Vorlane\\Known Packages",
                     KEY_WOW64_64KEY),
              parked);
    if (testsupport::Is32BitBuild) {
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\D101Vorlane", KEY_WOW64_64KEY));
    }

    // The next load finds the choice in the user's keys and the rest parked.
    Model().RevertToRegistry();
    ASSERT_EQ(Group(pgtDesign).Count(), 3);
    EXPECT_TRUE(Find(pgtDesign, L"D:\\C\\m.bpl")->Enabled);
    EXPECT_EQ(Find(pgtDesign, L"D:\\C\\m.bpl")->RegistryRoot, HKEY_CURRENT_USER);
}

TEST_F(SaveTest, RemovingAParkedEntryPrunesIt)
{
    Put(HKEY_LOCAL_MACHINE, ParkedKnown, L"D:\\C\\p.bpl", L"P");
    Put(HKEY_LOCAL_MACHINE, ParkedKnown, L"D:\\C\\q.bpl", L"Q");
    Put(HKEY_LOCAL_MACHINE, ParkedKnown + L"\\CBuilder", L"D:\\C\\p.bpl", L"P for C++");
    Load();
    Group(pgtDesign).Delete(Find(pgtDesign, L"D:\\C\\p.bpl"), false);
    Model().SaveToRegistry();

    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, ParkedKnown), (TValues{{L"D:\\C\\q.bpl", L"Q"}}));
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, ParkedKnown + L"\\CBuilder"), (TValues{{L"D:\\C\\p.bpl", L"P for C++"}}));
    EXPECT_EQ(Group(pgtDesign).Count(), 2); // the removed record is dropped
    Model().RevertToRegistry();
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{pgtDesign, L"Q", L"D:\\C\\q.bpl", L"Q", L"", false},
                                              {pgtDesign, L"[C++Builder] P for C++", L"D:\\C\\p.bpl",
                                               L"P for C++", L"CBuilder", false}}));
}

TEST_F(SaveTest, EntriesOfOnePersonalityShareTheirSubKey)
{
    // Sorted by caption, the two Delphi entries are not adjacent.
    Put(HKEY_CURRENT_USER, Known + L"\\Delphi", L"D:\\C\\1.bpl", L"A first");
    Put(HKEY_CURRENT_USER, Known + L"\\CBuilder", L"D:\\C\\2.bpl", L"B second");
    Put(HKEY_CURRENT_USER, Known + L"\\Delphi", L"D:\\C\\3.bpl", L"C third");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\0.bpl", L"Zero");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\0.bpl"), false);
    Model().SaveToRegistry();
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known + L"\\Delphi"),
              (TValues{{L"D:\\C\\1.bpl", L"A first"}, {L"D:\\C\\3.bpl", L"C third"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known + L"\\CBuilder"), (TValues{{L"D:\\C\\2.bpl", L"B second"}}));
    EXPECT_TRUE(Values(HKEY_CURRENT_USER, Known).empty());
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\0.bpl", L"Zero"}}));
}

// The lists are read once at the load; a save reads again only the keys
// written since. With the keys settled before the load (so that their time
// stamps tell every later write), outside writes anywhere below a list key
// still reach the plan and the backup, and an untouched key is planned from
// what the load read.
TEST_F(SaveTest, OutsideWritesAfterTheLoadReachThePlanAndTheBackup)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\b.bpl", L"B");
    Put(HKEY_CURRENT_USER, Known + L"\\Delphi", L"D:\\C\\d.bpl", L"D");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\z.bpl", L"Z");
    Sleep(1100);
    Load();
    Put(HKEY_CURRENT_USER, Known + L"\\Delphi", L"D:\\C\\d.bpl", L"Changed outside");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"Changed too");
    std::wstring backedUp;
    Model().Hooks.BeforeRegistryWrite = [&](const TListKeys& Keys) {
        if (const TRegTree* known = Keys.Tree(HKEY_CURRENT_USER, Known))
            for (const TRegTree& sub : known->SubKeys)
                for (const TRegRawValue& value : sub.Values)
                    backedUp = RegValueText(value);
        return true;
    };
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\b.bpl"), false);
    Model().SaveToRegistry();

    EXPECT_EQ(backedUp, L"Changed outside");
    // Entries the user did not touch keep what someone else wrote since.
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\a.bpl", L"Changed too"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known + L"\\Delphi"), (TValues{{L"D:\\C\\d.bpl", L"Changed outside"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\b.bpl", L"B"}, {L"D:\\C\\z.bpl", L"Z"}}));
}

TEST_F(SaveTest, UserKeyHoldsExactlyTheRecordsOfItsState)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\gone.bpl", L"Gone");
    Put(HKEY_CURRENT_USER, Known + L"\\Delphi", L"D:\\C\\d.bpl", L"D");
    Put(HKEY_CURRENT_USER, Known + L"\\Delphi\\Deeper", L"D:\\C\\deep.bpl", L"Deep");
    Put(HKEY_CURRENT_USER, Known + L"\\Old", L"D:\\C\\old.bpl", L"Old");
    Load();
    Group(pgtDesign).Delete(Find(pgtDesign, L"D:\\C\\gone.bpl"), false);
    Group(pgtDesign).Delete(Find(pgtDesign, L"D:\\C\\old.bpl"), false);
    Model().SaveToRegistry();
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\a.bpl", L"A"}}));
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, Known), std::vector<std::wstring>{L"Delphi"});
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known + L"\\Delphi"), (TValues{{L"D:\\C\\d.bpl", L"D"}}));
    EXPECT_TRUE(SubKeys(HKEY_CURRENT_USER, Known + L"\\Delphi").empty());
}

TEST_F(SaveTest, AfterLoadingAFileTheUsersKeysHoldExactlyItsEntries)
{
    const std::wstring list = TempFile(L"state.vorpl");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\keep.bpl", L"Keep");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\later.bpl", L"Later");
    Put(HKEY_CURRENT_USER, StudioPath + L"Experts", L"Kept expert", L"D:\\C\\e.dll");
    Load();
    Group(pgtDesign).Delete(Find(pgtDesign, L"D:\\C\\later.bpl"), false);
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\keep.bpl"), false);
    Model().SaveToFile(list);

    // Meanwhile the registry changes and the machine lists are parked.
    Model().RevertToRegistry();
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\new.bpl", L"New");
    Put(HKEY_CURRENT_USER, StudioPath + L"Disabled Experts", L"New expert", L"D:\\C\\n.dll");
    Put(HKEY_LOCAL_MACHINE, ParkedKnown, L"D:\\C\\machine.bpl", L"Machine");
    Put(HKEY_LOCAL_MACHINE, ParkedDisabled, L"D:\\C\\keep.bpl", L"Keep");

    ASSERT_TRUE(Model().LoadFromFile(list));
    Model().SaveToRegistry();
    EXPECT_TRUE(Values(HKEY_CURRENT_USER, Known).empty());
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\keep.bpl", L"Keep"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, StudioPath + L"Experts"), (TValues{{L"Kept expert", L"D:\\C\\e.dll"}}));
    EXPECT_TRUE(Values(HKEY_CURRENT_USER, StudioPath + L"Disabled Experts").empty());
    // Parked values the file does not list are pruned; listed ones stay.
    EXPECT_TRUE(Values(HKEY_LOCAL_MACHINE, ParkedKnown).empty());
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, ParkedDisabled), (TValues{{L"D:\\C\\keep.bpl", L"Keep"}}));
    EXPECT_TRUE(Model().FileName().empty());
    EXPECT_FALSE(Model().Changed());
}

TEST_F(SaveTest, RemovedEntryWithFileDeletionDeletesTheExpandedFileAfterTheRegistryWrite)
{
    MakeFile(BinFile(L"del.bpl"));
    MakeFile(BinFile(L"locked.bpl"));
    MakeFile(BinFile(L"kept.bpl"));
    Put(HKEY_CURRENT_USER, Known, L"$(BDSBIN)\\del.bpl", L"Del");
    Put(HKEY_CURRENT_USER, Known, L"$(BDSBIN)\\locked.bpl", L"Locked");
    Put(HKEY_CURRENT_USER, Known, L"$(BDSBIN)\\kept.bpl", L"Kept");
    Load();
    ASSERT_TRUE(Find(pgtDesign, L"$(BDSBIN)\\del.bpl")->Exists);
    Group(pgtDesign).Delete(Find(pgtDesign, L"$(BDSBIN)\\del.bpl"), true);
    Group(pgtDesign).Delete(Find(pgtDesign, L"$(BDSBIN)\\locked.bpl"), true);
    Group(pgtDesign).Delete(Find(pgtDesign, L"$(BDSBIN)\\kept.bpl"), false);
    const HANDLE lock = CreateFileW(BinFile(L"locked.bpl").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    Model().SaveToRegistry();
    CloseHandle(lock);

    EXPECT_TRUE(Values(HKEY_CURRENT_USER, Known).empty());
    EXPECT_FALSE(FileExists(BinFile(L"del.bpl")));
    EXPECT_TRUE(FileExists(BinFile(L"locked.bpl")));
    EXPECT_TRUE(FileExists(BinFile(L"kept.bpl")));
}

TEST_F(SaveTest, AGroupTypeNotShownIsStillSaved)
{
    Options->SetPluginGroups({pgtIDE, pgtExpert});
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Load();
    EXPECT_EQ(ItemCount(), 0);
    for (const TGroupMessage& message : GroupMessages())
        EXPECT_NE(message.Id, WPARAM(pgtDesign)) << "message " << message.Message;
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    Model().SaveToRegistry();
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\a.bpl", L"A"}}));
}

// ---- A user key that cannot be written must not lose what it holds ------

using testsupport::TWritesDenied;

TEST_F(SaveTest, AKeyThatCannotBeOpenedForWritingKeepsItsValues)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\b.bpl", L"B");
    Load();
    const TWritesDenied denied(HKEY_CURRENT_USER, Known);
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    Model().SaveToRegistry();

    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\a.bpl", L"A"}, {L"D:\\C\\b.bpl", L"B"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\a.bpl", L"A"}}));
    // The save says so: the IDE goes on loading it from the key it stays in.
    EXPECT_FALSE(Model().LastSaveComplete());
    EXPECT_EQ(Model().LastSaveReport().Entries(eoStillLoaded), std::vector<std::wstring>{L"a.bpl"});
    EXPECT_NE(Model().LastSaveReport().Text().find(L"The IDE will still load: a.bpl"), std::wstring::npos);
    // Named in both of the user's keys, the entry still loads switched off.
    Model().RevertToRegistry();
    EXPECT_FALSE(Find(pgtDesign, L"D:\\C\\a.bpl")->Enabled);
    EXPECT_TRUE(Find(pgtDesign, L"D:\\C\\b.bpl")->Enabled);
}

// Without rights below HKEY_LOCAL_MACHINE the IDE's machine key cannot be
// parked: the plan knows before anything is written which entries that
// leaves as the IDE sees them, the review marks the step, and the save
// carries out the rest and leaves the machine key alone.
TEST_F(SaveTest, MachineStepsWithoutRightsAreKnownBeforeWriting)
{
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\m.bpl", L"M");
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\n.bpl", L"N");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\n.bpl"), true);
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    const TWritesDenied denied(HKEY_LOCAL_MACHINE, Known);
    const TRegistryPlan plan = Model().PlanSave();
    // m.bpl is shown switched off, but the IDE reads the machine's key;
    // n.bpl, switched on, loads either way.
    EXPECT_EQ(plan.DeniedEntries(), std::vector<std::wstring>{L"m.bpl"});
    std::vector<std::wstring> moves;
    for (const TChangeLine& line : DescribePlan(plan))
        if (line.Change.starts_with(ChangeMove))
            moves.push_back(line.Change + L"|" + line.Value);
    EXPECT_EQ(moves, (std::vector<std::wstring>{L"Move (needs administrator rights)|D:\\C\\m.bpl",
                                                L"Move (needs administrator rights)|D:\\C\\n.bpl"}));
    ASSERT_TRUE(Model().SaveToRegistry(plan));
    EXPECT_TRUE(Model().LastSaveComplete()); // what was left had been named
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, Known), (TValues{{L"D:\\C\\m.bpl", L"M"}, {L"D:\\C\\n.bpl", L"N"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\n.bpl", L"N"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\a.bpl", L"A"}, {L"D:\\C\\m.bpl", L"M"}}));
}

// Below a volatile key only volatile keys can be created: the user's keys
// that exist (made volatile by the test) can still be opened and written,
// but one that is missing cannot be created.
class VolatileStudioKeyTest : public PluginsTest {
protected:
    const std::wstring Base = L"Software\\Embarcadero\\BDS\\20.0";
    const std::wstring Backup = L"Software\\D101VorlaneTestBackup";

    void SetUp() override
    {
        PluginsTest::SetUp();
        SHDeleteKeyW(HKEY_CURRENT_USER, Backup.c_str());
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Base.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            FHadBase = true;
            HKEY backup = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, Backup.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup,
                            nullptr);
            ASSERT_EQ(SHCopyKeyW(key, nullptr, backup, 0), ERROR_SUCCESS);
            RegCloseKey(backup);
            RegCloseKey(key);
        }
        SHDeleteKeyW(HKEY_CURRENT_USER, Base.c_str());
        CreateVolatile(Base);
    }

    void TearDown() override
    {
        SHDeleteKeyW(HKEY_CURRENT_USER, Base.c_str());
        if (FHadBase) {
            HKEY backup = nullptr;
            HKEY key = nullptr;
            RegOpenKeyExW(HKEY_CURRENT_USER, Backup.c_str(), 0, KEY_READ, &backup);
            RegCreateKeyExW(HKEY_CURRENT_USER, Base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            SHCopyKeyW(backup, nullptr, key, 0);
            RegCloseKey(key);
            RegCloseKey(backup);
        }
        SHDeleteKeyW(HKEY_CURRENT_USER, Backup.c_str());
        PluginsTest::TearDown();
    }

    static void CreateVolatile(const std::wstring& Path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

private:
    bool FHadBase = false;
};

TEST_F(VolatileStudioKeyTest, NoEntryIsLostWhenAKeyCannotBeCreated)
{
    CreateVolatile(Known);
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\b.bpl", L"B");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\gone.bpl", L"Gone");
    Load();
    // The key of switched-off entries does not exist and cannot be created.
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    Group(pgtDesign).Delete(Find(pgtDesign, L"D:\\C\\gone.bpl"), false);
    Model().SaveToRegistry();

    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Disabled));
    // A could not move, so it stays where it was; the removed entry is gone.
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\a.bpl", L"A"}, {L"D:\\C\\b.bpl", L"B"}}));
}

// A package value may be stored under any spelling that folds to the entry's
// file name. When the entry cannot move to its new key, its value must stay
// under the spelling it has; an entry that stays put is rewritten under its
// folded name, and its old spelling must not remain beside it.
struct TSpelling {
    const char* Name;
    // The stored value name of a file in the scratch installation.
    std::function<std::wstring(const std::wstring& Root, const std::wstring& File)> Stored;
    std::function<std::wstring(const std::wstring& File)> Folded;
};

struct TMoveCase {
    TSpelling Spelling;
    bool From; // the entries' state before; the moving entry is switched to the other
    std::wstring Personality;
};

void PrintTo(const TMoveCase& Case, std::ostream* Out)
{
    *Out << Case.Spelling.Name << (Case.From ? " on to off" : " off to on")
         << (Case.Personality.empty() ? "" : " in a personality sub-key");
}

const TSpelling Spellings[] = {
    {"$(BDS)\\bin", [](const std::wstring&, const std::wstring& f) { return L"$(BDS)\\bin\\" + f; },
     [](const std::wstring& f) { return L"$(BDSBIN)\\" + f; }},
    {"$(BDSBIN)", [](const std::wstring&, const std::wstring& f) { return L"$(BDSBIN)\\" + f; },
     [](const std::wstring& f) { return L"$(BDSBIN)\\" + f; }},
    {"full path under the Bin folder",
     [](const std::wstring& root, const std::wstring& f) { return root + L"\\Bin\\" + f; },
     [](const std::wstring& f) { return L"$(BDSBIN)\\" + f; }},
    {"full path under Program Files",
     [](const std::wstring&, const std::wstring& f) { return L"C:\\Program Files (x86)\\Vendor\\" + f; },
     [](const std::wstring& f) { return L"$(PROGRAMFILES)\\Vendor\\" + f; }},
};

std::vector<TMoveCase> MoveCases()
{
    std::vector<TMoveCase> cases;
    for (const TSpelling& spelling : Spellings)
        for (bool from : {true, false})
            for (const wchar_t* personality : {L"", L"Delphi"})
                cases.push_back({spelling, from, personality});
    return cases;
}

class FailedMoveTest : public VolatileStudioKeyTest, public testing::WithParamInterface<TMoveCase> {
protected:
    std::wstring GroupKey(bool State) const { return State ? Known : Disabled; }
    // The key of a state that holds this case's entries.
    std::wstring EntryKey(bool State) const
    {
        const std::wstring& personality = GetParam().Personality;
        return GroupKey(State) + (personality.empty() ? L"" : L"\\" + personality);
    }
};

TEST_P(FailedMoveTest, TheEntryKeepsItsValueUnderItsStoredName)
{
    const TMoveCase& param = GetParam();
    const std::wstring moving = param.Spelling.Stored(Root(), L"moving.bpl");
    const std::wstring staying = param.Spelling.Stored(Root(), L"staying.bpl");
    CreateVolatile(GroupKey(param.From));
    if (!param.Personality.empty()) {
        CreateVolatile(EntryKey(param.From));
        // The other group key exists; only its personality sub-key cannot be made.
        CreateVolatile(GroupKey(!param.From));
    }
    Put(HKEY_CURRENT_USER, EntryKey(param.From), moving, L"Moving");
    Put(HKEY_CURRENT_USER, EntryKey(param.From), staying, L"Staying");
    Load();
    const PPlugin plugin = Find(pgtDesign, param.Spelling.Folded(L"moving.bpl"));
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->Enabled, param.From);
    Group(pgtDesign).Enable(plugin, !param.From);
    Model().SaveToRegistry();

    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, EntryKey(!param.From)));
    // Named by its file, as the IDE will go on treating it.
    EXPECT_EQ(Model().LastSaveReport().Entries(param.From ? eoStillLoaded : eoStillMissing),
              std::vector<std::wstring>{L"moving.bpl"});
    // The staying entry keeps the name it is stored under, and its place.
    EXPECT_EQ(Values(HKEY_CURRENT_USER, EntryKey(param.From)),
              (TValues{{moving, L"Moving"}, {staying, L"Staying"}}));
    // The IDE still finds both where they were.
    Model().RevertToRegistry();
    ASSERT_EQ(Group(pgtDesign).Count(), 2);
    EXPECT_EQ(Find(pgtDesign, param.Spelling.Folded(L"moving.bpl"))->Enabled, param.From);
    EXPECT_EQ(Find(pgtDesign, param.Spelling.Folded(L"staying.bpl"))->Enabled, param.From);
}

INSTANTIATE_TEST_SUITE_P(EverySpelling, FailedMoveTest, testing::ValuesIn(MoveCases()));

} // namespace

namespace {

// The IDE loads a key's values in the order they are stored: OK keeps every
// value where it is (an untouched one under the spelling it is stored as,
// not folded into another and so moved to the end), and writes the values
// it adds last, each after those of the same key it imports.
TEST_F(SaveTest, EveryValueKeepsItsPlaceAndAddedOnesComeLastInDependencyOrder)
{
    const std::wstring lib = TempFile(L"Lib");
    const auto module = [&](const std::wstring& Name, std::vector<std::string> Imports) {
        standin::PeModule image;
        image.Imports = std::move(Imports);
        EXPECT_TRUE(standin::WriteModuleFile(lib + L"\\" + Name, image));
        return lib + L"\\" + Name;
    };
    // Captions sort App, Base, Tool: list order is not load order.
    const std::wstring app = module(L"app.bpl", {"rtl260.bpl", "zzbase.bpl"});
    const std::wstring base = module(L"zzbase.bpl", {"rtl260.bpl"});
    const std::wstring tool = module(L"tool.bpl", {"app.bpl", "kernel32.dll"});
    const std::vector<std::wstring> known = {L"$(BDS)\\Bin\\a.bpl", L"D:\\C\\b.bpl", L"D:\\C\\c.bpl"};
    Put(HKEY_CURRENT_USER, Known, known[0], L"A");
    Put(HKEY_CURRENT_USER, Known, known[1], L"B");
    Put(HKEY_CURRENT_USER, Known, known[2], L"C");
    Put(HKEY_CURRENT_USER, Disabled, app, L"App");
    Put(HKEY_CURRENT_USER, Disabled, base, L"Base");
    Put(HKEY_CURRENT_USER, Disabled, tool, L"Tool");
    testsupport::TValueOrder order;
    order.Created(HKEY_CURRENT_USER, Known, known);
    order.Created(HKEY_CURRENT_USER, Disabled, {app, base, tool});
    Load();
    Model().Hooks.ModuleImports = ModuleImportNames;
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\b.bpl"), false);
    for (const std::wstring& file : {app, base, tool})
        Group(pgtDesign).Enable(Find(pgtDesign, CollapseMacros(file)), true);
    Model().SaveToRegistry();

    EXPECT_EQ(order.Of(HKEY_CURRENT_USER, Known),
              (std::vector<std::wstring>{known[0], known[2], CollapseMacros(base), CollapseMacros(app),
                                         CollapseMacros(tool)}))
        << testing::PrintToString(order.Journal());
    EXPECT_EQ(order.Of(HKEY_CURRENT_USER, Disabled), std::vector<std::wstring>{known[1]});
    for (const std::wstring& change : order.Journal())
        EXPECT_EQ(change.find(L"a.bpl"), std::wstring::npos) << "untouched, so not written: " << change;
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known).count(known[0]), 1u) << "stored as it was";
}

} // namespace

namespace {

void RemoveValue(HKEY Root, const std::wstring& Path, const std::wstring& Name)
{
    TRegKey key;
    ASSERT_TRUE(RegOpenKeyWrite(Root, Path, key));
    ASSERT_TRUE(RegRemoveValue(key, Name));
}

// The user's key of switched-on entries refuses writes, as for a user
// whose key is locked: every key by its full name, however it is opened.
class LockedKnownKeyTest : public SaveTest {
protected:
    void TearDown() override
    {
        RegistryHooks.DenyWrites = nullptr;
        SaveTest::TearDown();
    }
    void LockKnownKey()
    {
        const std::wstring locked = L"HKEY_CURRENT_USER\\" + Known;
        RegistryHooks.DenyWrites = [locked](const std::wstring& FullName) { return SameFileName(FullName, locked); };
    }
};

// OK carries what the user changed onto the lists as they are when it
// writes: an entry switched off by another program (a command, an
// installer) since the load stays off, and one it added stays.
TEST_F(SaveTest, OkCarriesOnlyTheUsersEditsOntoTheListsAsTheyAreNow)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\git.bpl", L"Git");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\mine.bpl", L"Mine");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\gone.bpl", L"Gone");
    Load();
    // Meanwhile, outside: git.bpl switched off, new.bpl added, gone.bpl removed.
    RemoveValue(HKEY_CURRENT_USER, Known, L"D:\\C\\git.bpl");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\git.bpl", L"Git");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\new.bpl", L"New");
    RemoveValue(HKEY_CURRENT_USER, Disabled, L"D:\\C\\gone.bpl");
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\mine.bpl"), false);
    Model().SaveToRegistry();

    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\new.bpl", L"New"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled),
              (TValues{{L"D:\\C\\git.bpl", L"Git"}, {L"D:\\C\\mine.bpl", L"Mine"}}));
    EXPECT_TRUE(Model().LastSaveComplete());
    // The model shows the lists as they are now.
    ASSERT_NE(Find(pgtDesign, L"D:\\C\\new.bpl"), nullptr);
    EXPECT_FALSE(Find(pgtDesign, L"D:\\C\\git.bpl")->Enabled);
    EXPECT_EQ(Find(pgtDesign, L"D:\\C\\gone.bpl"), nullptr);
    EXPECT_FALSE(Model().Changed());
}

// Whatever waited between planning and writing (the IDE closing writes
// its lists), the lists are compared right before the first write: the
// plan is made again from them, the machine key is parked with what it
// holds then, and the backup holds what was there at the moment of writing.
TEST_F(SaveTest, ListsChangedBetweenPlanningAndWritingArePlannedAgain)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\m.bpl", L"M");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    const TRegistryPlan plan = Model().PlanSave();
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\closing.bpl", L"Written by the closing IDE");
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\late.bpl", L"Late");
    int replanned = 0;
    Model().Hooks.PlanChanged = [&](const TRegistryPlan& Old, TRegistryPlan& New) {
        ++replanned;
        EXPECT_EQ(&Old, &plan);
        EXPECT_NE(New.Start.Tree(HKEY_LOCAL_MACHINE, Known), nullptr);
        return true;
    };
    bool backedUpLate = false;
    Model().Hooks.BeforeRegistryWrite = [&](const TListKeys& Keys) {
        const TRegTree* machine = Keys.Tree(HKEY_LOCAL_MACHINE, Known);
        backedUpLate = machine && std::ranges::any_of(machine->Values, [](const TRegRawValue& Value) {
                           return Value.Name == L"D:\\C\\late.bpl";
                       });
        return true;
    };
    ASSERT_TRUE(Model().SaveToRegistry(plan));

    EXPECT_EQ(replanned, 1);
    EXPECT_TRUE(backedUpLate);
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\closing.bpl", L"Written by the closing IDE"}}));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Known));
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, ParkedKnown), (TValues{{L"D:\\C\\late.bpl", L"Late"}, {L"D:\\C\\m.bpl", L"M"}}));
    // A plan the user will not have again writes nothing.
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\closing.bpl"), false);
    const TRegistryPlan refused = Model().PlanSave();
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\later.bpl", L"Later");
    Model().Hooks.PlanChanged = [](const TRegistryPlan&, TRegistryPlan&) { return false; };
    EXPECT_FALSE(Model().SaveToRegistry(refused));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known).count(L"D:\\C\\closing.bpl"), 1u);
    EXPECT_TRUE(Model().Changed());
}

// A machine entry the user switches on must reach the user's key before
// the machine's key is parked: while the user's key refuses it, the
// machine's lists stay where the IDE reads them, and the report says so.
TEST_F(LockedKnownKeyTest, AMachineKeyIsParkedOnlyTogetherWithItsUsersKey)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\m.bpl", L"M");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\m.bpl"), true);
    LockKnownKey();
    Model().SaveToRegistry();

    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, Known), (TValues{{L"D:\\C\\m.bpl", L"M"}})) << "the IDE still loads it";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ParkedKnown));
    const TSaveReport& report = Model().LastSaveReport();
    EXPECT_EQ(report.Note(), MachineListsKeptNote);
    EXPECT_EQ(report.Entries(eoStillMissing), std::vector<std::wstring>{L"m.bpl"}) << "not in the user's list";
}

// After a save that could not do every step, the model shows the lists as
// they are and keeps what did not land pending, so that OK can be pressed
// again once the key is writable.
TEST_F(LockedKnownKeyTest, AfterASaveThatCouldNotDoEveryStepTheRestStaysPending)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\on.bpl", L"On");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\off.bpl", L"Off");
    Put(HKEY_CURRENT_USER, StudioPath + L"Experts", L"Expert", L"D:\\C\\e.dll");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\on.bpl"), false);
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\off.bpl"), true);
    Group(pgtExpert).Enable(Find(pgtExpert, L"Expert"), false);
    LockKnownKey();
    Model().SaveToRegistry();

    ASSERT_FALSE(Model().LastSaveComplete());
    EXPECT_EQ(Values(HKEY_CURRENT_USER, StudioPath + L"Disabled Experts"), (TValues{{L"Expert", L"D:\\C\\e.dll"}}));
    // on.bpl reached the switched-off key but stays in the locked one too;
    // off.bpl could not be switched on.
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\off.bpl", L"Off"}, {L"D:\\C\\on.bpl", L"On"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\on.bpl", L"On"}}));
    EXPECT_TRUE(Find(pgtDesign, L"D:\\C\\off.bpl")->Enabled) << "still to be switched on";
    EXPECT_FALSE(Find(pgtDesign, L"D:\\C\\off.bpl")->EnabledInitial) << "as the registry has it";
    EXPECT_TRUE(Group(pgtDesign).Changed());
    EXPECT_FALSE(Group(pgtExpert).Changed());

    RegistryHooks.DenyWrites = nullptr;
    Model().SaveToRegistry();
    EXPECT_TRUE(Model().LastSaveComplete());
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Known), (TValues{{L"D:\\C\\off.bpl", L"Off"}}));
    EXPECT_EQ(Values(HKEY_CURRENT_USER, Disabled), (TValues{{L"D:\\C\\on.bpl", L"On"}}));
    EXPECT_FALSE(Model().Changed());
}

} // namespace
