// The plugin model in the main window's list view: one list view group per
// shown plugin group, one item per entry (check mark, caption, shown file
// name, the record as its data), the update bracket, and the handlers of the
// list view's events (check boxes, image indexes, custom draw).
#include "plugins/unitPlugins.h"

#include "plugins/unitMacros.h"
#include "plugins/unitPluginsOptions.h"
#include "common/unitText.h"

#include <cstdio>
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
        const int inserted = listView.AddItem(plugin->Caption, plugin, plugin->Enabled, id);
        plugin->ListItem = inserted;
        plugin->ListIndex = index++;
        if (inserted >= 0)
            listView.SetSubItem(inserted, 1, GetShownFileName(plugin));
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
    ForEachShownItem([this](TPlugin& plugin, int item) {
        if (item >= 0)
            FPlugins->ListView().SetSubItem(item, 1, GetShownFileName(&plugin));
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

void TPlugins::SetFilter(const std::wstring& Text)
{
    if (Text == FFilter)
        return;
    FFilter = Text;
    FFoldedFilter = LowerText(Text);
    Refilter();
}

bool TPlugins::FoldedContains(const std::wstring& Text) const
{
    // One buffer for every record: a keystroke tests thousands of them.
    FFoldBuffer.assign(Text);
    if (!FFoldBuffer.empty())
        CharLowerBuffW(FFoldBuffer.data(), static_cast<DWORD>(FFoldBuffer.size()));
    return FFoldBuffer.find(FFoldedFilter) != std::wstring::npos;
}

bool TPlugins::PassesFilter(const TPlugin& Plugin) const
{
    if (FFoldedFilter.empty())
        return true;
    return FoldedContains(Plugin.Caption) || FoldedContains(GetShownFileName(&Plugin));
}

void TPlugins::Refilter()
{
    // Entries that leave the list leave the selection too: no command acts
    // on an entry the user cannot see.
    std::unordered_set<const TPlugin*> selected;
    for (int item : SelectedItems())
        if (const PPlugin plugin = ItemPlugin(item))
            selected.insert(plugin);
    const PPlugin focused = ItemPlugin(FListView.ItemFocused());
    int focusedItem = -1;
    {
        TUpdate update(*this);
        ClearListView();
        for (TPluginGroupType type : AllPluginGroupTypes)
            Groups(type).UpdateView();
        if (Hooks.RestoreSortOrder) {
            Hooks.RestoreSortOrder();
            Reindex();
        }
        if (!selected.empty()) {
            const int count = ItemCount();
            for (int item = 0; item < count; ++item)
                if (selected.contains(ItemPlugin(item)))
                    SetItemSelected(item, true);
        }
        if (focused) {
            focusedItem = FindListItem(focused);
            if (focusedItem >= 0)
                FListView.SetItemFocused(focusedItem);
        }
    }
    // What the user worked on stays in sight, also when the filter is cleared.
    const int target = focusedItem >= 0 && ItemSelected(focusedItem) ? focusedItem : FListView.NextSelected();
    if (target >= 0)
        FListView.MakeVisible(target);
}

void TPlugins::UpdateHeaders()
{
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).UpdateHeader();
}

void TPlugins::Reindex()
{
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).Reindex();
}

void TPlugins::ExpandFileNames()
{
    // The filter matches the file names as shown: the other form may list
    // other entries.
    if (!FFilter.empty()) {
        Refilter();
        return;
    }
    TUpdate update(*this);
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).ExpandFileNames();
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
