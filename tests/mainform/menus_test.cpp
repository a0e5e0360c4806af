// The menus: states computed when a menu opens (WM_INITMENUPOPUP), the
// Reopen list, the F5 shortcut, Copy All from the popup, the update address.
#include "mainformFixture.h"

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitRegistry.h"
#include "startup/unitStartup.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkDialogs.h"
#include "tools/unitTools.h"

#include <cwctype>
#include <map>
#include <thread>

using standin::PluginList;

namespace {

// Drives the real main window's menus and compares what they show and do with the plugin list, the
// options and the registry. A test writes registry entries first, then creates the window, which
// loads them, then changes the selection or an option and opens a menu before reading it. The
// opening matters because item states, check marks and the Reopen and Tools entries are worked out
// at that moment. Tests reach the same state through the window and through the globals Plugins,
// Options and ExternalTools. Derived fixtures add a table of selections and a clean tool list.
class MenusTest : public MainFormTest {
protected:
    // Two design time packages, one switched off, and one expert.
    void CreateWithEntries()
    {
        // The entries must be in the registry before CreateMainForm, since creating the window
        // loads the lists. For an expert the last two arguments are name and file, the reverse of
        // the packages' file and description.
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        Add(PluginList::DisabledPackages, L"", L"D:\\Lib\\off.bpl", L"Off");
        Add(PluginList::Experts, L"", L"Expert", L"D:\\Lib\\expert.dll");
        CreateMainForm();
    }

    void Select(const std::vector<std::wstring>& Captions)
    {
        // Replaces the selection rather than adding to it, so Select({}) leaves nothing selected.
        // Captions are looked up at the time of the call, so the rows must already be in the list.
        TListView& list = Form().lstPlugins;
        list.ClearSelection();
        for (const std::wstring& caption : Captions)
            list.SetSelected(IndexOfCaption(caption), true);
    }

    // The states of a selection menu's items, in a fixed order.
    static std::vector<bool> States(const TSelectionMenu& Items)
    {
        // The order here has to match the States column of TSelectionCase, because the vectors are
        // compared position by position.
        return {Items.Enable->Enabled, Items.Disable->Enabled, Items.Remove->Enabled, Items.RemoveAnd->Enabled,
                Items.Copy->Enabled,   Items.Select->Enabled,  Items.InvertSelection->Enabled,
                Items.Favorites->Enabled};
    }
    static std::vector<bool> CopyStates(const TSelectionMenu& Items)
    {
        return {Items.CopyAll->Enabled, Items.CopySelected->Enabled, Items.CopyDescription->Enabled,
                Items.CopyFileName->Enabled};
    }
    // Takes one level only, without descending into submenus, and drops the access key marks. A
    // test of how "&" is written must read Caption itself.
    static std::vector<std::wstring> ChildCaptions(const TMenuItem& Item)
    {
        std::vector<std::wstring> captions;
        for (int i = 0; i < Item.Count(); ++i)
            captions.push_back(PlainCaption(Item.Items(i)->Caption));
        return captions;
    }
};

// One row of the selection table. Name becomes the suffix of the generated test's name, so it has
// to be unique and made of letters and digits.
struct TSelectionCase {
    const char* Name;
    std::vector<std::wstring> Selected;
    std::vector<bool> States;     // Enable, Disable, Remove, Remove And, Copy, Select, Invert, Favorites
    std::vector<bool> CopyStates; // All, Selected, Description, File Name
};

class SelectionMenuTest : public MenusTest, public testing::WithParamInterface<TSelectionCase> {};

// Checks the Edit menu and the list's popup against one expected row, so the two cannot drift
// apart. Copy is opened separately because a submenu's items get their states at its own opening,
// not at its parent's.
TEST_P(SelectionMenuTest, EditMenuAndPopupEnableTheirItemsBySelection)
{
    CreateWithEntries();
    Select(GetParam().Selected);
    TMainForm& form = Form();
    Open(form.mniEdit);
    Open(form.mniEditItems.Copy);
    EXPECT_EQ(States(form.mniEditItems), GetParam().States);
    EXPECT_EQ(CopyStates(form.mniEditItems), GetParam().CopyStates);
    form.mnuPlugins.DoPopup();
    Open(form.mniPluginsItems.Copy);
    EXPECT_EQ(States(form.mniPluginsItems), GetParam().States);
    EXPECT_EQ(CopyStates(form.mniPluginsItems), GetParam().CopyStates);
}

// Enable follows switched-off entries in the selection and Disable switched-on ones: "Off" alone
// gives 1, 0, "On" alone gives 0, 1, and both together give 1, 1. With nothing selected, Copy,
// Select and Invert Selection stay available, but within Copy only All does.
INSTANTIATE_TEST_SUITE_P(
    Selections, SelectionMenuTest,
    testing::Values(TSelectionCase{"Nothing", {}, {0, 0, 0, 0, 1, 1, 1, 0}, {1, 0, 0, 0}},
                    TSelectionCase{"SwitchedOff", {L"Off"}, {1, 0, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}},
                    TSelectionCase{"SwitchedOn", {L"On"}, {0, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}},
                    TSelectionCase{"Both", {L"On", L"Off"}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1}}),
    [](const testing::TestParamInfo<TSelectionCase>& Info) { return std::string(Info.param.Name); });

TEST_F(MenusTest, SelectAndFavoritesSubmenusFollowTheCountsAndGroups)
{
    CreateWithEntries();
    TMainForm& form = Form();
    const TSelectionMenu& items = form.mniEditItems;
    // One of three rows is selected, so both All (two rows left to add) and None (one row to
    // clear) have something to do.
    Select({L"On"});
    Open(form.mniEdit);
    Open(items.Select);
    EXPECT_TRUE(items.SelectAll->Enabled);
    EXPECT_TRUE(items.SelectNone->Enabled);
    EXPECT_FALSE(items.SelectIDE->Enabled) << "an empty group";
    EXPECT_TRUE(items.SelectDesign->Enabled);
    EXPECT_TRUE(items.SelectExperts->Enabled);
    EXPECT_TRUE(items.SelectEnabled->Enabled);
    EXPECT_TRUE(items.SelectDisabled->Enabled);
    // None of the three entries counts as a default plugin, while the User group next to it has
    // members.
    EXPECT_FALSE(items.SelectDefault->Enabled);
    EXPECT_TRUE(items.SelectUser->Enabled);
    EXPECT_TRUE(items.SelectNonexistent->Enabled);
    Open(items.Favorites);
    EXPECT_TRUE(items.FavoritesAdd->Enabled);
    EXPECT_FALSE(items.FavoritesDelete->Enabled);
    // The click makes "On" a favorite. The submenu has to be opened again before Add and Remove
    // are seen to swap states.
    items.FavoritesAdd->Click();
    Open(items.Favorites);
    EXPECT_FALSE(items.FavoritesAdd->Enabled);
    EXPECT_TRUE(items.FavoritesDelete->Enabled);

    // A hidden group cannot be selected; everything selected leaves no "All".
    Open(form.mniView);
    // Hides the Experts group, which leaves "On" and "Off" as the only rows shown. Selecting those
    // two is then the whole list, so All goes grey although the expert still exists.
    form.mniViewExperts->Click();
    Select({L"On", L"Off"});
    Open(items.Select);
    EXPECT_FALSE(items.SelectExperts->Enabled);
    EXPECT_FALSE(items.SelectAll->Enabled);
    // The popup lists Required before User.
    const TMenuItem& popupSelect = *form.mniPluginsItems.Select;
    EXPECT_LT(popupSelect.IndexOf(form.mniPluginsItems.SelectRequired),
              popupSelect.IndexOf(form.mniPluginsItems.SelectUser));
    // The Edit menu has the opposite order from the popup: User first, then Required.
    EXPECT_GT(items.Select->IndexOf(items.SelectRequired), items.Select->IndexOf(items.SelectUser));
}

TEST_F(MenusTest, FileMenuFollowsChangesContentAndTheTrayOptions)
{
    CreateWithEntries();
    TMainForm& form = Form();
    Open(form.mniFile);
    EXPECT_FALSE(form.mniFileRevert->Enabled);
    EXPECT_TRUE(form.mniFileSaveAs->Enabled);
    EXPECT_FALSE(form.mniFileReopen->Enabled);
    EXPECT_EQ(PlainCaption(form.mniFileExit->Caption), L"Exit");
    EXPECT_EQ(form.mniFileRevert->ShortCut, VK_F5);

    // Switching one package is an unsaved change, which is what enables Revert. The tray option
    // set next is what turns "Exit" into "Close".
    ToggleByUser(IndexOfCaption(L"On"));
    Options->SetShowTrayIcon(true);
    Open(form.mniFile);
    EXPECT_TRUE(form.mniFileRevert->Enabled);
    EXPECT_EQ(PlainCaption(form.mniFileExit->Caption), L"Close");

    // F5 reverts to the registry, once the user lets the change go.
    {
        // The answerer has to exist before the key is pumped, because the confirmation box appears
        // while the message is being handled and needs an answer before Pump can return.
        testsupport::TBoxAnswerer answerer(IDYES);
        form.lstPlugins.SetFocus();
        // Posted rather than sent, so the key passes through the message loop like a typed one. It
        // goes to the focused list, not to the menu, which shows that the shortcut works from
        // there.
        PostMessageW(form.lstPlugins.Handle(), WM_KEYDOWN, VK_F5, 1);
        testsupport::Pump();
        EXPECT_EQ(answerer.Seen().size(), 1u);
    }
    EXPECT_FALSE(Plugins->Changed());
    // "On" was switched off above, so its check mark shows that the state was read back from the
    // registry and not merely that the change flag was cleared.
    EXPECT_TRUE(form.lstPlugins.Checked(IndexOfCaption(L"On")));

    // Nothing to save without entries.
    Select({L"On", L"Off", L"Expert"});
    // Removes the three rows just selected, which are all there are, and so leaves an empty list.
    Plugins->DeleteSelection(false);
    Open(form.mniFile);
    EXPECT_FALSE(form.mniFileSaveAs->Enabled);
}

TEST_F(MenusTest, ReopenNeverListsTheShownFile)
{
    CreateWithEntries();
    TMainForm& form = Form();
    const std::wstring first = Scratch() + L"\\first.vorpl";
    // The name holds an "&" so that the window title, which shows it once, and the menu caption,
    // which needs it doubled, can both be checked.
    const std::wstring shown = Scratch() + L"\\R&D.vorpl";
    Plugins->SaveToFile(shown);
    ASSERT_EQ(Plugins->FileName(), shown);
    Open(form.mniFile);
    EXPECT_FALSE(form.mniFileReopen->Enabled) << "only the shown file is recent";

    // Saving makes the target the shown file, so "first" is current here. Loading "shown"
    // afterwards leaves "first" as the only other recent file.
    Plugins->SaveToFile(first);
    ASSERT_TRUE(Plugins->LoadFromFile(shown));
    EXPECT_EQ(form.Caption(), L"R&D.vorpl - D10.3 Vorlane");
    Open(form.mniFile);
    EXPECT_TRUE(form.mniFileReopen->Enabled);
    Open(form.mniFileReopen);
    EXPECT_EQ(ChildCaptions(*form.mniFileReopen), (std::vector<std::wstring>{first, L"-", L"Clear"}));
    // The Tag is the place in the full recent list, not in the menu. The shown file holds place 0
    // and is skipped, so "first" is the menu's item 0 but keeps Tag 1.
    EXPECT_EQ(form.mniFileReopen->Items(0)->Tag, 1);

    // The registry shown: both files are listed, "&" doubled for the menu.
    Plugins->RevertToRegistry();
    Open(form.mniFileReopen);
    // Two files plus the fixed separator and Clear make four. With the registry shown no file is
    // left out, so the menu positions now equal the places in the recent list.
    ASSERT_EQ(form.mniFileReopen->Count(), 4);
    EXPECT_EQ(form.mniFileReopen->Items(0)->Caption, Scratch() + L"\\R&&D.vorpl");
    EXPECT_EQ(form.mniFileReopen->Items(1)->Caption, first);

    // A recent item opens its file.
    form.mniFileReopen->Items(1)->Click();
    EXPECT_EQ(Plugins->FileName(), first);

    form.mniFileReopenClear->Click();
    Open(form.mniFile);
    EXPECT_FALSE(form.mniFileReopen->Enabled);
}

TEST_F(MenusTest, ViewMenuChecksTheOptionsAndHighlightIsARadioGroup)
{
    CreateWithEntries();
    TMainForm& form = Form();
    // Both options are set explicitly, to opposite values, so the two clicks below start from a
    // known state and test a toggle in each direction.
    Options->SetAlternateBackgroundColor(true);
    Options->SetExpandFileNames(false);
    Open(form.mniView);
    EXPECT_TRUE(form.mniViewIDEPackages->Checked);
    EXPECT_TRUE(form.mniViewAlternateBackground->Checked);
    EXPECT_TRUE(form.mniViewMarkFavoritePlugins->Checked);
    EXPECT_TRUE(form.mniViewMarkNonexistentFiles->Checked);
    EXPECT_FALSE(form.mniViewExpandFileNames->Checked);

    form.mniViewAlternateBackground->Click();
    form.mniViewExpandFileNames->Click();
    EXPECT_FALSE(Options->AlternateBackgroundColor());
    EXPECT_TRUE(Options->ExpandFileNames());

    Open(form.mniViewHighlight);
    // Collecting the tags of all checked items, instead of testing one, also catches a second
    // check mark: the result must be exactly one entry, phtNone.
    std::vector<int> checked;
    for (int i = 0; i < form.mniViewHighlight->Count(); ++i) {
        TMenuItem* item = form.mniViewHighlight->Items(i);
        if (!item->IsLine()) {
            EXPECT_TRUE(item->RadioItem);
            if (item->Checked)
                checked.push_back(item->Tag);
        }
    }
    EXPECT_EQ(checked, std::vector<int>{phtNone});
    form.mniViewHighlight->Items(4)->Click(); // Required Plugins
    EXPECT_EQ(Options->HighlightType(), phtRequired);
    Open(form.mniViewHighlight);
    EXPECT_TRUE(form.mniViewHighlight->Items(4)->Checked);
    EXPECT_FALSE(form.mniViewHighlight->Items(0)->Checked);
}

TEST_F(MenusTest, CopyAllFromThePopupCopiesEverythingWithoutASelection)
{
    CreateWithEntries();
    TMainForm& form = Form();
    form.lstPlugins.ClearSelection();
    form.mnuPlugins.DoPopup();
    Open(form.mniPluginsItems.Copy);
    ASSERT_TRUE(form.mniPluginsItems.CopyAll->Enabled);
    // Known text goes in first, so that a copy that did nothing cannot pass on what an earlier
    // test left in the clipboard.
    ASSERT_TRUE(SetClipboardText(L"before"));
    form.mniPluginsItems.CopyAll->Click();
    std::wstring text;
    ASSERT_TRUE(GetClipboardText(text));
    // Each group heading gives enabled/total: one of the two packages is on, hence (1/2). Rows
    // come in the order "Off", "On", although "On" was added first, and the text ends without a
    // line break.
    EXPECT_EQ(text, L"Enabled\tDescription\tFile Name\r\n\r\n"
                    L"Design Time Packages (1/2)\r\nFalse\tOff\tD:\\Lib\\off.bpl\r\nTrue\tOn\tD:\\Lib\\on.bpl\r\n\r\n"
                    L"Experts (1/1)\r\nTrue\tExpert\tD:\\Lib\\expert.dll");
    // Copy, Selected without a selection does nothing.
    ASSERT_TRUE(SetClipboardText(L"before"));
    form.mniPluginsItems.CopySelected->Click();
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, L"before");
}

TEST_F(MenusTest, TheUpdateAddressIsASettingWithADefault)
{
    EXPECT_EQ(UpdateUrl(), DefaultUpdateUrl);
    {
        TRegKey key;
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, VorlaneKey, key));
        ASSERT_TRUE(RegWriteString(key, UpdateUrlValueName, L"https://example.net/news"));
    }
    // The new address is returned within the same run, so UpdateUrl reads the setting on each of
    // these calls and keeps no earlier result.
    EXPECT_EQ(UpdateUrl(), L"https://example.net/news");
    TRegKey key;
    ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, VorlaneKey, key));
    // Deleting the value checks the way back to the default and also keeps the test's address from
    // reaching later tests.
    RegDeleteValueW(key, UpdateUrlValueName);
    EXPECT_EQ(UpdateUrl(), DefaultUpdateUrl);
}

} // namespace

namespace {

// A menu as rows, depth first: two spaces per level, the caption without its
// access key, " #Tag" for a non-zero Tag, the shortcut's text, "(default)".
std::vector<std::wstring> Rows(const TMenuItem& Menu, int Depth = 0)
{
    // Each item's row is followed at once by its children's, so the flat list still shows the
    // nesting. An item with Tag 2 at Depth 1 reads "  Experts #2". A Tag of 0 prints nothing, so a
    // row without a number means 0.
    std::vector<std::wstring> rows;
    for (int i = 0; i < Menu.Count(); ++i) {
        const TMenuItem& item = *Menu.Items(i);
        std::wstring row = std::wstring(static_cast<std::size_t>(Depth) * 2, L' ') + PlainCaption(item.Caption);
        if (item.Tag != 0)
            row += L" #" + std::to_wstring(item.Tag);
        // The key a menu shows: its own shortcut, or the one the list handles.
        if (item.ShortCut != 0 || item.KeyHint != 0)
            row += L" " + ShortCutToText(item.ShortCut != 0 ? item.ShortCut : item.KeyHint);
        if (item.Default)
            row += L" (default)";
        rows.push_back(row);
        const std::vector<std::wstring> children = Rows(item, Depth + 1);
        rows.insert(rows.end(), children.begin(), children.end());
    }
    return rows;
}

// The Edit menu's items and the popup's, which differ only in the order of
// two Select items and the popup's default item.
std::vector<std::wstring> SelectionRows(int Depth, bool Popup)
{
    // Depth is 1 for the Edit menu, whose items sit below a main menu entry, and 0 for the popup,
    // whose items are the top level. The indentation must match what Rows produces for the same
    // depth.
    const std::wstring in(static_cast<std::size_t>(Depth) * 2, L' ');
    const std::wstring in2 = in + L"  ";
    std::vector<std::wstring> rows = {
        in + L"Enable #1", in + L"Disable", in + L"-", in + L"Add... Ins", in + L"Remove Del", in + L"Remove And",
        in2 + L"Delete File #1", in + L"-", in + L"Copy", in2 + L"All", in2 + L"Selected #1 Ctrl+C",
        in2 + L"Description #2", in2 + L"File Name #3", in + L"Select", in2 + L"All Ctrl+A", in2 + L"None", in2 + L"-",
        in2 + L"IDE Packages", in2 + L"Design Time Packages #1", in2 + L"Experts #2", in2 + L"-",
        in2 + L"Enabled Plugins #1", in2 + L"Disabled Plugins", in2 + L"-", in2 + L"Default Plugins #5"};
    if (Popup)
        rows.insert(rows.end(), {in2 + L"Required Plugins #6", in2 + L"User Plugins #7"});
    else
        rows.insert(rows.end(), {in2 + L"User Plugins #7", in2 + L"Required Plugins #6"});
    rows.insert(rows.end(), {in2 + L"Favorite Plugins #11", in2 + L"-", in2 + L"Nonexistent Files #8",
                             in + L"Invert Selection", in + L"-"});
    // Filter is listed for the Edit menu only; the popup goes straight from the separator to Find.
    if (!Popup)
        rows.push_back(in + L"Filter Ctrl+F");
    rows.insert(rows.end(), {in + L"Find", in2 + L"File", in2 + L"Registry Key", in + L"Favorites", in2 + L"Add",
                             in2 + L"Remove", in + L"-",
                             in + (Popup ? L"Properties Enter (default)" : L"Properties Enter")});
    return rows;
}

// The whole main menu and popup menu, so that no item goes missing unseen.
TEST_F(MenusTest, MainMenuAndPopupHoldEveryItemInOrderWithItsTagAndShortcut)
{
    // No menu is opened in this test, so the expected rows are the fixed ones only: Reopen has no
    // files and Tools no tools. The fixed items of those two submenus carry Tag -1, apart from the
    // listed files and tools, which are numbered from 0.
    CreateWithEntries();
    std::vector<std::wstring> main = {L"File",
                                      L"  Revert to Registry F5",
                                      L"  Restore Backup...",
                                      L"  Review Changes...",
                                      L"  -",
                                      L"  Open...",
                                      L"  Reopen",
                                      L"    - #-1",
                                      L"    Clear #-1",
                                      L"  Save As...",
                                      L"  -",
                                      L"  Exit",
                                      L"Edit"};
    const std::vector<std::wstring> edit = SelectionRows(1, false);
    main.insert(main.end(), edit.begin(), edit.end());
    main.insert(main.end(), {L"View", L"  IDE Packages", L"  Design Time Packages #1", L"  Experts #2", L"  -",
                             L"  Alternate Background Color", L"  Mark Favorite Plugins",
                             L"  Mark Nonexistent Files", L"  Expand File Names", L"  -", L"  Highlight",
                             L"    None", L"    -", L"    Default Plugins #5", L"    User Plugins #7",
                             L"    Required Plugins #6", L"    Favorite Plugins #11", L"  -",
                             L"  Environment", L"    Default (BDS)", L"Tools",
                             L"  Extras #-1", L"  Check Add-ins... #-1", L"  - #-1", L"  External Tools... #-1",
                             L"Settings",
                             L"  Options...", L"  Required Plugins...", L"  Favorite Plugins...", L"Help",
                             L"  Check for Updates", L"  About D10.3 Vorlane"});
    EXPECT_EQ(Rows(Form().mnuMain), main);
    EXPECT_EQ(Rows(Form().mnuPlugins), SelectionRows(0, true));
    EXPECT_EQ(Form().mnuPlugins.DefaultItem(), Form().mniPluginsItems.Properties);
}

TEST_F(MenusTest, FindAndPropertiesHandTheSelectionToTheShell)
{
    CreateWithEntries();
    TMainForm& form = Form();
    std::vector<std::string> calls;
    // The hooks take the place of the shell calls, so nothing is opened on the desktop. They hold
    // a reference to the local "calls" and may only run while this test's body does.
    Plugins->Hooks.ShowFileProperties = [&](const TNameList&) { calls.push_back("properties"); };
    Plugins->Hooks.ShowInExplorer = [&](const TNameList&) { calls.push_back("explorer"); };
    Plugins->Hooks.ShowInRegedit = [&](const TNameList&) { calls.push_back("regedit"); };

    Select({});
    Open(form.mniEdit);
    EXPECT_FALSE(form.mniEditItems.Find->Enabled);
    EXPECT_FALSE(form.mniEditItems.Properties->Enabled);

    Select({L"On"});
    // Goes through both menus with the same selection. Each top level needs its own way of
    // opening, since the popup has no parent item to open.
    for (const TSelectionMenu* items : {&form.mniEditItems, &form.mniPluginsItems}) {
        if (items == &form.mniEditItems)
            Open(form.mniEdit);
        else
            form.mnuPlugins.DoPopup();
        EXPECT_TRUE(items->Find->Enabled);
        EXPECT_TRUE(items->Properties->Enabled);
        Open(items->Find);
        EXPECT_TRUE(items->FindFile->Enabled);
        EXPECT_TRUE(items->FindRegistry->Enabled) << "the registry is shown";
        items->FindFile->Click();
        items->FindRegistry->Click();
        items->Properties->Click();
    }
    // The order is that of the three clicks in the loop. Two menus give six calls, so a handler
    // missing from either one, or run twice, shows up.
    const std::vector<std::string> each{"explorer", "regedit", "properties"};
    std::vector<std::string> twice = each;
    twice.insert(twice.end(), each.begin(), each.end());
    EXPECT_EQ(calls, twice);

    // A plugin list file's entries have no key to show.
    Plugins->SaveToFile(Scratch() + L"\\shown.vorpl");
    Select({L"On"});
    Open(form.mniEditItems.Find);
    EXPECT_TRUE(form.mniEditItems.FindFile->Enabled);
    EXPECT_FALSE(form.mniEditItems.FindRegistry->Enabled);
}

TEST_F(MenusTest, OnlyRemoveAndDeleteFileDeletesThePackageFile)
{
    const std::wstring kept = Scratch() + L"\\kept.bpl";
    const std::wstring deleted = Scratch() + L"\\deleted.bpl";
    // Real, empty files are needed, because the test ends by looking for them on disk. Each handle
    // is closed at once, as an open one without sharing would block the deletion.
    for (const std::wstring& file : {kept, deleted})
        CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    Add(PluginList::KnownPackages, L"", kept, L"Kept");
    Add(PluginList::KnownPackages, L"", deleted, L"Deleted");
    Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
    CreateMainForm();
    TMainForm& form = Form();
    testsupport::TBoxAnswerer answerer(IDYES);

    Select({L"Kept"});
    form.mniEditItems.Remove->Click();
    Select({L"Deleted"});
    // The plain Remove comes from the Edit menu and the deleting one from the popup, so one item
    // of each set is exercised.
    form.mniPluginsItems.RemoveAndDeleteFile->Click();
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"On"}));
    // Files go when the changes are applied.
    form.btnOk.Click();
    EXPECT_NE(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES) << "Remove keeps the file";
    EXPECT_EQ(GetFileAttributesW(deleted.c_str()), INVALID_FILE_ATTRIBUTES) << "Delete File deletes it";
    // One question for each of the two removals; applying with OK asks nothing further.
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_EQ(answerer.Seen()[0].Text, L"Are you sure you want to remove the selected plugins?");
}

TEST_F(MenusTest, ALockedClipboardIsReportedInsteadOfCopyingNothingSilently)
{
    CreateWithEntries();
    // Both are manual-reset events that start unsignalled. "opened" tells the test that the
    // clipboard is held, and "done" tells the holder to let go.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Another thread holds the clipboard open, as another program would.
    std::thread holder([&] {
        OpenClipboard(nullptr);
        SetEvent(opened);
        // The wait is limited to ten seconds, so the clipboard is released even if "done" is never
        // set. Opening and closing both happen on this thread, because the clipboard has to be
        // closed by the thread that opened it.
        WaitForSingleObject(done, 10000);
        CloseClipboard();
    });
    // Without this wait the copy could run before the holder has the clipboard, and would then
    // succeed.
    WaitForSingleObject(opened, 10000);
    {
        testsupport::TBoxAnswerer answerer(IDOK);
        Form().mniEditItems.CopyAll->Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].Text,
                  L"Cannot copy to the clipboard.\r\n\r\nThe clipboard is in use by another program.");
    }
    SetEvent(done);
    // Joining ensures that the clipboard is closed before the second copy, and that the thread has
    // finished with both events before their handles are closed.
    holder.join();
    CloseHandle(opened);
    CloseHandle(done);

    // No box is expected this time, but the answerer is still needed: should one appear, it is
    // answered and recorded, and the test fails instead of hanging.
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().mniEditItems.CopyAll->Click();
    EXPECT_TRUE(answerer.Seen().empty()) << "a free clipboard takes the copy";
}

} // namespace

namespace {

// Removes the stored tool list around each test, so that every window here starts with the default
// tools and no edited list is left for other tests.
class ToolsMenuTest : public MenusTest {
protected:
    void SetUp() override
    {
        // The value is deleted after the base setup but before the test creates its window, which
        // is when a stored list could still take effect.
        MenusTest::SetUp();
        testsupport::DeleteSettingsValue(L"Tools");
    }
    void TearDown() override
    {
        // The base goes first, so that a tool list written while the window is torn down is
        // deleted as well.
        MenusTest::TearDown();
        testsupport::DeleteSettingsValue(L"Tools");
    }
    std::vector<std::wstring> OpenTools()
    {
        // The tools are put into the menu when it opens, so reading the rows without this would
        // give the previous state.
        Open(Form().mniTools);
        return Rows(*Form().mniTools);
    }
};

TEST_F(ToolsMenuTest, ToolsMenuListsTheEnabledToolsAfterEachChange)
{
    CreateWithEntries();
    const std::vector<std::wstring> kept = {L"Extras #-1", L"Check Add-ins... #-1", L"- #-1",
                                            L"External Tools... #-1"};
    auto with = [&](std::vector<std::wstring> Tools) {
        std::vector<std::wstring> rows = kept;
        rows.insert(rows.end(), Tools.begin(), Tools.end());
        return rows;
    };
    ASSERT_NE(ExternalTools, nullptr);
    // With no stored list there are three default tools. The first has Tag 0, which Rows leaves
    // out, so its row carries no number.
    EXPECT_EQ(OpenTools(), with({L"-", L"Run RAD Studio 10.3", L"Run Delphi 10.3 #1", L"Run C++Builder 10.3 #2"}));

    // Switched off, added, a separator: rebuilt each time the menu opens.
    ExternalTools->SetEnabled(ExternalTools->GetItem(1), false);
    TToolData separator;
    separator.Enabled = true;
    separator.Separator = true;
    ExternalTools->Add(separator);
    TToolData mine;
    mine.Enabled = true;
    mine.Caption = L"Mine";
    mine.Command = L"mine.exe";
    ExternalTools->Add(mine);
    EXPECT_EQ(OpenTools(), with({L"-", L"Run RAD Studio 10.3", L"Run C++Builder 10.3 #2", L"- #3", L"Mine #4"}));
    // An "&" in a title shows as "&": doubled in the item's caption.
    TToolData ampersand = mine;
    ampersand.Caption = L"R&D Tools";
    ExternalTools->Add(ampersand);
    OpenTools();
    // Reads Caption directly, because the rows pass through PlainCaption, which deals with "&"
    // itself.
    EXPECT_EQ(Form().mniTools->Items(Form().mniTools->Count() - 1)->Caption, L"R&&D Tools");
    // Drops the ampersand tool, leaving five. MoveUp(4) puts "Mine" at 3 and the separator at 4;
    // deleting item 0 shifts all down by one. Delphi is then 0 and still off, C++Builder 1, "Mine"
    // 2 and the separator 3.
    ExternalTools->Delete(ExternalTools->Count() - 1);
    ExternalTools->MoveUp(4);
    ExternalTools->Delete(0);
    EXPECT_EQ(OpenTools(), with({L"-", L"Run C++Builder 10.3 #1", L"Mine #2", L"- #3"}));

    // Nothing shown: not even the separator.
    for (int i = 0; i < ExternalTools->Count(); ++i)
        ExternalTools->SetEnabled(ExternalTools->GetItem(i), false);
    EXPECT_EQ(OpenTools(), kept);
    // An empty list has to look the same as one with every tool switched off.
    while (ExternalTools->Count() > 0)
        ExternalTools->Delete(0);
    EXPECT_EQ(OpenTools(), kept);
}

TEST_F(ToolsMenuTest, AToolItemStartsItsToolAndExtrasOpensTheExtras)
{
    CreateWithEntries();
    TMainForm& form = Form();
    int extras = 0;
    // The hook replaces the Extras window, so the click only counts. It refers to the local
    // "extras" and must not be called once the test has ended.
    MainFormHooks.ShowExtras = [&] {
        ++extras;
        return false;
    };
    form.mniToolsExtras->Click();
    EXPECT_EQ(extras, 1);

    // The tray's copy of the list, with its own handler.
    TPopupMenu tray;
    // Tag -1 marks an item that filling the menu leaves in place. The count of five below is this
    // item, a separator and the three default tools.
    tray.Add(L"Kept", -1);
    std::vector<int> tags;
    form.BuildToolsMenu(tray, [&](TComponent* Sender) { tags.push_back(Sender->Tag); });
    ASSERT_EQ(tray.Count(), 5);
    // Item 4 is the third tool, which has Tag 2. The handler passed in runs instead of the
    // window's own, so this click starts no program.
    tray.Items(4)->Click();
    EXPECT_EQ(tags, std::vector<int>{2});

    OpenTools();
    TMenuItem* cbuilder = form.mniTools->Items(form.mniTools->Count() - 1);
    ASSERT_EQ(cbuilder->Caption, L"Run C++Builder 10.3");
    cbuilder->Click();
    HWND studio = nullptr;
    // The program starts on its own time, so its window is looked for every 20 ms for up to 30
    // seconds. Subtracting unsigned tick counts stays correct even if the counter wraps around.
    for (DWORD start = GetTickCount(); !studio && GetTickCount() - start < 30000; Sleep(20))
        studio = FindWindowW(L"TAppBuilder", nullptr);
    ASSERT_NE(studio, nullptr);
    const std::vector<standin::BdsStart> starts = standin::ReadBdsStarts(Installation().BinDir());
    // Exactly one start also confirms that the click in the tray copy above launched nothing.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].CommandLine.ends_with(L" -pCBuilder")) << testing::PrintToString(starts[0].CommandLine);
    DWORD process = 0;
    GetWindowThreadProcessId(studio, &process);
    // The handle is taken before the window is asked to close, while the process ID still belongs
    // to this process. It is null if the process has already gone, and then there is nothing to
    // wait for.
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    PostMessageW(studio, WM_CLOSE, 0, 0);
    if (handle) {
        EXPECT_EQ(WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
        CloseHandle(handle);
    }
}

} // namespace

namespace {

// Every level of every menu gives each item its own access key: two items
// of one letter would have the key open the first and never the second.
void ExpectDistinctAccessKeys(const TMenuItem& Menu, const std::wstring& Path)
{
    // A new map for every level: the same letter may be used again in a submenu, only not among
    // its siblings.
    std::map<wchar_t, std::wstring> seen;
    for (int i = 0; i < Menu.Count(); ++i) {
        const TMenuItem& item = *Menu.Items(i);
        const std::wstring& caption = item.Caption;
        // Stepping by two jumps over the character after the "&". In "R&&D" the pair at 1 is
        // skipped and the search resumes at "D", so a doubled "&" is not taken for an access key.
        for (std::size_t at = caption.find(L'&'); at != std::wstring::npos; at = caption.find(L'&', at + 2)) {
            if (at + 1 >= caption.size() || caption[at + 1] == L'&')
                continue;
            // Lower case on both sides, since "&File" and "&find" would answer to the same key.
            const wchar_t key = static_cast<wchar_t>(std::towlower(caption[at + 1]));
            // emplace keeps the first entry when the key is taken, so "other" points to the
            // earlier caption and the message can name both items.
            const auto [other, added] = seen.emplace(key, caption);
            EXPECT_TRUE(added) << "in " << testing::PrintToString(Path) << ": " << testing::PrintToString(caption)
                               << " and " << testing::PrintToString(other->second);
            break;
        }
        // Descends whether or not the item has an access key of its own. Items without one, such
        // as separators, pass without a check.
        ExpectDistinctAccessKeys(item, Path + L" > " + caption);
    }
}

TEST_F(MenusTest, EveryMenuLevelGivesEachItemItsOwnAccessKey)
{
    // The menus are checked as created, without being opened, so the tools and recent files filled
    // in at opening are not covered here.
    CreateWithEntries();
    ExpectDistinctAccessKeys(Form().mnuMain, L"main menu");
    ExpectDistinctAccessKeys(Form().mnuPlugins, L"list's popup menu");
    ExpectDistinctAccessKeys(Form().mnuTray, L"tray menu");
}

} // namespace
