// The plugin model in the main window's list view: one list view group per
// shown plugin group, one item per entry (check mark, caption, shown file
// name, the record as its data), the update bracket, and the handlers of the
// list view's events (check boxes, image indexes, custom draw).
#include "plugins/unitPlugins.h"

#include "plugins/unitMacros.h"
#include "plugins/unitPluginsOptions.h"

#include <cstdio>

namespace {

constexpr int ImagesPerGroup = 8;

bool Bold(const TPlugin& Plugin)
{
    const TPluginHighlightType kind = OptionHighlight();
    return BoldKind(kind) && PluginOfKind(Plugin, kind);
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
    wchar_t text[128];
    std::swprintf(text, std::size(text), L"%ls (%d/%d)", PluginGroupName(FGroupType), GetEnabledCount(),
                  Count() - FDeleted);
    return text;
}

void TPluginGroup::UpdateView()
{
    if (!Shown(FGroupType))
        return;
    CreateHeader();
    TListView& listView = FPlugins->ListView();
    int index = 0;
    for (const auto& plugin : FList) {
        if (plugin->Deleted)
            continue;
        const int inserted =
            listView.AddItem(plugin->Caption, plugin.get(), plugin->Enabled, static_cast<int>(FGroupType));
        plugin->ListItem = inserted;
        plugin->ListIndex = index++;
        if (inserted >= 0)
            listView.SetSubItem(inserted, 1, GetShownFileName(plugin.get()));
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
        if (!plugin->Deleted && !Action(*plugin, FPlugins->FindListItem(plugin.get())))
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
