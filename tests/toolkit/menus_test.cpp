// Menus on a real window: states computed when the parent opens, Tags,
// separators, commands and shortcut keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/toolkitSupport.h"
#include "toolkit/tkForms.h"

namespace {

// One entry as the native menu holds it, so the tests compare what Windows would draw and not what
// the TMenuItem objects say.
struct TShownItem {
    std::wstring Text;
    UINT State;
    UINT Type;
};

// Walks the native menu by position and does not descend into submenus. An item that was left out
// of the native menu is missing here, even though its TMenuItem still exists.
std::vector<TShownItem> ShownItems(HMENU menu)
{
    std::vector<TShownItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        // One less than the buffer, so the zeroed last element always ends the text. The call
        // overwrites cch, which is why info is set up afresh for each item.
        info.cch = 127;
        // TRUE looks the item up by position and not by command ID, which also reaches separators
        // and submenus.
        GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
        items.push_back({text, info.fState, info.fType});
    }
    return items;
}

class TMenuForm : public TForm {
public:
    TMainMenu mnuMain;
    TMenuItem* mniFile;
    TMenuItem* mniFileRevert;
    TMenuItem* mniEdit;
    TMenuItem* mniEditCopy;
    TMenuItem* mniEditCopyAll;
    TMenuItem* mniEditCopySelected;
    TPopupMenu mnuPlugins;
    TMenuItem* mniPluginsProperties;

    // Changed and Selected are inputs for the handlers below. Setting them does nothing to an item
    // until the menu above it opens again.
    bool Changed = false;
    int Selected = 0;
    // Names of the handlers in the order they ran, so a test can check the order as well as the
    // calls.
    std::vector<std::wstring> Log;
    std::vector<int> CopyTags;

    TMenuForm() : TForm(nullptr, {.Menu = &mnuMain})
    {
        mniFile = mnuMain.Add(L"File");
        // Runs when the File menu opens, not when an entry is chosen. It may name mniFileRevert
        // before that is assigned, since the member is read only when the handler runs.
        mniFile->OnClick = [this](TComponent*) {
            Log.push_back(L"mniFileClick");
            mniFileRevert->Enabled = Changed;
        };
        mniFileRevert = mniFile->Add(L"Revert to Registry", 0, ShortCut(VK_F5, 0));
        mniFileRevert->OnClick = [this](TComponent*) { Log.push_back(L"mniFileRevertClick"); };
        mniFile->Add(L"-");
        mniFile->Add(L"Exit");

        mniEdit = mnuMain.Add(L"Edit");
        mniEditCopy = mniEdit->Add(L"Copy");
        mniEditCopy->OnClick = [this](TComponent*) {
            Log.push_back(L"mniEditCopyClick");
            mniEditCopySelected->Enabled = Selected > 0;
        };
        mniEditCopyAll = mniEditCopy->Add(L"All", 0);
        mniEditCopySelected = mniEditCopy->Add(L"Selected", 1);
        // Both items share one handler, which tells them apart by the sender's Tag: 0 for All, 1
        // for Selected.
        for (TMenuItem* item : {mniEditCopyAll, mniEditCopySelected})
            item->OnClick = [this](TComponent* sender) { CopyTags.push_back(sender->Tag); };

        // Separators that lead, trail or follow another are not shown.
        mnuPlugins.Add(L"-");
        mnuPlugins.Add(L"Enable", 1);
        mnuPlugins.Add(L"-");
        mnuPlugins.Add(L"-");
        // Invisible, so the separators on both sides of it meet. Of the nine entries added here,
        // four are shown: Enable, one separator, None and Properties.
        mnuPlugins.Add(L"Hidden")->Visible = false;
        mnuPlugins.Add(L"-");
        TMenuItem* none = mnuPlugins.Add(L"None", 0);
        none->RadioItem = true;
        none->Checked = true;
        mniPluginsProperties = mnuPlugins.Add(L"Properties");
        mniPluginsProperties->Default = true;
        mnuPlugins.Add(L"-");
        // For a popup menu OnPopup takes the part that OnClick has for the menus on the bar.
        mnuPlugins.OnPopup = [this](TComponent*) {
            Log.push_back(L"mnuPluginsPopup");
            mniPluginsProperties->Enabled = Selected > 0;
        };
    }
};

class MenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::InitToolkit();
        Form = CreateForm<TMenuForm>();
        ASSERT_TRUE(Form);
        Form->Show();
        testsupport::Pump();
        // Dropped after the pump, so that handlers run while the form was being shown do not count
        // in a test.
        Form->Log.clear();
    }

    void Opens(TMenuItem* item)
    {
        // Windows sends this message just before it displays a popup. Sending it directly runs the
        // handlers before the call returns, and no menu has to open on the screen.
        SendMessageW(Form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item->Handle()), 0);
    }

    TFormPtr<TMenuForm> Form;
};

TEST_F(MenuTest, TheMenuBarShowsTheTopLevelMenus)
{
    HMENU bar = GetMenu(Form->Handle());
    ASSERT_EQ(bar, Form->mnuMain.Handle());
    auto shown = ShownItems(bar);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, L"File");
    EXPECT_EQ(GetSubMenu(bar, 1), Form->mniEdit->Handle());
}

TEST_F(MenuTest, ParentsPrepareTheirChildrenWhenTheyOpen)
{
    Form->Changed = false;
    Opens(Form->mniFile);
    EXPECT_EQ(Form->Log, std::vector<std::wstring>{L"mniFileClick"});
    auto shown = ShownItems(Form->mniFile->Handle());
    ASSERT_EQ(shown.size(), 3u);
    // The tab parts the caption from the shortcut text, which Windows aligns in a column of its
    // own.
    EXPECT_EQ(shown[0].Text, L"Revert to Registry\tF5");
    EXPECT_TRUE(shown[0].State & MFS_DISABLED);
    EXPECT_TRUE(shown[1].Type & MFT_SEPARATOR);
    EXPECT_EQ(shown[2].Text, L"Exit");

    // The same menu opens a second time, so a state computed once and then kept would fail here.
    Form->Changed = true;
    Opens(Form->mniFile);
    EXPECT_FALSE(ShownItems(Form->mniFile->Handle())[0].State & MFS_DISABLED);
}

TEST_F(MenuTest, PopupShowsItsItemsWithoutStraySeparators)
{
    Form->Selected = 0;
    Opens(&Form->mnuPlugins);
    EXPECT_EQ(Form->Log, std::vector<std::wstring>{L"mnuPluginsPopup"});
    auto shown = ShownItems(Form->mnuPlugins.Handle());
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].Text, L"Enable");
    EXPECT_TRUE(shown[1].Type & MFT_SEPARATOR);
    EXPECT_EQ(shown[2].Text, L"None");
    EXPECT_TRUE(shown[2].Type & MFT_RADIOCHECK);
    EXPECT_TRUE(shown[2].State & MFS_CHECKED);
    EXPECT_EQ(shown[3].Text, L"Properties");
    EXPECT_TRUE(shown[3].State & MFS_DEFAULT);
    EXPECT_TRUE(shown[3].State & MFS_DISABLED);
    EXPECT_EQ(Form->mnuPlugins.DefaultItem(), Form->mniPluginsProperties);
}

TEST_F(MenuTest, ChosenItemsRunTheirHandlerWithTheirTag)
{
    Opens(Form->mniEditCopy);
    // A zero high word marks the command as coming from a menu. The items are chosen in reverse
    // order, so 1 before 0 shows that the Tag follows the item.
    SendMessageW(Form->Handle(), WM_COMMAND, MAKEWPARAM(Form->mniEditCopySelected->Command(), 0), 0);
    SendMessageW(Form->Handle(), WM_COMMAND, MAKEWPARAM(Form->mniEditCopyAll->Command(), 0), 0);
    EXPECT_EQ(Form->CopyTags, (std::vector<int>{1, 0}));
}

TEST_F(MenuTest, RebuildingAfterDeletingDynamicItemsKeepsTheOthers)
{
    // As a Reopen list does: items with Tag -1 survive, the others are rebuilt.
    TMenuItem* reopen = Form->mniFile->Insert(0, L"Reopen");
    reopen->Add(L"-", -1);
    reopen->Add(L"Clear", -1);
    reopen->OnClick = [reopen](TComponent*) {
        // Counts down because Delete moves the later items forward. Going up would skip the item
        // after each deleted one.
        for (int i = reopen->Count() - 1; i >= 0; --i)
            if (reopen->Items(i)->Tag != -1)
                reopen->Delete(i);
        // Both go in at position 0, so the one inserted last comes first: a, b, separator, Clear.
        reopen->Insert(0, L"C:\\b.vorpl", 1);
        reopen->Insert(0, L"C:\\a.vorpl", 0);
    };
    Opens(Form->mniFile);
    // The second round starts with the two file entries of the first. If they were not deleted,
    // six items would be there instead of four.
    for (int round = 0; round < 2; ++round) {
        Opens(reopen);
        auto shown = ShownItems(reopen->Handle());
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_EQ(shown[0].Text, L"C:\\a.vorpl");
        EXPECT_EQ(shown[1].Text, L"C:\\b.vorpl");
        EXPECT_EQ(shown[3].Text, L"Clear");
    }
    EXPECT_EQ(reopen->Count(), 4);
}

TEST_F(MenuTest, ShortcutKeysRunEnabledItemsAfterTheirParentsPrepared)
{
    Form->Changed = false;
    // Posted and then pumped, so the key takes the way through the message queue as a typed one
    // does.
    PostMessageW(Form->Handle(), WM_KEYDOWN, VK_F5, 0);
    testsupport::Pump();
    // The File handler ran first and disabled the item because Changed is false, so its own
    // handler did not follow.
    EXPECT_EQ(Form->Log, std::vector<std::wstring>{L"mniFileClick"});

    Form->Log.clear();
    Form->Changed = true;
    PostMessageW(Form->Handle(), WM_KEYDOWN, VK_F5, 0);
    testsupport::Pump();
    EXPECT_EQ(Form->Log, (std::vector<std::wstring>{L"mniFileClick", L"mniFileRevertClick"}));
}

// A key the focused control handles shows beside the caption but is not
// the menu's to run: an edit box keeps its own Ctrl+C.
TEST_F(MenuTest, AKeyHintShowsButIsNotRunFromTheMenu)
{
    Form->Selected = 1;
    Form->mniEditCopySelected->KeyHint = ShortCut('C', ssCtrl);
    Opens(Form->mniEditCopy);
    auto shown = ShownItems(Form->mniEditCopy->Handle());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Text, L"Selected\tCtrl+C");
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostMessageW(Form->Handle(), WM_KEYDOWN, 'C', 0);
    testsupport::Pump();
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(Form->CopyTags.empty());
}

TEST(ShortCutText, NamesKeysAsMenusShowThem)
{
    EXPECT_EQ(ShortCutToText(ShortCut(VK_F5, 0)), L"F5");
    EXPECT_EQ(ShortCutToText(ShortCut('C', ssCtrl)), L"Ctrl+C");
    // Shift is named before Ctrl, and the key has its short menu name.
    EXPECT_EQ(ShortCutToText(ShortCut(VK_DELETE, ssShift | ssCtrl)), L"Shift+Ctrl+Del");
}

} // namespace
