// Carrying out a save plan (unitPluginsSavePlan.cpp makes it): the steps
// in order, each depending only on what landed before it, and the commit
// of each group's records.
#include "plugins/unitPlugins.h"

#include "common/unitText.h"
#include "plugins/unitRegistryPlan.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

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

void TPluginGroup::CommitChanges()
{
    FDeleted = 0;
    FChanged = false;
    for (const auto& plugin : FList) {
        if (!plugin->Deleted) {
            plugin->EnabledInitial = plugin->Enabled;
            continue;
        }
        const auto counted = FIndex.find(IndexKey(plugin->Personality, plugin->FileName));
        if (counted != FIndex.end() && --counted->second == 0)
            FIndex.erase(counted);
    }
    // One pass, however many entries were removed.
    std::erase_if(FList, [](const auto& plugin) { return plugin->Deleted; });
}
