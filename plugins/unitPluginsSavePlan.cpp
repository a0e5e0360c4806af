// What saving the plugin model will do, worked out before anything is
// written, from the snapshot of the list keys (brought up to date first):
// the review before OK shows this plan, and ExecutePlan
// (unitPluginsSave.cpp) carries out exactly its steps.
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
#include "plugins/unitListKeys.h"
#include "plugins/unitMacros.h"
#include "plugins/unitRegistryPlan.h"
#include "common/unitPaths.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

using TKeyContents = std::vector<std::pair<std::wstring, std::wstring>>;

// Packages: the file is the value name, the description its data; experts
// the other way round.
const TSharedText& ValueName(const TPlugin& Plugin)
{
    return Plugin.GroupType == pgtExpert ? Plugin.Description : Plugin.FileName;
}

const TSharedText& ValueData(const TPlugin& Plugin)
{
    return Plugin.GroupType == pgtExpert ? Plugin.FileName : Plugin.Description;
}

// A value added now is written as the IDE writes its own: a package named
// by its file with the IDE's macros folded in, an expert's data the file.
std::wstring NewValueName(const TPlugin& Plugin)
{
    return Plugin.Added && Plugin.GroupType != pgtExpert ? FoldIdeMacros(ExpandMacros(Plugin.FileName))
                                                        : ValueName(Plugin).str();
}

std::wstring NewValueData(const TPlugin& Plugin)
{
    return Plugin.Added && Plugin.GroupType == pgtExpert ? ExpandMacros(Plugin.FileName) : ValueData(Plugin).str();
}

// Every value of a key and below, as (sub-key below Prefix, name).
void ListContents(const TRegTree& Key, const std::wstring& Prefix, TKeyContents& Contents)
{
    for (const TRegRawValue& value : Key.Values)
        Contents.emplace_back(Prefix, value.Name);
    for (const TRegTree& sub : Key.SubKeys)
        if (!sub.Name.empty())
            ListContents(sub, JoinKey(Prefix, sub.Name), Contents);
}

// Whether Data holds exactly the bytes RegWriteString stores for a text.
bool HoldsString(const std::vector<BYTE>& Data, const std::wstring& Text)
{
    if (Text.empty())
        return Data.empty();
    const std::size_t size = (Text.size() + 1) * sizeof(wchar_t);
    return Data.size() == size && std::memcmp(Data.data(), Text.c_str(), size) == 0;
}

// Whether this program may write a machine key: an existing key is opened
// for writing, an absent one needs its nearest existing parent writable.
bool MayWriteMachineKey(std::wstring Path)
{
    for (;;) {
        TRegKey key;
        const TRegOpenResult result = RegOpenKeyWriteResult(HKEY_LOCAL_MACHINE, Path, key);
        if (result != rorNotFound)
            return result == rorOpened;
        const std::size_t slash = Path.rfind(L'\\');
        if (slash == std::wstring::npos)
            return false;
        Path.erase(slash);
    }
}

} // namespace

// Each record's names as the registry compares them, worked out once per
// group for the writes and the removals of both states: which records name
// a value of a user key, by exact value name and, for packages, by folded
// file name. Records are indexes into the group's list, so guards keep
// list order.
struct TPlanIndex {
    std::vector<std::wstring> Exact;  // per record: personality \0 value name, lower-cased
    std::vector<std::wstring> Folded; // per package record: personality \0 folded file name
    std::unordered_map<std::wstring_view, std::vector<std::size_t>> ByExact;
    std::unordered_map<std::wstring_view, std::vector<std::size_t>> ByFolded;
    // Per lower-cased personality and state: whether an entry of that state
    // has it, and which entries do.
    struct TPersonality {
        std::vector<const TPlugin*> Entries[2];
    };
    std::unordered_map<std::wstring, TPersonality> Personalities;
    // The removed records' names (personality \0 value name, and for
    // packages personality \0 folded file name), lower-cased: their values
    // go wherever they are now.
    std::unordered_set<std::wstring> Removed;
    bool NamesRemoved(const std::wstring& Personality, std::wstring_view Name, bool Package) const;
};

// A user key of a state as planning found it in the snapshot of the list
// keys, indexed once for both the writes and the removals: the key's own
// values and those of each personality sub-key, and the keys below those.
// The IDE loads a key's values in the order they are stored, so an entry
// already there is written under the name it is stored as (keeping its
// place), and the writes note those names, which the removals then keep.
struct TUserKeyContents {
    struct TPart {
        std::wstring Name; // as the registry spells it; empty for the key itself
        const TRegTree* Tree = nullptr;
        std::unordered_map<std::wstring, std::size_t> ByName; // lower-cased name -> index in the values
        // Lower-cased folded file name -> the first value spelt so; made
        // when first asked (a package stored as $(BDS)\Bin\x.bpl is
        // $(BDSBIN)\x.bpl to the model).
        mutable std::optional<std::unordered_map<std::wstring, std::size_t>> ByFolded;
    };
    bool Exists = false;
    std::vector<TPart> Parts; // the key itself first, then its sub-keys
    std::unordered_map<std::wstring, std::size_t> ByLowerName;
    // Personality \0 name, lower-cased, of every stored value a write keeps.
    std::unordered_set<std::wstring> Kept;

    explicit TUserKeyContents(const TRegTree* Key);
    // The value that stores an entry now: under its own name or, for a
    // package (Folded: its lower-cased folded file name), another spelling
    // of the same file; null when the key does not hold it.
    const TRegRawValue* Stored(std::wstring_view Personality, std::wstring_view Name, std::wstring_view Folded) const;
    bool SubKeyExists(std::wstring_view Personality) const
    {
        return ByLowerName.contains(LowerText(std::wstring(Personality)));
    }
    // Whether a part (a personality sub-key, or the key itself for "")
    // holds a value of exactly this name, or a key of this name below it.
    bool Holds(const std::wstring& Part, std::wstring_view Name) const;
    bool HoldsKey(const std::wstring& Part, const std::wstring& Name) const;

private:
    const TPart* FindPart(const std::wstring& Part) const;
    void AddPart(const TRegTree& Key, const std::wstring& Name);
};

TUserKeyContents::TUserKeyContents(const TRegTree* Key) : Exists(Key != nullptr)
{
    if (!Key)
        return;
    AddPart(*Key, L"");
    for (const TRegTree& sub : Key->SubKeys)
        if (!sub.Name.empty())
            AddPart(sub, sub.Name);
}

void TUserKeyContents::AddPart(const TRegTree& Key, const std::wstring& Name)
{
    ByLowerName.emplace(LowerText(Name), Parts.size());
    TPart& part = Parts.emplace_back();
    part.Name = Name;
    part.Tree = &Key;
    for (std::size_t index = 0; index < Key.Values.size(); ++index)
        part.ByName.emplace(LowerText(Key.Values[index].Name), index);
}

const TUserKeyContents::TPart* TUserKeyContents::FindPart(const std::wstring& Part) const
{
    const auto found = ByLowerName.find(LowerText(Part));
    return found == ByLowerName.end() ? nullptr : &Parts[found->second];
}

bool TUserKeyContents::Holds(const std::wstring& Part, std::wstring_view Name) const
{
    const TPart* part = FindPart(Part);
    return part && part->ByName.contains(LowerText(std::wstring(Name)));
}

bool TUserKeyContents::HoldsKey(const std::wstring& Part, const std::wstring& Name) const
{
    const TPart* part = FindPart(Part);
    return part && std::ranges::any_of(part->Tree->SubKeys,
                                       [&](const TRegTree& Sub) { return SameFileName(Sub.Name, Name); });
}

bool TPlanIndex::NamesRemoved(const std::wstring& Personality, std::wstring_view Name, bool Package) const
{
    if (Removed.empty())
        return false;
    return Removed.contains(PersonalName(Personality, Name)) ||
           (Package && Removed.contains(PersonalName(Personality, CollapseMacros(std::wstring(Name)))));
}

const TRegRawValue* TUserKeyContents::Stored(std::wstring_view Personality, std::wstring_view Name,
                                             std::wstring_view Folded) const
{
    const auto part = ByLowerName.find(LowerText(std::wstring(Personality)));
    if (part == ByLowerName.end())
        return nullptr;
    const TPart& found = Parts[part->second];
    const std::vector<TRegRawValue>& values = found.Tree->Values;
    if (const auto value = found.ByName.find(LowerText(std::wstring(Name))); value != found.ByName.end())
        return &values[value->second];
    if (Folded.empty())
        return nullptr;
    if (!found.ByFolded) {
        found.ByFolded.emplace();
        for (std::size_t index = 0; index < values.size(); ++index)
            found.ByFolded->emplace(LowerText(CollapseMacros(values[index].Name)), index);
    }
    const auto folded = found.ByFolded->find(std::wstring(Folded));
    return folded == found.ByFolded->end() ? nullptr : &values[folded->second];
}

TRegistryPlan TPlugins::PlanSave() const
{
    FListKeys.Refresh();
    TRegistryPlan plan;
    // A model not loaded from the registry has no edits of its own to tell.
    const TListKeys& base = FLoadedKeys.Keys().empty() ? FListKeys : FLoadedKeys;
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).PlanSave(base, FListKeys, plan);
    plan.Start = FListKeys;
    plan.OutsideChanges = &base != &FListKeys && !base.SameContentsInAnyOrder(FListKeys);
    return plan;
}

void TPluginGroup::PlanSave(const TListKeys& Base, const TListKeys& Keys, TRegistryPlan& Plan) const
{
    if (!Changed())
        return;
    const bool wholeState = !FPlugins->FileName().empty();
    const TListKeys& base = wholeState ? Keys : Base;
    const bool prune = FDeleted > 0 || wholeState;
    TUserKeyContents userKeys[2] = {TUserKeyContents(Keys.Tree(HKEY_CURRENT_USER, UserKeyPath(false))),
                                    TUserKeyContents(Keys.Tree(HKEY_CURRENT_USER, UserKeyPath(true)))};
    const TUserKeyContents baseKeys[2] = {TUserKeyContents(base.Tree(HKEY_CURRENT_USER, UserKeyPath(false))),
                                          TUserKeyContents(base.Tree(HKEY_CURRENT_USER, UserKeyPath(true)))};
    const TPlanIndex index = MakePlanIndex();
    const std::size_t firstStep = Plan.Steps.size();
    for (bool state : {false, true})
        PlanUserKeyWrites(state, userKeys[state], wholeState ? userKeys[state] : baseKeys[state], index, Plan);
    // The machine's lists are parked only once the user's lists of the
    // group hold what they are to hold: while the user's write fails, the
    // IDE goes on loading what it loaded before.
    std::vector<const TPlugin*> written;
    for (std::size_t step = firstStep; step < Plan.Steps.size(); ++step)
        if (Plan.Steps[step].Action == paWriteValue)
            written.push_back(Plan.Steps[step].Plugin);
    for (bool state : {false, true})
        PlanMachineKeyMove(state, Keys, index, written, Plan);
    for (bool state : {false, true})
        PlanUserKeyRemovals(state, userKeys[state], wholeState ? userKeys[state] : baseKeys[state], index, Plan);
    if (prune)
        for (bool state : {false, true})
            PlanParkedKeyPrune(state, base, Keys, index, Plan);
    if (FDeleted > 0)
        PlanRemovedFiles(Plan);
    Plan.AddStep(paCommit, FGroupType, nullptr, {});
}

void TPluginGroup::PlanMachineKeyMove(bool State, const TListKeys& Keys, const TPlanIndex& Index,
                                      const std::vector<const TPlugin*>& Written, TRegistryPlan& Plan) const
{
    const std::wstring path = GetKeyPath(rsStudio, State, false);
    const TListKey* key = Keys.Find(HKEY_LOCAL_MACHINE, path);
    if (!key || !key->Exists || !key->Tree)
        return;
    TPlanStep& step = Plan.AddStep(paMoveKey, FGroupType, HKEY_LOCAL_MACHINE, path);
    step.TargetPath = GetKeyPath(rsVorlane, State, false);
    step.Guards = Written;
    // Written from what was read when all of it was; else copied afresh.
    if (key->Readable)
        step.Source = key->Tree;
    ListContents(*key->Tree, L"", step.Contents);
    step.Denied = !MayWriteMachineKey(path) || !MayWriteMachineKey(step.TargetPath);
    // Worked out now only when the user must hear of them before the save;
    // a move that fails later works them out then.
    if (step.Denied)
        step.Affected = MachineKeyEntries(State, step.Contents, Index);
}

std::vector<TStepEntry> TPluginGroup::MachineKeyEntries(const TPlanStep& Step) const
{
    const bool state = Step.Path == GetKeyPath(rsStudio, true, false);
    return MachineKeyEntries(state, Step.Contents, MakePlanIndex());
}

// While the IDE's machine key of a state stays, the IDE reads it as it is:
// an entry of it that no entry of this state names any more keeps what the
// key says.
std::vector<TStepEntry> TPluginGroup::MachineKeyEntries(
    bool State, const std::vector<std::pair<std::wstring, std::wstring>>& Contents, const TPlanIndex& Index) const
{
    std::vector<TStepEntry> entries;
    std::wstring buffer;
    std::wstring lastSub = L"\\"; // no key's name
    std::wstring personality;
    for (const auto& [sub, name] : Contents) {
        // The values come key by key: each key's personality is worked out once.
        if (sub != lastSub) {
            lastSub = sub;
            personality = NormalizePersonality(sub);
        }
        const auto named = Index.ByExact.find(PersonalName(personality, name, buffer));
        const bool kept = named != Index.ByExact.end() &&
                          std::any_of(named->second.begin(), named->second.end(),
                                      [&](std::size_t record) { return FList[record]->Enabled == State; });
        if (kept)
            continue;
        const TEntryOutcome outcome = State ? eoStillLoaded
                                      : named != Index.ByExact.end() ? eoStillMissing
                                                                     : eoStillListed;
        entries.push_back({EntryName(FGroupType, name), outcome});
    }
    return entries;
}

void TPluginGroup::PlanUserKeyWrites(bool State, TUserKeyContents& Current, const TUserKeyContents& Base,
                                     const TPlanIndex& Index, TRegistryPlan& Plan) const
{
    const std::wstring path = UserKeyPath(State);
    TPlanStep& create = Plan.AddStep(paCreateKey, FGroupType, HKEY_CURRENT_USER, path);
    create.UserState = State;
    create.Exists = Current.Exists;

    // Entries the key holds are written where they are stored; the others
    // are added after them.
    std::vector<std::size_t> added;
    for (std::size_t record = 0; record < FList.size(); ++record) {
        const TPlugin& plugin = *FList[record];
        if (plugin.Deleted || plugin.Enabled != State)
            continue;
        const std::wstring_view folded =
            FGroupType == pgtExpert ? std::wstring_view()
                                    : std::wstring_view(Index.Folded[record]).substr(plugin.Personality.size() + 1);
        const TRegRawValue* stored = Current.Stored(plugin.Personality, ValueName(plugin), folded);
        // An entry the user did not touch keeps what the registry holds
        // now, wherever someone else may have put it since.
        const bool untouched = &Base != &Current && plugin.Enabled == plugin.EnabledInitial && !plugin.Added &&
                               Base.Stored(plugin.Personality, ValueName(plugin), folded);
        if (untouched) {
            // Not written, but there: what waits for its value may go on.
            if (stored) {
                Current.Kept.insert(PersonalName(plugin.Personality, stored->Name));
                TPlanStep& step = Plan.AddStep(paWriteValue, FGroupType, HKEY_CURRENT_USER, path);
                step.UserState = State;
                step.SubKey = plugin.Personality;
                step.Name = stored->Name;
                step.Data = RegValueText(*stored);
                step.Plugin = &plugin;
                step.Exists = true;
                step.Unchanged = true;
            }
            continue;
        }
        if (!stored) {
            added.push_back(record);
            continue;
        }
        Current.Kept.insert(PersonalName(plugin.Personality, stored->Name));
        PlanValueWrite(State, record, stored, true, Index, path, Plan);
    }
    for (std::size_t record : State ? InLoadOrder(added) : added) {
        const TSharedText& personality = FList[record]->Personality;
        const bool keyExists = personality.empty() ? Current.Exists : Current.SubKeyExists(personality);
        PlanValueWrite(State, record, nullptr, keyExists, Index, path, Plan);
    }
}

void TPluginGroup::PlanValueWrite(bool State, std::size_t Record, const TRegRawValue* Stored, bool KeyExists,
                                  const TPlanIndex& Index, const std::wstring& Path, TRegistryPlan& Plan) const
{
    const TPlugin& plugin = *FList[Record];
    TPlanStep& step = Plan.AddStep(paWriteValue, FGroupType, HKEY_CURRENT_USER, Path);
    step.UserState = State;
    step.SubKey = plugin.Personality;
    step.Name = Stored ? Stored->Name.str() : NewValueName(plugin);
    step.Data = NewValueData(plugin);
    step.Plugin = &plugin;
    step.Exists = KeyExists;
    // A name written twice (two experts of one name) ends with the last
    // write: neither may be left out as already there.
    const std::vector<std::size_t>& namesakes = Index.ByExact.at(Index.Exact[Record]);
    const bool writtenOnce = std::count_if(namesakes.begin(), namesakes.end(), [&](std::size_t other) {
                                 return FList[other]->Enabled == State;
                             }) == 1;
    step.Unchanged = writtenOnce && Stored && Stored->Type == REG_SZ && HoldsString(Stored->Data, step.Data);
}

// Which records keep a value of a user key: none when an entry of the key's
// state is written under exactly this name (the value is wanted whatever
// happens); otherwise the records that name it, exactly or, for packages, by
// folded file name, whose own value must have landed before this one goes.
std::optional<std::vector<const TPlugin*>> TPluginGroup::RemovalGuards(const TPlanIndex& Index, bool State,
                                                                        const std::wstring& Personality,
                                                                        const TSharedText& Name) const
{
    std::vector<std::size_t> records;
    thread_local std::wstring buffer;
    if (const auto exact = Index.ByExact.find(PersonalName(Personality, Name, buffer));
        exact != Index.ByExact.end()) {
        for (std::size_t record : exact->second)
            if (FList[record]->Enabled == State)
                return std::nullopt;
        records = exact->second;
    }
    if (FGroupType != pgtExpert) {
        // A value spelt exactly as a record's file name folds as that record's does.
        const auto same = std::find_if(records.begin(), records.end(),
                                       [&](std::size_t record) { return FList[record]->FileName == Name; });
        const std::wstring_view foldedName = same != records.end()
                                                 ? std::wstring_view(Index.Folded[*same])
                                                 : PersonalName(Personality, CollapseMacros(Name), buffer);
        if (const auto folded = Index.ByFolded.find(foldedName); folded != Index.ByFolded.end())
            records.insert(records.end(), folded->second.begin(), folded->second.end());
    }
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    std::vector<const TPlugin*> guards;
    guards.reserve(records.size());
    for (std::size_t record : records)
        guards.push_back(FList[record].get());
    return guards;
}

TPlanIndex TPluginGroup::MakePlanIndex() const
{
    TPlanIndex index;
    const bool packages = FGroupType != pgtExpert;
    index.Exact.resize(FList.size());
    index.Folded.resize(FList.size());
    for (std::size_t record = 0; record < FList.size(); ++record) {
        const TPlugin& plugin = *FList[record];
        if (plugin.Deleted) {
            index.Removed.insert(PersonalName(plugin.Personality, ValueName(plugin)));
            if (packages)
                index.Removed.insert(PersonalName(plugin.Personality, CollapseMacros(plugin.FileName)));
            continue;
        }
        index.Exact[record] = PersonalName(plugin.Personality, ValueName(plugin));
        if (packages)
            index.Folded[record] = PersonalName(plugin.Personality, CollapseMacros(plugin.FileName));
        index.Personalities[LowerText(plugin.Personality)].Entries[plugin.Enabled].push_back(&plugin);
    }
    // The views into the strings above: they stay where they are from here on.
    for (std::size_t record = 0; record < FList.size(); ++record) {
        if (FList[record]->Deleted)
            continue;
        index.ByExact[index.Exact[record]].push_back(record);
        if (packages)
            index.ByFolded[index.Folded[record]].push_back(record);
    }
    return index;
}

void TPluginGroup::PlanUserKeyRemovals(bool State, const TUserKeyContents& Current, const TUserKeyContents& Base,
                                       const TPlanIndex& Index, TRegistryPlan& Plan) const
{
    if (!Current.Exists)
        return; // nothing there now; what this save writes stays
    const std::wstring path = UserKeyPath(State);
    const auto addStep = [&](TPlanAction Action, const std::wstring& SubKey, std::wstring_view Name) -> TPlanStep& {
        TPlanStep& step = Plan.AddStep(Action, FGroupType, HKEY_CURRENT_USER, path);
        step.UserState = State;
        step.SubKey = SubKey;
        step.Name = Name;
        return step;
    };
    // Only what the lists held when the user made the edits, or what the
    // user removed, may go: a value someone else wrote since stays.
    const bool package = FGroupType != pgtExpert;
    const auto mayGo = [&](const std::wstring& Part, std::wstring_view Name) {
        return Base.Holds(Part, Name) || Index.NamesRemoved(Part, Name, package);
    };
    const auto allMayGo = [&](const TUserKeyContents::TPart& Part) {
        return std::ranges::all_of(Part.Tree->Values, [&](const TRegRawValue& V) { return mayGo(Part.Name, V.Name); }) &&
               std::ranges::all_of(Part.Tree->SubKeys,
                                   [&](const TRegTree& Sub) { return Base.HoldsKey(Part.Name, Sub.Name); });
    };
    for (const TUserKeyContents::TPart& part : Current.Parts) {
        // A personality no entry of this state has goes as a whole, with
        // everything in it, once the entries of the other state that it held
        // have landed there: no value of it is deleted on its own.
        const auto personality = part.Name.empty() ? Index.Personalities.end()
                                                   : Index.Personalities.find(LowerText(part.Name));
        const bool goesWhole = !part.Name.empty() &&
                               (personality == Index.Personalities.end() ||
                                personality->second.Entries[State].empty()) &&
                               allMayGo(part);
        if (goesWhole) {
            TPlanStep& step = addStep(paDeleteKey, part.Name, L"");
            ListContents(*part.Tree, L"", step.Contents);
            if (personality != Index.Personalities.end())
                step.Guards = personality->second.Entries[!State];
            continue;
        }
        for (const TRegRawValue& value : part.Tree->Values) {
            if (Current.Kept.contains(PersonalName(part.Name, value.Name)) || !mayGo(part.Name, value.Name))
                continue;
            if (auto guards = RemovalGuards(Index, State, part.Name, value.Name))
                addStep(paDeleteValue, part.Name, value.Name).Guards = std::move(*guards);
        }
        // Only one level of personalities is the IDE's: anything below goes.
        if (!part.Name.empty())
            for (const TRegTree& deeper : part.Tree->SubKeys)
                if (Base.HoldsKey(part.Name, deeper.Name))
                    ListContents(deeper, L"", addStep(paDeleteKey, JoinKey(part.Name, deeper.Name), L"").Contents);
    }
}

void TPluginGroup::PlanParkedKeyPrune(bool State, const TListKeys& Base, const TListKeys& Keys,
                                      const TPlanIndex& Index, TRegistryPlan& Plan) const
{
    // The parking key as it will be once the IDE's machine key has been
    // merged into it: the values of both, one level of sub-keys.
    const std::wstring path = GetKeyPath(rsVorlane, State, false);
    std::vector<std::wstring> subKeys;
    std::unordered_map<std::wstring, std::vector<std::wstring>> values; // by lower-cased sub-key
    std::unordered_map<std::wstring, std::unordered_set<std::wstring>> seen;
    bool any = false;
    for (const std::wstring& source : {path, GetKeyPath(rsStudio, State, false)}) {
        const TRegTree* key = Keys.Tree(HKEY_LOCAL_MACHINE, source);
        if (!key)
            continue;
        any = true;
        const auto collect = [&](const TRegTree& Key, const std::wstring& SubName) {
            const std::wstring lower = LowerText(SubName);
            if (!values.contains(lower) && !SubName.empty())
                subKeys.push_back(SubName);
            std::vector<std::wstring>& names = values[lower];
            for (const TRegRawValue& value : Key.Values)
                if (seen[lower].insert(LowerText(value.Name)).second)
                    names.push_back(value.Name.str());
        };
        collect(*key, L"");
        for (const TRegTree& sub : key->SubKeys)
            if (!sub.Name.empty())
                collect(sub, sub.Name);
    }
    if (!any)
        return;
    // A parked value is still wanted while an entry that is not removed names
    // it, whatever its state: experts by name, packages by folded file name.
    const bool expert = FGroupType == pgtExpert;
    std::unordered_map<std::wstring, std::unordered_set<std::wstring>> wanted; // by personality
    for (const auto& plugin : FList)
        if (!plugin->Deleted)
            wanted[plugin->Personality.str()].insert(LowerText(expert ? plugin->Description : plugin->FileName));
    // Asked once per key: the parking key itself or one of its sub-keys.
    std::unordered_map<std::wstring, bool> writable;
    const auto mayWrite = [&](const std::wstring& SubName) {
        const auto [found, added] = writable.try_emplace(LowerText(SubName), false);
        if (added)
            found->second = MayWriteMachineKey(JoinKey(path, SubName));
        return found->second;
    };
    // What the machine's lists held when the user made the edits: a value
    // someone else put there since stays unless the user removed its entry.
    const TUserKeyContents baseKeys[2] = {TUserKeyContents(Base.Tree(HKEY_LOCAL_MACHINE, path)),
                                          TUserKeyContents(Base.Tree(HKEY_LOCAL_MACHINE,
                                                                     GetKeyPath(rsStudio, State, false)))};
    const auto mayGo = [&](const std::wstring& SubName, const std::wstring& Personality, const std::wstring& Name) {
        return baseKeys[0].Holds(SubName, Name) || baseKeys[1].Holds(SubName, Name) ||
               Index.NamesRemoved(Personality, Name, !expert);
    };
    const auto prune = [&](const std::wstring& SubName, const std::wstring& Personality) {
        const auto kept = wanted.find(Personality);
        for (const std::wstring& name : values[LowerText(SubName)]) {
            if (kept != wanted.end() && kept->second.contains(LowerText(expert ? name : CollapseMacros(name))))
                continue;
            if (!mayGo(SubName, Personality, name))
                continue;
            TPlanStep& step = Plan.AddStep(paDeleteValue, FGroupType, HKEY_LOCAL_MACHINE, path);
            step.SubKey = SubName;
            step.Name = name;
            step.Denied = !mayWrite(SubName);
            step.Affected.push_back({EntryName(FGroupType, name), eoStillListed});
        }
    };
    prune(L"", L"");
    for (const std::wstring& subName : subKeys)
        prune(subName, NormalizePersonality(subName));
}
