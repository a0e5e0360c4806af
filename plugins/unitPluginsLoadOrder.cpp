// The order in which a save adds records to a key: the IDE's load order.
#include "plugins/unitPlugins.h"

#include "common/unitPaths.h"
#include "plugins/unitMacros.h"

#include <unordered_map>
#include <utility>
#include <vector>

std::vector<std::size_t> NeedsFirstOrder(const std::vector<std::vector<std::size_t>>& Needs)
{
    // Depth first in place order, each after what it needs; a cycle (which
    // no loader could satisfy) keeps place order where it closes.
    std::vector<std::size_t> order;
    std::vector<bool> placed(Needs.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> stack; // place, next need
    for (std::size_t start = 0; start < Needs.size(); ++start) {
        if (placed[start])
            continue;
        placed[start] = true;
        stack.emplace_back(start, 0);
        while (!stack.empty()) {
            auto& [place, next] = stack.back();
            if (next < Needs[place].size()) {
                const std::size_t need = Needs[place][next++];
                if (!placed[need]) {
                    placed[need] = true;
                    stack.emplace_back(need, 0);
                }
                continue;
            }
            order.push_back(place);
            stack.pop_back();
        }
    }
    return order;
}

std::vector<TPlugin*> TPluginGroup::InLoadOrder(const std::vector<TPlugin*>& Added) const
{
    std::unordered_map<const TPlugin*, std::size_t> records;
    for (std::size_t record = 0; record < FList.size(); ++record)
        records.emplace(FList[record].get(), record);
    std::vector<std::size_t> indexes;
    for (TPlugin* plugin : Added)
        if (const auto found = records.find(plugin); found != records.end())
            indexes.push_back(found->second);
    std::vector<TPlugin*> ordered;
    for (std::size_t record : InLoadOrder(indexes))
        ordered.push_back(FList[record].get());
    return ordered;
}

// The records a save adds to a key of switched-on entries, in the order to
// write them: the IDE loads a key's values in their stored order, and a
// package whose dependencies are not on its search path loads only after
// them. List order, except that each comes after those of the same key it
// imports.
std::vector<std::size_t> TPluginGroup::InLoadOrder(const std::vector<std::size_t>& Added) const
{
    const auto& imports = FPlugins->Hooks.ModuleImports;
    if (!imports || Added.size() < 2)
        return Added;
    const auto moduleOf = [&](std::size_t Record) {
        const TPlugin& plugin = *FList[Record];
        return PersonalName(plugin.Personality, BareFileName(ExpandMacros(plugin.FileName)));
    };
    std::unordered_map<std::wstring, std::size_t> byModule; // personality \0 file -> place in Added
    for (std::size_t place = 0; place < Added.size(); ++place)
        byModule.emplace(moduleOf(Added[place]), place);
    std::vector<std::vector<std::size_t>> needs(Added.size());
    for (std::size_t place = 0; place < Added.size(); ++place) {
        const TPlugin& plugin = *FList[Added[place]];
        for (const std::wstring& module : imports(ExpandMacros(plugin.FileName))) {
            const auto found = byModule.find(PersonalName(plugin.Personality, module));
            if (found != byModule.end() && found->second != place)
                needs[place].push_back(found->second);
        }
    }
    std::vector<std::size_t> order;
    for (std::size_t place : NeedsFirstOrder(needs))
        order.push_back(Added[place]);
    return order;
}
