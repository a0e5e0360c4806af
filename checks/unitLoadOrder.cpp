/*
 * Puts the model's add-ins into the order in which the IDE loads them. For each group, PlacesInKey
 * numbers the values in the user's registry key, and AddinEntries uses the numbers as slots for
 * the switched-on entries it finds there. Switched-on entries without a place follow, sorted by
 * their imports, and switched-off ones come last.
 */
#include "checks/unitLoadOrder.h"

#include "common/unitText.h"
#include "plugins/unitMacros.h"
#include "plugins/unitPlugins.h"

#include <unordered_map>

namespace {

// The null character keeps the parts apart: without it "a" with "bc" and "ab" with "c" would give
// one key. Only the file name is lowered, so personalities must match exactly.
std::wstring PlaceKey(std::wstring_view Personality, std::wstring_view FileName)
{
    return std::wstring(Personality) + L'\0' + LowerText(std::wstring(FileName));
}

// Each entry's place in the user's key of switched-on entries of a group,
// by personality and file name; the first value of a name counts.
std::unordered_map<std::wstring, std::size_t> PlacesInKey(const TPlugins& Plugins, const TPluginGroup& Group)
{
    std::unordered_map<std::wstring, std::size_t> places;
    const TRegTree* key = Plugins.ListKeys().Tree(HKEY_CURRENT_USER, Group.UserKeyPath(true));
    // Without the key there are no places, and AddinEntries treats the switched-on entries as
    // newly added.
    if (!key)
        return places;
    const bool expert = Group.GroupType() == pgtExpert;
    const auto add = [&](const std::vector<TRegRawValue>& Values, const std::wstring& Personality) {
        // An expert's file is in the value's data, a package's in the value's name. The map's size
        // is the next free number and a repeated name does not raise it, so a, b, A, c get 0, 1,
        // none and 2. AddinEntries relies on these numbers having no gaps.
        for (const TRegRawValue& value : Values)
            places.try_emplace(PlaceKey(Personality, CollapseMacros(expert ? RegValueText(value) : value.Name.str())),
                               places.size());
    };
    add(key->Values, L"");
    for (const TRegTree& sub : key->SubKeys)
        add(sub.Values, NormalizePersonality(sub.Name));
    return places;
}

} // namespace

std::wstring AddinPath(const TPlugin& Plugin)
{
    return ExpandMacros(Plugin.FileName);
}

std::vector<TAddinEntry> AddinEntries(const TPlugins& Plugins)
{
    std::vector<TAddinEntry> entries;
    for (const TPluginGroupType type : IdeLoadOrder) {
        const TPluginGroup& group = Plugins.Groups(type);
        const auto places = PlacesInKey(Plugins, group);
        // A slot stays null when its value matches no switched-on entry that is still listed,
        // which is why the loop at the end tests each pointer.
        std::vector<TPlugin*> inKey(places.size()); // by place
        std::vector<TPlugin*> added, off;           // in list order
        for (int index = 0; index < group.Count(); ++index) {
            TPlugin* plugin = group.Items(index);
            if (plugin->Deleted)
                continue;
            // A switched-off entry is not looked up, even if the key still names its file, so it
            // cannot take a slot.
            const auto place = plugin->Enabled ? places.find(PlaceKey(plugin->Personality, plugin->FileName))
                                               : places.end();
            if (place != places.end())
                inKey[place->second] = plugin;
            else
                (plugin->Enabled ? added : off).push_back(plugin);
        }
        added = group.InLoadOrder(added);
        for (const auto* plugins : {&inKey, &added, &off})
            for (TPlugin* plugin : *plugins)
                if (plugin)
                    entries.push_back({plugin, type, plugin->Enabled, AddinPath(*plugin)});
    }
    return entries;
}
