/*
 * Holds the plugin records in one group per type and shows them in a list view. CreatePlugin has
 * MakePlugin fill a record with the help of the cache, then puts it into the group's index and
 * list. The list view asks for texts, marks and tips through callbacks that find the record behind
 * an item. Enable and Delete change a record and set flags, from which Changed gives its answer.
 * Deleted records stay in their group, marked, until Clear, so counts must leave them out.
 */
#include "plugins/unitPlugins.h"

#include "plugins/unitMacros.h"
#include "plugins/unitPluginsOptions.h"
#include "common/unitText.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

TPlugins* Plugins = nullptr;

// Entries without a personality come before those with one, then the caption decides, then the
// shown file name. Sort repeats these rules with prepared keys, so a change here must be made
// there too.
int ComparePlugins(const TPlugin& Left, const TPlugin& Right)
{
    if (&Left == &Right)
        return 0;
    if (!Left.Personality.empty() && Right.Personality.empty())
        return 1;
    if (Left.Personality.empty() && !Right.Personality.empty())
        return -1;
    const int result = CompareLocale(Left.Caption, Right.Caption, 0);
    if (result != 0)
        return result;
    return CompareLocale(GetShownFileName(&Left), GetShownFileName(&Right), 0);
}

// ---- TPluginGroup ----------------------------------------------------------

TPluginGroup::TPluginGroup(TPlugins* Plugins, TPluginGroupType GroupType)
    : FGroupType(GroupType), FPlugins(Plugins)
{
    FList.reserve(64);
}

TPluginGroup::~TPluginGroup()
{
    Clear();
}

void TPluginGroup::Clear()
{
    FList.clear();
    // The index was given bare pointers to the records, so it has to be emptied together with the
    // list that owned them.
    FIndex.Clear();
    FMachineKeysDenied.reset();
}

std::unique_ptr<TPlugin> TPluginGroup::MakePlugin(TSharedText Personality, const TSharedText& Description,
                                                 TSharedText FileName, bool Enabled, HKEY Root,
                                                 TRegistrySource Source, bool RegistryEnabled,
                                                 const std::optional<TFoundFile>* Found) const
{
    auto plugin = std::make_unique<TPlugin>();
    plugin->GroupType = FGroupType;
    plugin->Personality = std::move(Personality);
    plugin->FileName = std::move(FileName);
    plugin->Deleted = false;
    plugin->RegistryRoot = Root;
    plugin->RegistrySource = Source;
    plugin->RegistryEnabled = RegistryEnabled;
    // The IDE's own way of parking a package: a description starting "__".
    if (FGroupType != pgtExpert && Description.view().starts_with(L"__"))
        Enabled = false;
    // Both get the value after the "__" test, so a parked package does not count as changed. With
    // the description "__Tools" and Enabled true, both become false while RegistryEnabled stays as
    // passed.
    plugin->Enabled = Enabled;
    plugin->EnabledInitial = Enabled;
    FPlugins->Cache().ProcessPlugin(plugin.get(), Description, Found);
    if (plugin->Caption.empty() || plugin->Caption.view().find(L"(Untitled)") != std::wstring_view::npos)
        plugin->Caption = L"(N/A)";
    // Comes after the replacement above, so that an entry without a usable caption still shows its
    // personality: "[C++Builder] (N/A)".
    if (!plugin->Personality.empty())
        plugin->Caption = L"[" + PersonalityCaption(plugin->Personality) + L"] " + plugin->Caption;
    return plugin;
}

// Appends without sorting and without a check for duplicates, which PluginExists can answer. The
// group owns the record; the returned pointer holds until Clear.
PPlugin TPluginGroup::CreatePlugin(TSharedText Personality, const TSharedText& Description, TSharedText FileName,
                                   bool Enabled, HKEY Root, TRegistrySource Source, bool RegistryEnabled,
                                   const std::optional<TFoundFile>* Found)
{
    std::unique_ptr<TPlugin> plugin = MakePlugin(std::move(Personality), Description, std::move(FileName), Enabled,
                                                 Root, Source, RegistryEnabled, Found);
    FIndex.Add(plugin.get());
    FList.push_back(std::move(plugin));
    return FList.back().get();
}

bool TPluginGroup::PluginExists(std::wstring_view Personality, std::wstring_view FileName) const
{
    return FIndex.Contains(Personality, FileName);
}

int TPluginGroup::GetEnabledCount() const
{
    return static_cast<int>(std::count_if(FList.begin(), FList.end(), [](const auto& plugin) {
        return plugin->Enabled && !plugin->Deleted;
    }));
}

// Sets the flag even when the value stays the same; Changed compares with EnabledInitial where
// that matters.
void TPluginGroup::Enable(PPlugin Plugin, bool Value)
{
    FChanged = true;
    Plugin->Enabled = Value;
}

// Marks the record and takes its item out of the list view, but does not free it. Each call raises
// FDeleted, so a record must be deleted just once for the counts to hold.
void TPluginGroup::Delete(PPlugin Plugin, bool DeleteFile)
{
    ++FDeleted;
    FChanged = true;
    Plugin->Deleted = true;
    Plugin->DeleteFile = DeleteFile;
    const int item = FPlugins->FindListItem(Plugin);
    if (item >= 0) {
        TPlugins::TUpdate update(*FPlugins);
        FPlugins->ListView().DeleteItem(item);
    }
    Plugin->ListItem = NoListItem;
}

// The order of ComparePlugins, with each caption's sort key made once rather
// than a locale comparison per step: loading sorts thousands of records.
void TPluginGroup::Sort()
{
    // The keys share one buffer: thousands of them are not a block each;
    // it and the entries lie in the system's pages, given back once sorted,
    // not left in the heap beside the records.
    struct TSortEntry {
        std::unique_ptr<TPlugin> Plugin;
        // An offset, not a pointer, since the buffer may move while it grows. Keys of 5 and 7
        // bytes lie at 0 and 5.
        std::size_t KeyAt = 0;
        std::size_t KeySize = 0;
    };
    std::vector<TSortEntry, TSystemPages<TSortEntry>> entries;
    entries.reserve(FList.size());
    std::basic_string<char, std::char_traits<char>, TSystemPages<char>> keys;
    for (auto& plugin : FList) {
        const std::size_t at = keys.size();
        keys += std::string_view(LocaleSortKey(plugin->Caption, 0));
        entries.push_back({std::move(plugin), at, keys.size() - at});
    }
    const auto keyOf = [&keys](const TSortEntry& Entry) {
        return std::string_view(keys).substr(Entry.KeyAt, Entry.KeySize);
    };
    std::sort(entries.begin(), entries.end(), [&keyOf](const TSortEntry& left, const TSortEntry& right) {
        const bool leftPersonal = !left.Plugin->Personality.empty();
        const bool rightPersonal = !right.Plugin->Personality.empty();
        if (leftPersonal != rightPersonal)
            return rightPersonal;
        // The comparison takes bytes as unsigned, so key bytes of 128 and above sort after the
        // lower ones.
        if (const int order = keyOf(left).compare(keyOf(right)); order != 0)
            return order < 0;
        // Equal captions are rare: their file names decide.
        return CompareLocale(GetShownFileName(left.Plugin.get()), GetShownFileName(right.Plugin.get()), 0) < 0;
    });
    // Only the owning pointers changed places; the records stay where they are in memory, so
    // pointers to them in the index remain good.
    for (std::size_t index = 0; index < entries.size(); ++index)
        FList[index] = std::move(entries[index].Plugin);
}

bool TPluginGroup::Changed() const
{
    if (FPending)
        return true;
    if (!FChanged)
        return false;
    // With a file name set or a deletion made, the flag is enough. Otherwise an entry switched off
    // and on again is back at EnabledInitial and counts as no change.
    if (!FPlugins->FileName().empty() || FDeleted != 0)
        return true;
    return std::any_of(FList.begin(), FList.end(), [](const auto& plugin) {
        return plugin->Enabled != plugin->EnabledInitial || (plugin->Added && !plugin->Deleted);
    });
}

// The group then counts as changed even if no record differs, because Changed looks at FPending
// first.
void TPluginGroup::MarkPending()
{
    FPending = true;
    FChanged = true;
}

// A group among the shown ones is still not visible when it has no records or when they are all
// deleted or filtered out.
bool TPluginGroup::Visible() const
{
    if (!ShownGroups().Contains(FGroupType))
        return false;
    return std::any_of(FList.begin(), FList.end(), [this](const auto& plugin) { return Listed(*plugin); });
}

bool TPluginGroup::Listed(const TPlugin& Plugin) const
{
    return !Plugin.Deleted && FPlugins->PassesFilter(Plugin);
}

// ---- TPlugins --------------------------------------------------------------

TPlugins::TPlugins(TListView& ListView) : FListView(ListView)
{
    FCache = CreateStreamOptions<TPluginsCache>();
    FCache->Hooks.ExpandFileName = ExpandMacros;
    // The item-checked handler comes with the end of the first update bracket.
    FListView.OnCustomDrawItem = [this](TListView*, int Item, TItemDrawInfo& Draw) {
        ListViewCustomDrawItem(Item, Draw);
    };
    FListView.OnGetImageIndex = [this](TListView*, int Item) { return ListViewGetImageIndex(Item); };
    // The records keep the texts; the list asks for those it shows.
    FListView.OnGetText = [this](TListView*, int Item, int Column) {
        const PPlugin plugin = ItemPlugin(Item);
        return !plugin ? std::wstring() : Column == 0 ? plugin->Caption.str() : GetShownFileName(plugin);
    };
    // What the last add-in check found: a warning mark, and the findings as the item's tip.
    FListView.SetOverlayCallback([this](TListView*, int Item) {
        const PPlugin plugin = ItemPlugin(Item);
        return plugin && !plugin->CheckProblems.empty() ? PluginWarningOverlay : 0;
    });
    FListView.OnGetInfoTip = [this](TListView*, int Item) {
        const PPlugin plugin = ItemPlugin(Item);
        return plugin && !plugin->CheckProblems.empty() ? plugin->Caption + L"\r\n" + plugin->CheckProblems
                                                        : std::wstring();
    };
    for (TPluginGroupType type : AllPluginGroupTypes)
        FGroups[type] = std::make_unique<TPluginGroup>(this, type);
}

TPlugins::~TPlugins()
{
    // The callbacks hold this object and the list view is not owned here, so they are cut off
    // before Clear, which could otherwise call into an object being destroyed.
    FListView.OnCustomDrawItem = nullptr;
    FListView.OnGetImageIndex = nullptr;
    FListView.SetOverlayCallback(nullptr);
    FListView.OnGetText = nullptr;
    FListView.OnGetInfoTip = nullptr;
    FListView.OnItemChecked = nullptr;
    // The items point at the records about to be freed.
    FListView.Clear();
    FCache.reset();
    for (TPluginGroupType type : AllPluginGroupTypes)
        FGroups[type].reset();
}

bool TPlugins::Changed() const
{
    return std::any_of(FGroups.begin(), FGroups.end(), [](const auto& group) { return group->Changed(); });
}

int TPlugins::Count() const
{
    int count = 0;
    // Deleted records are still in the group: 10 records with 2 deleted add 8.
    for (const auto& group : FGroups)
        count += group->Count() - group->DeletedCount();
    return count;
}
