// The commands on the list's selection: switching entries on and off,
// removing them, the selection helpers, scrolling to the first entry of a
// kind, the clipboard texts, favourites, the counts behind the menus, and
// handing files and keys to the shell. Every change of selection or check
// marks runs inside the update bracket, so the item-checked handler never
// sees it.
#include "plugins/unitPlugins.h"

#include "plugins/unitMacros.h"
#include "plugins/unitPluginsOptions.h"
#include "common/unitText.h"
#include "startup/unitMessages.h"
#include "toolkit/tkDialogs.h"

#include <algorithm>

namespace {

// The list view answers -1 when no item matches, for example when nothing is selected; the list
// then stays where it is.
void EnsureVisible(TListView& ListView, int Item)
{
    if (Item >= 0)
        ListView.MakeVisible(Item);
}

// One row of the three columns that GetTextList heads with Enabled, Description and File Name. The
// file name is the one the list shows, not necessarily the stored one.
std::wstring ClipboardLine(const TPlugin& Plugin)
{
    return std::wstring(Plugin.Enabled ? L"True" : L"False") + L"\t" + Plugin.Caption + L"\t" +
           GetShownFileName(&Plugin);
}

// Lines joined with CR LF, every trailing space, tab and line break dropped.
std::wstring JoinTrimmed(const TNameList& Lines)
{
    std::wstring text;
    for (const std::wstring& line : Lines)
        text += line + L"\r\n";
    // The comparison takes every character up to the space, so control characters go too. The
    // lines "a" and "" first become "a", CR LF, CR LF and end as just "a"; empty lines between
    // others stay.
    while (!text.empty() && text.back() <= L' ')
        text.pop_back();
    return text;
}

} // namespace

// ---- TPluginGroup ----------------------------------------------------------

void TPluginGroup::SelectAll()
{
    // Opens no update bracket of its own: SelectGroupType holds one around the calls for all
    // groups. A record without an item yields -1, which SetItemSelected ignores.
    for (const auto& plugin : FList)
        if (Listed(*plugin))
            FPlugins->SetItemSelected(FPlugins->FindListItem(plugin.get()), true);
}

void TPluginGroup::SelectNone()
{
    for (const auto& plugin : FList)
        if (Listed(*plugin))
            FPlugins->SetItemSelected(FPlugins->FindListItem(plugin.get()), false);
}

// Matches by the bare file name, so an entry's folder plays no part. Without Options the flags
// keep their last values instead of being cleared.
void TPluginGroup::UpdateFavorites()
{
    if (!Options)
        return;
    for (const auto& plugin : FList)
        plugin->Favorite = Options->IsFavoritePlugin(BareFileName(plugin->FileName));
}

void TPluginGroup::UpdateRequiredPlugins()
{
    if (!Options)
        return;
    for (const auto& plugin : FList)
        plugin->Required = Options->IsRequiredPlugin(BareFileName(plugin->FileName));
}

TNameList TPluginGroup::GetText() const
{
    TNameList lines{HeaderText()};
    for (const auto& plugin : FList)
        if (Listed(*plugin))
            lines.push_back(ClipboardLine(*plugin));
    // The empty line separates this group from the next one in the copied text; after the last
    // group JoinTrimmed drops it.
    lines.emplace_back();
    return lines;
}

// ---- TPlugins: items and selection ----------------------------------------

int TPlugins::ItemCount() const
{
    return FListView.Count();
}

bool TPlugins::ItemSelected(int Item) const
{
    return FListView.Selected(Item);
}

void TPlugins::SetItemSelected(int Item, bool Selected)
{
    // -1 would address every item: only real items here.
    if (Item >= 0)
        FListView.SetSelected(Item, Selected);
}

// Returns a snapshot, so callers may change selection or check marks while they walk it. The
// indices go stale as soon as an item is removed or added.
std::vector<int> TPlugins::SelectedItems() const
{
    std::vector<int> items;
    for (int item = FListView.NextSelected(); item >= 0; item = FListView.NextSelected(item))
        items.push_back(item);
    return items;
}

// Works on the list's items rather than on the records, so entries hidden by the filter are not
// touched.
void TPlugins::SelectAll()
{
    FListView.SetFocus();
    TUpdate update(*this);
    FListView.SelectAll();
}

void TPlugins::SelectNone()
{
    TUpdate update(*this);
    FListView.ClearSelection();
}

void TPlugins::InvertSelection()
{
    FListView.SetFocus();
    TUpdate update(*this);
    const int count = ItemCount();
    // Each item's state is read just before it is flipped and no item is visited twice, so one
    // pass is enough.
    for (int item = 0; item < count; ++item)
        SetItemSelected(item, !ItemSelected(item));
}

void TPlugins::SelectWhere(const std::function<bool(const TPlugin&)>& Predicate)
{
    TUpdate update(*this);
    const int count = ItemCount();
    for (int item = 0; item < count; ++item) {
        const PPlugin plugin = ItemPlugin(item);
        // Items that fail the predicate are deselected explicitly, as are items without a record,
        // so nothing of the earlier selection survives.
        SetItemSelected(item, plugin && Predicate(*plugin));
    }
}

// Goes group by group instead of through SelectWhere: the chosen group is selected and the other
// shown groups are deselected. Groups that are not shown are passed over.
void TPlugins::SelectGroupType(TPluginGroupType Group)
{
    FListView.SetFocus();
    {
        TUpdate update(*this);
        for (TPluginGroupType type : AllPluginGroupTypes) {
            if (!Shown(type))
                continue;
            if (type == Group)
                Groups(type).SelectAll();
            else
                Groups(type).SelectNone();
        }
    }
    // Runs after the inner block has closed the bracket, so the scrolling is not part of the
    // bracketed change.
    Groups(Group).ScrollToFirst();
}

void TPlugins::SelectEnabled(bool Enabled)
{
    FListView.SetFocus();
    // SelectWhere closes its bracket before it returns, so the scrolling below sees the finished
    // selection. If no entry matches, the selection ends up empty and the list does not scroll.
    SelectWhere([Enabled](const TPlugin& plugin) { return plugin.Enabled == Enabled; });
    ScrollToFirstSelected();
}

void TPlugins::SelectHighlightType(TPluginHighlightType HighlightType)
{
    FListView.SetFocus();
    SelectWhere([HighlightType](const TPlugin& plugin) { return PluginOfKind(plugin, HighlightType); });
    ScrollToFirstSelected();
}

// ---- TPlugins: scrolling ---------------------------------------------------

void TPlugins::ScrollToFirstWhere(const std::function<bool(const TPlugin&)>& Predicate)
{
    // Walks the items, not the records, so the first match follows a column sort and the filter.
    // Without a match the scroll position stays as it was.
    const int count = ItemCount();
    for (int item = 0; item < count; ++item) {
        const PPlugin plugin = ItemPlugin(item);
        if (plugin && Predicate(*plugin)) {
            EnsureVisible(FListView, item);
            return;
        }
    }
}

void TPlugins::ScrollToFirstSelected()
{
    EnsureVisible(FListView, FListView.NextSelected());
}

void TPlugins::ScrollToFirstHighlighted()
{
    // Only the kinds the list draws in bold.
    const TPluginHighlightType kind = OptionHighlight();
    if (!BoldKind(kind))
        return;
    ScrollToFirstWhere([kind](const TPlugin& plugin) { return PluginOfKind(plugin, kind); });
}

void TPlugins::ScrollToFirstNonexistent()
{
    // With the marking switched off, missing files do not stand out in the list, so the command
    // does nothing.
    if (OptionMarkNonexistent())
        ScrollToFirstWhere([](const TPlugin& plugin) { return !plugin.Exists; });
}

void TPlugins::ScrollToFirstFavorite()
{
    if (OptionMarkFavorites())
        ScrollToFirstWhere([](const TPlugin& plugin) { return plugin.Favorite; });
}

// ---- TPlugins: switching on and off, removing ------------------------------

void TPlugins::EnableSelection(bool Enable)
{
    {
        TUpdate update(*this);
        for (int item : SelectedItems()) {
            const PPlugin plugin = ItemPlugin(item);
            if (!plugin)
                continue;
            // The bracket has detached the item-checked handler, so setting the check mark does
            // not reach the record. The Enable call below has to change the record itself;
            // dropping either call would leave list and model disagreeing.
            FListView.SetChecked(item, Enable);
            Groups(plugin->GroupType).Enable(plugin, Enable);
        }
        UpdateHeaders();
    }
    // Called once, after the bracket has ended, so the main window sees the final state of the
    // whole selection and not one call per entry.
    if (Hooks.UpdateButtons)
        Hooks.UpdateButtons();
}

void TPlugins::DeleteSelection(bool DeleteFile)
{
    {
        TUpdate update(*this);
        // The records first: removing items renumbers those after them.
        std::vector<PPlugin> selected;
        for (int item : SelectedItems())
            if (const PPlugin plugin = ItemPlugin(item))
                selected.push_back(plugin);
        // Delete only marks a record as removed and keeps it until the next save, so the collected
        // pointers stay valid throughout this loop.
        for (const PPlugin plugin : selected)
            Groups(plugin->GroupType).Delete(plugin, DeleteFile);
        UpdateHeaders();
        // Removing items has shifted those behind them, so the item indices stored in the records
        // are brought up to date before anything looks them up again.
        Reindex();
        // The removed items took the selection with them. Selecting the focused item gives the
        // next command something to act on; with no focused item the index is negative and nothing
        // happens.
        SetItemSelected(FListView.ItemFocused(), true);
    }
    if (Hooks.UpdateButtons)
        Hooks.UpdateButtons();
}

// ---- TPlugins: texts -------------------------------------------------------

TNameList TPlugins::GetTextList(bool Selected) const
{
    TNameList lines;
    // A selection is copied as bare lines in the order shown, without column heads or group
    // headers. The full text below follows the order of the groups' records instead, even while
    // the list is sorted by a column.
    if (Selected) {
        for (int item : SelectedItems())
            if (const PPlugin plugin = ItemPlugin(item))
                lines.push_back(ClipboardLine(*plugin));
        return lines;
    }
    lines = {L"Enabled\tDescription\tFile Name", L""};
    for (TPluginGroupType type : AllPluginGroupTypes) {
        if (!Groups(type).Visible())
            continue;
        const TNameList group = Groups(type).GetText();
        lines.insert(lines.end(), group.begin(), group.end());
    }
    return lines;
}

TNameList TPlugins::GetSelectedCaptions() const
{
    TNameList captions;
    for (int item : SelectedItems())
        if (const PPlugin plugin = ItemPlugin(item))
            captions.push_back(plugin->Caption.str());
    return captions;
}

TNameList TPlugins::GetSelectedFileNames(bool Expand, bool KeepOrder) const
{
    TNameList names;
    for (int item : SelectedItems()) {
        const PPlugin plugin = ItemPlugin(item);
        if (!plugin)
            continue;
        std::wstring name = Expand ? ExpandMacros(plugin->FileName) : plugin->FileName.str();
        if (KeepOrder) {
            names.push_back(std::move(name));
            continue;
        }
        // Sorted without regard to case; a name already there is not added again.
        const auto place = std::lower_bound(names.begin(), names.end(), name, [](const auto& left, const auto& right) {
            return CompareLocale(left, right, NORM_IGNORECASE) < 0;
        });
        if (place == names.end() || CompareLocale(*place, name, NORM_IGNORECASE) != 0)
            names.insert(place, std::move(name));
    }
    return names;
}

TNameList TPlugins::GetSelectedRegistryKeys() const
{
    TNameList keys;
    for (int item : SelectedItems()) {
        const PPlugin plugin = ItemPlugin(item);
        if (!plugin)
            continue;
        // This names the key that holds the entry, not the entry's value, so several selected
        // entries may yield the same key.
        std::wstring key = Groups(plugin->GroupType).RegistryKey(plugin);
        // Sorted case-sensitively; only an exactly equal key is left out.
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            continue;
        // The exact search above is separate because the locale's order may rank two different
        // strings as equal. Such a key is still added, behind the ones it ties with.
        const auto place = std::upper_bound(keys.begin(), keys.end(), key, [](const auto& left, const auto& right) {
            return CompareLocale(left, right, 0) < 0;
        });
        keys.insert(place, std::move(key));
    }
    return keys;
}

// An empty selection still passes an empty text on to SetClipboardText, whose result is returned
// unchanged.
bool TPlugins::CopyToClipboard(TPluginCopyType CopyType)
{
    TNameList lines;
    switch (CopyType) {
    case pctAll:
        lines = GetTextList(false);
        break;
    case pctSelected:
        lines = GetTextList(true);
        break;
    case pctCaption:
        lines = GetSelectedCaptions();
        break;
    case pctFile:
        // Follows the option for expanded names, so the copied names are expanded only when it is
        // on. The shell commands, which need real paths, always expand.
        lines = GetSelectedFileNames(OptionExpandFileNames(), true);
        break;
    }
    return SetClipboardText(JoinTrimmed(lines));
}

// ---- TPlugins: the shell ---------------------------------------------------

void TPlugins::ShowProperties()
{
    // What the last add-in check found is said before the file's own sheet.
    std::wstring problems;
    // Each entry adds its caption, a line break and its problems, with an empty line between
    // entries. The separator is left out while the text is still empty, so the message does not
    // start with a gap.
    for (int item : SelectedItems())
        if (const PPlugin plugin = ItemPlugin(item); plugin && !plugin->CheckProblems.empty())
            problems += (problems.empty() ? L"" : L"\r\n\r\n") + plugin->Caption + L"\r\n" + plugin->CheckProblems;
    if (!problems.empty())
        ShowMessageBox(problems, MB_ICONWARNING);
    // Set only after the message box has been closed, so the wait cursor does not show while the
    // user is reading it.
    TScreenCursor hourglass(IDC_WAIT);
    const TNameList files = GetSelectedFileNames(true, false);
    if (Hooks.ShowFileProperties)
        Hooks.ShowFileProperties(files);
}

void TPlugins::FindFile()
{
    TScreenCursor hourglass(IDC_WAIT);
    const TNameList files = GetSelectedFileNames(true, false);
    if (Hooks.ShowInExplorer)
        Hooks.ShowInExplorer(files);
}

void TPlugins::FindRegistryKey()
{
    TScreenCursor hourglass(IDC_WAIT);
    // Keys come from each entry's own group, because the path depends on the group type; the
    // selection may span several groups.
    const TNameList keys = GetSelectedRegistryKeys();
    if (Hooks.ShowInRegedit)
        Hooks.ShowInRegedit(keys);
}

// ---- TPlugins: favourites and required plugins -----------------------------

void TPlugins::AddFavoritePlugins()
{
    TNameList names;
    for (int item : SelectedItems()) {
        const PPlugin plugin = ItemPlugin(item);
        if (!plugin || plugin->FileName.empty())
            continue;
        plugin->Favorite = true;
        names.push_back(plugin->FileName.str());
    }
    if (Options)
        Options->AddFavoritePlugins(names);
}

void TPlugins::DeleteFavoritePlugins()
{
    TNameList names;
    for (int item : SelectedItems()) {
        const PPlugin plugin = ItemPlugin(item);
        if (!plugin)
            continue;
        plugin->Favorite = false;
        names.push_back(plugin->FileName.str());
    }
    if (Options)
        Options->DeleteFavoritePlugins(names);
}

void TPlugins::UpdateFavoritePlugins()
{
    // Covers all groups, whether shown or not, so a group that is shown later already carries
    // current flags.
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).UpdateFavorites();
}

void TPlugins::UpdateRequiredPlugins()
{
    for (TPluginGroupType type : AllPluginGroupTypes)
        Groups(type).UpdateRequiredPlugins();
}

// ---- TPlugins: counts ------------------------------------------------------

void TPlugins::GetHighlightInfo(THighlightInfo& Info) const
{
    // Counts the list's items, so entries held back by the filter or in hidden groups are left
    // out.
    Info.fill(0);
    const int count = ItemCount();
    for (int item = 0; item < count; ++item) {
        const PPlugin plugin = ItemPlugin(item);
        if (!plugin)
            continue;
        ++Info[phtAll];
        if (ItemSelected(item)) {
            ++Info[phtSelected];
            // Exactly one of the two counters rises, so together they add up to phtSelected.
            ++Info[plugin->Enabled ? phtSelectedEnabled : phtSelectedDisabled];
            if (plugin->Favorite)
                ++Info[phtFavoriteSelected];
        }
        // Default and user entries split the total, and Required counts only among default ones. A
        // default, required, enabled entry and a disabled user entry give phtAll 2 and 1 each for
        // phtDefault, phtRequired, phtUser, phtEnabled and phtDisabled.
        if (plugin->Default) {
            ++Info[phtDefault];
            if (plugin->Required)
                ++Info[phtRequired];
        } else {
            ++Info[phtUser];
        }
        if (plugin->Favorite)
            ++Info[phtFavorite];
        if (!plugin->Exists)
            ++Info[phtNonexistent];
        ++Info[plugin->Enabled ? phtEnabled : phtDisabled];
    }
}
