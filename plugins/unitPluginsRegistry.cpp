// The plugin model and the IDE's registry lists: the keys of each group and
// of an entry, and loading the six keys of each group. Saving lives in
// unitPluginsSavePlan.cpp (what a save will do) and unitPluginsSave.cpp
// (doing it).
#include "plugins/unitPlugins.h"

#include "common/unitFiles.h"
#include "common/unitHandles.h"
#include "common/unitIdentity.h"
#include "common/unitUtils.h"
#include "plugins/unitMacros.h"
#include "startup/unitStudio.h"

#include <cwchar>

namespace {

// Group key names per group: switched off, switched on.
constexpr const wchar_t* GroupKeyNames[PluginGroupTypeCount][2] = {
    {L"Disabled IDE Packages", L"Known IDE Packages"},
    {L"Disabled Packages", L"Known Packages"},
    {L"Disabled Experts", L"Experts"},
};

constexpr const wchar_t* SoftwarePrefix = L"Software\\";
constexpr const wchar_t* Wow64Node = L"Wow6432Node\\";

// The base of a key path in the program's own view, or as a 64-bit tool
// names the same key ("Software\Wow6432Node\...").
std::wstring BasePath(TRegistrySource Source, bool Wow64)
{
    std::wstring path = Source == rsStudio ? StudioKey : VorlaneKey;
    if (Wow64)
        path.insert(std::wcslen(SoftwarePrefix), Wow64Node);
    return path + L"\\";
}

} // namespace

std::wstring TPluginGroup::GetKeyPath(TRegistrySource Source, bool Enabled, bool Wow64) const
{
    return BasePath(Source, Wow64) + GroupKeyNames[FGroupType][Enabled ? 1 : 0];
}

std::wstring TPluginGroup::UserKeyPath(bool Enabled) const
{
    return StudioUserKey() + L"\\" + GroupKeyNames[FGroupType][Enabled ? 1 : 0];
}

std::wstring TPluginGroup::RegistryKey(const TPlugin* Plugin) const
{
    const bool machine = Plugin->RegistryRoot != HKEY_CURRENT_USER;
    std::wstring key = machine ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\";
    key += machine ? GetKeyPath(Plugin->RegistrySource, Plugin->RegistryEnabled, IsWow64Flag)
                   : UserKeyPath(Plugin->RegistryEnabled);
    if (!Plugin->Personality.empty())
        key += L"\\" + Plugin->Personality;
    return key;
}

void TPluginGroup::LoadFromRegistry(const TListKeys& Keys)
{
    Clear();
    TReadValues values;
    for (bool state : {false, true})
        ReadKey(Keys.Tree(HKEY_CURRENT_USER, UserKeyPath(state)), state, HKEY_CURRENT_USER, rsStudio, state, values);
    // Machine-wide entries the user's lists do not name are shown switched off.
    for (bool state : {false, true}) {
        ReadKey(Keys.Tree(HKEY_LOCAL_MACHINE, GetKeyPath(rsStudio, state, false)), false, HKEY_LOCAL_MACHINE,
                rsStudio, state, values);
        ReadKey(Keys.Tree(HKEY_LOCAL_MACHINE, GetKeyPath(rsVorlane, state, false)), false, HKEY_LOCAL_MACHINE,
                rsVorlane, state, values);
    }
    AddReadValues(values);
    Sort();
    UpdateView();
    FChanged = false;
    FPending = false;
    FDeleted = 0;
}

void TPluginGroup::ReadKey(const TRegTree* Key, bool Enabled, HKEY Root, TRegistrySource Source,
                           bool RegistryEnabled, TReadValues& Values) const
{
    if (!Key)
        return;
    ReadValues(Key->Values, TSharedText(), Enabled, Root, Source, RegistryEnabled, Values);
    // One level of personality sub-keys; anything deeper is not the IDE's.
    for (const TRegTree& sub : Key->SubKeys)
        ReadValues(sub.Values, TSharedText(NormalizePersonality(sub.Name)), Enabled, Root, Source, RegistryEnabled,
                   Values);
}

void TPluginGroup::ReadValues(const std::vector<TRegRawValue>& Read, const TSharedText& Personality, bool Enabled,
                              HKEY Root, TRegistrySource Source, bool RegistryEnabled,
                              TReadValues& Values) const
{
    const bool expert = FGroupType == pgtExpert;
    for (const TRegRawValue& value : Read) {
        TSharedText file = expert ? CollapseMacros(TSharedText(RegValueText(value))) : CollapseMacros(value.Name);
        Values.push_back({Personality, &value, expert ? value.Name : TSharedText(), std::move(file), Enabled, Root,
                          Source, RegistryEnabled});
    }
}

// The first value of a personality and file name wins, in the order read.
void TPluginGroup::AddReadValues(TReadValues& Values)
{
    std::vector<std::wstring_view, TSystemPages<std::wstring_view>> files;
    files.reserve(Values.size());
    for (const TReadValue& value : Values)
        files.push_back(value.FileName);
    const std::vector<std::optional<TFoundFile>> found = FPlugins->Cache().LookUpFiles(files);
    for (std::size_t index = 0; index < Values.size(); ++index) {
        TReadValue& value = Values[index];
        if (PluginExists(value.Personality, value.FileName))
            continue;
        const TSharedText description = FGroupType == pgtExpert ? value.Description
                                                                : TSharedText(RegValueText(*value.Raw));
        CreatePlugin(std::move(value.Personality), description, std::move(value.FileName), value.Enabled,
                     value.Root, value.Source, value.RegistryEnabled, &found[index]);
    }
}

void TPlugins::LoadAllFromRegistry(TListKeysReading* Reading)
{
    // Read once: the groups load from it and the next save plans from it.
    if (Reading)
        FListKeys = Reading->Take();
    else
        FListKeys.Read();
    FLoadedKeys = FListKeys;
    // The groups' files share their folders.
    {
        const TFolderListingsKept listings(Cache(), Reading ? Reading->TakeFolderListings() : TFolderListings());
        for (TPluginGroupType type : AllPluginGroupTypes) {
            if (FLoading && Hooks.SplashStatus)
                Hooks.SplashStatus(PluginGroupName(type));
            Groups(type).LoadFromRegistry(FListKeys);
        }
    }
    Cache().Release();
    FFileName.clear();
    if (Hooks.UpdateCaption)
        Hooks.UpdateCaption();
    if (Hooks.ResetSortSettings)
        Hooks.ResetSortSettings();
}

void TPlugins::Load(const wchar_t* CommandLineFile, TListKeysReading* Reading)
{
    FLoading = true;
    const TScopeGuard loaded([this] { FLoading = false; });

    if (CommandLineFile && *CommandLineFile) {
        if (LoadFromFile(FullPathName(CommandLineFile)))
            return;
    }
    TUpdate update(*this);
    LoadAllFromRegistry(Reading);
}

void TPlugins::RevertToRegistry()
{
    TScreenCursor cursor(IDC_WAIT);
    TUpdate update(*this);
    ClearListView();
    LoadAllFromRegistry();
    if (Hooks.UpdateButtons)
        Hooks.UpdateButtons();
}
