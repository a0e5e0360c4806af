// Entries added from their files: a new record of the user's list, switched
// on and pending until OK like any change, at its place in the group's
// order; and the list's items for such records, selected and in view.
#include "plugins/unitPlugins.h"

#include "common/unitText.h"
#include "plugins/unitMacros.h"

#include <algorithm>
#include <unordered_set>

PPlugin TPluginGroup::AddPlugin(const std::wstring& Description, const std::wstring& FileName)
{
    FChanged = true;
    // Removed and added again is no removal: the record comes back.
    const std::wstring path = ExpandMacros(FileName);
    for (const auto& plugin : FList)
        if (plugin->Deleted && plugin->Personality.empty() && SameFileName(ExpandMacros(plugin->FileName), path)) {
            plugin->Deleted = false;
            plugin->DeleteFile = false;
            --FDeleted;
            plugin->Enabled = true;
            return plugin.get();
        }
    std::unique_ptr<TPlugin> plugin = MakePlugin(TSharedText(), TSharedText(Description), TSharedText(FileName), true,
                                                 HKEY_CURRENT_USER, rsStudio, true);
    plugin->Added = true;
    FIndex.Add(plugin.get());
    const auto place = std::upper_bound(FList.begin(), FList.end(), plugin, [](const auto& Left, const auto& Right) {
        return ComparePlugins(*Left, *Right) < 0;
    });
    return FList.insert(place, std::move(plugin))->get();
}

PPlugin TPluginGroup::EntryOfFile(const std::wstring& Path) const
{
    for (const auto& plugin : FList)
        if (!plugin->Deleted && SameFileName(ExpandMacros(plugin->FileName), Path))
            return plugin.get();
    return nullptr;
}

std::wstring TPluginGroup::UniqueValueName(const std::wstring& Name, const std::vector<std::wstring>& Taken) const
{
    // Removed records keep their names until the save: theirs are taken too.
    std::unordered_set<std::wstring> names;
    for (const auto& plugin : FList)
        names.insert(LowerText(plugin->Description));
    for (const std::wstring& taken : Taken)
        names.insert(LowerText(taken));
    std::wstring unique = Name;
    for (int number = 2; names.contains(LowerText(unique)); ++number)
        unique = Name + L" (" + std::to_wstring(number) + L")";
    return unique;
}

void TPlugins::ShowEntries(const std::vector<TPlugin*>& Entries)
{
    int first = -1;
    {
        TUpdate update(*this);
        std::unordered_set<const TPlugin*> present;
        for (int item = 0; item < ItemCount(); ++item)
            present.insert(ItemPlugin(item));
        AddListedItems(present);
        UpdateHeaders();
        Reindex();
        if (!Entries.empty())
            FListView.ClearSelection();
        for (TPlugin* plugin : Entries) {
            const int item = FindListItem(plugin);
            SetItemSelected(item, true);
            if (item >= 0 && (first < 0 || item < first))
                first = item;
        }
        if (first >= 0)
            FListView.SetItemFocused(first);
    }
    if (first >= 0)
        FListView.MakeVisible(first);
    if (Hooks.UpdateButtons)
        Hooks.UpdateButtons();
}
