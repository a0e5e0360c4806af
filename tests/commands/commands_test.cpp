// The commands on the list's selection, in the real list view: switching on
// and off, removing, the selection helpers, the clipboard texts, the lists
// handed to the shell, favourites and the counts behind the menus.
#include "../plugins/pluginsFixture.h"

#include "settings/unitOptions.h"
#include "toolkit/tkDialogs.h"

#include <commctrl.h>

#include <algorithm>
#include <ostream>

namespace {

// StudioPath already ends in a backslash, so the key names are appended as they are. The key a
// test writes to decides the state a record loads with: a package under one of the Disabled keys
// comes up switched off.
const std::wstring KnownIDE = StudioPath + L"Known IDE Packages";
const std::wstring DisabledIDE = StudioPath + L"Disabled IDE Packages";
const std::wstring Known = StudioPath + L"Known Packages";
const std::wstring Disabled = StudioPath + L"Disabled Packages";
const std::wstring Experts = StudioPath + L"Experts";

// Runs the commands against a real list view and records what reaches the shell hooks. Tests name
// a record by its group and file, and the helpers look up its item each time, because item indexes
// shift when entries are removed.
class CommandsTest : public PluginsTest {
protected:
    void SetUp() override
    {
        PluginsTest::SetUp();
        // Each call is appended as one list, so a test can check how often a hook ran as well as
        // what it was given.
        Model().Hooks.ShowFileProperties = [this](const TNameList& files) { FProperties.push_back(files); };
        Model().Hooks.ShowInExplorer = [this](const TNameList& files) { FExplorer.push_back(files); };
        Model().Hooks.ShowInRegedit = [this](const TNameList& keys) { FRegedit.push_back(keys); };
    }

    // A record that is not found is reported with EXPECT, since ASSERT cannot be used in a
    // function that returns a value. The test then goes on with -1, which SetState passes on as
    // "every item", so later failures may only be a consequence of this one.
    int Item(TPluginGroupType Type, const std::wstring& FileName)
    {
        const PPlugin plugin = Find(Type, FileName);
        EXPECT_NE(plugin, nullptr);
        return plugin ? Model().FindListItem(plugin) : -1;
    }
    // Only the bits in Mask change; the others keep their value. The list view takes an Item of -1
    // to mean all items.
    void SetState(int Item, UINT State, UINT Mask)
    {
        LVITEMW lvi{};
        lvi.stateMask = Mask;
        lvi.state = State;
        SendMessageW(ListView(), LVM_SETITEMSTATE, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&lvi));
    }
    // Exactly these records selected, as the user would leave them.
    void Select(std::initializer_list<std::pair<TPluginGroupType, std::wstring>> Entries)
    {
        // The old selection is cleared on all items first, otherwise entries from an earlier step
        // would stay selected. The focus is not in the mask and remains where it was.
        SetState(-1, 0, LVIS_SELECTED);
        for (const auto& [type, file] : Entries)
            SetState(Item(type, file), LVIS_SELECTED, LVIS_SELECTED);
    }
    // The selection is not in the mask, so a test can put the focus on an item outside the
    // selected ones.
    void Focus(int Item) { SetState(Item, LVIS_FOCUSED, LVIS_FOCUSED); }
    // The selected records' captions in the order shown.
    std::vector<std::wstring> SelectedCaptions()
    {
        std::vector<std::wstring> captions;
        for (int item : Model().SelectedItems())
            captions.push_back(Model().ItemPlugin(item)->Caption.str());
        return captions;
    }
    // Picks the header texts out of the recorded group messages, in the order they were sent.
    // Messages without a header text are skipped. Tests clear GroupMessages() beforehand to see
    // only what one command sent.
    std::vector<std::wstring> HeadersSeen()
    {
        std::vector<std::wstring> headers;
        for (const TGroupMessage& message : GroupMessages())
            if (message.Message == LVM_SETGROUPINFO && !message.Header.empty())
                headers.push_back(message.Header);
        return headers;
    }
    std::wstring Copied(TPluginCopyType Type)
    {
        // A known text goes in first, so a command that leaves the clipboard alone cannot pass
        // with the text of an earlier case.
        EXPECT_TRUE(SetClipboardText(L"before"));
        EXPECT_TRUE(Model().CopyToClipboard(Type));
        std::wstring text;
        EXPECT_TRUE(GetClipboardText(text));
        return text;
    }
    int Top() const { return static_cast<int>(SendMessageW(ListView(), LVM_GETTOPINDEX, 0, 0)); }
    // The range includes the top item and excludes top plus page: with a top of 0 and a page of
    // 20, items 0 to 19 pass. LVM_GETCOUNTPERPAGE counts only items that fit completely.
    bool FullyVisible(int Item) const
    {
        const int top = Top();
        const int page = static_cast<int>(SendMessageW(ListView(), LVM_GETCOUNTPERPAGE, 0, 0));
        return Item >= top && Item < top + page;
    }

    std::vector<TNameList> FProperties, FExplorer, FRegedit;
};

TEST_F(CommandsTest, EnablingASelectionAcrossTwoGroupsSetsMarksAndHeadersWithoutTheCheckHandler)
{
    // Each of the two groups starts with one entry off and one on, so enabling the selected ones
    // has to take both headers from 1/2 to 2/2.
    Put(HKEY_CURRENT_USER, DisabledIDE, L"D:\\C\\ide.bpl", L"Ide");
    Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\on.bpl", L"On");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\dsg.bpl", L"Dsg");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\other.bpl", L"Other");
    Load();
    ASSERT_FALSE(Model().Changed());
    Select({{pgtIDE, L"D:\\C\\ide.bpl"}, {pgtDesign, L"D:\\C\\dsg.bpl"}});
    GroupMessages().clear();

    Model().EnableSelection(true);
    EXPECT_TRUE(ItemChecked(Item(pgtIDE, L"D:\\C\\ide.bpl")));
    EXPECT_TRUE(ItemChecked(Item(pgtDesign, L"D:\\C\\dsg.bpl")));
    EXPECT_TRUE(Find(pgtIDE, L"D:\\C\\ide.bpl")->Enabled);
    EXPECT_TRUE(Find(pgtDesign, L"D:\\C\\dsg.bpl")->Enabled);
    // The whole list is compared, so each header must be written exactly once and in this order.
    // Experts is refreshed too, although nothing in it was selected.
    EXPECT_EQ(HeadersSeen(), (std::vector<std::wstring>{L"IDE Packages (2/2)", L"Design Time Packages (2/2)",
                                                        L"Experts (0/0)"}));
    EXPECT_TRUE(Model().Changed());
    // One refresh of the buttons: the item-checked handler would add one per item.
    EXPECT_EQ(FButtonUpdates, 1);

    // The same two entries are still selected, and switching them off returns them to the state
    // they were loaded in. Changed() therefore has to become false again: it depends on the
    // difference from the loaded state, not on a command having run. The unselected on.bpl stays
    // on, which gives 1/2.
    Model().EnableSelection(false);
    EXPECT_FALSE(ItemChecked(Item(pgtIDE, L"D:\\C\\ide.bpl")));
    EXPECT_FALSE(Find(pgtDesign, L"D:\\C\\dsg.bpl")->Enabled);
    EXPECT_TRUE(ItemChecked(Item(pgtIDE, L"D:\\C\\on.bpl")));
    EXPECT_EQ(Group(pgtIDE).HeaderText(), L"IDE Packages (1/2)");
    EXPECT_FALSE(Model().Changed());
    EXPECT_EQ(FButtonUpdates, 2);
}

TEST_F(CommandsTest, RemovingAWholeGroupEmptiesItsHeaderAndSelectsTheFocusedItem)
{
    Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\i1.bpl", L"I1");
    Put(HKEY_CURRENT_USER, DisabledIDE, L"D:\\C\\i2.bpl", L"I2");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\d1.bpl", L"D1");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\d2.bpl", L"D2");
    Load();
    ASSERT_EQ(Model().Count(), 4);
    Select({{pgtIDE, L"D:\\C\\i1.bpl"}, {pgtIDE, L"D:\\C\\i2.bpl"}});
    // The focus sits outside the entries about to be removed, so it survives the removal and D2 is
    // the one to be selected afterwards.
    Focus(Item(pgtDesign, L"D:\\C\\d2.bpl"));
    GroupMessages().clear();

    // With true the records get DeleteFile as well as Deleted. They stay in their group, where
    // Find still returns them, but they lose their list items and drop out of Count() and the
    // header.
    Model().DeleteSelection(true);
    EXPECT_EQ(Group(pgtIDE).HeaderText(), L"IDE Packages (0/0)");
    ASSERT_FALSE(HeadersSeen().empty());
    EXPECT_EQ(HeadersSeen()[0], L"IDE Packages (0/0)");
    EXPECT_EQ(Model().Count(), 2);
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_FALSE(Group(pgtIDE).Visible());
    EXPECT_TRUE(Find(pgtIDE, L"D:\\C\\i1.bpl")->Deleted);
    EXPECT_TRUE(Find(pgtIDE, L"D:\\C\\i2.bpl")->DeleteFile);
    EXPECT_EQ(SelectedCaptions(), std::vector<std::wstring>{L"D2"});
    // Renumbered for the alternating background.
    EXPECT_EQ(Find(pgtDesign, L"D:\\C\\d1.bpl")->ListIndex, 0);
    EXPECT_EQ(Find(pgtDesign, L"D:\\C\\d2.bpl")->ListIndex, 1);
    EXPECT_EQ(FButtonUpdates, 1);

    // Removing the focused item: whatever holds the focus afterwards is selected.
    Select({{pgtDesign, L"D:\\C\\d1.bpl"}});
    Focus(Item(pgtDesign, L"D:\\C\\d1.bpl"));
    Model().DeleteSelection(false);
    EXPECT_FALSE(Find(pgtDesign, L"D:\\C\\d1.bpl")->DeleteFile);
    // Starting from -1 makes the search cover the list from its first item. The result is -1 when
    // no item has the focus, and the next check stops the test in that case.
    const int focused = static_cast<int>(SendMessageW(ListView(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                      LVNI_FOCUSED));
    ASSERT_GE(focused, 0) << "the list moves the focus to the item that takes the removed one's place";
    EXPECT_EQ(Model().SelectedItems(), std::vector<int>{focused});
    EXPECT_EQ(Model().Count(), 1);
}

TEST_F(CommandsTest, CopyingAllOfOneEntryGivesExactlyFourLines)
{
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\one.bpl", L"One");
    Load();
    // The four lines are the column titles, a blank one, the group header and the entry. Nothing
    // follows the last one, not even a line break, and the two empty groups leave no trace.
    EXPECT_EQ(Copied(pctAll), L"Enabled\tDescription\tFile Name\r\n"
                              L"\r\n"
                              L"Design Time Packages (1/1)\r\n"
                              L"True\tOne\tD:\\C\\one.bpl");
}

TEST_F(CommandsTest, CopyingAllListsTheShownGroupsWithoutRemovedEntries)
{
    Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\i.bpl", L"I");
    Put(HKEY_CURRENT_USER, Disabled, L"D:\\C\\d.bpl", L"D");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\gone.bpl", L"Gone");
    // An expert is stored the other way round from a package: the value's name is the caption and
    // its data is the file.
    Put(HKEY_CURRENT_USER, Experts, L"E", L"D:\\C\\e.dll");
    Load();
    Select({{pgtDesign, L"D:\\C\\gone.bpl"}});
    Model().DeleteSelection(false);
    // The IDE group is left out of the shown ones, so its loaded entry must be missing from the
    // text. The removed entry is not counted either: D alone gives the (0/1) in the header.
    Options->SetPluginGroups({pgtDesign, pgtExpert});
    Model().UpdateView(pgtDesign);
    // Nothing selected: all is still copied.
    ASSERT_TRUE(Model().SelectedItems().empty());
    EXPECT_EQ(Copied(pctAll), L"Enabled\tDescription\tFile Name\r\n\r\n"
                              L"Design Time Packages (0/1)\r\nFalse\tD\tD:\\C\\d.bpl\r\n\r\n"
                              L"Experts (1/1)\r\nTrue\tE\tD:\\C\\e.dll");
}

TEST_F(CommandsTest, CopyingTheSelectionKeepsOrderAndDuplicateFileNames)
{
    // One file under two personalities, and a plain entry shown first.
    Put(HKEY_CURRENT_USER, Known + L"\\Delphi", L"D:\\X\\Dup.bpl", L"Dup");
    Put(HKEY_CURRENT_USER, Known + L"\\CBuilder", L"d:\\x\\dup.bpl", L"Dup");
    Put(HKEY_CURRENT_USER, Disabled, L"$(BDSBIN)\\z.bpl", L"Zed");
    Put(HKEY_CURRENT_USER, Known, L"D:\\C\\unselected.bpl", L"Unselected");
    Load();
    // The order given here does not matter. Zed is selected last but comes first in the texts,
    // because they follow the list, where its caption stands before [C++Builder] and [Delphi].
    Select({{pgtDesign, L"D:\\X\\Dup.bpl"}, {pgtDesign, L"d:\\x\\dup.bpl"}, {pgtDesign, L"$(BDSBIN)\\z.bpl"}});

    const std::wstring expanded = BinFile(L"z.bpl");
    // Expanding alters only the name that holds $(BDSBIN); the two full paths read the same either
    // way. Both spellings of Dup are kept, since copying does not merge names as the shell
    // commands do.
    const struct {
        TPluginCopyType Type;
        bool Expand;
        std::wstring Text;
    } cases[] = {
        {pctSelected, false, L"False\tZed\t$(BDSBIN)\\z.bpl\r\nTrue\t[C++Builder] Dup\td:\\x\\dup.bpl\r\n"
                             L"True\t[Delphi] Dup\tD:\\X\\Dup.bpl"},
        {pctSelected, true, L"False\tZed\t" + expanded + L"\r\nTrue\t[C++Builder] Dup\td:\\x\\dup.bpl\r\n"
                            L"True\t[Delphi] Dup\tD:\\X\\Dup.bpl"},
        {pctCaption, false, L"Zed\r\n[C++Builder] Dup\r\n[Delphi] Dup"},
        {pctFile, false, L"$(BDSBIN)\\z.bpl\r\nd:\\x\\dup.bpl\r\nD:\\X\\Dup.bpl"},
        {pctFile, true, expanded + L"\r\nd:\\x\\dup.bpl\r\nD:\\X\\Dup.bpl"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "copy type " << int(test.Type) << ", expand " << test.Expand);
        // The option takes effect at the next copy, without loading the records again.
        Options->SetExpandFileNames(test.Expand);
        EXPECT_EQ(Copied(test.Type), test.Text);
    }
}

TEST_F(CommandsTest, TheShellGetsExpandedFilesOnceSortedWithoutCaseAndDistinctKeys)
{
    Put(HKEY_CURRENT_USER, Known + L"\\Delphi", L"D:\\X\\Dup.bpl", L"Dup");
    Put(HKEY_CURRENT_USER, Known + L"\\CBuilder", L"d:\\x\\dup.bpl", L"Dup");
    Put(HKEY_CURRENT_USER, Known + L"\\CBuilder", L"D:\\b.bpl", L"B");
    Put(HKEY_CURRENT_USER, Known, L"d:\\a.bpl", L"A");
    Put(HKEY_CURRENT_USER, Disabled, L"$(BDSBIN)\\z.bpl", L"Zed");
    Load();
    Select({{pgtDesign, L"D:\\X\\Dup.bpl"}, {pgtDesign, L"d:\\x\\dup.bpl"}, {pgtDesign, L"D:\\b.bpl"},
            {pgtDesign, L"d:\\a.bpl"}, {pgtDesign, L"$(BDSBIN)\\z.bpl"}});

    // Five records are selected but four names are expected, because the two spellings of Dup
    // count as one file.
    Model().FindFile();
    Model().ShowProperties();
    // The first of two names that differ only in case is kept ([C++Builder] is shown first).
    TNameList files = {BinFile(L"z.bpl"), L"d:\\a.bpl", L"D:\\b.bpl", L"d:\\x\\dup.bpl"};
    // Where the scratch folder's path sorts among the fixed names depends on the machine, so the
    // expected order is computed, by the user's locale and without case, instead of being written
    // out.
    std::sort(files.begin(), files.end(), [](const std::wstring& left, const std::wstring& right) {
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, left.c_str(), -1, right.c_str(), -1) ==
               CSTR_LESS_THAN;
    });
    ASSERT_EQ(FExplorer.size(), 1u);
    EXPECT_EQ(FExplorer[0], files);
    EXPECT_EQ(FProperties, std::vector<TNameList>{files});

    // The five records lie in four keys: Dup and B share the CBuilder one, which must be handed
    // over only once.
    Model().FindRegistryKey();
    const std::wstring user = L"HKEY_CURRENT_USER\\" + StudioPath;
    ASSERT_EQ(FRegedit.size(), 1u);
    EXPECT_EQ(FRegedit[0], (TNameList{user + L"Disabled Packages", user + L"Known Packages",
                                      user + L"Known Packages\\CBuilder", user + L"Known Packages\\Delphi"}));
}

// Entries of every kind: a default package that is required and a favourite
// by the default lists, a required user package with a missing file, a
// switched-off user package, and an expert without a file.
class KindsTest : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        // The name is added to the default list, not put in its place, so that delphide240.bpl
        // stays required. This comes before Load() so that the loaded records already carry the
        // mark.
        Options->SetRequiredPlugins(Options->DefaultRequiredPlugins() + L"mine.bpl\r\n");
        // Only these two files are created. There is no mine.bpl and the expert names no file, so
        // both of those entries count as missing.
        MakeFile(BinFile(L"delphide240.bpl"));
        MakeFile(BinFile(L"off.bpl"));
        Put(HKEY_CURRENT_USER, KnownIDE, BinFile(L"delphide240.bpl"), L"Delphi IDE");
        Put(HKEY_CURRENT_USER, Known, L"D:\\C\\mine.bpl", L"Mine");
        Put(HKEY_CURRENT_USER, Disabled, BinFile(L"off.bpl"), L"Off");
        Put(HKEY_CURRENT_USER, Experts, L"Expert", L"");
        Load();
        // A fatal failure in SetUp also keeps the test's body from running, so the tests below can
        // rely on four items.
        ASSERT_EQ(ItemCount(), 4);
    }
    // The registry received the full paths of the two files in the bin folder, but their records
    // are looked up with $(BDSBIN), the form the names have after loading.
    static inline const std::wstring Ide = L"$(BDSBIN)\\delphide240.bpl";
    static inline const std::wstring Mine = L"D:\\C\\mine.bpl";
    static inline const std::wstring Off = L"$(BDSBIN)\\off.bpl";
};

TEST_F(KindsTest, SelectingByKindSelectsExactlyThoseEntries)
{
    // The kinds overlap: Delphi IDE is default, required and favourite at once, and Mine is a user
    // entry, required and missing. The last three kinds name no property an entry could be picked
    // by, so they leave nothing selected.
    const struct {
        TPluginHighlightType Kind;
        std::vector<std::wstring> Selected;
    } cases[] = {
        {phtDefault, {L"Delphi IDE"}},
        {phtRequired, {L"Delphi IDE", L"Mine"}},
        {phtUser, {L"Mine", L"Off", L"Expert"}},
        {phtFavorite, {L"Delphi IDE"}},
        {phtNonexistent, {L"Mine", L"Expert"}},
        {phtAll, {}},
        {phtNone, {}},
        {phtSelected, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(test.Kind));
        // Everything is selected first so that the command has to drop the old selection.
        // Otherwise the cases with an empty result would pass even if it did nothing.
        Model().SelectAll();
        Model().SelectHighlightType(test.Kind);
        EXPECT_EQ(SelectedCaptions(), test.Selected);
    }
}

TEST_F(KindsTest, ARequiredUserPackageIsDrawnBoldUnderTheRequiredHighlight)
{
    Options->SetHighlightType(phtRequired);
    HDC dc = GetDC(ListView());
    const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    // Plays the part of the list view while it draws: the item's prepaint notification is built by
    // hand and passed to the handler, then the weight is read from the font the handler left in
    // the device context.
    const auto bold = [&](int item) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = ListView();
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.hdc = dc;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
        draw.nmcd.lItemlParam = reinterpret_cast<LPARAM>(Model().ItemPlugin(item));
        LRESULT result = 0;
        List().HandleNotify(draw.nmcd.hdr, result);
        LOGFONTW selected{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof selected, &selected);
        return selected.lfWeight >= FW_BOLD;
    };
    EXPECT_TRUE(bold(Item(pgtDesign, Mine)));
    // The context still holds the bold font from the call above, so this passes only if the
    // handler selects a regular font for an entry that is not highlighted.
    EXPECT_FALSE(bold(Item(pgtDesign, Off)));
    // The context gets its first font back before it is released, so it does not go on holding one
    // that the handler selected.
    SelectObject(dc, font);
    ReleaseDC(ListView(), dc);
}

TEST_F(KindsTest, CountsFollowTheSelectionAndTheKinds)
{
    Select({{pgtIDE, Ide}, {pgtDesign, Off}});
    THighlightInfo info;
    // No count can be -1, so an element that GetHighlightInfo leaves unwritten shows up in the
    // comparison, where the elements not set below are expected to be 0.
    info.fill(-1);
    Model().GetHighlightInfo(info);
    THighlightInfo expected{};
    expected[phtAll] = 4;
    expected[phtSelected] = 2;
    // Delphi IDE, Mine and Expert are on and Off is not. The selection holds one of each sort,
    // hence the 1 and 1 for the selected ones further down.
    expected[phtEnabled] = 3;
    expected[phtDisabled] = 1;
    expected[phtDefault] = 1;
    // The required user package is not counted: only default ones are.
    expected[phtRequired] = 1;
    // These are Mine, Off and Expert. Mine and Expert are also the two entries without an existing
    // file.
    expected[phtUser] = 3;
    expected[phtNonexistent] = 2;
    expected[phtSelectedEnabled] = 1;
    expected[phtSelectedDisabled] = 1;
    expected[phtFavorite] = 1;
    expected[phtFavoriteSelected] = 1;
    EXPECT_EQ(info, expected);

    // Removed entries have no item and count nowhere.
    Model().DeleteSelection(false);
    // Delphi IDE and Off were selected and are now gone. Mine and Expert remain, neither of them a
    // default package.
    Model().GetHighlightInfo(info);
    EXPECT_EQ(info[phtAll], 2);
    EXPECT_EQ(info[phtDefault], 0);
}

TEST_F(KindsTest, SelectionHelpers)
{
    Model().SelectAll();
    EXPECT_EQ(Model().SelectedItems().size(), 4u);
    Model().SelectNone();
    EXPECT_TRUE(Model().SelectedItems().empty());

    // The argument says which state to look for, so false selects the entries that are switched
    // off. Inverting that gives the other three, the same set that SelectEnabled(true) must find.
    Model().SelectEnabled(false);
    EXPECT_EQ(SelectedCaptions(), std::vector<std::wstring>{L"Off"});
    Model().InvertSelection();
    EXPECT_EQ(SelectedCaptions(), (std::vector<std::wstring>{L"Delphi IDE", L"Mine", L"Expert"}));
    Model().SelectEnabled(true);
    EXPECT_EQ(SelectedCaptions(), (std::vector<std::wstring>{L"Delphi IDE", L"Mine", L"Expert"}));

    Model().SelectGroupType(pgtDesign);
    EXPECT_EQ(SelectedCaptions(), (std::vector<std::wstring>{L"Mine", L"Off"}));
    // A removed entry of the group is not selected again.
    Select({{pgtDesign, Off}});
    Model().DeleteSelection(false);
    Model().SelectGroupType(pgtDesign);
    EXPECT_EQ(SelectedCaptions(), std::vector<std::wstring>{L"Mine"});
    // Only the removal refreshed the buttons; selecting touches no state.
    EXPECT_EQ(FButtonUpdates, 1);
}

TEST_F(KindsTest, FavouritesFollowTheSelectionAndTheOptionsList)
{
    ASSERT_FALSE(Options->IsFavoritePlugin(L"mine.bpl"));
    Select({{pgtDesign, Mine}, {pgtExpert, L"Expert"}});
    Model().AddFavoritePlugins();
    EXPECT_TRUE(Find(pgtDesign, Mine)->Favorite);
    // An entry without a file is not marked.
    EXPECT_FALSE(Find(pgtExpert, L"Expert")->Favorite);
    EXPECT_TRUE(Options->IsFavoritePlugin(L"mine.bpl"));
    // The line breaks on both sides of the search text show that the bare file name has a line of
    // its own and is not just the end of a longer name.
    EXPECT_NE(Options->FavoritePlugins().find(L"\r\nmine.bpl\r\n"), std::wstring::npos);
    THighlightInfo info;
    Model().GetHighlightInfo(info);
    // Mine and Expert are both still selected after the command, but only Mine became a favourite.
    EXPECT_EQ(info[phtFavoriteSelected], 1);

    Select({{pgtIDE, Ide}, {pgtDesign, Mine}});
    Model().DeleteFavoritePlugins();
    EXPECT_FALSE(Find(pgtIDE, Ide)->Favorite);
    EXPECT_FALSE(Find(pgtDesign, Mine)->Favorite);
    EXPECT_FALSE(Options->IsFavoritePlugin(L"mine.bpl"));
    EXPECT_FALSE(Options->IsFavoritePlugin(L"delphide240.bpl"));
    // Another favourite from the default list stays, so only the names of the selected entries
    // were taken out.
    EXPECT_TRUE(Options->IsFavoritePlugin(L"dclstd240.bpl"));
}

TEST_F(KindsTest, ListEditsReachEveryRecordRemovedOnesIncluded)
{
    Select({{pgtDesign, Off}});
    Model().DeleteSelection(false);
    // The new lists replace the defaults, so Delphi IDE stops being a favourite and Mine is no
    // longer required. OFF.BPL in capitals must still match off.bpl.
    Options->SetFavoritePlugins(L"OFF.BPL\r\nmine.bpl\r\n");
    Options->SetRequiredPlugins(L"delphide240.bpl\r\noff.bpl\r\n");
    Model().UpdateFavoritePlugins();
    Model().UpdateRequiredPlugins();
    const struct {
        TPluginGroupType Type;
        std::wstring File;
        bool Favorite, Required;
    } expected[] = {
        {pgtIDE, Ide, false, true},
        {pgtDesign, Mine, true, false},
        {pgtDesign, Off, true, true},
        {pgtExpert, L"Expert", false, false},
    };
    for (const auto& entry : expected) {
        // Copying character by character is enough here because these names are plain ASCII.
        SCOPED_TRACE(std::string(entry.File.begin(), entry.File.end()));
        const PPlugin plugin = Find(entry.Type, entry.File);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->Favorite, entry.Favorite);
        EXPECT_EQ(plugin->Required, entry.Required);
    }
}

TEST_F(CommandsTest, ScrollingToTheFirstEntryOfAKindFollowsTheViewOptions)
{
    // The numbers 1000 to 1079 all have four digits, so sorting them as text keeps them in this
    // order. They fill items 0 to 79, and the design time package becomes item 80, well below the
    // first page.
    for (int index = 0; index < 80; ++index)
        Put(HKEY_CURRENT_USER, KnownIDE, L"D:\\C\\" + std::to_wstring(1000 + index) + L".bpl",
            L"P" + std::to_wstring(1000 + index));
    MakeFile(BinFile(L"delphide240.bpl"));
    Put(HKEY_CURRENT_USER, Known, BinFile(L"delphide240.bpl"), L"Delphi IDE");
    Load();
    // Only the last entry is a default one and a favourite; every other file is missing.
    const int last = Item(pgtDesign, L"$(BDSBIN)\\delphide240.bpl");
    ASSERT_EQ(last, 80);
    // Each trial starts from the top of the list, so the answer depends only on what the given
    // call did and not on where the previous one had scrolled to.
    const auto scrolled = [&](auto&& scroll) {
        SendMessageW(ListView(), LVM_ENSUREVISIBLE, 0, FALSE);
        EXPECT_EQ(Top(), 0);
        scroll();
        return FullyVisible(last);
    };

    Options->SetMarkFavoritePlugins(false);
    EXPECT_FALSE(scrolled([this] { Model().ScrollToFirstFavorite(); }));
    Options->SetMarkFavoritePlugins(true);
    EXPECT_TRUE(scrolled([this] { Model().ScrollToFirstFavorite(); }));

    Options->SetHighlightType(phtNone);
    EXPECT_FALSE(scrolled([this] { Model().ScrollToFirstHighlighted(); }));
    Options->SetHighlightType(phtDefault);
    EXPECT_TRUE(scrolled([this] { Model().ScrollToFirstHighlighted(); }));
    // The first user entry is item 0, which is already in view, so the list stays at the top and
    // the last item remains out of sight.
    Options->SetHighlightType(phtUser);
    EXPECT_FALSE(scrolled([this] { Model().ScrollToFirstHighlighted(); }));

    Select({{pgtDesign, L"$(BDSBIN)\\delphide240.bpl"}});
    EXPECT_TRUE(scrolled([this] { Model().ScrollToFirstSelected(); }));

    // The first missing file is the first item: nothing to scroll.
    Options->SetMarkNonexistentFiles(true);
    EXPECT_FALSE(scrolled([this] { Model().ScrollToFirstNonexistent(); }));
}

// "Remove And > Delete File" on entries that share one file: the file goes
// only when no entry that stays names it, whatever the group, personality or
// spelling of the others.
struct TSharedFileCase {
    const char* Name;
    std::vector<int> RemovedWithFile; // indexes into SharedFileRecords
    // Removed by a second command, after the others, without asking for the file to be deleted.
    std::vector<int> RemovedOnly;
    bool SharedFileStays;
};

// GoogleTest finds this by its name and uses it to show the case in its messages; without it the
// structure would be printed as raw bytes.
void PrintTo(const TSharedFileCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class SharedFileTest : public CommandsTest, public testing::WithParamInterface<TSharedFileCase> {
protected:
    // As a plugin list file holds them: file names taken as stored.
    TPluginListRecords SharedFileRecords() const
    {
        // The first three records name the same file on disk in different ways, twice in group 1
        // under two personalities and once in group 0 as a full path in capitals. Index 3 is the
        // only one that names alone.bpl.
        return {
            {1, true, L"$(BDSBIN)\\shared.bpl", L"Shared", L"Delphi"},
            {1, true, L"$(BDSBIN)\\shared.bpl", L"Shared", L"CBuilder"},
            {0, true, Root() + L"\\BIN\\SHARED.BPL", L"Shared IDE", L""},
            {1, false, L"$(BDS)\\bin\\alone.bpl", L"Alone", L""},
        };
    }

    // Selects the records by their indexes and removes them with one command. File name and
    // personality are compared together, because records 0 and 1 have the same file name and
    // differ only in personality.
    void RemoveRecords(const std::vector<int>& Indexes, bool WithFile)
    {
        const TPluginListRecords records = SharedFileRecords();
        SetState(-1, 0, LVIS_SELECTED);
        for (int index : Indexes) {
            const TPluginListRecord& record = records[static_cast<std::size_t>(index)];
            const TPluginGroup& group = Group(static_cast<TPluginGroupType>(record.GroupType));
            for (int at = 0; at < group.Count(); ++at) {
                const PPlugin plugin = group.Items(at);
                if (plugin->FileName == record.FileName && plugin->Personality == record.Personality)
                    SetState(Model().FindListItem(plugin), LVIS_SELECTED, LVIS_SELECTED);
            }
        }
        // A mismatch here leaves only this helper, so the test calls it through
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(Model().SelectedItems().size(), Indexes.size());
        Model().DeleteSelection(WithFile);
    }
};

TEST_P(SharedFileTest, AFileStillNamedByAKeptEntryIsNotDeleted)
{
    const TSharedFileCase& param = GetParam();
    MakeFile(BinFile(L"shared.bpl"));
    MakeFile(BinFile(L"alone.bpl"));
    const std::wstring list = TempFile(L"shared.vorpl");
    const TBytes bytes = BuildPluginList(SharedFileRecords());
    const HANDLE file = CreateFileW(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The file was opened without sharing, so it has to be closed before LoadFromFile can open it.
    CloseHandle(file);
    Load();
    ASSERT_TRUE(Model().LoadFromFile(list));
    ASSERT_EQ(ItemCount(), 4);

    std::vector<int> withFile = param.RemovedWithFile;
    withFile.push_back(3); // a file nothing else names always goes
    ASSERT_NO_FATAL_FAILURE(RemoveRecords(withFile, true));
    if (!param.RemovedOnly.empty()) {
        ASSERT_NO_FATAL_FAILURE(RemoveRecords(param.RemovedOnly, false));
    }
    // The files are checked only after saving, when all removals are known. In the last case
    // record 0 asks for the deletion while 1 and 2 still name the file, yet the file must go
    // because those two are removed before the save.
    Model().SaveToRegistry();

    EXPECT_EQ(FileExists(BinFile(L"shared.bpl")), param.SharedFileStays);
    EXPECT_FALSE(FileExists(BinFile(L"alone.bpl")));
}

// No name generator is given, so the tests are numbered 0 to 4 and the texts appear only in the
// output.
INSTANTIATE_TEST_SUITE_P(
    RemoveAndDeleteFile, SharedFileTest,
    testing::Values(TSharedFileCase{"the other personality keeps it", {0}, {2}, true},
                    TSharedFileCase{"another group keeps it under another spelling", {0, 1}, {}, true},
                    TSharedFileCase{"a design time package keeps the IDE package's file", {2}, {}, true},
                    TSharedFileCase{"no entry keeps it", {0, 1, 2}, {}, false},
                    TSharedFileCase{"the others are removed without their file", {0}, {1, 2}, false}));

} // namespace
