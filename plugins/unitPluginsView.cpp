// The plugin model in the main window's list view: one list view group per
// shown plugin group, one item per entry (check mark, caption, shown file
// name, the record as its data), the update bracket, and the handlers of the
// list view's events (check boxes, image indexes, custom draw).
#include "plugins/unitPlugins.h"

#include "plugins/unitMacros.h"
#include "plugins/unitPluginsOptions.h"
#include "common/unitText.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int ImagesPerGroup = 8;

bool Bold(const TPlugin& Plugin)
{
    const TPluginHighlightType kind = OptionHighlight();
    return BoldKind(kind) && PluginOfKind(Plugin, kind);
}

std::wstring FormatHeader(TPluginGroupType GroupType, int Enabled, int Listed)
{
    wchar_t text[128];
    std::swprintf(text, std::size(text), L"%ls (%d/%d)", PluginGroupName(GroupType), Enabled, Listed);
    return text;
}

// The file name column of an item: where the list asks the records as it
// paints (the main window's), the item is left without a sub-item at all,
// which a list view asks for as it asks for a callback's text (and which
// spares it a sub-item record per entry).
void ShowFileName(TListView& List, int Item, const TPlugin& Plugin)
{
    if (!List.AsksOwner(1))
        List.SetSubItem(Item, 1, GetShownFileName(&Plugin));
}

} // namespace

COLORREF AdjustColor(DWORD Color, int Delta)
{
    if (Color & 0x80000000u)
        Color = GetSysColor(static_cast<int>(Color & 0xFF));
    const auto adjust = [Delta](int part) {
        part += Delta;
        return static_cast<BYTE>(part < 0 ? 0 : part > 255 ? 255 : part);
    };
    return RGB(adjust(GetRValue(Color)), adjust(GetGValue(Color)), adjust(GetBValue(Color)));
}

int PluginImageIndex(const TPlugin& Plugin, bool MarkFavorites, bool MarkNonexistent)
{
    int offset = 0;
    if (Plugin.Enabled)
        offset += 4;
    if (Plugin.Favorite && MarkFavorites)
        offset += 2;
    if (!Plugin.Exists && MarkNonexistent)
        offset += 1;
    return ImagesPerGroup * static_cast<int>(Plugin.GroupType) + offset;
}

// ---- TPluginGroup ----------------------------------------------------------

std::wstring TPluginGroup::HeaderText() const
{
    if (FPlugins->Filter().empty())
        return FormatHeader(FGroupType, GetEnabledCount(), Count() - FDeleted);
    int enabled = 0, listed = 0;
    for (const auto& plugin : FList) {
        if (!Listed(*plugin))
            continue;
        ++listed;
        if (plugin->Enabled)
            ++enabled;
    }
    return FormatHeader(FGroupType, enabled, listed);
}

void TPluginGroup::UpdateView()
{
    if (!Shown(FGroupType))
        return;
    // The filter is tested once per record: the header's counts come from
    // the same pass.
    std::vector<TPlugin*> listed;
    listed.reserve(FList.size());
    int enabled = 0;
    for (const auto& plugin : FList) {
        // A record without an item must not keep the index of someone else's.
        plugin->ListItem = NoListItem;
        if (!Listed(*plugin))
            continue;
        listed.push_back(plugin.get());
        if (plugin->Enabled)
            ++enabled;
    }
    const int id = static_cast<int>(FGroupType);
    TListView& listView = FPlugins->ListView();
    listView.InsertGroup(id, FormatHeader(FGroupType, enabled, static_cast<int>(listed.size())), id, true);
    int index = 0;
    for (TPlugin* plugin : listed) {
        const int inserted = listView.AddItem(plugin->Caption.c_str(), plugin, plugin->Enabled, id);
        plugin->ListItem = inserted;
        plugin->ListIndex = index++;
        if (inserted >= 0)
            ShowFileName(listView, inserted, *plugin);
    }
}

void TPluginGroup::CreateHeader()
{
    const int id = static_cast<int>(FGroupType);
    FPlugins->ListView().InsertGroup(id, HeaderText(), id, true);
}

void TPluginGroup::UpdateHeader()
{
    if (Shown(FGroupType))
        FPlugins->ListView().SetGroupHeader(static_cast<int>(FGroupType), HeaderText());
}

void TPluginGroup::DeleteHeader()
{
    FPlugins->ListView().RemoveGroup(static_cast<int>(FGroupType));
}

void TPluginGroup::Reindex()
{
    const int count = FPlugins->ListView().Count();
    int index = 0;
    for (int item = 0; item < count; ++item) {
        const PPlugin plugin = FPlugins->ItemPlugin(item);
        if (plugin && plugin->GroupType == FGroupType) {
            plugin->ListItem = item;
            plugin->ListIndex = index++;
        }
    }
}

void TPluginGroup::ForEachShownItem(const std::function<bool(TPlugin& Plugin, int Item)>& Action)
{
    if (!Shown(FGroupType))
        return;
    for (const auto& plugin : FList)
        if (Listed(*plugin) && !Action(*plugin, FPlugins->FindListItem(plugin.get())))
            return;
}

void TPluginGroup::ExpandFileNames()
{
    TListView& list = FPlugins->ListView();
    if (list.AsksOwner(1)) {
        // The texts are asked for again as the items are painted.
        list.Invalidate();
        return;
    }
    ForEachShownItem([this](TPlugin& plugin, int item) {
        if (item >= 0)
            ShowFileName(FPlugins->ListView(), item, plugin);
        return true;
    });
}

void TPluginGroup::ScrollToFirst()
{
    // The first record only, whether or not the list has its item.
    ForEachShownItem([this](TPlugin&, int item) {
        if (item >= 0)
            FPlugins->ListView().MakeVisible(item);
        return false;
    });
}

// ---- TPlugins --------------------------------------------------------------

void TPlugins::BeginUpdate()
{
    FListView.BeginUpdate();
    FListView.OnItemChecked = nullptr;
}

void TPlugins::EndUpdate()
{
    FListView.EndUpdate();
    if (!FListView.Updating())
        FListView.OnItemChecked = [this](TListView*, int Item) { ListViewItemChecked(Item); };
}

void TPlugins::UpdateView(TPluginGroupType ScrollTo)
{
    {
        TUpdate update(*this);
        ClearListView();
        for (TPluginGroupType type : AllPluginGroupTypes)
            Groups(type).UpdateView();
    }
    Groups(ScrollTo).ScrollToFirst();
}

void TPlugins::ClearListView()
{
    FListView.Clear();
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).DeleteHeader();
}

namespace {

// The words of a filter, lower-cased; blanks only separate them.
std::vector<std::wstring> FilterWords(const std::wstring& Folded)
{
    std::vector<std::wstring> words;
    std::size_t at = 0;
    while ((at = Folded.find_first_not_of(L" \t", at)) != std::wstring::npos) {
        const std::size_t end = Folded.find_first_of(L" \t", at);
        words.push_back(Folded.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        at = end;
    }
    return words;
}

// Whether every entry that passes Now passed Before: each word before is
// part of a word now.
bool Narrows(const std::vector<std::wstring>& Before, const std::vector<std::wstring>& Now)
{
    return std::all_of(Before.begin(), Before.end(), [&Now](const std::wstring& old) {
        return std::any_of(Now.begin(), Now.end(),
                           [&old](const std::wstring& word) { return word.find(old) != std::wstring::npos; });
    });
}

} // namespace

void TPlugins::SetFilter(const std::wstring& Text)
{
    if (Text == FFilter)
        return;
    std::vector<std::wstring> words = FilterWords(LowerText(Text));
    // Words that hold the old ones let no new entry in: typing on only
    // removes items.
    const bool narrowing = Narrows(FFilterWords, words);
    FFilter = Text;
    const bool same = words == FFilterWords;
    FFilterWords = std::move(words);
    if (!same)
        Refilter(!narrowing);
}

void TPlugins::Fold(std::wstring_view Text, std::wstring& Buffer) const
{
    Buffer.assign(Text);
    if (!Buffer.empty())
        CharLowerBuffW(Buffer.data(), static_cast<DWORD>(Buffer.size()));
}

bool TPlugins::PassesFilter(const TPlugin& Plugin) const
{
    if (FFilterWords.empty())
        return true;
    // Every word, in the description or the file name; each folded once, a
    // keystroke tests thousands of entries.
    Fold(Plugin.Caption, FFoldBuffer);
    bool fileFolded = false;
    for (const std::wstring& word : FFilterWords) {
        if (FFoldBuffer.find(word) != std::wstring::npos)
            continue;
        if (!fileFolded) {
            Fold(GetShownFileName(&Plugin), FFileBuffer);
            fileFolded = true;
        }
        if (FFileBuffer.find(word) == std::wstring::npos)
            return false;
    }
    return true;
}

// Only the items that change are touched, so a keystroke costs what it
// changes, not a rebuild of thousands of items; items that stay keep their
// selection and focus, and entries that leave take theirs with them, so no
// command acts on an entry the user cannot see.
void TPlugins::Refilter(bool MayAdd)
{
    // Not every list view moves the focus with its item when others come in.
    const PPlugin focusedPlugin = ItemPlugin(FListView.ItemFocused());
    {
        TUpdate update(*this);
        std::unordered_set<const TPlugin*> present;
        for (int item = ItemCount() - 1; item >= 0; --item) {
            const PPlugin plugin = ItemPlugin(item);
            if (plugin && !PassesFilter(*plugin)) {
                FListView.DeleteItem(item);
                plugin->ListItem = NoListItem;
            } else if (MayAdd) {
                present.insert(plugin);
            }
        }
        if (MayAdd)
            AddListedItems(present);
        UpdateHeaders();
        Reindex();
        if (focusedPlugin && focusedPlugin->ListItem != NoListItem
            && FListView.ItemFocused() != focusedPlugin->ListItem)
            FListView.SetItemFocused(focusedPlugin->ListItem);
    }
    // What the user worked on stays in sight, also when the filter is cleared.
    const int focused = FListView.ItemFocused();
    const int target = focused >= 0 && ItemSelected(focused) ? focused : FListView.NextSelected();
    if (target >= 0)
        FListView.MakeVisible(target);
}

void TPlugins::AddListedItems(const std::unordered_set<const TPlugin*>& Present)
{
    // The items are in the list's order: the main window's column order, or
    // else the groups' own, in which a record's place is its group and index.
    std::unordered_map<const TPlugin*, int> place;
    std::vector<TPlugin*> missing;
    for (TPluginGroupType type : AllPluginGroupTypes) {
        if (!Shown(type))
            continue;
        TPluginGroup& group = Groups(type);
        for (int index = 0; index < group.Count(); ++index) {
            TPlugin* plugin = group.Items(index);
            place[plugin] = static_cast<int>(type) * (1 << 24) + index;
            if (!Present.contains(plugin) && group.Listed(*plugin))
                missing.push_back(plugin);
        }
    }
    const auto before = [&](const TPlugin& left, const TPlugin& right) {
        return Hooks.CompareItems ? Hooks.CompareItems(left, right) < 0 : place[&left] < place[&right];
    };
    for (TPlugin* plugin : missing) {
        // The first item that does not come before the record.
        int low = 0, high = ItemCount();
        while (low < high) {
            const int middle = (low + high) / 2;
            const PPlugin shown = ItemPlugin(middle);
            if (shown && before(*shown, *plugin))
                low = middle + 1;
            else
                high = middle;
        }
        const int inserted = FListView.InsertItem(low, plugin->Caption.c_str(), plugin, plugin->Enabled,
                                                  static_cast<int>(plugin->GroupType));
        if (inserted >= 0)
            ShowFileName(FListView, inserted, *plugin);
    }
}

void TPlugins::UpdateHeaders()
{
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).UpdateHeader();
}

void TPlugins::Reindex()
{
    // One walk for all groups: each group's Reindex would walk every item.
    std::array<int, PluginGroupTypeCount> next{};
    const int count = ItemCount();
    for (int item = 0; item < count; ++item)
        if (const PPlugin plugin = ItemPlugin(item)) {
            plugin->ListItem = item;
            plugin->ListIndex = next[plugin->GroupType]++;
        }
}

void TPlugins::ExpandFileNames()
{
    TUpdate update(*this);
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).ExpandFileNames();
    // The filter matches the file names as shown: the other form may list
    // other entries.
    if (!FFilter.empty())
        Refilter(true);
}

PPlugin TPlugins::ItemPlugin(int Item) const
{
    return Item < 0 ? nullptr : static_cast<PPlugin>(FListView.Data(Item));
}

int TPlugins::FindListItem(TPlugin* Plugin) const
{
    if (Plugin->ListItem != NoListItem && ItemPlugin(Plugin->ListItem) == Plugin)
        return Plugin->ListItem;
    // Items before it were removed or the list was sorted: find it by lParam.
    const int item = FListView.IndexOfData(Plugin);
    Plugin->ListItem = item < 0 ? NoListItem : item;
    return item;
}

int TPlugins::ListViewGetImageIndex(int Item)
{
    const PPlugin plugin = ItemPlugin(Item);
    return plugin ? PluginImageIndex(*plugin, OptionMarkFavorites(), OptionMarkNonexistent()) : I_IMAGENONE;
}

void TPlugins::ListViewCustomDrawItem(int Item, TItemDrawInfo& Draw)
{
    const PPlugin plugin = ItemPlugin(Item);
    if (!plugin)
        return;
    if (OptionAlternateBackground() && (plugin->ListIndex & 1))
        Draw.BrushColor = AdjustColor(clWindow, -10);
    if (!plugin->Enabled)
        Draw.FontColor = clGrayText;
    Draw.Bold = Bold(*plugin);
}

void TPlugins::ListViewItemChecked(int Item)
{
    const PPlugin plugin = ItemPlugin(Item);
    if (!plugin)
        return;
    {
        TUpdate update(*this);
        TPluginGroup& group = Groups(plugin->GroupType);
        group.Enable(plugin, FListView.Checked(Item));
        group.UpdateHeader();
        if (Hooks.UpdateButtons)
            Hooks.UpdateButtons();
    }
}

void SetUpPluginList(TListView& ListView)
{
    ListView.Checkboxes = true;
    ListView.MultiSelect = true;
    ListView.GroupView = true;
    ListView.RowSelect = true;
    ListView.HideSelection = false;
    ListView.DoubleBuffered = true;
}
