// What saving the plugin model will do, worked out before anything is
// written (PlanSave only reads): the review before OK shows this plan, and
// ExecutePlan (unitPluginsSave.cpp) carries out exactly its steps.
//
// The user's key of a state is never deleted and re-created: it is opened
// (or created) first, the new values are written over the old ones, and only
// then are the values and personality sub-keys that are no longer wanted
// removed. A key that cannot be opened keeps everything it held, and an entry
// whose value could not be written to its new key keeps its old value in the
// other key (the removal's guards), so a failure part-way never loses an entry.
//
// Every decision is a look-up in an index built once per key, so planning
// takes time in proportion to the entries, however many there are.
#include "plugins/unitPlugins.h"

#include "common/unitText.h"
#include "plugins/unitMacros.h"
#include "plugins/unitRegistryPlan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

using TKeyContents = std::vector<std::pair<std::wstring, std::wstring>>;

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

// A name within a personality, both lower-cased as the registry compares them.
std::wstring PersonalName(const std::wstring& Personality, const std::wstring& Name)
{
    return LowerText(Personality) + L'\0' + LowerText(Name);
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

} // namespace

// Which records name the values of a user key, for deciding which values
// may go: by exact value name, and for packages also by folded file name.
// Each entry is an index into the group's list, so guards keep list order.
struct TRemovalIndex {
    std::unordered_map<std::wstring, std::vector<std::size_t>> Exact;
    std::unordered_map<std::wstring, std::vector<std::size_t>> Folded;
    // Per lower-cased personality: whether an entry of the key's state has
    // it, and the entries of the other state that do.
    struct TPersonality {
        bool SameState = false;
        std::vector<const TPlugin*> Others;
    };
    std::unordered_map<std::wstring, TPersonality> Personalities;
};

// A user key of a state as planning found it, read once for both the
// writes and the removals: the key's own values and those of each
// personality sub-key, and the keys below those.
struct TUserKeyContents {
    struct TDeeper {
        std::wstring Name;
        bool Opened = false;
        TKeyContents Contents;
    };
    struct TPart {
        std::wstring Name; // as the registry spells it; empty for the key itself
        std::vector<TRegRawValue> Values;
        std::unordered_map<std::wstring, std::size_t> ByName; // exact name -> index in Values
        std::vector<TDeeper> Deeper;
    };
    bool Exists = false;
    std::vector<TPart> Parts; // the key itself first, then its sub-keys that open
    std::unordered_map<std::wstring, std::size_t> ByLowerName;

    void Read(const std::wstring& Path);
    bool Unchanged(const std::wstring& Personality, const std::wstring& Name, const std::wstring& Data) const;
    bool SubKeyExists(const std::wstring& Personality) const { return ByLowerName.contains(LowerText(Personality)); }

private:
    void ReadPart(HKEY Key, const std::wstring& Name, bool Deeper);
};

void TUserKeyContents::Read(const std::wstring& Path)
{
    TRegKey key;
    Exists = RegOpenKeyRead(HKEY_CURRENT_USER, Path, key);
    if (!Exists)
        return;
    ReadPart(key, L"", false);
    for (const std::wstring& name : RegSubKeyNames(key)) {
        TRegKey sub;
        if (!name.empty() && RegOpenKeyRead(key, name, sub))
            ReadPart(sub, name, true);
    }
}

void TUserKeyContents::ReadPart(HKEY Key, const std::wstring& Name, bool Deeper)
{
    ByLowerName.emplace(LowerText(Name), Parts.size());
    TPart& part = Parts.emplace_back();
    part.Name = Name;
    // A value that changed while being read still counts by its name; its
    // data is then unknown, so it is written again.
    if (!RegRawValues(Key, part.Values)) {
        part.Values.clear();
        for (std::wstring& name : RegValueNames(Key))
            part.Values.push_back({std::move(name), REG_NONE, {}});
    }
    for (std::size_t index = 0; index < part.Values.size(); ++index)
        part.ByName.emplace(part.Values[index].Name, index);
    if (!Deeper)
        return;
    // Only one level of personalities is the IDE's.
    for (const std::wstring& name : RegSubKeyNames(Key)) {
        TDeeper& deeper = part.Deeper.emplace_back();
        deeper.Name = name;
        TRegKey deep;
        deeper.Opened = RegOpenKeyRead(Key, name, deep);
        if (deeper.Opened)
            ListContents(deep, L"", deeper.Contents);
    }
}

bool TUserKeyContents::Unchanged(const std::wstring& Personality, const std::wstring& Name,
                                 const std::wstring& Data) const
{
    const auto part = ByLowerName.find(LowerText(Personality));
    if (part == ByLowerName.end())
        return false;
    const TPart& found = Parts[part->second];
    const auto value = found.ByName.find(Name);
    return value != found.ByName.end() && found.Values[value->second].Type == REG_SZ &&
           found.Values[value->second].Data == StringBytes(Data);
}

TRegistryPlan TPlugins::PlanSave() const
{
    TRegistryPlan plan;
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).PlanSave(plan);
    return plan;
}

void TPluginGroup::PlanSave(TRegistryPlan& Plan) const
{
    if (!Changed())
        return;
    const bool prune = FDeleted > 0 || !FPlugins->FileName().empty();
    TUserKeyContents userKeys[2];
    for (bool state : {false, true})
        userKeys[state].Read(UserKeyPath(state));
    for (bool state : {false, true}) {
        PlanMachineKeyMove(state, Plan);
        PlanUserKeyWrites(state, userKeys[state], Plan);
    }
    for (bool state : {false, true})
        PlanUserKeyRemovals(state, userKeys[state], Plan);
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

void TPluginGroup::PlanUserKeyWrites(bool State, const TUserKeyContents& Current, TRegistryPlan& Plan) const
{
    const std::wstring path = UserKeyPath(State);
    TPlanStep& create = AddStep(Plan, paCreateKey, FGroupType, HKEY_CURRENT_USER, path);
    create.UserState = State;
    create.Exists = Current.Exists;

    // A name written twice (two experts of one name) ends with the last
    // write: neither may be left out as already there.
    std::unordered_map<std::wstring, int> writes;
    for (const auto& plugin : FList)
        if (!plugin->Deleted && plugin->Enabled == State)
            ++writes[PersonalName(plugin->Personality, ValueName(*plugin))];
    for (const auto& plugin : FList) {
        if (plugin->Deleted || plugin->Enabled != State)
            continue;
        TPlanStep& step = AddStep(Plan, paWriteValue, FGroupType, HKEY_CURRENT_USER, path);
        step.UserState = State;
        step.SubKey = plugin->Personality;
        step.Name = ValueName(*plugin);
        step.Data = ValueData(*plugin);
        step.Plugin = plugin.get();
        step.Exists = plugin->Personality.empty() ? Current.Exists : Current.SubKeyExists(plugin->Personality);
        step.Unchanged = writes[PersonalName(plugin->Personality, step.Name)] == 1 &&
                         Current.Unchanged(plugin->Personality, step.Name, step.Data);
    }
}

// Which records keep a value of a user key: none when an entry of the key's
// state is written under exactly this name (the value is wanted whatever
// happens); otherwise the records that name it, exactly or, for packages, by
// folded file name, whose own value must have landed before this one goes.
std::optional<std::vector<const TPlugin*>> TPluginGroup::RemovalGuards(const TRemovalIndex& Index, bool State,
                                                                        const std::wstring& Personality,
                                                                        const std::wstring& Name) const
{
    std::vector<std::size_t> records;
    if (const auto exact = Index.Exact.find(PersonalName(Personality, Name)); exact != Index.Exact.end()) {
        for (std::size_t record : exact->second)
            if (FList[record]->Enabled == State)
                return std::nullopt;
        records = exact->second;
    }
    if (FGroupType != pgtExpert)
        if (const auto folded = Index.Folded.find(PersonalName(Personality, CollapseMacros(Name)));
            folded != Index.Folded.end())
            records.insert(records.end(), folded->second.begin(), folded->second.end());
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    std::vector<const TPlugin*> guards;
    guards.reserve(records.size());
    for (std::size_t record : records)
        guards.push_back(FList[record].get());
    return guards;
}

TRemovalIndex TPluginGroup::MakeRemovalIndex(bool State) const
{
    TRemovalIndex index;
    const bool packages = FGroupType != pgtExpert;
    for (std::size_t record = 0; record < FList.size(); ++record) {
        const TPlugin& plugin = *FList[record];
        if (plugin.Deleted)
            continue;
        index.Exact[PersonalName(plugin.Personality, ValueName(plugin))].push_back(record);
        if (packages)
            index.Folded[PersonalName(plugin.Personality, CollapseMacros(plugin.FileName))].push_back(record);
        TRemovalIndex::TPersonality& personality = index.Personalities[LowerText(plugin.Personality)];
        if (plugin.Enabled == State)
            personality.SameState = true;
        else
            personality.Others.push_back(&plugin);
    }
    return index;
}

void TPluginGroup::PlanUserKeyRemovals(bool State, const TUserKeyContents& Current, TRegistryPlan& Plan) const
{
    if (!Current.Exists)
        return; // nothing there now; what this save writes stays
    const std::wstring path = UserKeyPath(State);
    const TRemovalIndex index = MakeRemovalIndex(State);
    const auto addStep = [&](TPlanAction Action, const std::wstring& SubKey, const std::wstring& Name) -> TPlanStep& {
        TPlanStep& step = AddStep(Plan, Action, FGroupType, HKEY_CURRENT_USER, path);
        step.UserState = State;
        step.SubKey = SubKey;
        step.Name = Name;
        return step;
    };
    for (const TUserKeyContents::TPart& part : Current.Parts) {
        for (const TRegRawValue& value : part.Values)
            if (auto guards = RemovalGuards(index, State, part.Name, value.Name))
                addStep(paDeleteValue, part.Name, value.Name).Guards = std::move(*guards);
        if (part.Name.empty())
            continue; // never the key itself
        for (const TUserKeyContents::TDeeper& deeper : part.Deeper)
            addStep(paDeleteKey, JoinKey(part.Name, deeper.Name), L"").Contents = deeper.Contents;
        // A personality no entry of this state has goes as a whole, once
        // the entries of the other state that it held have landed there.
        const auto personality = index.Personalities.find(LowerText(part.Name));
        if (personality == index.Personalities.end())
            addStep(paDeleteKey, part.Name, L"");
        else if (!personality->second.SameState)
            addStep(paDeleteKey, part.Name, L"").Guards = personality->second.Others;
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
    std::unordered_map<std::wstring, std::unordered_set<std::wstring>> wanted; // by personality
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
