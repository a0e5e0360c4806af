// The model in the real list view: headers, check boxes and the update
// bracket, image indexes, custom draw, order after sorting.
#include "pluginsFixture.h"

#include "settings/unitOptions.h"

#include <commctrl.h>

namespace {

// Registry keys that the tests fill with Put before Load reads them into the model. The known and
// the disabled IDE key both feed the group pgtIDE, and the key an entry comes from decides whether
// it starts switched on. Package keys take the file first and the caption second; Experts takes
// the caption first and the file second.
const std::wstring KnownIDE = StudioPath + L"Known IDE Packages";
const std::wstring DisabledIDE = StudioPath + L"Disabled IDE Packages";
const std::wstring Known = StudioPath + L"Known Packages";
const std::wstring Experts = StudioPath + L"Experts";

using ViewTest = PluginsTest;

// The header shows switched-on entries against the total. One known and one disabled package give
// (1/2), and removing the disabled one leaves (1/1).
TEST_F(ViewTest, HeaderCountsFollowRemovals)
{
    Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\on.bpl", L"On");
    Put(HKEY_CURRENT_USER, DisabledIDE, L"D:\\C\\off.bpl", L"Off");
    Load();
    EXPECT_EQ(Group(pgtIDE).HeaderText(), L"IDE Packages (1/2)");
    // Load sends group messages of its own, so they are dropped here and the count of two below
    // covers just Delete and UpdateHeader.
    GroupMessages().clear();

    Group(pgtIDE).Delete(Find(pgtIDE, L"D:\\C\\off.bpl"), false);
    Group(pgtIDE).UpdateHeader();
    EXPECT_EQ(ItemCount(), 1);
    EXPECT_EQ(ItemText(0, 0), L"On");
    // The header moves to a spare identifier with its new text and back.
    ASSERT_EQ(GroupMessages().size(), 2u);
    // The first message addresses the group by its real identifier and carries both the new text
    // and the spare identifier 0x7FFFFFFF. The second must therefore address the group by the
    // spare one, and it restores pgtIDE without touching the text.
    const TGroupMessage& away = GroupMessages()[0];
    const TGroupMessage& back = GroupMessages()[1];
    EXPECT_EQ(away.Message, UINT(LVM_SETGROUPINFO));
    EXPECT_EQ(away.Id, WPARAM(pgtIDE));
    EXPECT_EQ(away.Mask, UINT(LVGF_HEADER | LVGF_GROUPID));
    EXPECT_EQ(away.Header, L"IDE Packages (1/1)");
    EXPECT_EQ(away.GroupId, 0x7FFFFFFF);
    EXPECT_EQ(back.Message, UINT(LVM_SETGROUPINFO));
    EXPECT_EQ(back.Id, WPARAM(0x7FFFFFFF));
    EXPECT_EQ(back.Mask, UINT(LVGF_GROUPID));
    EXPECT_EQ(back.GroupId, int(pgtIDE));
    EXPECT_EQ(Model().Count(), 1);
}

// Follows a check mark in both directions: a user's toggle has to reach the entry, the header and
// the button update, while a change made under TUpdate must stop at the list view.
TEST_F(ViewTest, AClickOnACheckBoxSwitchesTheEntryButTheProgramsOwnChangesDoNot)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\b.bpl", L"B");
    Load();
    const PPlugin b = Find(pgtDesign, L"D:\\C\\b.bpl");
    const int item = Model().FindListItem(b);
    // B comes second after A, so item 1 proves that the record maps to the right row before that
    // row is toggled.
    ASSERT_EQ(item, 1);
    GroupMessages().clear();

    ToggleCheckByUser(item);
    EXPECT_FALSE(ItemChecked(item));
    EXPECT_FALSE(b->Enabled);
    EXPECT_TRUE(Model().Changed());
    EXPECT_EQ(FButtonUpdates, 1);
    ASSERT_FALSE(GroupMessages().empty());
    // One of the two packages is now off, so the very first group message after the click already
    // carries (1/2).
    EXPECT_EQ(GroupMessages()[0].Header, L"Design Time Packages (1/2)");

    // Inside the bracket a changed check mark is the program's own doing.
    {
        TPlugins::TUpdate update(Model());
        LVITEMW state{};
        state.stateMask = LVIS_STATEIMAGEMASK;
        // State image 2 is the checked box of a list view with check boxes, and 1 the empty one.
        // The message is sent directly, so the list view reports the change just as it would for a
        // click.
        state.state = INDEXTOSTATEIMAGEMASK(2);
        SendMessageW(ListView(), LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
    }
    EXPECT_TRUE(ItemChecked(item));
    EXPECT_FALSE(b->Enabled);
    EXPECT_EQ(FButtonUpdates, 1);

    // The bracket left the box checked while the entry is off. The first toggle clears the box and
    // the entry stays off; the second checks it and switches the entry on. Both count as button
    // updates, which takes the counter from 1 to 3.
    ToggleCheckByUser(item);
    ToggleCheckByUser(item);
    EXPECT_TRUE(b->Enabled);
    EXPECT_EQ(FButtonUpdates, 3);
}

// An image index is the group number times 8 plus marks. The switched-on expert gets 16 + 4, then
// 2 as a favourite and 1 for its missing file, which makes 23. The disabled IDE package has just
// the 1.
TEST_F(ViewTest, TheListAsksForImagesAndGetsTheGroupsBlock)
{
    Put(HKEY_CURRENT_USER, Experts, L"Fav", L"D:\\C\\missing.dll");
    Put(HKEY_CURRENT_USER, StudioPath + L"Disabled IDE Packages", L"D:\\C\\i.bpl", L"I");
    Load();
    Find(pgtExpert, L"Fav")->Favorite = true;
    // Asks the list view rather than the model, so the index has to travel through the control's
    // own request for it.
    const auto image = [this](int item) {
        LVITEMW lvi{};
        lvi.mask = LVIF_IMAGE;
        lvi.iItem = item;
        SendMessageW(ListView(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lvi));
        return lvi.iImage;
    };
    const int expert = Model().FindListItem(Find(pgtExpert, L"Fav"));
    const int ide = Model().FindListItem(Find(pgtIDE, L"D:\\C\\i.bpl"));
    Options->SetMarkFavoritePlugins(true);
    Options->SetMarkNonexistentFiles(true);
    EXPECT_EQ(image(expert), 8 * 2 + 4 + 2 + 1);
    EXPECT_EQ(image(ide), 8 * 0 + 1);
    // Nothing is loaded again after the options change, so the new indexes 20 and 0 show that the
    // marks are worked out at the time of asking.
    Options->SetMarkFavoritePlugins(false);
    Options->SetMarkNonexistentFiles(false);
    EXPECT_EQ(image(expert), 20);
    EXPECT_EQ(image(ide), 0);
}

// Each colour part is shifted separately and held within 0 to 255: 5 - 10 gives 0 and 250 + 10
// gives 255, with no carry into the neighbouring part. A value with the top bit set names a system
// colour, which is looked up before the shift.
TEST(AdjustColorTest, AddsToEachPartAndClamps)
{
    EXPECT_EQ(AdjustColor(RGB(255, 255, 255), -10), RGB(245, 245, 245));
    EXPECT_EQ(AdjustColor(RGB(5, 200, 255), -10), RGB(0, 190, 245));
    EXPECT_EQ(AdjustColor(RGB(250, 0, 128), 10), RGB(255, 10, 138));
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(AdjustColor(0x80000000u | COLOR_WINDOW, 0), window);
}

TEST_F(ViewTest, CustomDrawShadesEveryOtherItemOfAGroupGreysSwitchedOffAndBoldensHighlighted)
{
    Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\1.bpl", L"I1");
    Put(HKEY_CURRENT_USER, DisabledIDE, L"D:\\C\\2.bpl", L"I2");
    Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\3.bpl", L"I3");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\4.bpl", L"D1");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\5.bpl", L"D2");
    Load();
    Options->SetAlternateBackgroundColor(true);
    Options->SetHighlightType(phtUser);
    // With phtUser the entries that are not the IDE's own are bold. Marking I3 as a default entry
    // makes it the one plain row among the five.
    Find(pgtIDE, L"D:\\C\\3.bpl")->Default = true;

    HDC dc = GetDC(ListView());
    const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    // Builds the notification by hand and passes it straight to the list's handler. The odd
    // colours (1, 2, 3) and (4, 5, 6) are markers: a row that still has them afterwards was left
    // alone by the handler.
    const auto notify = [this, dc](DWORD stage, int item, NMLVCUSTOMDRAW& draw) {
        draw = {};
        draw.nmcd.hdr.hwndFrom = ListView();
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = stage;
        draw.nmcd.hdc = dc;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
        draw.nmcd.lItemlParam = reinterpret_cast<LPARAM>(Model().ItemPlugin(item));
        draw.clrText = RGB(1, 2, 3);
        draw.clrTextBk = RGB(4, 5, 6);
        LRESULT result = 0;
        EXPECT_TRUE(List().HandleNotify(draw.nmcd.hdr, result));
        return result;
    };
    NMLVCUSTOMDRAW draw{};
    // The answer to the first stage has to ask for item notifications; without it Windows would
    // not send the per-item stage tested below.
    EXPECT_EQ(notify(CDDS_PREPAINT, -1, draw), CDRF_NOTIFYITEMDRAW);

    const COLORREF shaded = AdjustColor(0x80000000u | COLOR_WINDOW, -10);
    // Rows in display order, three of the IDE group and then two of the design group. Shading
    // falls on the second row of a group, so D1 starts plain again although it follows the plain
    // I3.
    const struct {
        bool Shaded, Grey, Bold;
    } expected[] = {
        {false, false, true}, // I1
        {true, true, true},   // I2, switched off
        {false, false, false},// I3, one of the IDE's own
        {false, false, true}, // D1: each group counts on its own
        {true, false, true},  // D2
    };
    ASSERT_EQ(ItemCount(), 5);
    for (int item = 0; item < 5; ++item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(notify(CDDS_ITEMPREPAINT, item, draw), CDRF_NEWFONT);
        EXPECT_EQ(draw.clrTextBk, expected[item].Shaded ? shaded : RGB(4, 5, 6));
        EXPECT_EQ(draw.clrText, expected[item].Grey ? GetSysColor(COLOR_GRAYTEXT) : RGB(1, 2, 3));
        LOGFONTW selected{};
        // The weight is read from the font the handler left in the device context. The same
        // context serves all five rows, so the plain I3 after the bold I2 shows that the normal
        // font is selected again.
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof selected, &selected);
        EXPECT_EQ(selected.lfWeight >= FW_BOLD, expected[item].Bold);
    }
    // The handler selected its own fonts into this context, so the original one goes back before
    // the context is released.
    SelectObject(dc, font);
    ReleaseDC(ListView(), dc);
}

// The list view passes the lParam of two items, which here are the plugin records themselves.
// Negating the comparison turns ascending captions into descending ones.
int CALLBACK CompareCaptionsDescending(LPARAM Left, LPARAM Right, LPARAM)
{
    const auto* left = reinterpret_cast<const TPlugin*>(Left);
    const auto* right = reinterpret_cast<const TPlugin*>(Right);
    return -left->Caption.view().compare(right->Caption);
}

// The sort runs in the control, so the positions kept in the records are stale until Reindex reads
// the new order back. Captions run E, D, C, B, A, which gives the experts 0 and 1 and the IDE
// packages 0, 1 and 2.
TEST_F(ViewTest, ReindexNumbersEachGroupInTheOrderShown)
{
    for (const wchar_t* name : {L"A", L"B", L"C"})
        Put(HKEY_CURRENT_USER, KnownIDE, std::wstring(L"D:\\C\\") + name + L".bpl", name);
    for (const wchar_t* name : {L"D", L"E"})
        Put(HKEY_CURRENT_USER, Experts, name, std::wstring(L"D:\\C\\") + name + L".dll");
    Load();
    {
        TPlugins::TUpdate update(Model());
        SendMessageW(ListView(), LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(CompareCaptionsDescending));
    }
    Model().Reindex();
    // One counter for each group, indexed by GroupType, because ListIndex counts within a group
    // and not over the whole list.
    int next[3] = {0, 0, 0};
    for (int item = 0; item < ItemCount(); ++item) {
        const PPlugin plugin = Model().ItemPlugin(item);
        EXPECT_EQ(plugin->ListIndex, next[plugin->GroupType]++) << "item " << item;
        EXPECT_EQ(Model().FindListItem(plugin), item);
    }
    EXPECT_EQ(Model().ItemPlugin(0)->Caption, L"E");

    // Removing finds the moved item by its record.
    Group(pgtIDE).Delete(Find(pgtIDE, L"D:\\C\\A.bpl"), false);
    // A had moved to the last row. Deleting by a position from before the sort would have taken
    // another entry, which the loop below would notice.
    EXPECT_EQ(ItemCount(), 4);
    for (int item = 0; item < ItemCount(); ++item)
        EXPECT_NE(Model().ItemPlugin(item)->Caption, L"A");
}

// Rebuilding the view removes groups 0, 1 and 2 but inserts just 0 and 2. The design package loses
// its row yet stays in the model, so the list has 2 items and the model 3.
TEST_F(ViewTest, AHiddenGroupGetsNoListViewGroupAndNoItems)
{
    Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\i.bpl", L"I");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\d.bpl", L"D");
    Put(HKEY_CURRENT_USER, Experts, L"E", L"D:\\C\\e.dll");
    Load();
    Options->SetPluginGroups({pgtIDE, pgtExpert});
    GroupMessages().clear();
    Model().UpdateView(pgtExpert);

    std::vector<std::pair<UINT, WPARAM>> messages;
    for (const TGroupMessage& message : GroupMessages())
        messages.emplace_back(message.Message, message.Id);
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {LVM_REMOVEGROUP, 0}, {LVM_REMOVEGROUP, 1}, {LVM_REMOVEGROUP, 2},
        {LVM_INSERTGROUP, 0}, {LVM_INSERTGROUP, 2}};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_FALSE(Group(pgtDesign).Visible());
    EXPECT_TRUE(Group(pgtExpert).Visible());
    EXPECT_EQ(Model().Count(), 3);
}

// Column 1 shows the file as it is stored, with its variable, until ExpandFileNames rewrites the
// text of the loaded rows with the full path.
TEST_F(ViewTest, ExpandingFileNamesRewritesTheFileColumn)
{
    Put(HKEY_CURRENT_USER, Known, L"$(BDSBIN)\\x.bpl", L"X");
    Load();
    EXPECT_EQ(ItemText(0, 1), L"$(BDSBIN)\\x.bpl");
    Options->SetExpandFileNames(true);
    Model().ExpandFileNames();
    EXPECT_EQ(ItemText(0, 1), BinFile(L"x.bpl"));
}

TEST_F(ViewTest, ShowingAGroupScrollsToItsFirstEntry)
{
    // Eighty rows are meant to overflow the page. Counting from 1000 keeps the numbers at four
    // digits, so that name order and number order agree.
    for (int index = 0; index < 80; ++index)
        Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\" + std::to_wstring(1000 + index) + L".bpl",
            L"P" + std::to_wstring(1000 + index));
    Put(HKEY_CURRENT_USER, Experts, L"Last", L"D:\\C\\last.dll");
    Load();
    ASSERT_EQ(SendMessageW(ListView(), LVM_GETTOPINDEX, 0, 0), 0);
    Model().UpdateView(pgtExpert);
    const int item = Model().FindListItem(Find(pgtExpert, L"Last"));
    const int top = static_cast<int>(SendMessageW(ListView(), LVM_GETTOPINDEX, 0, 0));
    const int page = static_cast<int>(SendMessageW(ListView(), LVM_GETCOUNTPERPAGE, 0, 0));
    // The page size depends on the window and the font, so the test asks only that the list has
    // scrolled and that the expert's row lies between the top row and the end of the page.
    EXPECT_GT(top, 0);
    EXPECT_GE(item, top);
    EXPECT_LT(item, top + page);
}

} // namespace
