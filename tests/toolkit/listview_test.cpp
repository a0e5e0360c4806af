// The list view wrapper on a real window: check notifications, sorting,
// hit tests, column clicks, the empty-list text and item custom draw.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/toolkitSupport.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

namespace {

// A report list with check boxes, multiple selection and two columns. Its properties are set in
// the constructor, before CreateForm hands the form to the fixture.
class TListForm : public TForm {
public:
    TListView lstItems{this, {.Bounds = {10, 10, 380, 280}}};

    TListForm() : TForm(nullptr, {.DesignClientWidth = 400, .DesignClientHeight = 300})
    {
        lstItems.Checkboxes = true;
        lstItems.MultiSelect = true;
        lstItems.RowSelect = true;
        lstItems.EmptyText = L"There is nothing to display";
        lstItems.AddColumn(L"Description", 200);
        lstItems.AddColumn(L"File Name", 150);
    }
};

// Unlike the fixtures of the other form tests, this one also shows the form and handles the
// pending messages, so that the list is laid out and drawn before a test clicks on it or paints
// it.
class ListViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::InitToolkit();
        Form = CreateForm<TListForm>();
        ASSERT_TRUE(Form);
        Form->Show();
        testsupport::Pump();
    }

    TListView& List() { return Form->lstItems; }

    // A point on the item's check box, found by hit testing along the row.
    POINT StateIconPoint(int index)
    {
        // The position of the check box depends on the system's metrics, so it is searched for:
        // along the middle of the row, up to 60 pixels from its left edge, until the hit test
        // names the state icon.
        RECT row = List().ItemRect(index);
        int y = (row.top + row.bottom) / 2;
        for (int x = row.left; x < row.left + 60; ++x)
            if (List().GetHitTestInfoAt(x, y) == htOnStateIcon)
                return {x, y};
        // A failure is recorded but the test goes on, with (0, 0) as the point.
        ADD_FAILURE() << "no check box found in item " << index;
        return {0, 0};
    }

    TFormPtr<TListForm> Form;
    // The items store pointers into this array as their data. The values are out of order, so that
    // sorting in either direction has to move something.
    int Values[4] = {30, 10, 40, 20};
};

TEST_F(ListViewTest, OnlyUserClicksOnTheCheckBoxReachTheCheckedHandler)
{
    // Taken by reference, because the address is stored with the item; a copy would give every
    // item the address of the same loop variable.
    for (int& value : Values)
        List().AddItem(L"Item " + std::to_wstring(value), &value);
    std::vector<int> checked;
    auto handler = [&](TListView* sender, int index) {
        EXPECT_EQ(sender, &List());
        checked.push_back(index);
    };
    List().OnItemChecked = handler;

    // The owner's update bracket detaches the handler around its own changes.
    List().BeginUpdate();
    // Checks that a change made in code while the handler is detached is not reported later
    // either, for example when the update ends.
    List().OnItemChecked = nullptr;
    List().SetChecked(1, true);
    List().OnItemChecked = handler;
    List().EndUpdate();
    EXPECT_TRUE(List().Checked(1));
    EXPECT_TRUE(checked.empty());

    // A real click at the check box both changes the state and calls the handler, once and with
    // the item's index.
    testsupport::ClickAt(List().Handle(), StateIconPoint(2));
    EXPECT_EQ(checked, std::vector<int>{2});
    EXPECT_TRUE(List().Checked(2));

    // A click on the caption selects but does not check.
    RECT label = List().ItemRect(3, LVIR_LABEL);
    // Five pixels into the label, at half its height, so clear of the check box.
    POINT onLabel{label.left + 5, (label.top + label.bottom) / 2};
    EXPECT_NE(List().GetHitTestInfoAt(onLabel.x, onLabel.y) & (htOnItem | htOnLabel), 0u);
    testsupport::ClickAt(List().Handle(), onLabel);
    // Still the single entry of the earlier click: this one selected item 3 and reported nothing.
    EXPECT_EQ(checked, std::vector<int>{2});
    EXPECT_FALSE(List().Checked(3));
    EXPECT_TRUE(List().Selected(3));
}

// The handler as the program's update bracket treats it: detached while it
// runs and attached again. What it captured must live until it returns.
TEST_F(ListViewTest, TheCheckedHandlerMayDetachItselfWhileItRuns)
{
    List().AddItem(L"Item", &Values[0]);
    // These are static so that both handlers can use them without capturing. The first handler
    // replaces itself while running, and anything reached through its captures would depend on
    // those still being alive.
    static TListView* list;
    // Watches the captured object without owning it: it expires as soon as the last shared owner
    // is gone.
    static std::weak_ptr<int> captured;
    static std::vector<std::wstring> log;
    list = &List();
    log.clear();
    auto owned = std::make_shared<int>(0);
    captured = owned;
    List().OnItemChecked = [owned](TListView*, int) {
        list->OnItemChecked = nullptr;
        log.push_back(captured.expired() ? L"captures gone" : L"first");
        list->OnItemChecked = [](TListView*, int) { log.push_back(L"attached again"); };
    };
    // Leaves the handler's own copy as the only owner, so the weak pointer expires exactly when
    // the handler's captures are destroyed.
    owned.reset();

    POINT box = StateIconPoint(0);
    testsupport::ClickAt(List().Handle(), box);
    testsupport::ClickAt(List().Handle(), box);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"first", L"attached again"}));
    // Two clicks toggle the box on and off again, so both reached the list although the handler
    // changed in between.
    EXPECT_FALSE(List().Checked(0));
}

TEST_F(ListViewTest, SortsByComparingTheItemsDataInBothDirections)
{
    for (int& value : Values)
        List().AddItem(std::to_wstring(value), &value);
    // Reads the values through the data pointers in display order, so it follows the items and not
    // their captions.
    auto order = [&] {
        std::vector<int> result;
        for (int i = 0; i < List().Count(); ++i)
            result.push_back(*static_cast<int*>(List().Data(i)));
        return result;
    };
    // The sign of the difference decides: for 30 and 10 it is 20, so 30 goes after 10. The values
    // are small, so the subtraction cannot overflow.
    ASSERT_TRUE(List().SortItems([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); }));
    EXPECT_EQ(order(), (std::vector<int>{10, 20, 30, 40}));
    ASSERT_TRUE(List().SortItems([](void* a, void* b) { return *static_cast<int*>(b) - *static_cast<int*>(a); }));
    EXPECT_EQ(order(), (std::vector<int>{40, 30, 20, 10}));
    // Captions and data moved together.
    EXPECT_EQ(List().ItemCaption(0), L"40");
    // 10 is the smallest value and comes last in descending order, at index 3.
    EXPECT_EQ(List().IndexOfData(&Values[1]), 3);
}

TEST_F(ListViewTest, ItemsKeepTheirDataTextsAndSelection)
{
    // The third argument sets the check box at creation; the second item leaves it out and stays
    // unchecked.
    int index = List().AddItem(L"First", &Values[0], true);
    List().SetSubItem(index, 1, L"$(BDS)\\bin\\first.bpl");
    List().AddItem(L"Second", &Values[1]);
    List().SetSelected(1, true);
    EXPECT_EQ(List().SubItem(0, 1), L"$(BDS)\\bin\\first.bpl");
    EXPECT_TRUE(List().Checked(0));
    EXPECT_FALSE(List().Checked(1));
    EXPECT_EQ(List().SelCount(), 1);
    // Without an argument the search begins at the top. With an index it looks only after that
    // item, and -1 says there is none.
    EXPECT_EQ(List().NextSelected(), 1);
    EXPECT_EQ(List().NextSelected(1), -1);
    List().SelectAll();
    EXPECT_EQ(List().SelCount(), 2);
    List().ClearSelection();
    EXPECT_EQ(List().SelCount(), 0);
    EXPECT_TRUE(List().DeleteItem(0));
    // Deleting the first item moves the second to index 0, and its data moves with it.
    EXPECT_EQ(List().Data(0), &Values[1]);
}

TEST_F(ListViewTest, ColumnClicksAndContextPopupReachTheirHandlers)
{
    List().AddItem(L"Item", &Values[0]);
    int clicked = -1;
    List().OnColumnClick = [&](TListView*, int column) { clicked = column; };
    // The header is a window of its own inside the list, and the rectangle of its item is in its
    // own client coordinates, so the click goes to the header and not to the list.
    auto header = reinterpret_cast<HWND>(List().Perform(LVM_GETHEADER));
    RECT second{};
    Header_GetItemRect(header, 1, &second);
    testsupport::ClickAt(header, {(second.left + second.right) / 2, (second.top + second.bottom) / 2});
    EXPECT_EQ(clicked, 1);

    // The list view forwards WM_CONTEXTMENU to the form, which asks the
    // control first; a handled popup shows no menu.
    THitTests where = 0;
    List().OnContextPopup = [&](TComponent*, POINT mouse, bool& handled) {
        where = List().GetHitTestInfoAt(mouse.x, mouse.y);
        handled = true;
    };
    POINT point = StateIconPoint(0);
    // WM_CONTEXTMENU carries screen coordinates, while the handler uses its point for a hit test
    // in the list. Finding the check box there shows that the point was converted back.
    ClientToScreen(List().Handle(), &point);
    SendMessageW(List().Handle(), WM_CONTEXTMENU, WPARAM(List().Handle()), MAKELPARAM(point.x, point.y));
    EXPECT_EQ(where, htOnStateIcon);
}

// Paints the list into a white bitmap and counts dark pixels in the middle
// third of the band under the header, where the centred text goes.
int DarkPixelsUnderHeader(TListView& list)
{
    int width = list.ClientWidth(), height = list.ClientHeight();
    TWindowDC screen(nullptr);
    TOwnedMemoryDC dc(CreateCompatibleDC(screen));
    TOwnedBitmap bitmap(CreateCompatibleBitmap(screen, width, height));
    // Declared after the bitmap and the DC, so it is destroyed before them.
    TSelectObject select(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The list view accepts a DC in wParam and draws into it, so the result does not depend on
    // what covers the window on screen.
    SendMessageW(list.Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc.Get()), 0);
    RECT header{};
    GetWindowRect(reinterpret_cast<HWND>(list.Perform(LVM_GETHEADER)), &header);
    // Only the height is used, so it does not matter that the rectangle is in screen coordinates.
    int top = header.bottom - header.top;
    int dark = 0;
    for (int y = top; y < top + 40; ++y)
        for (int x = width / 3; x < 2 * width / 3; ++x) {
            COLORREF pixel = GetPixel(dc, x, y);
            // Adds 1 for a pixel whose three channels sum to less than 384, an average below 128:
            // (200, 100, 50) makes 350 and counts, while white makes 765 and does not.
            dark += GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 128;
        }
    return dark;
}

TEST_F(ListViewTest, EmptyListShowsItsTextWhereTheListViewDoesNotAskForIt)
{
    if (List().AsksForEmptyMarkup())
        GTEST_SKIP() << "this list view shows the text itself";
    // The limit only tells text from an empty background; the exact number depends on the font.
    EXPECT_GT(DarkPixelsUnderHeader(List()), 20);
    List().AddItem(L"x", &Values[0]);
    // The single item's caption stands at the left, outside the middle third that is counted, so
    // any dark pixel would be left over from the empty text.
    EXPECT_EQ(DarkPixelsUnderHeader(List()), 0);
    List().Clear();
    EXPECT_GT(DarkPixelsUnderHeader(List()), 20);
}

TEST_F(ListViewTest, DrawingAsksForEachItemsImageAndColours)
{
    for (int& value : Values)
        List().AddItem(std::to_wstring(value), &value);
    std::vector<int> drawn, imaged;
    List().OnCustomDrawItem = [&](TListView*, int index, TItemDrawInfo& draw) {
        drawn.push_back(index);
        draw.Bold = index == 0;
        draw.FontColor = clGrayText;
    };
    List().OnGetImageIndex = [&](TListView*, int index) {
        imaged.push_back(index);
        // -1 stands for no image.
        return -1;
    };
    List().Repaint();
    // Compared as sets, because one repaint may ask for the same item more than once and in any
    // order.
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(std::set<int>(imaged.begin(), imaged.end()), (std::set<int>{0, 1, 2, 3}));
}

// Item custom draw changes only what the handler set: other colours stay the
// list view's own (selection included), and every item names its font.
TEST_F(ListViewTest, CustomDrawChangesOnlyWhatTheHandlerSets)
{
    for (int& value : Values)
        List().AddItem(std::to_wstring(value), &value);
    List().OnCustomDrawItem = [](TListView*, int index, TItemDrawInfo& draw) {
        if (index == 1)
            draw.BrushColor = RGB(10, 20, 30);
        if (index == 2) {
            draw.FontColor = clGrayText;
            draw.Bold = true;
        }
    };
    // One DC serves all the items, as in a real paint, so a font selected for one item is still
    // there when the next one comes.
    HDC dc = GetDC(List().Handle());
    const HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
    // Builds the notification the list view would send and passes it straight to the wrapper. The
    // text and background start as (1, 2, 3) and (4, 5, 6), colours easy to recognise, so a field
    // the wrapper left alone can be told from one it set.
    const auto notify = [&](DWORD stage, int item, NMLVCUSTOMDRAW& draw) {
        draw = {};
        draw.nmcd.hdr.hwndFrom = List().Handle();
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = stage;
        draw.nmcd.hdc = dc;
        draw.nmcd.dwItemSpec = DWORD_PTR(item);
        draw.clrText = RGB(1, 2, 3);
        draw.clrTextBk = RGB(4, 5, 6);
        LRESULT result = 0;
        EXPECT_TRUE(List().HandleNotify(draw.nmcd.hdr, result));
        return result;
    };
    NMLVCUSTOMDRAW draw{};
    // The answer to the first stage decides whether the list view sends notifications for the
    // single items at all.
    EXPECT_EQ(notify(CDDS_PREPAINT, -1, draw), CDRF_NOTIFYITEMDRAW);
    const struct {
        COLORREF Back, Text;
        bool Bold;
    } expected[] = {
        {RGB(4, 5, 6), RGB(1, 2, 3), false},
        {RGB(10, 20, 30), RGB(1, 2, 3), false},
        {RGB(4, 5, 6), GetSysColor(COLOR_GRAYTEXT), true},
        {RGB(4, 5, 6), RGB(1, 2, 3), false}, // the list's font again after a bold item
    };
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(item);
        // CDRF_NEWFONT tells the list view that the DC's font was chosen by the handler; it is
        // expected for plain items too.
        EXPECT_EQ(notify(CDDS_ITEMPREPAINT, item, draw), CDRF_NEWFONT);
        EXPECT_EQ(draw.clrTextBk, expected[item].Back);
        EXPECT_EQ(draw.clrText, expected[item].Text);
        LOGFONTW font{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
        // The weight comes from the font now selected in the DC, so this checks what would be
        // drawn with and not just the handler's flag.
        EXPECT_EQ(font.lfWeight >= FW_BOLD, expected[item].Bold);
    }
    // The DC gets its first font back before it is released, so it does not hold on to a font of
    // the list.
    SelectObject(dc, original);
    ReleaseDC(List().Handle(), dc);
}

class TPathForm : public TForm {
public:
    TListView lstItems{this, {.Bounds = {10, 10, 380, 280}}};

    TPathForm() : TForm(nullptr, {.DesignClientWidth = 400, .DesignClientHeight = 300})
    {
        lstItems.RowSelect = true;
        lstItems.AddColumn(L"Name", 120);
        lstItems.AddColumn(L"File", 150).PathEllipsis = true;
    }
};

class PathColumnTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::InitToolkit();
        Form = CreateForm<TPathForm>();
        ASSERT_TRUE(Form);
        Form->Show();
        testsupport::Pump();
    }
    TListView& List() { return Form->lstItems; }
    // The middle of a sub-item's cell, in list client coordinates.
    POINT CellPoint(int Item, int Column)
    {
        RECT cell{LVIR_BOUNDS, Column, 0, 0};
        List().Perform(LVM_GETSUBITEMRECT, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&cell));
        if (Column == 0)
            cell.right = cell.left + List().ColumnWidth(0);
        return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }
    TFormPtr<TPathForm> Form;
};

// A long file name loses its middle, never its own name; the list keeps the
// whole text, which the hint then shows.
TEST_F(PathColumnTest, ALongPathLosesItsMiddleAndTheHintShowsItWhole)
{
    const std::wstring path = L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\Bin\\Packages\\dclacme260.bpl";
    const int item = List().AddItem(L"A very long description that does not fit", nullptr);
    List().SetSubItem(item, 1, path);
    const int shortItem = List().AddItem(L"Short", nullptr);
    List().SetSubItem(shortItem, 1, L"C:\\x.bpl");
    testsupport::Pump();

    EXPECT_EQ(List().SubItem(item, 1), path);
    const std::wstring shown = List().ShownText(item, 1);
    EXPECT_LT(shown.size(), path.size());
    EXPECT_TRUE(shown.ends_with(L"dclacme260.bpl")) << testing::PrintToString(shown);
    EXPECT_NE(shown.find(L"..."), std::wstring::npos);
    EXPECT_TRUE(shown.starts_with(L"C:\\"));
    // The list view itself is given the shortened text.
    wchar_t painted[256] = {};
    LVITEMW request{};
    request.iSubItem = 1;
    request.pszText = painted;
    request.cchTextMax = 256;
    List().Perform(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(std::wstring(painted), shown);

    EXPECT_EQ(List().HintAt(CellPoint(item, 1)), path);
    EXPECT_EQ(List().HintAt(CellPoint(item, 0)), L"A very long description that does not fit");
    EXPECT_EQ(List().HintAt(CellPoint(shortItem, 1)), L"") << "nothing cut, no hint";
    EXPECT_EQ(List().HintAt(CellPoint(shortItem, 0)), L"");

    // Wide enough, the whole name shows.
    List().SetColumnWidth(1, 600);
    EXPECT_EQ(List().ShownText(item, 1), path);
}

// With OnGetText the list keeps no texts of its own: captions and paths are
// asked of the owner as they are shown and read, and a path shortened for
// painting follows the owner's text when it changes.
TEST_F(PathColumnTest, TheOwnerMayKeepTheTextsTheListAsksFor)
{
    struct TRow {
        std::wstring Caption;
        std::wstring Path;
    };
    TRow rows[] = {{L"First", L"C:\\Program Files (x86)\\Embarcadero\\Studio\\20.0\\Bin\\dclfirst260.bpl"},
                   {L"Second", L"D:\\b.bpl"}};
    List().OnGetText = [](TListView* Sender, int Index, int Column) {
        const auto* row = static_cast<const TRow*>(Sender->Data(Index));
        return !row ? std::wstring() : Column == 0 ? row->Caption : row->Path;
    };
    for (TRow& row : rows)
        List().SetSubItem(List().AddItem(L"not kept", &row), 1, L"not kept either");
    testsupport::Pump();

    const auto listText = [this](int Item, int Column) {
        wchar_t text[256] = {};
        LVITEMW request{};
        request.iSubItem = Column;
        request.pszText = text;
        request.cchTextMax = 256;
        List().Perform(LVM_GETITEMTEXTW, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&request));
        return std::wstring(text);
    };
    EXPECT_EQ(List().ItemCaption(0), L"First");
    EXPECT_EQ(listText(1, 0), L"Second") << "the list view itself asks";
    EXPECT_EQ(List().SubItem(0, 1), rows[0].Path);
    const std::wstring shown = List().ShownText(0, 1);
    EXPECT_TRUE(shown.ends_with(L"dclfirst260.bpl") && shown.find(L"...") != std::wstring::npos) << shown.c_str();
    EXPECT_EQ(listText(0, 1), shown);

    rows[0].Path = L"E:\\short.bpl";
    EXPECT_EQ(List().ShownText(0, 1), L"E:\\short.bpl") << "the text the owner has now";
    rows[1].Caption = L"Renamed";
    List().SetItemCaption(1, L"");
    EXPECT_EQ(List().ItemCaption(1), L"Renamed");
    List().Clear();
}

TEST_F(PathColumnTest, TextsStayWithTheirItemsAsOthersGoAndColumnsComeAndGo)
{
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        const int item = List().AddItem(name, nullptr);
        List().SetSubItem(item, 1, std::wstring(L"D:\\") + name + L".bpl");
    }
    List().DeleteItem(0);
    EXPECT_EQ(List().SubItem(0, 1), L"D:\\b.bpl");
    EXPECT_EQ(List().SubItem(1, 1), L"D:\\c.bpl");

    List().InsertColumnAt(1, L"State", 50);
    ASSERT_EQ(List().Columns.size(), 3u);
    EXPECT_EQ(List().Columns[1].Caption, L"State");
    List().SetSubItem(0, 1, L"on");
    EXPECT_EQ(List().SubItem(0, 1), L"on");
    List().DeleteColumn(1);
    EXPECT_EQ(List().Columns.size(), 2u);
    List().Clear();
    EXPECT_EQ(List().Count(), 0);
}

TEST_F(PathColumnTest, TheSortArrowShowsOnOneColumnAtATime)
{
    EXPECT_EQ(List().SortArrowColumn(), -1);
    List().SetSortArrow(1, false);
    bool ascending = true;
    EXPECT_EQ(List().SortArrowColumn(&ascending), 1);
    EXPECT_FALSE(ascending);
    List().SetSortArrow(0, true);
    EXPECT_EQ(List().SortArrowColumn(&ascending), 0);
    EXPECT_TRUE(ascending);
    List().SetSortArrow(-1, true);
    EXPECT_EQ(List().SortArrowColumn(), -1);
}

TEST_F(PathColumnTest, TakingTheFocusGivesTheListAFocusedItem)
{
    List().AddItem(L"first", nullptr);
    List().AddItem(L"second", nullptr);
    EXPECT_EQ(List().ItemFocused(), -1);
    ::SetFocus(Form->Handle());
    List().SetFocus();
    EXPECT_EQ(List().ItemFocused(), 0);
}

} // namespace
