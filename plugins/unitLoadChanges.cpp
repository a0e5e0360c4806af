/*
 * Works out what saving the plugin model would change in the registry's lists, and words the
 * result for the user. CompareWithLists goes through the changed groups; for each, TListReader
 * folds the user's, the machine's and the parked lists into one TListed per entry, and
 * CompareGroup sets these against the model's records. Both sides meet through Identity, so they
 * must write a file in the same macro form, or one entry would show up as added and removed at
 * once. The TLoadChanges methods then count, describe and look up the collected changes.
 */
#include "plugins/unitLoadChanges.h"

#include "common/unitText.h"
#include "plugins/unitMacros.h"

#include <algorithm>
#include <cwctype>
#include <unordered_map>

namespace {

// An entry as the IDE tells entries apart: personality and file, the way
// the model compares them (an expert by its file as well).
std::wstring Identity(std::wstring_view Personality, std::wstring_view FileName)
{
    // The null character keeps the two parts apart: without it, personality "ab" with file "c"
    // would equal "a" with "bc". Lower case makes the match ignore letter case.
    return LowerText(std::wstring(Personality)) + L'\0' + LowerText(std::wstring(FileName));
}

std::wstring ValueKey(TPluginGroupType Group, const std::wstring& ValueName)
{
    // A package's value name is its path, which may be written with or without macros, so it is
    // collapsed to one form; an expert's is a plain name and stays as it is.
    const std::wstring folded = Group == pgtExpert ? ValueName : CollapseMacros(ValueName);
    return std::to_wstring(static_cast<int>(Group)) + L'|' + LowerText(folded);
}

// What the lists hold of one entry now.
struct TListed {
    bool Loaded = false; // in a list the IDE loads
    bool Named = false;  // in one of the user's two lists
    std::wstring Name;
    std::wstring Description;
    // While this is empty, the entry's texts have not been filled in yet.
    std::wstring ValueName;
};

// Good for one Read, which moves the collected entries out. It keeps references, so the group and
// the keys must outlive it.
class TListReader {
public:
    TListReader(const TPluginGroup& Group, const TListKeys& Keys) : FGroup(Group), FKeys(Keys) {}

    std::unordered_map<std::wstring, TListed> Read()
    {
        // The user's lists must come first, since Named then decides whether the machine's lists
        // count. An entry in the user's disabled list and in the machine's known list is marked
        // Named here with Loaded false, and the machine's list can no longer turn Loaded on.
        for (bool state : {false, true})
            ReadKey(HKEY_CURRENT_USER, FGroup.UserKeyPath(state), state, true);
        for (bool state : {false, true}) {
            ReadKey(HKEY_LOCAL_MACHINE, FGroup.GetKeyPath(rsStudio, state, false), state, false);
            // Parked: listed by this program, loaded by nobody.
            ReadKey(HKEY_LOCAL_MACHINE, FGroup.GetKeyPath(rsVorlane, state, false), false, false);
        }
        return std::move(FListed);
    }

private:
    void ReadKey(HKEY Root, const std::wstring& Path, bool Loads, bool User)
    {
        const TRegTree* tree = FKeys.Tree(Root, Path);
        if (!tree)
            return;
        // Values directly in the list key belong to the empty personality, those in a sub-key to
        // the personality it is named after.
        ReadValues(tree->Values, L"", Loads, User);
        for (const TRegTree& sub : tree->SubKeys)
            ReadValues(sub.Values, NormalizePersonality(sub.Name), Loads, User);
    }

    void ReadValues(const std::vector<TRegRawValue>& Values, const std::wstring& Personality, bool Loads, bool User)
    {
        const bool expert = FGroup.GroupType() == pgtExpert;
        for (const TRegRawValue& value : Values) {
            const std::wstring data = RegValueText(value);
            // Packages keep the file in the value's name and the description in its data; experts
            // keep the file in the data.
            const std::wstring file = CollapseMacros(expert ? data : value.Name.str());
            TListed& listed = FListed[Identity(Personality, file)];
            // A package whose description begins "__" the IDE itself keeps
            // off; the machine's lists count only for what the user's do not name.
            const bool loads = Loads && (expert || !data.starts_with(L"__"));
            if (User || !listed.Named)
                listed.Loaded = listed.Loaded || loads;
            listed.Named = listed.Named || User;
            // The first list naming an entry supplies its texts, so the user's wording goes before
            // the machine's.
            if (listed.ValueName.empty()) {
                listed.Name = EntryName(FGroup.GroupType(), value.Name.str());
                listed.Description = expert ? std::wstring() : data;
                listed.ValueName = expert ? value.Name.str() : file;
            }
        }
    }

    const TPluginGroup& FGroup;
    const TListKeys& FKeys;
    std::unordered_map<std::wstring, TListed> FListed;
};

void CompareGroup(const TPluginGroup& Group, const TListKeys& Keys, std::vector<TLoadChange>& Changes)
{
    std::unordered_map<std::wstring, TListed> listed = TListReader(Group, Keys).Read();
    const TPluginGroupType type = Group.GroupType();
    std::unordered_set<std::wstring> kept;
    for (int index = 0; index < Group.Count(); ++index) {
        const TPlugin& plugin = *Group.Items(index);
        // A deleted record is no change by itself; it is reported further down, and only if the
        // lists still hold its entry.
        if (plugin.Deleted)
            continue;
        const std::wstring identity = Identity(plugin.Personality, plugin.FileName);
        kept.insert(identity);
        const auto found = listed.find(identity);
        const bool loaded = found != listed.end() && found->second.Loaded;
        // For an expert the model's Description holds the registry value's name.
        const std::wstring valueName = (type == pgtExpert ? plugin.Description : plugin.FileName).str();
        TLoadChange change{lcSwitchedOff, type, EntryName(type, valueName), plugin.Caption.str(), valueName};
        // Tested first because an unlisted entry is also not loaded, and an enabled one would
        // otherwise pass for switched on. A new entry counts as added even when it is switched
        // off. A parked one is listed but not loaded, so enabling it gives lcSwitchedOn.
        if (found == listed.end())
            change.Kind = lcAdded;
        else if (loaded && !plugin.Enabled)
            change.Kind = lcSwitchedOff;
        else if (!loaded && plugin.Enabled)
            change.Kind = lcSwitchedOn;
        else
            continue;
        Changes.push_back(std::move(change));
    }
    // What the lists hold and the model no longer does: removed, by the user
    // or by a plugin list file that does not name it; by name.
    std::unordered_map<std::wstring, const TPlugin*> deleted;
    for (int index = 0; index < Group.Count(); ++index)
        if (const TPlugin& plugin = *Group.Items(index); plugin.Deleted)
            deleted.emplace(Identity(plugin.Personality, plugin.FileName), &plugin);
    std::vector<TLoadChange> removed;
    for (const auto& [identity, entry] : listed) {
        // A file deleted and then added again has a live record as well, so it is not reported as
        // removed.
        if (kept.contains(identity))
            continue;
        // The deleted record is wanted just for its caption; an entry the model has no record of
        // shows the description from the lists.
        const auto record = deleted.find(identity);
        removed.push_back({lcRemoved, type, entry.Name,
                           record != deleted.end() ? record->second->Caption.str() : entry.Description,
                           entry.ValueName});
    }
    // The map yields its entries in no fixed order, so they are sorted to give a steady list.
    std::sort(removed.begin(), removed.end(), [](const TLoadChange& Left, const TLoadChange& Right) {
        return CompareLocale(Left.Name, Right.Name, NORM_IGNORECASE) < 0;
    });
    Changes.insert(Changes.end(), removed.begin(), removed.end());
}

} // namespace

const wchar_t* LoadChangeWord(TLoadChangeKind Kind)
{
    switch (Kind) {
    case lcSwitchedOff:
        return L"switched off";
    case lcSwitchedOn:
        return L"switched on";
    case lcAdded:
        return L"added";
    case lcRemoved:
        return L"removed";
    }
    return L"";
}

std::wstring LoadChangeTitle(TLoadChangeKind Kind)
{
    std::wstring title = LoadChangeWord(Kind);
    // A kind without a word gives an empty title, which has no first letter to raise.
    if (!title.empty())
        title[0] = static_cast<wchar_t>(towupper(title[0]));
    return title;
}

int TLoadChanges::Count(TLoadChangeKind Kind) const
{
    return static_cast<int>(
        std::count_if(Changes.begin(), Changes.end(), [Kind](const TLoadChange& change) { return change.Kind == Kind; }));
}

std::wstring TLoadChanges::Summary() const
{
    std::wstring text;
    // Kinds without changes are left out: three removals alone give "3 removed", and no changes
    // give an empty text. The kinds must be numbered from 0 without gaps.
    for (int kind = 0; kind < LoadChangeKindCount; ++kind)
        if (const int count = Count(static_cast<TLoadChangeKind>(kind)); count > 0)
            text += (text.empty() ? L"" : L", ") + std::to_wstring(count) + L" " +
                    LoadChangeWord(static_cast<TLoadChangeKind>(kind));
    return text;
}

std::vector<std::wstring> TLoadChanges::Lost(const std::function<bool(const std::wstring& Name)>& Required) const
{
    std::vector<std::wstring> names;
    for (const TLoadChange& change : Changes)
        if ((change.Kind == lcSwitchedOff || change.Kind == lcRemoved) && Required(change.Name))
            names.push_back(change.Name);
    return names;
}

void TLoadChanges::IndexValues() const
{
    // The set is built on the first question and not again, so Changes must be complete before
    // Concerns is called. Although const, this writes to the object.
    if (!FValues.empty() || Changes.empty())
        return;
    for (const TLoadChange& change : Changes)
        FValues.insert(ValueKey(change.Group, change.ValueName));
}

bool TLoadChanges::Concerns(TPluginGroupType Group, const std::wstring& ValueName) const
{
    IndexValues();
    return FValues.contains(ValueKey(Group, ValueName));
}

TLoadChanges CompareWithLists(const TPlugins& Plugins, const TListKeys& Keys)
{
    TLoadChanges changes;
    // A group the model has not changed is skipped, so differences that arose only in the registry
    // are not reported for it.
    for (TPluginGroupType type : AllPluginGroupTypes)
        if (Plugins.Groups(type).Changed())
            CompareGroup(Plugins.Groups(type), Keys, changes.Changes);
    return changes;
}

std::wstring RequiredPackagesWarning(const std::vector<std::wstring>& Names)
{
    // The sentence is formed even for an empty Names, so whether to warn at all is the caller's
    // decision.
    return L"These packages are required by the IDE: " + JoinEntryNames(Names) + L".";
}

bool GroupOfListKey(const std::wstring& Key, TPluginGroupType& Group)
{
    // The list's own key or a personality key below it.
    static const std::pair<const wchar_t*, TPluginGroupType> lists[] = {
        {L"\\Known IDE Packages", pgtIDE}, {L"\\Disabled IDE Packages", pgtIDE}, {L"\\Known Packages", pgtDesign},
        {L"\\Disabled Packages", pgtDesign}, {L"\\Experts", pgtExpert},        {L"\\Disabled Experts", pgtExpert}};
    const std::wstring lower = LowerText(Key);
    for (const auto& [name, type] : lists) {
        const std::wstring segment = LowerText(name);
        const std::size_t at = lower.find(segment);
        if (at == std::wstring::npos)
            continue;
        const std::size_t end = at + segment.size();
        // The name must fill a whole path segment: "...\Known Packages" and "...\Known Packages\X"
        // match, "...\Known Packages Old" does not.
        if (end == lower.size() || lower[end] == L'\\') {
            Group = type;
            return true;
        }
    }
    // Group keeps its earlier value here, so it means something only after true.
    return false;
}
