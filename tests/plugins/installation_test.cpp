// A realistic stand-in installation (the IDE's own packages for user and
// machine with personality sub-keys, third-party add-ins, some missing)
// through a plugin list file and a save to the registry.
#include "pluginsFixture.h"

#include "common/unitPaths.h"
#include "common/unitText.h"
#include "plugins/unitMacros.h"
#include "standin/layout.h"
#include "startup/unitStudio.h"

#include <algorithm>

namespace {

using InstallationTest = PluginsTest;

TEST_F(InstallationTest, ARealisticInstallationSurvivesAFileAndASave)
{
    standin::InstallOptions options;
    options.RootDir = TempFile(L"Studio\\20.0");
    options.Realistic = true;
    standin::Installation installation(options);
    ASSERT_TRUE(installation.Ok());
    InitStudio();
    ASSERT_EQ(StudioRootDir, installation.RootDir());

    Load();
    const std::vector<TEntry> loaded = Entries();
    ASSERT_GT(loaded.size(), 100u);
    EXPECT_EQ(ItemCount(), static_cast<int>(loaded.size()));
    const auto count = [](TPluginGroup& group, auto predicate) {
        int n = 0;
        for (int index = 0; index < group.Count(); ++index)
            n += predicate(*group.Items(index)) ? 1 : 0;
        return n;
    };
    const auto exists = [](const TPlugin& p) { return p.Exists; };
    const auto personal = [](const TPlugin& p) { return !p.Personality.empty(); };
    const auto machine = [](const TPlugin& p) { return p.RegistryRoot == HKEY_LOCAL_MACHINE; };
    EXPECT_GT(count(Group(pgtDesign), exists), 0);
    EXPECT_LT(count(Group(pgtDesign), exists), Group(pgtDesign).Count());
    EXPECT_GT(count(Group(pgtDesign), personal), 0);
    EXPECT_GT(count(Group(pgtDesign), machine), 0);

    // Through a plugin list file.
    const std::wstring list = TempFile(L"realistic.vorpl");
    Model().SaveToFile(list);
    Model().RevertToRegistry();
    ASSERT_TRUE(Model().LoadFromFile(list));
    EXPECT_EQ(Entries(), loaded);

    // Saved to the registry: the machine's lists are parked and the user's
    // lists alone give the same state.
    Model().SaveToRegistry();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, StudioPath + L"Known Packages"));
    EXPECT_FALSE(Values(HKEY_LOCAL_MACHINE, ParkingPath + L"Known Packages").empty() &&
                 SubKeys(HKEY_LOCAL_MACHINE, ParkingPath + L"Known Packages").empty());
    Model().RevertToRegistry();
    EXPECT_EQ(Entries(), loaded);
    EXPECT_EQ(count(Group(pgtDesign), machine), 0);
}

// On an installation named as 10.3 names its files (rtl260.bpl) and on one
// spelt as the program's lists spell them (rtl240.bpl), the IDE's own
// packages carry the default mark, the personality packages the required
// one, and selecting the defaults selects exactly them.
class SuffixTest : public InstallationTest, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(SuffixTest, TheIdesOwnPackagesAreDefaultAndTheRequiredOnesRequired)
{
    const std::wstring suffix = GetParam();
    standin::InstallOptions options;
    options.RootDir = TempFile(L"Studio\\20.0");
    options.Realistic = true;
    options.PackageSuffix = suffix;
    standin::Installation installation(options);
    ASSERT_TRUE(installation.Ok());
    InitStudio();
    Load();

    const auto name = [](const TPlugin& Plugin) { return LowerText(BareFileName(Plugin.FileName)); };
    std::vector<std::wstring> defaults, required;
    for (TPluginGroupType type : AllPluginGroupTypes)
        for (int index = 0; index < Group(type).Count(); ++index) {
            const TPlugin& plugin = *Group(type).Items(index);
            if (plugin.Default)
                defaults.push_back(name(plugin));
            if (plugin.Required)
                required.push_back(name(plugin));
        }
    const std::wstring delphide = L"delphide" + suffix + L".bpl";
    EXPECT_NE(std::find(required.begin(), required.end(), delphide), required.end());
    EXPECT_NE(std::find(required.begin(), required.end(), L"coreproide" + suffix + L".bpl"), required.end());
    EXPECT_GT(defaults.size(), 100u);
    for (const std::wstring& file : defaults)
        EXPECT_NE(file.find(suffix), std::wstring::npos) << file;
    EXPECT_EQ(std::find(defaults.begin(), defaults.end(), L"dclacmegrid" + suffix + L".bpl"), defaults.end())
        << "a third-party package is no default";
    const PPlugin ide = Find(pgtIDE, L"$(BDSBIN)\\" + delphide);
    ASSERT_NE(ide, nullptr);
    EXPECT_TRUE(ide->Favorite);

    Model().SelectAll();
    Model().SelectHighlightType(phtDefault);
    std::size_t listedDefaults = 0;
    for (TPluginGroupType type : AllPluginGroupTypes)
        for (int index = 0; index < Group(type).Count(); ++index)
            listedDefaults += Group(type).Items(index)->Default ? 1 : 0;
    const std::vector<int> items = Model().SelectedItems();
    EXPECT_EQ(items.size(), listedDefaults);
    for (int item : items)
        EXPECT_TRUE(Model().ItemPlugin(item)->Default) << Model().ItemPlugin(item)->FileName;
}

INSTANTIATE_TEST_SUITE_P(Suffixes, SuffixTest, testing::Values(L"260", L"240"));

// A folder of many packages, some missing, is answered from one listing:
// every record must still exist exactly when its file does, from the
// registry and from a plugin list file alike.
TEST_F(InstallationTest, EveryRecordExistsExactlyWhenItsFileDoes)
{
    standin::InstallOptions options;
    options.RootDir = TempFile(L"Studio\\20.0");
    options.Realistic = true;
    options.ExtraEntries = 80;
    standin::Installation installation(options);
    ASSERT_TRUE(installation.Ok());
    InitStudio();
    const auto expectExistsAsTheFileDoes = [this] {
        int missing = 0;
        for (TPluginGroupType type : AllPluginGroupTypes)
            for (int index = 0; index < Group(type).Count(); ++index) {
                const TPlugin& plugin = *Group(type).Items(index);
                const bool file = GetFileAttributesW(ExpandMacros(plugin.FileName).c_str()) != INVALID_FILE_ATTRIBUTES;
                EXPECT_EQ(plugin.Exists, file) << plugin.FileName;
                missing += file ? 0 : 1;
            }
        EXPECT_GE(missing, 8);
    };

    Load();
    expectExistsAsTheFileDoes();
    const std::wstring list = TempFile(L"scale.vorpl");
    Model().SaveToFile(list);
    ASSERT_TRUE(Model().LoadFromFile(list));
    expectExistsAsTheFileDoes();
}

} // namespace
