// The main menu and the list's popup menu: their items, Tags and shortcuts,
// and the enabled, checked and radio states computed each time a menu opens.
#include "ui/formMain.h"

#include "plugins/unitPlugins.h"
#include "common/unitText.h"
#include "settings/unitOptions.h"
#include "tools/formTools.h"
#include "tools/unitTools.h"
#include "ui/formAbout.h"
#include "ui/formFavorites.h"
#include "ui/formOptions.h"
#include "ui/formRequired.h"

namespace {

// The counts start at zero, so without Plugins every test for a count above 0 fails and the items
// that depend on one are disabled.
THighlightInfo HighlightInfo()
{
    THighlightInfo info{};
    if (Plugins)
        Plugins->GetHighlightInfo(info);
    return info;
}

// A command item whose handler wants its Sender.
TMenuItem* AddItem(TMenuItem& Parent, const std::wstring& Caption, int Tag, const TNotifyEvent& OnClick)
{
    TMenuItem* item = Parent.Add(Caption, Tag);
    item->OnClick = OnClick;
    return item;
}

} // namespace

// Runs once to build the fixed items; the click handlers of the parent items later refresh states
// and dynamic entries. The order of the calls is the order on the menu bar.
void TMainForm::CreateMenus()
{
    CreateFileMenu();
    CreateEditMenu();
    CreateViewMenu();
    CreateToolsMenu();
    CreateSettingsMenu();
    CreateHelpMenu();
    // The popup gets its own set of items from the same builder as the Edit menu, so a command
    // added there appears in both. The popup has no parent item to click, hence OnPopup does the
    // refreshing.
    CreateSelectionItems(mnuPlugins, mniPluginsItems, true);
    mnuPlugins.OnPopup = [this](TComponent*) { mniSelectionClick(mniPluginsItems); };
}

void TMainForm::CreateFileMenu()
{
    mniFile = mnuMain.Add(L"&File");
    mniFile->OnClick = [this](TComponent*) { mniFileClick(); };
    mniFileRevert = AddItem(*mniFile, L"Re&vert to Registry", 0, [this](TComponent*) { mniFileRevertClick(); });
    mniFileRevert->ShortCut = VK_F5;
    mniFileRestore = AddItem(*mniFile, L"Re&store Backup...", 0, [this](TComponent*) { mniFileRestoreClick(); });
    mniFileReview = AddItem(*mniFile, L"Review &Changes...", 0, [this](TComponent*) { mniFileReviewClick(); });
    mniFile->Add(L"-");
    mniFileOpen = AddItem(*mniFile, L"&Open...", 0, [this](TComponent*) { mniFileOpenClick(); });
    mniFileReopen = mniFile->Add(L"&Reopen");
    mniFileReopen->OnClick = [this](TComponent*) { mniFileReopenClick(); };
    // Tag -1: kept when the recent files are listed anew.
    mniFileReopenSeparator1 = mniFileReopen->Add(L"-", -1);
    mniFileReopenClear = AddItem(*mniFileReopen, L"&Clear", -1, [](TComponent*) { Options->ClearRecentFiles(); });
    mniFileSaveAs = AddItem(*mniFile, L"Save &As...", 0, [this](TComponent*) { mniFileSaveAsClick(); });
    mniFile->Add(L"-");
    mniFileExit = AddItem(*mniFile, L"E&xit", 0, [this](TComponent*) { mniFileExitClick(); });
}

void TMainForm::CreateEditMenu()
{
    mniEdit = mnuMain.Add(L"&Edit");
    mniEdit->OnClick = [this](TComponent*) { mniSelectionClick(mniEditItems); };
    CreateSelectionItems(*mniEdit, mniEditItems, false);
}

void TMainForm::CreateSelectionItems(TMenuItem& Parent, TSelectionMenu& Items, bool Popup)
{
    const TNotifyEvent enable = [this](TComponent* Sender) { mniEditEnableClick(Sender); };
    const TNotifyEvent remove = [this](TComponent* Sender) { mniEditRemoveClick(Sender); };
    const TNotifyEvent copy = [this](TComponent* Sender) { mniEditCopyItemClick(Sender); };
    const TNotifyEvent selectGroup = [this](TComponent* Sender) { mniEditSelectGroupClick(Sender); };
    const TNotifyEvent selectEnabled = [this](TComponent* Sender) { mniEditSelectEnabledClick(Sender); };
    const TNotifyEvent selectKind = [this](TComponent* Sender) { mniEditSelectHighlightClick(Sender); };

    Items.Enable = AddItem(Parent, L"&Enable", 1, enable);
    Items.Disable = AddItem(Parent, L"&Disable", 0, enable);
    Parent.Add(L"-");
    Items.Add = CreateAddItem(Parent);
    Items.Remove = AddItem(Parent, L"&Remove", 0, remove);
    // The keys the list handles itself, shown where they work.
    Items.Remove->KeyHint = VK_DELETE;
    Items.RemoveAnd = Parent.Add(L"Remove A&nd");
    Items.RemoveAndDeleteFile = AddItem(*Items.RemoveAnd, L"&Delete File", 1, remove);
    Parent.Add(L"-");

    Items.Copy = Parent.Add(L"&Copy");
    Items.Copy->OnClick = [this, &Items](TComponent*) { mniCopyClick(Items); };
    Items.CopyAll = AddItem(*Items.Copy, L"&All", pctAll, copy);
    Items.CopySelected = AddItem(*Items.Copy, L"&Selected", pctSelected, copy);
    Items.CopySelected->KeyHint = ShortCut('C', ssCtrl);
    Items.CopyDescription = AddItem(*Items.Copy, L"&Description", pctCaption, copy);
    Items.CopyFileName = AddItem(*Items.Copy, L"&File Name", pctFile, copy);

    Items.Select = Parent.Add(L"Se&lect");
    Items.Select->OnClick = [this, &Items](TComponent*) { mniSelectClick(Items); };
    TMenuItem& select = *Items.Select;
    Items.SelectAll = AddItem(select, L"&All", 0, [](TComponent*) { Plugins->SelectAll(); });
    Items.SelectAll->KeyHint = ShortCut('A', ssCtrl);
    Items.SelectNone = AddItem(select, L"&None", 0, [](TComponent*) { Plugins->SelectNone(); });
    select.Add(L"-");
    Items.SelectIDE = AddItem(select, L"&IDE Packages", pgtIDE, selectGroup);
    Items.SelectDesign = AddItem(select, L"Desi&gn Time Packages", pgtDesign, selectGroup);
    Items.SelectExperts = AddItem(select, L"E&xperts", pgtExpert, selectGroup);
    select.Add(L"-");
    Items.SelectEnabled = AddItem(select, L"&Enabled Plugins", 1, selectEnabled);
    Items.SelectDisabled = AddItem(select, L"&Disabled Plugins", 0, selectEnabled);
    select.Add(L"-");
    Items.SelectDefault = AddItem(select, L"De&fault Plugins", phtDefault, selectKind);
    // The popup lists Required before User, the Edit menu after it.
    if (Popup) {
        Items.SelectRequired = AddItem(select, L"&Required Plugins", phtRequired, selectKind);
        Items.SelectUser = AddItem(select, L"&User Plugins", phtUser, selectKind);
    } else {
        Items.SelectUser = AddItem(select, L"&User Plugins", phtUser, selectKind);
        Items.SelectRequired = AddItem(select, L"&Required Plugins", phtRequired, selectKind);
    }
    Items.SelectFavorite = AddItem(select, L"Fa&vorite Plugins", phtFavorite, selectKind);
    select.Add(L"-");
    Items.SelectNonexistent = AddItem(select, L"Nonexistent Fi&les", phtNonexistent, selectKind);

    Items.InvertSelection = AddItem(Parent, L"&Invert Selection", 0, [](TComponent*) { Plugins->InvertSelection(); });
    Parent.Add(L"-");
    if (!Popup) {
        mniEditFilter = AddItem(Parent, L"Fil&ter", 0, [this](TComponent*) { FocusFilter(); });
        mniEditFilter->KeyHint = ShortCut('F', ssCtrl);
    }
    Items.Find = Parent.Add(L"&Find");
    Items.Find->OnClick = [this, &Items](TComponent*) { mniFindClick(Items); };
    Items.FindFile = AddItem(*Items.Find, L"&File", 0, [this](TComponent*) { mniEditFindFileClick(); });
    Items.FindRegistry =
        AddItem(*Items.Find, L"Registry &Key", 0, [this](TComponent*) { mniEditFindRegistryClick(); });
    Items.Favorites = Parent.Add(L"Fa&vorites"); // A: Add...
    Items.Favorites->OnClick = [this, &Items](TComponent*) { mniFavoritesClick(Items); };
    Items.FavoritesAdd = AddItem(*Items.Favorites, L"&Add", 0, [this](TComponent*) { mniEditFavoritesAddClick(); });
    Items.FavoritesDelete =
        AddItem(*Items.Favorites, L"&Remove", 0, [this](TComponent*) { mniEditFavoritesDeleteClick(); });
    Parent.Add(L"-");
    Items.Properties =
        AddItem(Parent, L"&Properties", 0, [this](TComponent* Sender) { mniEditPropertiesClick(Sender); });
    // Enter and a double click do the same: the popup shows it as its default.
    Items.Properties->Default = Popup;
    Items.Properties->KeyHint = VK_RETURN;
}

// The group items carry their group as Tag and the Highlight items their highlight type;
// mniViewClick and mniViewHighlightClick compare these with the options to set the marks.
void TMainForm::CreateViewMenu()
{
    const TNotifyEvent group = [this](TComponent* Sender) { mniViewGroupItemClick(Sender); };
    const TNotifyEvent highlight = [this](TComponent* Sender) { mniViewHighlightItemClick(Sender); };

    mniView = mnuMain.Add(L"&View");
    mniView->OnClick = [this](TComponent*) { mniViewClick(); };
    mniViewIDEPackages = AddItem(*mniView, L"&IDE Packages", pgtIDE, group);
    mniViewDesignTimePackages = AddItem(*mniView, L"&Design Time Packages", pgtDesign, group);
    mniViewExperts = AddItem(*mniView, L"&Experts", pgtExpert, group);
    mniView->Add(L"-");
    mniViewAlternateBackground = AddItem(*mniView, L"Alternate &Background Color", 0,
                                         [this](TComponent*) { mniViewAlternateBackgroundClick(); });
    mniViewMarkFavoritePlugins = AddItem(*mniView, L"Mark &Favorite Plugins", 0,
                                         [this](TComponent*) { mniViewMarkFavoritePluginsClick(); });
    mniViewMarkNonexistentFiles = AddItem(*mniView, L"Mark &Nonexistent Files", 0,
                                          [this](TComponent*) { mniViewMarkNonexistentFilesClick(); });
    mniViewExpandFileNames =
        AddItem(*mniView, L"Ex&pand File Names", 0, [this](TComponent*) { mniViewExpandFileNamesClick(); });
    mniView->Add(L"-");
    mniViewHighlight = mniView->Add(L"&Highlight");
    mniViewHighlight->OnClick = [this](TComponent*) { mniViewHighlightClick(); };
    // The Highlight items are not kept in members: mniViewHighlightClick walks the submenu and
    // knows them by Tag, so no two may share one.
    AddItem(*mniViewHighlight, L"&None", phtNone, highlight);
    mniViewHighlight->Add(L"-");
    AddItem(*mniViewHighlight, L"&Default Plugins", phtDefault, highlight);
    AddItem(*mniViewHighlight, L"&User Plugins", phtUser, highlight);
    AddItem(*mniViewHighlight, L"&Required Plugins", phtRequired, highlight);
    AddItem(*mniViewHighlight, L"&Favorite Plugins", phtFavorite, highlight);
    CreateEnvironmentMenu();
}

// The fixed items come first and the external tools are appended below them. A fixed item added
// without Tag -1 would be deleted at the first opening, leaving its member pointing at a deleted
// item.
void TMainForm::CreateToolsMenu()
{
    mniTools = mnuMain.Add(L"&Tools");
    mniTools->OnClick = [this](TComponent*) { mniToolsClick(); };
    // Tag -1: kept when the tools are listed anew.
    mniToolsExtras = AddItem(*mniTools, L"&Extras", -1, [this](TComponent*) { btnExtrasClick(); });
    mniToolsCheckAddins =
        AddItem(*mniTools, L"&Check Add-ins...", -1, [this](TComponent*) { mniToolsCheckAddinsClick(); });
    mniToolsSeparator1 = mniTools->Add(L"-", -1);
    mniToolsConfigure =
        AddItem(*mniTools, L"External &Tools...", -1, [this](TComponent*) { mniToolsConfigureClick(); });
}

// Neither this menu nor Help gets a click handler for its top item, as no state in them is
// computed on opening.
void TMainForm::CreateSettingsMenu()
{
    mniSettings = mnuMain.Add(L"&Settings");
    mniSettingsOptions = AddItem(*mniSettings, L"&Options...", 0, [this](TComponent*) { mniSettingsOptionsClick(); });
    mniSettingsRequiredPlugins = AddItem(*mniSettings, L"&Required Plugins...", 0,
                                         [this](TComponent*) { mniSettingsRequiredPluginsClick(); });
    mniSettingsFavorites =
        AddItem(*mniSettings, L"&Favorite Plugins...", 0, [this](TComponent*) { mniSettingsFavoritesClick(); });
}

void TMainForm::CreateHelpMenu()
{
    mniHelp = mnuMain.Add(L"&Help");
    mniHelpUpdate = AddItem(*mniHelp, L"Check for &Updates", 0, [this](TComponent*) { mniHelpUpdateClick(); });
    mniHelpAbout = AddItem(*mniHelp, L"&About D10.3 Vorlane", 0, [this](TComponent*) { mniHelpAboutClick(); });
}

// ---- States, computed when a menu opens ------------------------------------------

void TMainForm::mniFileClick()
{
    // Reverting is offered only when there are changes to drop; without Plugins the test stops
    // before the call.
    mniFileRevert->Enabled = Plugins && Plugins->Changed();
    // The shown file's name goes along, as BuildReopenMenu leaves that file out of the list. The
    // name is empty when no file is shown.
    mniFileReopen->Enabled = Options->RecentFilesVisible(Plugins ? Plugins->FileName() : std::wstring());
    mniFileSaveAs->Enabled = Plugins && Plugins->Count() > 0;
    // Set at each opening, so a changed tray option shows without building the menu again.
    mniFileExit->Caption = HidesToTray(Options->CloseToTray()) ? L"&Close" : L"E&xit";
}

// The list is made anew at each opening, as both the recent files and the shown file may have
// changed since.
void TMainForm::mniFileReopenClick()
{
    BuildReopenMenu(*mniFileReopen, [this](TComponent* Sender) { mniFileReopenItemClick(Sender); });
}

// Removes the items listed at the last opening and keeps those with Tag -1. It runs backwards
// because a deletion moves the later items down: going forward, deleting item 0 would move item 1
// into its place and the loop would step over it.
void TMainForm::ClearDynamicItems(TMenuItem& Parent)
{
    for (int i = Parent.Count() - 1; i >= 0; --i)
        if (Parent.Items(i)->Tag != -1)
            Parent.Delete(i);
}

// Fills Parent with the recent files, except the one now shown. Each item's Tag is its index in
// Options->RecentFiles(), so a handler must use it against the same list, before that changes.
void TMainForm::BuildReopenMenu(TMenuItem& Parent, const TNotifyEvent& Handler)
{
    ClearDynamicItems(Parent);
    const TNameList& recent = Options->RecentFiles();
    const std::wstring shown = Plugins ? Plugins->FileName() : std::wstring();
    // From the last to the first, each inserted on top: list order above the kept items.
    for (int i = static_cast<int>(recent.size()) - 1; i >= 0; --i) {
        // Leaving a file out does not renumber the others: of the files a, b and c with b shown, c
        // goes in with Tag 2, then a above it with Tag 0.
        if (!shown.empty() && SameFileName(recent[static_cast<std::size_t>(i)], shown))
            continue;
        TMenuItem* item = Parent.Insert(0, Options->RecentCaption(i), i);
        item->OnClick = Handler;
    }
}

void TMainForm::mniToolsClick()
{
    BuildToolsMenu(*mniTools);
}

void TMainForm::BuildToolsMenu(TMenuItem& Parent, const TNotifyEvent& Handler)
{
    ClearDynamicItems(Parent);
    if (!ExternalTools || !ExternalTools->Visible())
        return;
    const TNotifyEvent onClick =
        Handler ? Handler : TNotifyEvent([this](TComponent* Sender) { mniToolsItemClick(Sender); });
    Parent.Add(L"-");
    for (int i = 0; i < ExternalTools->Count(); ++i) {
        const TToolData& tool = ExternalTools->GetItem(i)->Data;
        if (!tool.Enabled)
            continue;
        if (tool.Separator)
            Parent.Add(L"-", i);
        else
            AddItem(Parent, MenuCaption(tool.Caption), i, onClick);
    }
}

void TMainForm::mniToolsConfigureClick()
{
    // Draws what the closed menu had covered before the dialog opens; the other dialog commands
    // below do the same.
    Repaint();
    ShowToolsDialog(*this);
}

void TMainForm::mniToolsItemClick(TComponent* Sender)
{
    Repaint();
    // Needs no test of ExternalTools, as BuildToolsMenu creates these items only when it exists.
    ExternalTools->Execute(Sender->Tag);
}

void TMainForm::mniSelectionClick(TSelectionMenu& Items)
{
    const THighlightInfo H = HighlightInfo();
    Items.Enable->Enabled = H[phtSelectedDisabled] > 0;
    Items.Disable->Enabled = H[phtSelectedEnabled] > 0;
    Items.Add->Enabled = Plugins != nullptr;
    Items.Remove->Enabled = H[phtSelected] > 0;
    Items.RemoveAnd->Enabled = H[phtSelected] > 0;
    Items.Copy->Enabled = H[phtAll] > 0;
    Items.Select->Enabled = H[phtAll] > 0;
    Items.InvertSelection->Enabled = H[phtAll] > 0;
    Items.Find->Enabled = H[phtSelected] > 0;
    Items.Favorites->Enabled = H[phtSelected] > 0;
    Items.Properties->Enabled = H[phtSelected] > 0;
}

void TMainForm::mniFindClick(TSelectionMenu& Items)
{
    // Find itself opens only with a selection, so there is nothing left to test for the file.
    Items.FindFile->Enabled = true;
    // A plugin list file's entries have no registry key to show.
    Items.FindRegistry->Enabled = Plugins && Plugins->FileName().empty();
}

// All stays enabled because Copy can be opened only when there are plugins; the other three work
// on the selection and need at least one selected row in the list.
void TMainForm::mniCopyClick(TSelectionMenu& Items)
{
    const bool selection = lstPlugins.SelCount() > 0;
    Items.CopyAll->Enabled = true;
    Items.CopySelected->Enabled = selection;
    Items.CopyDescription->Enabled = selection;
    Items.CopyFileName->Enabled = selection;
}

void TMainForm::mniSelectClick(TSelectionMenu& Items)
{
    const THighlightInfo H = HighlightInfo();
    // Off when everything is selected already, and also for an empty list, where 0 < 0 fails.
    Items.SelectAll->Enabled = H[phtSelected] < H[phtAll];
    Items.SelectNone->Enabled = H[phtSelected] > 0;
    // A group that is not visible cannot be selected, whatever it contains.
    for (TMenuItem* item : {Items.SelectIDE, Items.SelectDesign, Items.SelectExperts})
        item->Enabled = Plugins && Plugins->Groups(static_cast<TPluginGroupType>(item->Tag)).Visible();
    Items.SelectEnabled->Enabled = H[phtEnabled] > 0;
    Items.SelectDisabled->Enabled = H[phtDisabled] > 0;
    // The Tag serves as the index here, so a new item of this kind needs a highlight type as its
    // Tag and a place in this list.
    for (TMenuItem* item : {Items.SelectDefault, Items.SelectUser, Items.SelectRequired, Items.SelectFavorite,
                            Items.SelectNonexistent})
        item->Enabled = H[static_cast<std::size_t>(item->Tag)] > 0;
}

void TMainForm::mniFavoritesClick(TSelectionMenu& Items)
{
    const THighlightInfo H = HighlightInfo();
    // Add needs a selected plugin that is no favourite yet, Remove one that is. With one favourite
    // among three selected both are on; with three of three only Remove is.
    Items.FavoritesAdd->Enabled = H[phtFavoriteSelected] < H[phtSelected];
    Items.FavoritesDelete->Enabled = H[phtFavoriteSelected] > 0;
}

// The check marks are read from the options at each opening, so the click handlers need not keep
// them up to date.
void TMainForm::mniViewClick()
{
    const TPluginGroupTypes groups = Options->PluginGroups();
    for (TMenuItem* item : {mniViewIDEPackages, mniViewDesignTimePackages, mniViewExperts})
        item->Checked = groups.Contains(static_cast<TPluginGroupType>(item->Tag));
    mniViewAlternateBackground->Checked = Options->AlternateBackgroundColor();
    mniViewMarkFavoritePlugins->Checked = Options->MarkFavoritePlugins();
    mniViewMarkNonexistentFiles->Checked = Options->MarkNonexistentFiles();
    mniViewExpandFileNames->Checked = Options->ExpandFileNames();
    BuildEnvironmentMenu();
}

void TMainForm::mniViewHighlightClick()
{
    for (int i = 0; i < mniViewHighlight->Count(); ++i) {
        TMenuItem* item = mniViewHighlight->Items(i);
        // A separator has no highlight type; its Tag must not be compared, or it might be taken
        // for the current one.
        if (item->IsLine())
            continue;
        item->RadioItem = true;
        // The Tags differ, so at most one item gets the radio mark.
        item->Checked = item->Tag == Options->HighlightType();
    }
}

// ---- Settings and About ------------------------------------------------------------

void TMainForm::mniSettingsOptionsClick()
{
    Repaint();
    ShowOptionsDialog(this);
}

void TMainForm::mniSettingsRequiredPluginsClick()
{
    Repaint();
    // False means there is nothing new to take over, so plugins and list are left alone.
    if (!ShowRequiredDialog(this))
        return;
    Plugins->UpdateRequiredPlugins();
    // Being required shows in the list only while required plugins are highlighted; otherwise a
    // repaint would change nothing.
    if (Options->HighlightType() == phtRequired)
        InvalidateList();
}

void TMainForm::mniSettingsFavoritesClick()
{
    Repaint();
    if (!ShowFavoritesDialog(this))
        return;
    Plugins->UpdateFavoritePlugins();
    // Not tied to the highlight type as above, since a favourite can also show by the star in its
    // picture.
    RepaintFavorites();
}

void TMainForm::mniHelpAboutClick()
{
    Repaint();
    ShowAbout(this);
}
