#pragma once
// What the IDE will load differently once the model is saved, entry by
// entry: switched off, switched on, added to its lists or removed from
// them, compared with the IDE's lists as last read (the user's of the shown
// environment, the machine's, and the program's parking keys, whose entries
// the IDE does not load). A group without changes is not saved and changes
// nothing, so a plugin list file that holds what the registry holds
// changes nothing either, however many values a save would rewrite.
#include "plugins/unitPlugins.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

enum TLoadChangeKind { lcSwitchedOff, lcSwitchedOn, lcAdded, lcRemoved };
inline constexpr int LoadChangeKindCount = 4;

// "switched off", "switched on", "added", "removed".
const wchar_t* LoadChangeWord(TLoadChangeKind Kind);
// The same for the review's rows: "Switched off" ...
std::wstring LoadChangeTitle(TLoadChangeKind Kind);

struct TLoadChange {
    TLoadChangeKind Kind = lcSwitchedOff;
    TPluginGroupType Group = pgtIDE;
    // As the user knows it: a package's file without folder, an expert's name.
    std::wstring Name;
    // The list's caption, or the description a removed value carried.
    std::wstring Description;
    // The entry's value in the IDE's lists: a package's file (macros
    // folded), an expert's name.
    std::wstring ValueName;
};

class TLoadChanges {
public:
    std::vector<TLoadChange> Changes;

    int Count(TLoadChangeKind Kind) const;
    bool Empty() const { return Changes.empty(); }
    // "3 switched off, 1 removed"; empty when nothing changes.
    std::wstring Summary() const;
    // The names of the entries switched off or removed for which Required
    // answers true (asked with the name as the user knows it).
    std::vector<std::wstring> Lost(const std::function<bool(const std::wstring& Name)>& Required) const;
    // Whether a value of a group's list belongs to an entry that changes.
    bool Concerns(TPluginGroupType Group, const std::wstring& ValueName) const;

private:
    mutable std::unordered_set<std::wstring> FValues; // group and lower-cased folded value names
    void IndexValues() const;
};

// The changes a save of the model would make to what the IDE loads, against
// the lists as they are in Keys.
TLoadChanges CompareWithLists(const TPlugins& Plugins, const TListKeys& Keys);
// "These packages are required by the IDE: a.bpl, b.bpl." (OK asks after
// it whether to apply anyway; the commands warn with it and go on).
std::wstring RequiredPackagesWarning(const std::vector<std::wstring>& Names);

// The group whose list a full key name (as the review shows it) is of;
// false for any other key.
bool GroupOfListKey(const std::wstring& Key, TPluginGroupType& Group);
