// The plugin list in the main window: column sort, the context menu on the
// check box, double click and keys, the empty text, Escape.
#include "mainformFixture.h"

#include <commctrl.h>

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkDialogs.h"

using standin::PluginList;

namespace {

const std::wstring Ide = L"Ide";
const std::wstring Alpha = L"Alpha";
const std::wstring Beta = L"Beta";
const std::wstring Personal = L"[Delphi] Aardvark";
const std::wstring Expert = L"Zexpert";

class ListTest : public MainFormTest {
protected:
    // One IDE package, three design time packages (one of the Delphi
    // personality, whose caption would sort first) and one expert.
    void CreateWithEntries()
    {
        Add(PluginList::KnownIDEPackages, L"", L"D:\\Lib\\ide.bpl", Ide);
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\zeta.bpl", Alpha);
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\alpha.bpl", Beta);
        Add(PluginList::KnownPackages, standin::DelphiSubKey, L"D:\\Lib\\mid.bpl", L"Aardvark");
        Add(PluginList::Experts, L"", Expert, L"D:\\Lib\\expert.dll");
        CreateMainForm();
    }

    void ClickHeader(int Column)
    {
        const HWND header = reinterpret_cast<HWND>(Form().lstPlugins.Perform(LVM_GETHEADER));
        RECT rect{};
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&rect));
        testsupport::ClickAt(header, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        testsupport::Pump();
    }

    // A point (list client coordinates) on an item's check box.
    POINT StateIconPoint(int Item)
    {
        TListView& list = Form().lstPlugins;
        const RECT bounds = list.ItemRect(Item, LVIR_BOUNDS);
        const int y = (bounds.top + bounds.bottom) / 2;
        for (int x = bounds.left; x < bounds.right; ++x)
            if (list.GetHitTestInfoAt(x, y) == htOnStateIcon)
                return {x + 2, y};
        ADD_FAILURE() << "no check box found";
        return {0, 0};
    }

    POINT LabelPoint(int Item)
    {
        const RECT label = Form().lstPlugins.ItemRect(Item, LVIR_LABEL);
        return {label.left + 10, (label.top + label.bottom) / 2};
    }

    // Sends the list's context menu message for a client point; answers
    // whether the popup menu was about to show (it is closed at once).
    bool RightClick(POINT Client)
    {
        POINT screen = Client;
        ClientToScreen(Form().lstPlugins.Handle(), &screen);
        return ContextMenu(MAKELPARAM(screen.x, screen.y));
    }

    // The same for a context menu message's position (-1: from the keyboard).
    bool ContextMenu(LPARAM Position)
    {
        bool popped = false;
        const TNotifyEvent prepare = Form().mnuPlugins.OnPopup;
        Form().mnuPlugins.OnPopup = [&](TComponent* Sender) {
            popped = true;
            prepare(Sender);
            PostMessageW(Form().Handle(), WM_CANCELMODE, 0, 0);
        };
        SendMessageW(Form().Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Form().lstPlugins.Handle()),
                     Position);
        Form().mnuPlugins.OnPopup = prepare;
        testsupport::Pump();
        return popped;
    }

    void PressKey(WORD Key, bool Control = false)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = Control ? 0x80 : 0;
        SetKeyboardState(keys);
        Form().lstPlugins.SetFocus();
        PostMessageW(Form().lstPlugins.Handle(), WM_KEYDOWN, Key, 1);
        testsupport::Pump();
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }

    void DoubleClick(POINT Client)
    {
        const HWND list = Form().lstPlugins.Handle();
        SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(Client.x, Client.y));
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(Client.x, Client.y));
        testsupport::Pump();
    }

    void Select(int Item)
    {
        Form().lstPlugins.ClearSelection();
        Form().lstPlugins.SetSelected(Item, true);
    }
};

TEST_F(ListTest, HeaderClicksSortDescriptionDescendingFirstAndFileNameAscendingFirst)
{
    CreateWithEntries();
    // After loading: ascending by description, a personality's entries after
    // those without one, the groups in their order.
    ASSERT_EQ(Captions(), (std::vector<std::wstring>{Ide, Alpha, Beta, Personal, Expert}));
    EXPECT_EQ(Form().lstPlugins.Columns[0].Tag, 1);

    struct TStep {
        int Column;
        std::vector<std::wstring> Order;
    };
    const TStep steps[] = {
        {0, {Ide, Personal, Beta, Alpha, Expert}}, // descending: the personality first
        {0, {Ide, Alpha, Beta, Personal, Expert}}, // and back
        {1, {Ide, Beta, Personal, Alpha, Expert}}, // alpha.bpl, mid.bpl, zeta.bpl
        {1, {Ide, Alpha, Personal, Beta, Expert}},
        {0, {Ide, Alpha, Beta, Personal, Expert}}, // another column starts ascending
    };
    for (const TStep& step : steps) {
        ClickHeader(step.Column);
        EXPECT_EQ(Captions(), step.Order) << "column " << step.Column;
        // The records follow the new order, counted per group.
        for (int item = 1; item <= 3; ++item)
            EXPECT_EQ(Plugins->ItemPlugin(item)->ListIndex, item - 1);
    }
}

// The sorted column shows the arrow, and the next window sorts as the user
// left it.
TEST_F(ListTest, TheSortShowsItsArrowAndIsKeptForTheNextRun)
{
    CreateWithEntries();
    bool ascending = false;
    EXPECT_EQ(Form().lstPlugins.SortArrowColumn(&ascending), 0);
    EXPECT_TRUE(ascending) << "the groups' own order: ascending by description";
    ClickHeader(1);
    ClickHeader(1);
    EXPECT_EQ(Form().lstPlugins.SortArrowColumn(&ascending), 1);
    EXPECT_FALSE(ascending);
    const std::vector<std::wstring> order = Captions();
    EXPECT_EQ(order, (std::vector<std::wstring>{Ide, Alpha, Personal, Beta, Expert}));

    DestroyMainForm();
    CreateMainForm();
    EXPECT_EQ(Captions(), order);
    EXPECT_EQ(Form().lstPlugins.SortArrowColumn(&ascending), 1);
    EXPECT_FALSE(ascending);
    // A click goes on from there: ascending by file name.
    ClickHeader(1);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{Ide, Beta, Personal, Alpha, Expert}));
}

// Tab goes filter, list, buttons; the label's mnemonic reaches the list,
// which has the focus at start and a focused item with it.
TEST_F(ListTest, TheKeyboardGoesFilterListButtonsAndEveryButtonHasItsMnemonic)
{
    CreateWithEntries();
    TMainForm& form = Form();
    const HWND window = form.Handle();
    EXPECT_EQ(GetFocus(), form.lstPlugins.Handle());
    EXPECT_GE(form.lstPlugins.ItemFocused(), 0);
    EXPECT_EQ(GetNextDlgTabItem(window, nullptr, FALSE), form.edtFilter.Handle());
    EXPECT_EQ(GetNextDlgTabItem(window, form.edtFilter.Handle(), FALSE), form.lstPlugins.Handle());
    // Without changes the OK buttons are off: Extras, then Cancel.
    EXPECT_EQ(GetNextDlgTabItem(window, form.lstPlugins.Handle(), FALSE), form.btnExtras.Handle());
    EXPECT_EQ(GetWindow(form.lblPlugins.Handle(), GW_HWNDNEXT), form.lstPlugins.Handle());
    for (TButton* button : {&form.btnExtras, &form.btnDelphi, &form.btnBuilder, &form.btnOk, &form.btnCancel})
        EXPECT_NE(button->Caption().find(L'&'), std::wstring::npos) << testing::PrintToString(button->Caption());
    EXPECT_EQ(form.lblPlugins.Caption(), L"&Plugins:");
}

TEST_F(ListTest, ARightClickOnACheckBoxOpensNoMenuButOneOnTheRowDoes)
{
    CreateWithEntries();
    EXPECT_FALSE(RightClick(StateIconPoint(1)));
    EXPECT_TRUE(RightClick(LabelPoint(1)));
    // From the keyboard (no mouse position) the menu opens too.
    EXPECT_TRUE(ContextMenu(-1));
}

TEST_F(ListTest, DoubleClickAndEnterShowTheSelectedFilesProperties)
{
    CreateWithEntries();
    std::vector<TNameList> shown;
    Plugins->Hooks.ShowFileProperties = [&](const TNameList& Files) { shown.push_back(Files); };
    TListView& list = Form().lstPlugins;

    PressKey(VK_RETURN);
    EXPECT_TRUE(shown.empty()) << "no selection, nothing to show";

    Select(2);
    PressKey(VK_RETURN);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], TNameList{L"D:\\Lib\\alpha.bpl"});

    // A double click on the row; another below the rows opens nothing.
    DoubleClick(LabelPoint(2));
    EXPECT_EQ(shown.size(), 2u);
    DoubleClick({20, list.ClientHeight() - 5});
    EXPECT_EQ(shown.size(), 2u);
}

struct TRemoveCase {
    UINT Answer;
    int ItemsLeft;
};

class RemoveKeyTest : public ListTest, public testing::WithParamInterface<TRemoveCase> {};

TEST_P(RemoveKeyTest, DeleteAsksAndRemovesOnYesWithoutDeletingTheFile)
{
    CreateWithEntries();
    PressKey(VK_DELETE);
    EXPECT_EQ(Form().lstPlugins.Count(), 5) << "nothing selected: no question";

    Select(2);
    testsupport::TBoxAnswerer answerer(GetParam().Answer);
    PressKey(VK_DELETE);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text, L"Are you sure you want to remove the selected plugins?");
    EXPECT_EQ(answerer.Seen()[0].Caption, L"D10.3 Vorlane");
    EXPECT_EQ(Form().lstPlugins.Count(), GetParam().ItemsLeft);
    const bool removed = GetParam().ItemsLeft == 4;
    EXPECT_EQ(Plugins->Changed(), removed);
    EXPECT_EQ(Form().btnOk.Enabled(), removed);
    EXPECT_EQ(IndexOfCaption(Beta) < 0, removed);
    if (removed) {
        const TPluginGroup& design = Plugins->Groups(pgtDesign);
        for (int i = 0; i < design.Count(); ++i)
            EXPECT_FALSE(design.Items(i)->DeleteFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RemoveKeyTest, testing::Values(TRemoveCase{IDYES, 4}, TRemoveCase{IDNO, 5}));

TEST_F(ListTest, CtrlASelectsAllAndCtrlCCopiesTheSelectedLines)
{
    CreateWithEntries();
    PressKey('A', true);
    EXPECT_EQ(Form().lstPlugins.SelCount(), 5);

    Select(IndexOfCaption(Beta));
    ASSERT_TRUE(SetClipboardText(L"before"));
    PressKey('C', true);
    std::wstring text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, L"True\tBeta\tD:\\Lib\\alpha.bpl");
}

TEST_F(ListTest, HidingEveryGroupLeavesAnEmptyListThatShowsItsText)
{
    CreateWithEntries();
    TMainForm& form = Form();
    for (TMenuItem* item : {form.mniViewIDEPackages, form.mniViewDesignTimePackages, form.mniViewExperts}) {
        Open(form.mniView);
        ASSERT_TRUE(item->Checked);
        item->Click();
    }
    EXPECT_TRUE(Options->PluginGroups().Empty());
    EXPECT_EQ(form.lstPlugins.Count(), 0);
    EXPECT_EQ(Plugins->Count(), 5) << "the records stay";

    // This list view never asks for the empty markup: the text is drawn
    // over its background in the window text colour.
    TListView& list = form.lstPlugins;
    list.Invalidate(true);
    list.Update();
    EXPECT_FALSE(list.AsksForEmptyMarkup());
    RECT client{};
    GetClientRect(list.Handle(), &client);
    HDC window = GetDC(list.Handle());
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    int textPixels = 0;
    for (int y = client.top; y < client.bottom / 3; ++y)
        for (int x = client.left; x < client.right; x += 2)
            textPixels += GetPixel(window, x, y) == text ? 1 : 0;
    ReleaseDC(list.Handle(), window);
    EXPECT_GT(textPixels, 20);

    // Where the list view does ask, the answer is the centred text.
    NMLVEMPTYMARKUP markup{};
    markup.hdr.hwndFrom = list.Handle();
    markup.hdr.idFrom = static_cast<UINT_PTR>(list.ControlId());
    markup.hdr.code = LVN_GETEMPTYMARKUP;
    EXPECT_EQ(SendMessageW(form.Handle(), WM_NOTIFY, markup.hdr.idFrom, reinterpret_cast<LPARAM>(&markup)), 1);
    EXPECT_EQ(markup.dwFlags, static_cast<DWORD>(EMF_CENTERED));
    EXPECT_STREQ(markup.szMarkup, L"There are no plugins to display");
}

struct TEscapeCase {
    bool CloseToTray;
    bool Ends;
};

class EscapeTest : public ListTest, public testing::WithParamInterface<TEscapeCase> {};

TEST_P(EscapeTest, EscapeClosesTheWindowOrHidesItToTheTray)
{
    CreateWithEntries();
    Options->SetShowTrayIcon(GetParam().CloseToTray);
    Options->SetCloseToTray(true);
    Application.MainForm = &Form();
    PressKey(VK_ESCAPE);
    EXPECT_EQ(QuitPosted(), GetParam().Ends);
    // Closing to the tray hides the window and the program runs on.
    EXPECT_EQ(IsWindowVisible(Form().Handle()) != FALSE, !GetParam().CloseToTray);
}

INSTANTIATE_TEST_SUITE_P(Tray, EscapeTest, testing::Values(TEscapeCase{false, true}, TEscapeCase{true, false}));

} // namespace
