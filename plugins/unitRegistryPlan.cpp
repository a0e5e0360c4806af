// The review's lines of a save plan.
#include "plugins/unitRegistryPlan.h"

#include "common/unitText.h"

#include <unordered_set>

std::wstring JoinKey(const std::wstring& Path, const std::wstring& SubKey)
{
    if (Path.empty())
        return SubKey;
    return SubKey.empty() ? Path : Path + L"\\" + SubKey;
}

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
