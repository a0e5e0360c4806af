// The menus: states computed when a menu opens (WM_INITMENUPOPUP), the
// Reopen list, the F5 shortcut, Copy All from the popup, the update address.
#include "mainformFixture.h"

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitRegistry.h"
#include "startup/unitStartup.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkDialogs.h"

using standin::PluginList;

namespace {

class MenusTest : public MainFormTest {
protected:
    // Two design time packages, one switched off, and one expert.
    void CreateWithEntries()
    {
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        Add(PluginList::DisabledPackages, L"", L"D:\\Lib\\off.bpl", L"Off");
        Add(PluginList::Experts, L"", L"Expert", L"D:\\Lib\\expert.dll");
        CreateMainForm();
    }

    void Select(const std::vector<std::wstring>& Captions)
    {
        TListView& list = Form().lstPlugins;
        list.ClearSelection();
        for (const std::wstring& caption : Captions)
            list.SetSelected(IndexOfCaption(caption), true);
    }

    // The states of a selection menu's items, in a fixed order.
    static std::vector<bool> States(const TSelectionMenu& Items)
    {
        return {Items.Enable->Enabled, Items.Disable->Enabled, Items.Remove->Enabled, Items.RemoveAnd->Enabled,
                Items.Copy->Enabled,   Items.Select->Enabled,  Items.InvertSelection->Enabled,
                Items.Favorites->Enabled};
    }
    static std::vector<bool> CopyStates(const TSelectionMenu& Items)
    {
        return {Items.CopyAll->Enabled, Items.CopySelected->Enabled, Items.CopyDescription->Enabled,
                Items.CopyFileName->Enabled};
    }
    static std::vector<std::wstring> ChildCaptions(const TMenuItem& Item)
    {
        std::vector<std::wstring> captions;
        for (int i = 0; i < Item.Count(); ++i)
            captions.push_back(PlainCaption(Item.Items(i)->Caption));
        return captions;
    }
};

struct TSelectionCase {
    const char* Name;
    std::vector<std::wstring> Selected;
    std::vector<bool> States;     // Enable, Disable, Remove, Remove And, Copy, Select, Invert, Favorites
    std::vector<bool> CopyStates; // All, Selected, Description, File Name
};

class SelectionMenuTest : public MenusTest, public testing::WithParamInterface<TSelectionCase> {};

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
    EXPECT_FALSE(items.SelectDefault->Enabled);
    EXPECT_TRUE(items.SelectUser->Enabled);
    EXPECT_TRUE(items.SelectNonexistent->Enabled);
    Open(items.Favorites);
    EXPECT_TRUE(items.FavoritesAdd->Enabled);
    EXPECT_FALSE(items.FavoritesDelete->Enabled);
    items.FavoritesAdd->Click();
    Open(items.Favorites);
    EXPECT_FALSE(items.FavoritesAdd->Enabled);
    EXPECT_TRUE(items.FavoritesDelete->Enabled);

    // A hidden group cannot be selected; everything selected leaves no "All".
    Open(form.mniView);
    form.mniViewExperts->Click();
    Select({L"On", L"Off"});
    Open(items.Select);
    EXPECT_FALSE(items.SelectExperts->Enabled);
    EXPECT_FALSE(items.SelectAll->Enabled);
    // The popup lists Required before User.
    const TMenuItem& popupSelect = *form.mniPluginsItems.Select;
    EXPECT_LT(popupSelect.IndexOf(form.mniPluginsItems.SelectRequired),
              popupSelect.IndexOf(form.mniPluginsItems.SelectUser));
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

    ToggleByUser(IndexOfCaption(L"On"));
    Options->SetShowTrayIcon(true);
    Open(form.mniFile);
    EXPECT_TRUE(form.mniFileRevert->Enabled);
    EXPECT_EQ(PlainCaption(form.mniFileExit->Caption), L"Close");

    // F5 reverts to the registry.
    form.lstPlugins.SetFocus();
    PostMessageW(form.lstPlugins.Handle(), WM_KEYDOWN, VK_F5, 1);
    testsupport::Pump();
    EXPECT_FALSE(Plugins->Changed());
    EXPECT_TRUE(form.lstPlugins.Checked(IndexOfCaption(L"On")));

    // Nothing to save without entries.
    Select({L"On", L"Off", L"Expert"});
    Plugins->DeleteSelection(false);
    Open(form.mniFile);
    EXPECT_FALSE(form.mniFileSaveAs->Enabled);
}

TEST_F(MenusTest, ReopenNeverListsTheShownFile)
{
    CreateWithEntries();
    TMainForm& form = Form();
    const std::wstring first = Scratch() + L"\\first.vorpl";
    const std::wstring shown = Scratch() + L"\\R&D.vorpl";
    Plugins->SaveToFile(shown);
    ASSERT_EQ(Plugins->FileName(), shown);
    Open(form.mniFile);
    EXPECT_FALSE(form.mniFileReopen->Enabled) << "only the shown file is recent";

    Plugins->SaveToFile(first);
    ASSERT_TRUE(Plugins->LoadFromFile(shown));
    EXPECT_EQ(form.Caption(), L"R&D.vorpl - D10.3 Vorlane");
    Open(form.mniFile);
    EXPECT_TRUE(form.mniFileReopen->Enabled);
    Open(form.mniFileReopen);
    EXPECT_EQ(ChildCaptions(*form.mniFileReopen), (std::vector<std::wstring>{first, L"-", L"Clear"}));
    EXPECT_EQ(form.mniFileReopen->Items(0)->Tag, 1);

    // The registry shown: both files are listed, "&" doubled for the menu.
    Plugins->RevertToRegistry();
    Open(form.mniFileReopen);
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
    ASSERT_TRUE(SetClipboardText(L"before"));
    form.mniPluginsItems.CopyAll->Click();
    std::wstring text;
    ASSERT_TRUE(GetClipboardText(text));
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
    EXPECT_EQ(UpdateUrl(), L"https://example.net/news");
    TRegKey key;
    ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, VorlaneKey, key));
    RegDeleteValueW(key, UpdateUrlValueName);
    EXPECT_EQ(UpdateUrl(), DefaultUpdateUrl);
}

} // namespace
