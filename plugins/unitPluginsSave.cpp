// Carrying out a save plan (unitPluginsSavePlan.cpp makes it): the steps
// in order, each depending only on what landed before it, and the commit
// of each group's records.
#include "plugins/unitPlugins.h"

#include "common/unitPaths.h"
#include "common/unitText.h"
#include "plugins/unitPlanOutcome.h"
#include "plugins/unitRegistryPlan.h"

#include <algorithm>
#include <optional>
#include <array>
#include <unordered_map>
#include <unordered_set>

bool TPlugins::SaveToRegistry()
{
    if (!Changed()) {
        FLastSaveReport = TSaveReport();
        FFileName.clear();
        return true;
    }
    return SaveToRegistry(PlanSave());
}

bool TPlugins::SaveToRegistry(const TRegistryPlan& Plan, bool ModelStays)
{
    FLastSaveReport = TSaveReport();
    if (Plan.Steps.empty()) {
        FFileName.clear();
        return true;
    }
    // Whatever waited since the plan was made (the rights question, the
    // IDE closing, the review), the lists are compared with what it was
    // made from right before the first write: what changed meanwhile (the
    // IDE writes its lists when it closes) is planned from again, and a plan
    // that now differs is shown again.
    std::optional<TRegistryPlan> replanned;
    const TRegistryPlan* plan = &Plan;
    FListKeys.Refresh();
    if (!FListKeys.SameContents(Plan.Start)) {
        replanned = PlanSave();
        replanned->ElevateDenied = Plan.ElevateDenied;
        if (Hooks.PlanChanged && !Hooks.PlanChanged(Plan, *replanned))
            return false;
        plan = &*replanned;
    }
    if (Hooks.BeforeRegistryWrite && !Hooks.BeforeRegistryWrite(plan->Start))
        return false;
    const std::vector<TEntryIntent> intents = ModelStays ? Intents() : std::vector<TEntryIntent>();
    ExecutePlan(*plan);
    if (plan->ElevateDenied && Hooks.CarryOutDeniedSteps) {
        const std::size_t reported = FLastSaveReport.Count();
        Hooks.CarryOutDeniedSteps(WithoutWithheldSteps(*plan), FLastSaveReport);
        // What the copy could not do is pending in the groups it worked for.
        if (FLastSaveReport.Count() > reported || !FLastSaveReport.Note().empty())
            for (const TPlanStep& step : plan->Steps)
                if (step.Denied)
                    FFailedGroups[step.Group] = true;
    }
    if (Hooks.AfterRegistryWrite)
        Hooks.AfterRegistryWrite();
    FFileName.clear();
    if (ModelStays)
        FollowRegistryAfterSave(*plan, intents, plan->OutsideChanges);
    return true;
}

namespace {

// An entry's place in a group: its personality and its file, lower-cased.
std::wstring EntryKey(const TPlugin& Plugin)
{
    return LowerText(Plugin.Personality) + L"\\" + LowerText(Plugin.FileName);
}

} // namespace

std::vector<TPlugins::TEntryIntent> TPlugins::Intents() const
{
    std::vector<TEntryIntent> intents;
    const bool wholeState = !FFileName.empty();
    for (TPluginGroupType type : AllPluginGroupTypes) {
        const TPluginGroup& group = Groups(type);
        for (int index = 0; index < group.Count(); ++index) {
            const TPlugin& plugin = *group.Items(index);
            if (!wholeState && !plugin.Deleted && !plugin.Added && plugin.Enabled == plugin.EnabledInitial)
                continue;
            TEntryIntent& intent = intents.emplace_back(
                TEntryIntent{type, EntryKey(plugin), plugin.Enabled, plugin.Deleted, plugin.DeleteFile, false, {}, {}});
            if (plugin.Added && !plugin.Deleted) {
                intent.Added = true;
                intent.Description = plugin.Description;
                intent.FileName = plugin.FileName;
            }
        }
    }
    return intents;
}

void TPlugins::FollowRegistryAfterSave(const TRegistryPlan& Plan, const std::vector<TEntryIntent>& Intents,
                                       bool OutsideChanges)
{
    if (LastSaveComplete() && !OutsideChanges) {
        // The lists now hold the model: the next edits are changes of them.
        FLoadedKeys = ListKeysAfter(Plan);
        return;
    }
    // Someone else wrote the lists too, or not every step landed: the model
    // shows the lists as they are now, and the changes that did not land
    // stay pending for the next OK.
    const TSaveReport report = FLastSaveReport;
    bool readded = false;
    {
        TUpdate update(*this);
        ClearListView();
        LoadAllFromRegistry();
        for (TPluginGroupType type : AllPluginGroupTypes) {
            TPluginGroup& group = Groups(type);
            if (FFailedGroups[type])
                group.MarkPending();
            std::unordered_map<std::wstring, PPlugin> byKey;
            for (int index = 0; index < group.Count(); ++index)
                byKey.emplace(EntryKey(*group.Items(index)), group.Items(index));
            for (const TEntryIntent& intent : Intents) {
                auto found = intent.Group == type ? byKey.find(intent.Key) : byKey.end();
                // An added entry whose value did not land is added again.
                if (found == byKey.end() && intent.Group == type && intent.Added) {
                    found = byKey.emplace(intent.Key, group.AddPlugin(intent.Description, intent.FileName)).first;
                    readded = true;
                }
                if (found == byKey.end())
                    continue;
                if (intent.Deleted)
                    group.Delete(found->second, intent.DeleteFile);
                else if (found->second->Enabled != intent.Enabled)
                    group.Enable(found->second, intent.Enabled);
            }
        }
        if (readded)
            ShowEntries({});
    }
    FLastSaveReport = report;
    if (Hooks.UpdateButtons)
        Hooks.UpdateButtons();
}

TRegistryPlan TPlugins::WithoutWithheldSteps(const TRegistryPlan& Plan) const
{
    if (FWithheldSteps.empty())
        return Plan;
    TRegistryPlan plan = Plan;
    for (auto step = FWithheldSteps.rbegin(); step != FWithheldSteps.rend(); ++step)
        plan.Steps.erase(plan.Steps.begin() + static_cast<std::ptrdiff_t>(*step));
    return plan;
}

namespace {

// The machine's key of the IDE merged into the parking key, then deleted:
// written from what was read when all of it was (no second read), else
// copied afresh. Only a complete copy may remove the original.
bool MoveMachineKey(const TPlanStep& Step)
{
    // Moved only when the IDE's key is gone: while it stays the IDE reads it.
    TRegKey left;
    const bool copied = Step.Source ? RegWriteTree(Step.Root, Step.TargetPath, *Step.Source) &&
                                          RegDeleteKeyTree(Step.Root, Step.Path)
                                    : RegMoveKey(Step.Root, Step.Path, Step.Root, Step.TargetPath);
    return copied && RegOpenKeyReadResult(Step.Root, Step.Path, left) == rorNotFound;
}

} // namespace

bool CarryOutMachineStep(const TPlanStep& Step)
{
    if (Step.Root != HKEY_LOCAL_MACHINE)
        return false;
    if (Step.Action == paMoveKey)
        return MoveMachineKey(Step);
    if (Step.Action != paDeleteValue)
        return false;
    TRegKey key;
    return RegOpenKeyWrite(HKEY_LOCAL_MACHINE, JoinKey(Step.Path, Step.SubKey), key) &&
           RegRemoveValueIfPresent(key, Step.Name);
}

namespace {

// The keys one save has open: each user key of a state as its create step
// left it, the sub-keys below it by lower-cased name, and the parking keys
// that lose values. Each is opened (or created) once per save.
class TOpenKeys {
public:
    void OpenUser(int State, HKEY Root, const std::wstring& Path)
    {
        FUserOpen[State] = RegCreateKeyWrite(Root, Path, FUser[State]);
        Forget();
    }
    bool UserOpen(int State) const { return FUserOpen[State]; }
    HKEY User(int State) const { return FUser[State]; }
    void Clear()
    {
        for (TRegKey& key : FUser)
            key.Close();
        FUserOpen = {};
        FSub.clear();
        FMachine.clear();
        Forget();
    }
    // A sub-key of an open user key; null when it cannot be opened. Steps
    // come in runs on one key, so the last one asked for is kept at hand.
    HKEY UserSubKey(int State, const std::wstring& SubKey)
    {
        if (!FUserOpen[State])
            return nullptr;
        if (SubKey.empty())
            return FUser[State];
        if (FLast && FLastState == State && FLastSubKey == SubKey)
            return FLast;
        auto found = FSub.find(SubKeyId(State, SubKey));
        if (found == FSub.end()) {
            TRegKey key;
            const bool open = RegCreateKeyWrite(FUser[State], SubKey, key);
            found = FSub.emplace(SubKeyId(State, SubKey), std::make_pair(std::move(key), open)).first;
        }
        FLast = found->second.second ? static_cast<HKEY>(found->second.first) : nullptr;
        FLastState = State;
        FLastSubKey = SubKey;
        return FLast;
    }
    // The cached handle of a sub-key that goes must not outlive it.
    void DropUserSubKey(int State, const std::wstring& SubKey)
    {
        FSub.erase(SubKeyId(State, SubKey));
        Forget();
    }
    // An existing machine key opened for writing; null when it cannot be.
    HKEY MachineKey(HKEY Root, const std::wstring& Path)
    {
        auto found = FMachine.find(LowerText(Path));
        if (found == FMachine.end()) {
            TRegKey key;
            const bool open = RegOpenKeyWrite(Root, Path, key);
            found = FMachine.emplace(LowerText(Path), std::make_pair(std::move(key), open)).first;
        }
        return found->second.second ? static_cast<HKEY>(found->second.first) : nullptr;
    }

private:
    static std::wstring SubKeyId(int State, const std::wstring& SubKey)
    {
        return std::to_wstring(State) + L"\\" + LowerText(SubKey);
    }
    void Forget()
    {
        FLast = nullptr;
        FLastSubKey.clear();
    }

    std::array<TRegKey, 2> FUser;
    std::array<bool, 2> FUserOpen{};
    std::unordered_map<std::wstring, std::pair<TRegKey, bool>> FSub;
    std::unordered_map<std::wstring, std::pair<TRegKey, bool>> FMachine;
    HKEY FLast = nullptr;
    int FLastState = 0;
    std::wstring FLastSubKey;
};

} // namespace

bool TPluginGroup::NeedsMachineRights() const
{
    if (!Changed())
        return false;
    // A key that is there but cannot be opened for writing: its move or its
    // pruning would need the rights. Asked at every button update, the keys
    // are tried once per load of the lists.
    if (!FMachineKeysDenied) {
        FMachineKeysDenied = false;
        for (const TRegistrySource source : {rsStudio, rsVorlane})
            for (const bool state : {false, true}) {
                TRegKey key;
                if (RegOpenKeyWriteResult(HKEY_LOCAL_MACHINE, GetKeyPath(source, state, false), key) == rorFailed)
                    FMachineKeysDenied = true;
            }
    }
    return *FMachineKeysDenied;
}

bool TPlugins::NeedsMachineRights() const
{
    return std::ranges::any_of(FGroups, [](const auto& group) { return group->NeedsMachineRights(); });
}

namespace {

// A value left in a user key: one of the switched-on key the IDE goes on
// loading, one of the switched-off key this program goes on listing.
TStepEntry LeftInUserKey(const TPlanStep& Step, const std::wstring& ValueName)
{
    return {EntryName(Step.Group, ValueName), Step.UserState == 1 ? eoStillLoaded : eoStillListed};
}

// A value that did not reach its new key: the entry stays as it was, which
// for one to be switched on means the IDE goes on missing it.
TStepEntry NotWritten(const TPlanStep& Step)
{
    return {EntryName(Step.Group, Step.Name), Step.UserState == 1 ? eoStillMissing : eoStillLoaded};
}

} // namespace

void TPlugins::ExecutePlan(const TRegistryPlan& Plan)
{
    FLastSaveReport = TSaveReport();
    FWithheldSteps.clear();
    FFailedGroups = {};
    TSaveReport& report = FLastSaveReport;
    TOpenKeys keys;
    std::unordered_set<const TPlugin*> landed;
    landed.reserve(Plan.Steps.size());
    const auto allLanded = [&landed](const std::vector<const TPlugin*>& Guards) {
        return std::all_of(Guards.begin(), Guards.end(), [&landed](const TPlugin* plugin) {
            return landed.contains(plugin);
        });
    };
    for (std::size_t index = 0; index < Plan.Steps.size(); ++index) {
        const TPlanStep& step = Plan.Steps[index];
        const std::size_t reported = report.Count();
        const TScopeGuard noteFailure([&] {
            if (report.Count() > reported)
                FFailedGroups[step.Group] = true;
        });
        // The machine's key stays where the IDE reads it while the user's
        // key of its group could not be written whole.
        if (step.Action == paMoveKey && !allLanded(step.Guards)) {
            FWithheldSteps.push_back(index);
            report.Add(Groups(step.Group).MachineKeyEntries(step));
            if (report.Note().empty())
                report.SetNote(MachineListsKeptNote);
            continue;
        }
        // The user agreed to leave these: they were named before the save.
        if (step.Denied)
            continue;
        bool wrote = true;
        switch (step.Action) {
        case paMoveKey:
            if (!MoveMachineKey(step))
                report.Add(Groups(step.Group).MachineKeyEntries(step));
            break;
        case paCreateKey:
            // A key that cannot be opened fails each write into it.
            keys.OpenUser(step.UserState, step.Root, step.Path);
            wrote = !step.Exists;
            break;
        case paWriteValue: {
            const HKEY target = keys.UserSubKey(step.UserState, step.SubKey);
            wrote = target && !step.Unchanged;
            // A value that already holds its data has landed, writable key or not.
            if (step.Unchanged || (target && RegWriteString(target, step.Name, step.Data)))
                landed.insert(step.Plugin);
            else
                report.Add(NotWritten(step));
            break;
        }
        case paDeleteValue:
            if (step.UserState >= 0) {
                // Left alone when an entry it guards did not land: that
                // entry has been counted.
                wrote = allLanded(step.Guards);
                if (!wrote)
                    break;
                const HKEY target = keys.UserSubKey(step.UserState, step.SubKey);
                if (!target || !RegRemoveValueIfPresent(target, step.Name))
                    report.Add(LeftInUserKey(step, step.Name));
            } else {
                const HKEY target = keys.MachineKey(step.Root, JoinKey(step.Path, step.SubKey));
                if (!target || !RegRemoveValueIfPresent(target, step.Name))
                    report.Add(step.Affected);
            }
            break;
        case paDeleteKey:
            wrote = keys.UserOpen(step.UserState) && allLanded(step.Guards);
            if (wrote) {
                keys.DropUserSubKey(step.UserState, step.SubKey);
                if (!RegRemoveKeyTree(keys.User(step.UserState), step.SubKey))
                    for (const auto& [sub, name] : step.Contents)
                        report.Add(LeftInUserKey(step, name));
            } else if (!keys.UserOpen(step.UserState)) {
                for (const auto& [sub, name] : step.Contents)
                    report.Add(LeftInUserKey(step, name));
            }
            break;
        case paDeleteFile:
            if (!(Hooks.RecycleFile ? Hooks.RecycleFile : MoveToRecycleBin)(step.Path))
                report.Add({step.Path, eoFileKept});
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

void TPluginGroup::CommitChanges()
{
    FDeleted = 0;
    FChanged = false;
    FPending = false;
    for (const auto& plugin : FList) {
        if (!plugin->Deleted) {
            plugin->EnabledInitial = plugin->Enabled;
            plugin->Added = false;
            continue;
        }
        FIndex.Remove(plugin.get());
    }
    // One pass, however many entries were removed.
    std::erase_if(FList, [](const auto& plugin) { return plugin->Deleted; });
}
