// The plugin model and the IDE's registry lists: loading the six keys of
// each group, the key of an entry, and saving (parking the machine lists,
// rewriting the user's lists, pruning the parked values, deleting files).
#include "plugins/unitPlugins.h"

#include "common/unitHandles.h"
#include "common/unitUtils.h"
#include "plugins/unitMacros.h"
#include "common/unitText.h"
#include "common/unitIdentity.h"
#include "startup/unitStudio.h"

#include <algorithm>
#include <cwchar>
#include <utility>
#include <unordered_map>
#include <unordered_set>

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

// Packages: the file is the value name, the description its data; experts
// the other way round.
const std::wstring& ValueName(const TPlugin& Plugin)
{
    return Plugin.GroupType == pgtExpert ? Plugin.Description : Plugin.FileName;
}

const std::wstring& ValueData(const TPlugin& Plugin)
{
    return Plugin.GroupType == pgtExpert ? Plugin.FileName : Plugin.Description;
}

// The value names a key should hold, per personality, lower-cased as the
// registry compares names.
using TWantedValues = std::unordered_map<std::wstring, std::unordered_set<std::wstring>>;

// What one user key keeps: values by their exact name, and package values
// whose name folds to a file name listed in Folded (lower-cased both).
struct TKeptValues {
    std::unordered_set<std::wstring> Exact;
    std::unordered_set<std::wstring> Folded;

    bool Keeps(const std::wstring& Name) const
    {
        return Exact.contains(LowerText(Name)) ||
               (!Folded.empty() && Folded.contains(LowerText(CollapseMacros(Name))));
    }
};

void DeleteValuesExcept(HKEY Key, const TKeptValues* Kept)
{
    for (const std::wstring& name : RegValueNames(Key))
        if (!Kept || !Kept->Keeps(name))
            RegRemoveValue(Key, name);
}

} // namespace

// ---- Loading ---------------------------------------------------------------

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

void TPluginGroup::LoadFromRegistry()
{
    Clear();
    for (bool state : {false, true})
        ReadKey(HKEY_CURRENT_USER, UserKeyPath(state), state, rsStudio, state);
    // Machine-wide entries the user's lists do not name are shown switched off.
    for (bool state : {false, true}) {
        ReadKey(HKEY_LOCAL_MACHINE, GetKeyPath(rsStudio, state, false), false, rsStudio, state);
        ReadKey(HKEY_LOCAL_MACHINE, GetKeyPath(rsVorlane, state, false), false, rsVorlane, state);
    }
    Sort();
    UpdateView();
    FChanged = false;
    FDeleted = 0;
}

void TPluginGroup::ReadKey(HKEY Root, const std::wstring& Path, bool Enabled, TRegistrySource Source,
                           bool RegistryEnabled)
{
    TRegKey key;
    if (!RegOpenKeyRead(Root, Path, key))
        return;
    ReadValues(key, L"", Enabled, Root, Source, RegistryEnabled);
    // One level of personality sub-keys; anything deeper is not the IDE's.
    for (const std::wstring& name : RegSubKeyNames(key)) {
        TRegKey sub;
        if (RegOpenKeyRead(key, name, sub))
            ReadValues(sub, NormalizePersonality(name), Enabled, Root, Source, RegistryEnabled);
    }
}

void TPluginGroup::ReadValues(HKEY Key, const std::wstring& Personality, bool Enabled, HKEY Root,
                              TRegistrySource Source, bool RegistryEnabled)
{
    const bool expert = FGroupType == pgtExpert;
    RegEnumStringValues(Key, [&](const std::wstring& valueName, const std::wstring& valueText) {
        const std::wstring fileName = CollapseMacros(expert ? valueText : valueName);
        if (!PluginExists(Personality, fileName))
            CreatePlugin(Personality, expert ? valueName : valueText, fileName, Enabled, Root, Source,
                         RegistryEnabled);
    });
}

void TPlugins::LoadAllFromRegistry()
{
    for (TPluginGroupType type : AllPluginGroupTypes) {
        if (FLoading && Hooks.SplashStatus)
            Hooks.SplashStatus(PluginGroupName(type));
        Groups(type).LoadFromRegistry();
    }
    FFileName.clear();
    if (Hooks.UpdateCaption)
        Hooks.UpdateCaption();
    if (Hooks.ResetSortSettings)
        Hooks.ResetSortSettings();
}

void TPlugins::Load(const wchar_t* CommandLineFile)
{
    FLoading = true;
    const TScopeGuard loaded([this] { FLoading = false; });

    if (CommandLineFile && *CommandLineFile) {
        wchar_t full[MAX_PATH * 2] = {};
        const DWORD length = GetFullPathNameW(CommandLineFile, MAX_PATH * 2, full, nullptr);
        const std::wstring fileName = length > 0 && length < MAX_PATH * 2 ? full : CommandLineFile;
        if (LoadFromFile(fileName))
            return;
    }
    TUpdate update(*this);
    LoadAllFromRegistry();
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

// ---- Saving ----------------------------------------------------------------

void TPlugins::SaveToRegistry()
{
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).SaveToRegistry();
    FFileName.clear();
}

// The user's key of a state is never deleted and re-created: it is opened
// (or created) first, the new values are written over the old ones, and only
// then are the values and personality sub-keys that are no longer wanted
// removed. A key that cannot be opened keeps everything it held, and an entry
// whose value could not be written to its new key keeps its old value in the
// other key, so a failure part-way never loses an entry.
void TPluginGroup::SaveToRegistry()
{
    FSaveComplete = true;
    if (!Changed())
        return;
    const bool prune = FDeleted > 0 || !FPlugins->FileName().empty();
    std::array<TRegKey, 2> keys;
    std::array<bool, 2> opened{};
    std::vector<const TPlugin*> written;
    for (bool state : {false, true}) {
        RegMoveKey(HKEY_LOCAL_MACHINE, GetKeyPath(rsStudio, state, false), HKEY_LOCAL_MACHINE,
                   GetKeyPath(rsVorlane, state, false));
        opened[state] = WriteUserKey(state, keys[state], written);
    }
    for (bool state : {false, true})
        if (opened[state])
            RemoveStaleUserValues(state, keys[state], written);
    FSaveComplete = opened[false] && opened[true] &&
                    std::cmp_equal(written.size(), std::ranges::count_if(FList, [](const auto& plugin) {
                        return !plugin->Deleted;
                    }));
    for (TRegKey& key : keys)
        key.Close();
    if (prune)
        for (bool state : {false, true})
            PruneParkedKey(state);
    if (FDeleted > 0)
        DeleteRemovedFiles();
    CommitChanges();
}

bool TPluginGroup::ParksMachineLists() const
{
    if (!Changed())
        return false;
    return std::ranges::any_of(std::array{false, true}, [this](bool state) {
        TRegKey key;
        return RegOpenKeyWrite(HKEY_LOCAL_MACHINE, GetKeyPath(rsStudio, state, false), key);
    });
}

bool TPlugins::ParksMachineLists() const
{
    return std::ranges::any_of(FGroups, [](const auto& group) { return group->ParksMachineLists(); });
}

bool TPlugins::LastSaveComplete() const
{
    return std::ranges::all_of(FGroups, [](const auto& group) { return group->LastSaveComplete(); });
}

bool TPluginGroup::WriteUserKey(bool State, TRegKey& Key, std::vector<const TPlugin*>& Written)
{
    if (!RegCreateKeyWrite(HKEY_CURRENT_USER, UserKeyPath(State), Key))
        return false;
    TRegKey sub;
    bool subOpen = false;
    bool hadPersonality = false;
    std::wstring previous;
    for (const auto& plugin : FList) {
        if (plugin->Deleted || plugin->Enabled != State)
            continue;
        HKEY target = Key;
        if (!plugin->Personality.empty()) {
            // Entries of one personality need not be adjacent: the sub-key is
            // simply opened again.
            if (!hadPersonality || plugin->Personality != previous) {
                sub.Close();
                subOpen = RegCreateKeyWrite(Key, plugin->Personality, sub);
                previous = plugin->Personality;
                hadPersonality = true;
            }
            if (!subOpen)
                continue;
            target = sub;
        }
        if (RegWriteString(target, ValueName(*plugin), ValueData(*plugin)))
            Written.push_back(plugin.get());
    }
    return true;
}

void TPluginGroup::RemoveStaleUserValues(bool State, HKEY Key, const std::vector<const TPlugin*>& Written)
{
    const std::unordered_set<const TPlugin*> landed(Written.begin(), Written.end());
    std::unordered_map<std::wstring, TKeptValues> wanted;
    for (const auto& plugin : FList) {
        const bool hasLanded = landed.contains(plugin.get());
        // Written under its folded name in its own key: an old spelling
        // beside it goes, and so does its value in the other key.
        if (plugin->Deleted || (hasLanded && plugin->Enabled != State))
            continue;
        TKeptValues& kept = wanted[LowerText(plugin->Personality)];
        kept.Exact.insert(LowerText(ValueName(*plugin)));
        // Not written: whatever spelling its old value is stored under, that
        // value is all the IDE has of it. (A file name taken unfolded from a
        // plugin list file may also be stored as it is.)
        if (!hasLanded && FGroupType != pgtExpert)
            kept.Folded.insert(LowerText(CollapseMacros(plugin->FileName)));
    }
    const auto own = wanted.find(L"");
    DeleteValuesExcept(Key, own == wanted.end() ? nullptr : &own->second);
    for (const std::wstring& name : RegSubKeyNames(Key)) {
        if (name.empty())
            continue; // never the key itself
        const auto values = wanted.find(LowerText(name));
        if (values == wanted.end()) {
            RegDeleteKeyTree(Key, name);
            continue;
        }
        TRegKey sub;
        if (!RegCreateKeyWrite(Key, name, sub))
            continue;
        DeleteValuesExcept(sub, &values->second);
        for (const std::wstring& deeper : RegSubKeyNames(sub))
            RegDeleteKeyTree(sub, deeper);
    }
}

void TPluginGroup::PruneParkedKey(bool State)
{
    const std::wstring path = GetKeyPath(rsVorlane, State, false);
    {
        TRegKey probe;
        if (!RegOpenKeyRead(HKEY_LOCAL_MACHINE, path, probe))
            return;
    }
    TRegKey key;
    if (!RegCreateKeyWrite(HKEY_LOCAL_MACHINE, path, key))
        return;
    // A parked value is still wanted while an entry that is not removed names
    // it, whatever its state: experts by name, packages by folded file name.
    const bool expert = FGroupType == pgtExpert;
    TWantedValues wanted;
    for (const auto& plugin : FList)
        if (!plugin->Deleted)
            wanted[plugin->Personality].insert(LowerText(expert ? plugin->Description : plugin->FileName));
    const auto prune = [&](HKEY target, const std::wstring& personality) {
        const auto values = wanted.find(personality);
        for (const std::wstring& name : RegValueNames(target)) {
            const bool kept = values != wanted.end() &&
                              values->second.contains(LowerText(expert ? name : CollapseMacros(name)));
            if (!kept)
                RegRemoveValue(target, name);
        }
    };
    prune(key, L"");
    for (const std::wstring& name : RegSubKeyNames(key)) {
        TRegKey sub;
        if (!name.empty() && RegCreateKeyWrite(key, name, sub))
            prune(sub, NormalizePersonality(name));
    }
}

// The expanded files, lower-cased as file names compare, of every entry
// that stays, in any group.
std::unordered_set<std::wstring> TPluginGroup::FilesInUse() const
{
    std::unordered_set<std::wstring> files;
    for (TPluginGroupType type : AllPluginGroupTypes) {
        const TPluginGroup& group = FPlugins->Groups(type);
        for (const auto& plugin : group.FList)
            if (!plugin->Deleted && !plugin->FileName.empty())
                files.insert(LowerText(ExpandMacros(plugin->FileName)));
    }
    return files;
}

void TPluginGroup::DeleteRemovedFiles()
{
    // One package file may serve several entries (both personalities,
    // another group): it goes only when none of them stays.
    const std::unordered_set<std::wstring> inUse = FilesInUse();
    for (const auto& plugin : FList) {
        if (!plugin->Deleted || !plugin->DeleteFile)
            continue;
        const std::wstring file = ExpandMacros(plugin->FileName);
        if (!inUse.contains(LowerText(file)))
            ::DeleteFileW(file.c_str());
    }
}

void TPluginGroup::CommitChanges()
{
    FDeleted = 0;
    FChanged = false;
    for (std::size_t index = FList.size(); index-- > 0;) {
        TPlugin& plugin = *FList[index];
        if (plugin.Deleted) {
            const auto counted = FIndex.find(IndexKey(plugin.Personality, plugin.FileName));
            if (counted != FIndex.end() && --counted->second == 0)
                FIndex.erase(counted);
            FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            plugin.EnabledInitial = plugin.Enabled;
        }
    }
}
