// The package files a save deletes with their entries.
#include "plugins/unitPlugins.h"

#include "common/unitText.h"
#include "plugins/unitMacros.h"

#include <unordered_set>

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
        Plan.AddStep(paDeleteFile, FGroupType, nullptr, file);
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
