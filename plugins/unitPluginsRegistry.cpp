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
#include "plugins/unitRegistryPlan.h"

#include <algorithm>
#include <cwchar>
#include <optional>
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
    std::vector<TReadValue> values;
    for (bool state : {false, true})
        ReadKey(HKEY_CURRENT_USER, UserKeyPath(state), state, rsStudio, state, values);
    // Machine-wide entries the user's lists do not name are shown switched off.
    for (bool state : {false, true}) {
        ReadKey(HKEY_LOCAL_MACHINE, GetKeyPath(rsStudio, state, false), false, rsStudio, state, values);
        ReadKey(HKEY_LOCAL_MACHINE, GetKeyPath(rsVorlane, state, false), false, rsVorlane, state, values);
    }
    AddReadValues(values);
    Sort();
    UpdateView();
    FChanged = false;
    FDeleted = 0;
}

void TPluginGroup::ReadKey(HKEY Root, const std::wstring& Path, bool Enabled, TRegistrySource Source,
                           bool RegistryEnabled, std::vector<TReadValue>& Values) const
{
    TRegKey key;
    if (!RegOpenKeyRead(Root, Path, key))
        return;
    ReadValues(key, L"", Enabled, Root, Source, RegistryEnabled, Values);
    // One level of personality sub-keys; anything deeper is not the IDE's.
    for (const std::wstring& name : RegSubKeyNames(key)) {
        TRegKey sub;
        if (RegOpenKeyRead(key, name, sub))
            ReadValues(sub, NormalizePersonality(name), Enabled, Root, Source, RegistryEnabled, Values);
    }
}

void TPluginGroup::ReadValues(HKEY Key, const std::wstring& Personality, bool Enabled, HKEY Root,
                              TRegistrySource Source, bool RegistryEnabled, std::vector<TReadValue>& Values) const
{
    const bool expert = FGroupType == pgtExpert;
    RegEnumStringValues(Key, [&](const std::wstring& valueName, const std::wstring& valueText) {
        Values.push_back({Personality, expert ? valueName : valueText, CollapseMacros(expert ? valueText : valueName),
                          Enabled, Root, Source, RegistryEnabled});
    });
}

// The first value of a personality and file name wins, in the order read.
void TPluginGroup::AddReadValues(const std::vector<TReadValue>& Values)
{
    std::vector<std::wstring> files;
    files.reserve(Values.size());
    for (const TReadValue& value : Values)
        files.push_back(value.FileName);
    const TFilesLookedUpTogether lookedUp(FPlugins->Cache(), files);
    for (const TReadValue& value : Values)
        if (!PluginExists(value.Personality, value.FileName))
            CreatePlugin(value.Personality, value.Description, value.FileName, value.Enabled, value.Root,
                         value.Source, value.RegistryEnabled);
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

// A save is worked out first (PlanSave, which only reads) and then carried
// out step by step (ExecutePlan), so that the review before OK shows exactly
// what the save does.
//
// The user's key of a state is never deleted and re-created: it is opened
// (or created) first, the new values are written over the old ones, and only
// then are the values and personality sub-keys that are no longer wanted
// removed. A key that cannot be opened keeps everything it held, and an entry
// whose value could not be written to its new key keeps its old value in the
// other key (the removal's guards), so a failure part-way never loses an entry.

namespace {

using TKeyContents = std::vector<std::pair<std::wstring, std::wstring>>;

std::wstring JoinKey(const std::wstring& Path, const std::wstring& SubKey)
{
    if (Path.empty())
        return SubKey;
    return SubKey.empty() ? Path : Path + L"\\" + SubKey;
}

// Every value of an open key and below, as (sub-key below Prefix, name).
void ListContents(HKEY Key, const std::wstring& Prefix, TKeyContents& Contents)
{
    for (const std::wstring& name : RegValueNames(Key))
        Contents.emplace_back(Prefix, name);
    for (const std::wstring& name : RegSubKeyNames(Key)) {
        TRegKey sub;
        if (!name.empty() && RegOpenKeyRead(Key, name, sub))
            ListContents(sub, JoinKey(Prefix, name), Contents);
    }
}

// The bytes RegWriteString stores for a text.
std::vector<BYTE> StringBytes(const std::wstring& Text)
{
    if (Text.empty())
        return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(Text.c_str());
    return std::vector<BYTE>(bytes, bytes + (Text.size() + 1) * sizeof(wchar_t));
}

// The values of a user key and of its personality sub-keys, by lower-cased
// sub-key name ("" for the key's own), and which sub-keys exist.
// A new step of a group's save, on a key below Root (or on a file).
TPlanStep& AddStep(TRegistryPlan& Plan, TPlanAction Action, TPluginGroupType Group, HKEY Root,
                   const std::wstring& Path)
{
    TPlanStep& step = Plan.Steps.emplace_back();
    step.Action = Action;
    step.Group = Group;
    step.Root = Root;
    step.Path = Path;
    return step;
}

struct TUserKeyValues {
    std::unordered_map<std::wstring, std::vector<TRegRawValue>> Values;

    bool Unchanged(const std::wstring& Personality, const std::wstring& Name, const std::wstring& Data) const
    {
        const auto found = Values.find(LowerText(Personality));
        if (found == Values.end())
            return false;
        for (const TRegRawValue& value : found->second)
            if (value.Name == Name)
                return value.Type == REG_SZ && value.Data == StringBytes(Data);
        return false;
    }
    bool SubKeyExists(const std::wstring& Personality) const { return Values.contains(LowerText(Personality)); }
};

} // namespace

std::wstring FullKeyName(HKEY Root, const std::wstring& Path)
{
    return (Root == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") + Path;
}

std::vector<TChangeLine> DescribePlan(const TRegistryPlan& Plan)
{
    std::vector<TChangeLine> lines;
    std::unordered_set<std::wstring> createdKeys;
    for (const TPlanStep& step : Plan.Steps) {
        const std::wstring key = FullKeyName(step.Root, JoinKey(step.Path, step.SubKey));
        switch (step.Action) {
        case paMoveKey:
            for (const auto& [sub, name] : step.Contents)
                lines.push_back({ChangeMove, FullKeyName(step.Root, JoinKey(step.Path, sub)), name,
                                 FullKeyName(step.Root, JoinKey(step.TargetPath, sub))});
            if (step.Contents.empty())
                lines.push_back({ChangeMove, key, L"", FullKeyName(step.Root, step.TargetPath)});
            break;
        case paCreateKey:
            if (!step.Exists && createdKeys.insert(LowerText(key)).second)
                lines.push_back({ChangeCreateKey, key, L"", L""});
            break;
        case paWriteValue:
            if (!step.SubKey.empty() && !step.Exists && createdKeys.insert(LowerText(key)).second)
                lines.push_back({ChangeCreateKey, key, L"", L""});
            if (!step.Unchanged)
                lines.push_back({ChangeWrite, key, step.Name, step.Data});
            break;
        case paDeleteValue:
            lines.push_back({ChangeDelete, key, step.Name, L""});
            break;
        case paDeleteKey:
            for (const auto& [sub, name] : step.Contents)
                lines.push_back({ChangeDelete, FullKeyName(step.Root, JoinKey(JoinKey(step.Path, step.SubKey), sub)),
                                 name, L""});
            lines.push_back({ChangeDeleteKey, key, L"", L""});
            break;
        case paDeleteFile:
            lines.push_back({ChangeDeleteFile, step.Path, L"", L""});
            break;
        case paCommit:
            break;
        }
    }
    return lines;
}

TRegistryPlan TPlugins::PlanSave() const
{
    TRegistryPlan plan;
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).PlanSave(plan);
    return plan;
}

bool TPlugins::SaveToRegistry()
{
    if (Changed()) {
        if (Hooks.BeforeRegistryWrite && !Hooks.BeforeRegistryWrite())
            return false;
        ExecutePlan(PlanSave());
        if (Hooks.AfterRegistryWrite)
            Hooks.AfterRegistryWrite();
    }
    FFileName.clear();
    return true;
}

void TPluginGroup::SaveToRegistry()
{
    TRegistryPlan plan;
    PlanSave(plan);
    FPlugins->ExecutePlan(plan);
}

void TPluginGroup::PlanSave(TRegistryPlan& Plan) const
{
    if (!Changed())
        return;
    const bool prune = FDeleted > 0 || !FPlugins->FileName().empty();
    for (bool state : {false, true}) {
        PlanMachineKeyMove(state, Plan);
        PlanUserKeyWrites(state, Plan);
    }
    for (bool state : {false, true})
        PlanUserKeyRemovals(state, Plan);
    if (prune)
        for (bool state : {false, true})
            PlanParkedKeyPrune(state, Plan);
    if (FDeleted > 0)
        PlanRemovedFiles(Plan);
    AddStep(Plan, paCommit, FGroupType, nullptr, {});
}

void TPluginGroup::PlanMachineKeyMove(bool State, TRegistryPlan& Plan) const
{
    const std::wstring path = GetKeyPath(rsStudio, State, false);
    TRegKey key;
    if (!RegOpenKeyRead(HKEY_LOCAL_MACHINE, path, key))
        return;
    TPlanStep& step = AddStep(Plan, paMoveKey, FGroupType, HKEY_LOCAL_MACHINE, path);
    step.TargetPath = GetKeyPath(rsVorlane, State, false);
    ListContents(key, L"", step.Contents);
}

void TPluginGroup::PlanUserKeyWrites(bool State, TRegistryPlan& Plan) const
{
    const std::wstring path = UserKeyPath(State);
    TUserKeyValues current;
    TRegKey key;
    const bool exists = RegOpenKeyRead(HKEY_CURRENT_USER, path, key);
    if (exists) {
        RegRawValues(key, current.Values[L""]);
        for (const std::wstring& name : RegSubKeyNames(key)) {
            TRegKey sub;
            if (!name.empty() && RegOpenKeyRead(key, name, sub))
                RegRawValues(sub, current.Values[LowerText(name)]);
        }
    }
    TPlanStep& create = AddStep(Plan, paCreateKey, FGroupType, HKEY_CURRENT_USER, path);
    create.UserState = State;
    create.Exists = exists;

    // A name written twice (two experts of one name) ends with the last
    // write: neither may be left out as already there.
    std::unordered_map<std::wstring, int> writes;
    const auto writeKey = [](const TPlugin& Plugin) {
        return LowerText(Plugin.Personality) + L'\0' + LowerText(ValueName(Plugin));
    };
    for (const auto& plugin : FList)
        if (!plugin->Deleted && plugin->Enabled == State)
            ++writes[writeKey(*plugin)];
    for (const auto& plugin : FList) {
        if (plugin->Deleted || plugin->Enabled != State)
            continue;
        TPlanStep& step = AddStep(Plan, paWriteValue, FGroupType, HKEY_CURRENT_USER, path);
        step.UserState = State;
        step.SubKey = plugin->Personality;
        step.Name = ValueName(*plugin);
        step.Data = ValueData(*plugin);
        step.Plugin = plugin.get();
        step.Exists = plugin->Personality.empty() ? exists : current.SubKeyExists(plugin->Personality);
        step.Unchanged = writes[writeKey(*plugin)] == 1 && current.Unchanged(plugin->Personality, step.Name, step.Data);
    }
}

// Which records keep a value of a user key: none when an entry of the key's
// state is written under exactly this name (the value is wanted whatever
// happens); otherwise the records that name it, exactly or, for packages, by
// folded file name, whose own value must have landed before this one goes.
std::optional<std::vector<const TPlugin*>> TPluginGroup::RemovalGuards(bool State, const std::wstring& Personality,
                                                                        const std::wstring& Name) const
{
    std::vector<const TPlugin*> guards;
    const std::wstring personality = LowerText(Personality);
    const std::wstring name = LowerText(Name);
    const bool packages = FGroupType != pgtExpert;
    const std::wstring folded = packages ? LowerText(CollapseMacros(Name)) : std::wstring();
    for (const auto& plugin : FList) {
        if (plugin->Deleted || LowerText(plugin->Personality) != personality)
            continue;
        const bool exact = LowerText(ValueName(*plugin)) == name;
        if (exact && plugin->Enabled == State)
            return std::nullopt;
        if (exact || (packages && LowerText(CollapseMacros(plugin->FileName)) == folded))
            guards.push_back(plugin.get());
    }
    return guards;
}

void TPluginGroup::PlanUserKeyRemovals(bool State, TRegistryPlan& Plan) const
{
    const std::wstring path = UserKeyPath(State);
    TRegKey key;
    if (!RegOpenKeyRead(HKEY_CURRENT_USER, path, key))
        return; // nothing there now; what this save writes stays
    const auto addStep = [&](TPlanAction Action, const std::wstring& SubKey, const std::wstring& Name) -> TPlanStep& {
        TPlanStep& step = AddStep(Plan, Action, FGroupType, HKEY_CURRENT_USER, path);
        step.UserState = State;
        step.SubKey = SubKey;
        step.Name = Name;
        return step;
    };
    for (const std::wstring& name : RegValueNames(key))
        if (auto guards = RemovalGuards(State, L"", name))
            addStep(paDeleteValue, L"", name).Guards = std::move(*guards);
    for (const std::wstring& subName : RegSubKeyNames(key)) {
        if (subName.empty())
            continue; // never the key itself
        TRegKey sub;
        if (!RegOpenKeyRead(key, subName, sub))
            continue;
        for (const std::wstring& name : RegValueNames(sub))
            if (auto guards = RemovalGuards(State, subName, name))
                addStep(paDeleteValue, subName, name).Guards = std::move(*guards);
        // Only one level of personalities is the IDE's.
        for (const std::wstring& deeper : RegSubKeyNames(sub)) {
            TRegKey deep;
            TPlanStep& step = addStep(paDeleteKey, JoinKey(subName, deeper), L"");
            if (RegOpenKeyRead(sub, deeper, deep))
                ListContents(deep, L"", step.Contents);
        }
        // A personality no entry of this state has goes as a whole, once
        // the entries of the other state that it held have landed there.
        std::vector<const TPlugin*> others;
        bool sameState = false;
        for (const auto& plugin : FList) {
            if (plugin->Deleted || LowerText(plugin->Personality) != LowerText(subName))
                continue;
            if (plugin->Enabled == State)
                sameState = true;
            else
                others.push_back(plugin.get());
        }
        if (!sameState)
            addStep(paDeleteKey, subName, L"").Guards = std::move(others);
    }
}

void TPluginGroup::PlanParkedKeyPrune(bool State, TRegistryPlan& Plan) const
{
    // The parking key as it will be once the IDE's machine key has been
    // merged into it: the values of both, one level of sub-keys.
    const std::wstring path = GetKeyPath(rsVorlane, State, false);
    std::vector<std::wstring> subKeys;
    std::unordered_map<std::wstring, std::vector<std::wstring>> values; // by lower-cased sub-key
    std::unordered_map<std::wstring, std::unordered_set<std::wstring>> seen;
    bool any = false;
    for (const std::wstring& source : {path, GetKeyPath(rsStudio, State, false)}) {
        TRegKey key;
        if (!RegOpenKeyRead(HKEY_LOCAL_MACHINE, source, key))
            continue;
        any = true;
        const auto collect = [&](HKEY Key, const std::wstring& SubName) {
            const std::wstring lower = LowerText(SubName);
            if (!values.contains(lower) && !SubName.empty())
                subKeys.push_back(SubName);
            std::vector<std::wstring>& names = values[lower];
            for (const std::wstring& name : RegValueNames(Key))
                if (seen[lower].insert(LowerText(name)).second)
                    names.push_back(name);
        };
        collect(key, L"");
        for (const std::wstring& subName : RegSubKeyNames(key)) {
            TRegKey sub;
            if (!subName.empty() && RegOpenKeyRead(key, subName, sub))
                collect(sub, subName);
        }
    }
    if (!any)
        return;
    // A parked value is still wanted while an entry that is not removed names
    // it, whatever its state: experts by name, packages by folded file name.
    const bool expert = FGroupType == pgtExpert;
    TWantedValues wanted;
    for (const auto& plugin : FList)
        if (!plugin->Deleted)
            wanted[plugin->Personality].insert(LowerText(expert ? plugin->Description : plugin->FileName));
    const auto prune = [&](const std::wstring& SubName, const std::wstring& Personality) {
        const auto kept = wanted.find(Personality);
        for (const std::wstring& name : values[LowerText(SubName)]) {
            if (kept != wanted.end() && kept->second.contains(LowerText(expert ? name : CollapseMacros(name))))
                continue;
            TPlanStep& step = AddStep(Plan, paDeleteValue, FGroupType, HKEY_LOCAL_MACHINE, path);
            step.SubKey = SubName;
            step.Name = name;
        }
    };
    prune(L"", L"");
    for (const std::wstring& subName : subKeys)
        prune(subName, NormalizePersonality(subName));
}

void TPluginGroup::PlanRemovedFiles(TRegistryPlan& Plan) const
{
    // One package file may serve several entries (both personalities,
    // another group): it goes only when none of them stays.
    const std::unordered_set<std::wstring> inUse = FilesInUse();
    std::unordered_set<std::wstring> planned;
    for (const auto& plugin : FList) {
        if (!plugin->Deleted || !plugin->DeleteFile)
            continue;
        const std::wstring file = ExpandMacros(plugin->FileName);
        if (inUse.contains(LowerText(file)) || !planned.insert(LowerText(file)).second)
            continue;
        AddStep(Plan, paDeleteFile, FGroupType, nullptr, file);
    }
}

namespace {

// The keys one save has open: each user key of a state as its create step
// left it, and the sub-keys below it, by lower-cased name.
struct TOpenKeys {
    std::array<TRegKey, 2> User;
    std::array<bool, 2> UserOpen{};
    std::unordered_map<std::wstring, std::pair<TRegKey, bool>> Sub;

    void Clear()
    {
        for (TRegKey& key : User)
            key.Close();
        UserOpen = {};
        Sub.clear();
    }
    // A sub-key of an open user key, opened (or created) once per save.
    HKEY UserSubKey(int State, const std::wstring& SubKey)
    {
        if (!UserOpen[State])
            return nullptr;
        if (SubKey.empty())
            return User[State];
        const std::wstring id = std::to_wstring(State) + L"\\" + LowerText(SubKey);
        auto found = Sub.find(id);
        if (found == Sub.end()) {
            TRegKey key;
            const bool open = RegCreateKeyWrite(User[State], SubKey, key);
            found = Sub.emplace(id, std::make_pair(std::move(key), open)).first;
        }
        return found->second.second ? static_cast<HKEY>(found->second.first) : nullptr;
    }
};

} // namespace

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

void TPlugins::ExecutePlan(const TRegistryPlan& Plan)
{
    FLastSaveComplete = true;
    TOpenKeys keys;
    std::unordered_set<const TPlugin*> landed;
    const auto allLanded = [&landed](const std::vector<const TPlugin*>& Guards) {
        return std::all_of(Guards.begin(), Guards.end(), [&landed](const TPlugin* plugin) {
            return landed.contains(plugin);
        });
    };
    for (const TPlanStep& step : Plan.Steps) {
        bool wrote = true;
        switch (step.Action) {
        case paMoveKey:
            RegMoveKey(step.Root, step.Path, step.Root, step.TargetPath);
            break;
        case paCreateKey:
            keys.UserOpen[step.UserState] = RegCreateKeyWrite(step.Root, step.Path, keys.User[step.UserState]);
            FLastSaveComplete = FLastSaveComplete && keys.UserOpen[step.UserState];
            wrote = !step.Exists;
            break;
        case paWriteValue: {
            const HKEY target = keys.UserSubKey(step.UserState, step.SubKey);
            wrote = target && !step.Unchanged;
            if (target && (step.Unchanged || RegWriteString(target, step.Name, step.Data)))
                landed.insert(step.Plugin);
            else
                FLastSaveComplete = false;
            break;
        }
        case paDeleteValue:
            if (step.UserState >= 0) {
                const HKEY target = keys.UserSubKey(step.UserState, step.SubKey);
                wrote = target && allLanded(step.Guards);
                if (wrote)
                    RegRemoveValue(target, step.Name);
            } else {
                TRegKey target;
                if (RegOpenKeyWrite(step.Root, JoinKey(step.Path, step.SubKey), target))
                    RegRemoveValue(target, step.Name);
            }
            break;
        case paDeleteKey:
            wrote = keys.UserOpen[step.UserState] && allLanded(step.Guards);
            if (wrote) {
                // The cached handle of a sub-key that goes must not outlive it.
                keys.Sub.erase(std::to_wstring(step.UserState) + L"\\" + LowerText(step.SubKey));
                RegDeleteKeyTree(keys.User[step.UserState], step.SubKey);
            }
            break;
        case paDeleteFile:
            ::DeleteFileW(step.Path.c_str());
            break;
        case paCommit:
            keys.Clear();
            Groups(step.Group).CommitChanges();
            wrote = false;
            break;
        }
        if (wrote && Hooks.AfterWriteStep)
            Hooks.AfterWriteStep();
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
