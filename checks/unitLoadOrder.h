#pragma once
// The order in which the IDE's process loads the add-ins, stated here and
// nowhere else. It loads the user's "Known IDE Packages", then "Known
// Packages", then "Experts" (the user's lists decide what it loads); within
// each key its own values in the order the registry enumerates them, then
// those of each personality sub-key in turn, as loading reads them. An
// entry switched on since the lists were read is not in its key yet: OK
// writes such entries after the values already there, each after those of
// them it imports (TPluginGroup::InLoadOrder), so they load in that order.
// A switched-off entry is placed where switching it on would put it: after
// those.
#include "common/unitTypes.h"

#include <string>
#include <vector>

class TPlugins;

inline constexpr TPluginGroupType IdeLoadOrder[] = {pgtIDE, pgtDesign, pgtExpert};

// An entry as the check needs it, taken from the model on its thread.
struct TAddinEntry {
    TPlugin* Plugin = nullptr; // only handed back, never read by the check
    TPluginGroupType Group = pgtIDE;
    bool Enabled = false;
    std::wstring Path;         // macros expanded
};
// The model's entries that are not removed, in the IDE's load order.
std::vector<TAddinEntry> AddinEntries(const TPlugins& Plugins);

// The path the IDE loads an entry from (its macros expanded).
std::wstring AddinPath(const TPlugin& Plugin);
