// The plugin model in the main window's list view: one list view group per
// shown plugin group, one item per entry (check mark, caption, shown file
// name, the record as lParam), the update bracket, and the answers to the
// list's notifications (check boxes, image indexes, custom draw).
#include "plugins/unitPlugins.h"

#include "plugins/unitMacros.h"
#include "plugins/unitPluginsOptions.h"
#include "toolkit/tkListView.h"

#include <cstdio>

namespace {

constexpr int ImagesPerGroup = 8;

bool Bold(const TPlugin& Plugin)
{
    const TPluginHighlightType kind = OptionHighlight();
    return BoldKind(kind) && PluginOfKind(Plugin, kind);
}

LRESULT Send(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    return SendMessageW(Window, Message, WParam, LParam);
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
    const HWND listView = FPlugins->ListView();
    int index = 0;
    for (const auto& plugin : FList) {
        if (plugin->Deleted)
            continue;
        const int inserted =
            listview::InsertItem(listView, -1, plugin->Caption, plugin.get(), static_cast<int>(FGroupType));
        plugin->ListItem = inserted;
        plugin->ListIndex = index++;
        if (inserted < 0)
            continue;
        listview::SetChecked(listView, inserted, plugin->Enabled);
        listview::SetItemText(listView, inserted, 1, GetShownFileName(plugin.get()));
    }
}

void TPluginGroup::CreateHeader()
{
    const int id = static_cast<int>(FGroupType);
    listview::InsertGroup(FPlugins->ListView(), id, HeaderText(), id, true);
}

void TPluginGroup::UpdateHeader()
{
    if (Shown(FGroupType))
        listview::SetGroupHeader(FPlugins->ListView(), static_cast<int>(FGroupType), HeaderText());
}

void TPluginGroup::DeleteHeader()
{
    listview::RemoveGroup(FPlugins->ListView(), static_cast<int>(FGroupType));
}

void TPluginGroup::Reindex()
{
    const int count = listview::Count(FPlugins->ListView());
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
            listview::SetItemText(FPlugins->ListView(), item, 1, GetShownFileName(&plugin));
        return true;
    });
}

void TPluginGroup::ScrollToFirst()
{
    // The first record only, whether or not the list has its item.
    ForEachShownItem([this](TPlugin&, int item) {
        if (item >= 0)
            listview::EnsureVisible(FPlugins->ListView(), item);
        return false;
    });
}

// ---- TPlugins --------------------------------------------------------------

void TPlugins::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        Send(FListView, WM_SETREDRAW, FALSE, 0);
}

void TPlugins::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        Send(FListView, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(FListView, nullptr, TRUE);
    }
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
    listview::DeleteAllItems(FListView);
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
    return Item < 0 ? nullptr : static_cast<PPlugin>(listview::ItemData(FListView, Item));
}

int TPlugins::FindListItem(TPlugin* Plugin) const
{
    if (Plugin->ListItem != NoListItem && ItemPlugin(Plugin->ListItem) == Plugin)
        return Plugin->ListItem;
    // Items before it were removed or the list was sorted: find it by lParam.
    const int item = listview::FindData(FListView, Plugin);
    Plugin->ListItem = item < 0 ? NoListItem : item;
    return item;
}

bool TPlugins::ListViewNotify(const NMHDR* Header, LRESULT& Result)
{
    if (!Header || Header->hwndFrom != FListView)
        return false;
    switch (Header->code) {
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(Header);
        const UINT oldImage = change->uOldState & LVIS_STATEIMAGEMASK;
        const UINT newImage = change->uNewState & LVIS_STATEIMAGEMASK;
        // Only a check box that already had a state: the first state image
        // an item gets is the list's own doing.
        if (!Updating() && (change->uChanged & LVIF_STATE) && oldImage != 0 && newImage != oldImage)
            ListViewItemChecked(change->iItem);
        Result = 0;
        return true;
    }
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(Header));
        if (info->item.mask & LVIF_IMAGE)
            ListViewGetImageIndex(info->item);
        Result = 0;
        return true;
    }
    case NM_CUSTOMDRAW:
        Result = ListViewCustomDrawItem(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(Header)));
        return true;
    default:
        return false;
    }
}

void TPlugins::ListViewGetImageIndex(LVITEMW& Item)
{
    const auto* plugin = Item.lParam ? reinterpret_cast<const TPlugin*>(Item.lParam) : ItemPlugin(Item.iItem);
    if (plugin)
        Item.iImage = PluginImageIndex(*plugin, OptionMarkFavorites(), OptionMarkNonexistent());
}

LRESULT TPlugins::ListViewCustomDrawItem(NMLVCUSTOMDRAW& Draw)
{
    if (Draw.nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (Draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
        return CDRF_DODEFAULT;
    const auto* plugin = reinterpret_cast<const TPlugin*>(Draw.nmcd.lItemlParam);
    if (!plugin)
        return CDRF_DODEFAULT;
    if (OptionAlternateBackground() && (plugin->ListIndex & 1))
        Draw.clrTextBk = AdjustColor(0x80000000u | COLOR_WINDOW, -10);
    if (!plugin->Enabled)
        Draw.clrText = GetSysColor(COLOR_GRAYTEXT);
    // Every item names its font, so a bold one never leaks into the next.
    const HFONT font = Bold(*plugin) ? BoldFont() : reinterpret_cast<HFONT>(Send(FListView, WM_GETFONT, 0, 0));
    if (!font)
        return CDRF_DODEFAULT;
    SelectObject(Draw.nmcd.hdc, font);
    return CDRF_NEWFONT;
}

HFONT TPlugins::BoldFont()
{
    HFONT base = reinterpret_cast<HFONT>(Send(FListView, WM_GETFONT, 0, 0));
    if (!base)
        base = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (!FBoldFont.Get() || base != FBoldBase) {
        LOGFONTW font{};
        if (!GetObjectW(base, sizeof font, &font))
            return nullptr;
        font.lfWeight = FW_BOLD;
        FBoldFont.Reset(CreateFontIndirectW(&font));
        FBoldBase = base;
    }
    return FBoldFont.Get();
}

void TPlugins::ListViewItemChecked(int Item)
{
    const PPlugin plugin = ItemPlugin(Item);
    if (!plugin)
        return;
    {
        TUpdate update(*this);
        TPluginGroup& group = Groups(plugin->GroupType);
        group.Enable(plugin, listview::Checked(FListView, Item));
        group.UpdateHeader();
        if (Hooks.UpdateButtons)
            Hooks.UpdateButtons();
    }
}
