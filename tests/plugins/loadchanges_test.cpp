// What the IDE will load differently after a save, entry by entry, against
// the lists as read: switching, removing, a plugin list file that holds the
// registry's state (nothing), one that does not, the machine's lists.
#include "pluginsFixture.h"

#include "plugins/unitLoadChanges.h"

namespace {

const std::wstring Known = StudioPath + L"Known Packages";
const std::wstring Disabled = StudioPath + L"Disabled Packages";
const std::wstring Experts = StudioPath + L"Experts";

using LoadChangesTest = PluginsTest;

std::vector<std::pair<TLoadChangeKind, std::wstring>> Kinds(const TLoadChanges& Changes)
{
    std::vector<std::pair<TLoadChangeKind, std::wstring>> kinds;
    for (const TLoadChange& change : Changes.Changes)
        kinds.emplace_back(change.Kind, change.Name);
    return kinds;
}

TEST_F(LoadChangesTest, SwitchingAndRemovingNameEachEntryOnce)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\b.bpl", L"B");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\z.bpl", L"Z");
    Put(HKEY_CURRENT_USER, Experts, L"Wizard", L"D:\\C\\wizard.dll");
    Load();
    EXPECT_TRUE(CompareWithLists(Model(), Model().ListKeys()).Empty());

    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\z.bpl"), true);
    Group(pgtDesign).Delete(Find(pgtDesign, L"D:\\C\\b.bpl"), false);
    Group(pgtExpert).Enable(Find(pgtExpert, L"Wizard"), false);
    const TLoadChanges changes = CompareWithLists(Model(), Model().ListKeys());
    EXPECT_EQ(Kinds(changes), (std::vector<std::pair<TLoadChangeKind, std::wstring>>{
                                  {lcSwitchedOff, L"a.bpl"},
                                  {lcSwitchedOn, L"z.bpl"},
                                  {lcRemoved, L"b.bpl"},
                                  {lcSwitchedOff, L"Wizard"},
                              }));
    EXPECT_EQ(changes.Summary(), L"2 switched off, 1 switched on, 1 removed");
    EXPECT_TRUE(changes.Concerns(pgtDesign, L"D:\\C\\a.bpl"));
    EXPECT_TRUE(changes.Concerns(pgtExpert, L"wizard"));
    EXPECT_FALSE(changes.Concerns(pgtIDE, L"D:\\C\\a.bpl"));
    const auto required = [](const std::wstring& Name) { return Name == L"b.bpl" || Name == L"z.bpl"; };
    EXPECT_EQ(changes.Lost(required), std::vector<std::wstring>{L"b.bpl"}) << "switched on is nothing lost";
}

// A file that holds what the registry holds changes nothing the IDE loads,
// however many writes its save would make; one that lacks an entry removes it.
TEST_F(LoadChangesTest, APluginListFileComparesWithTheRegistryItReplaces)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\z.bpl", L"Z");
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\m.bpl", L"M");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\m.bpl"), true);
    const std::wstring same = TempFile(L"same.vorpl");
    Model().SaveToFile(same);
    ASSERT_TRUE(Model().LoadFromFile(same));
    ASSERT_TRUE(Model().Changed());
    EXPECT_TRUE(CompareWithLists(Model(), Model().ListKeys()).Empty())
        << "the machine's m.bpl the IDE loads now and on";

    Group(pgtDesign).Delete(Find(pgtDesign, L"D:\\C\\z.bpl"), false);
    const std::wstring less = TempFile(L"less.vorpl");
    Model().SaveToFile(less);
    ASSERT_TRUE(Model().LoadFromFile(less));
    EXPECT_EQ(Kinds(CompareWithLists(Model(), Model().ListKeys())),
              (std::vector<std::pair<TLoadChangeKind, std::wstring>>{{lcRemoved, L"z.bpl"}}));
}

// A machine entry the user's lists do not name is loaded now though shown
// off; a save parks it: switched off.
TEST_F(LoadChangesTest, AParkedMachineEntryIsSwitchedOff)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_LOCAL_MACHINE, Known, L"D:\\C\\m.bpl", L"M");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), true);
    Group(pgtDesign).Delete(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    EXPECT_EQ(CompareWithLists(Model(), Model().ListKeys()).Summary(), L"1 switched off, 1 removed");
}

// A package the IDE keeps off by its "__" description is shown off and
// stays off: no change; switched on, it is one.
TEST_F(LoadChangesTest, APackageTheIdeKeepsOffIsNoChangeWhileItStaysOff)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\old.bpl", L"__Old");
    Load();
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\a.bpl"), false);
    EXPECT_EQ(CompareWithLists(Model(), Model().ListKeys()).Summary(), L"1 switched off");
    Group(pgtDesign).Enable(Find(pgtDesign, L"D:\\C\\old.bpl"), true);
    EXPECT_EQ(CompareWithLists(Model(), Model().ListKeys()).Summary(), L"1 switched off, 1 switched on");
}

TEST(GroupOfListKey, FindsTheListOfAKeyOrItsPersonality)
{
    TPluginGroupType group = pgtExpert;
    EXPECT_TRUE(GroupOfListKey(L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\\Known IDE Packages", group));
    EXPECT_EQ(group, pgtIDE);
    EXPECT_TRUE(GroupOfListKey(L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\\Disabled Packages\\Delphi", group));
    EXPECT_EQ(group, pgtDesign);
    EXPECT_TRUE(GroupOfListKey(L"HKEY_LOCAL_MACHINE\\Software\\D101Vorlane\\Disabled Experts", group));
    EXPECT_EQ(group, pgtExpert);
    EXPECT_FALSE(GroupOfListKey(L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\\Known Packages Old", group));
}

} // namespace
