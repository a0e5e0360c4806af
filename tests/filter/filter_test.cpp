// Type to filter in the real main window on 2,000 entries: narrowing as the
// user types (description or file name, any case), the headers' counts, the
// keys of the box, the commands on "all" acting on the shown entries only,
// OK writing every entry, and what rebuilds of the list do with the filter.
// Wine's list view ignores groups, so group headers are checked in the model.
#include "../mainform/mainformFixture.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "common/unitText.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkDialogs.h"

using standin::Hive;
using standin::PluginList;

namespace {

constexpr int EntryCount = 2000;

// Entry i of the stand-in: group i % 3, switched off when i % 4 == 3; every
// tenth a "Reporting Engine", every seventh's file in a "Charts" folder.
struct TEntry {
    PluginList List;
    PluginList OffList;
    std::wstring Description;
    std::wstring File;
    bool Expert;
};

TEntry MakeEntry(int Index)
{
    static const PluginList on[] = {PluginList::KnownIDEPackages, PluginList::KnownPackages, PluginList::Experts};
    static const PluginList off[] = {PluginList::DisabledIDEPackages, PluginList::DisabledPackages,
                                     PluginList::DisabledExperts};
    wchar_t number[8];
    std::swprintf(number, std::size(number), L"%04d", Index);
    const int group = Index % 3;
    const bool expert = group == 2;
    TEntry entry;
    entry.List = Index % 4 == 3 ? off[group] : on[group];
    entry.OffList = off[group];
    entry.Description = (Index % 10 == 0 ? L"Reporting Engine " : L"Component Suite ") + std::wstring(number);
    entry.File = (Index % 7 == 0 ? L"D:\\Lib\\Charts\\chart" : L"D:\\Lib\\Suite\\suite") + std::wstring(number) +
                 (expert ? L".dll" : L".bpl");
    entry.Expert = expert;
    return entry;
}

// An entry as the unfiltered list shows it.
struct TShownEntry {
    std::wstring Caption;
    std::wstring File;
};

class FilterTest : public MainFormTest {
protected:
    void CreateWithEntries()
    {
        for (int index = 0; index < EntryCount; ++index) {
            const TEntry entry = MakeEntry(index);
            if (entry.Expert)
                Add(entry.List, L"", entry.Description, entry.File);
            else
                Add(entry.List, L"", entry.File, entry.Description);
        }
        CreateMainForm();
        TListView& list = Form().lstPlugins;
        ASSERT_EQ(list.Count(), EntryCount);
        for (int item = 0; item < list.Count(); ++item)
            FAll.push_back({list.ItemCaption(item), list.SubItem(item, 1)});
    }

    // Types into the box one character at a time, as the keyboard does.
    void Type(const std::wstring& Text)
    {
        Form().edtFilter.SetFocus();
        for (wchar_t c : Text)
            SendMessageW(Form().edtFilter.Handle(), WM_CHAR, c, 1);
        testsupport::Pump();
    }

    void PressKey(HWND Wnd, WORD Key, bool Control = false)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = Control ? 0x80 : 0;
        SetKeyboardState(keys);
        SetFocus(Wnd);
        PostMessageW(Wnd, WM_KEYDOWN, Key, 1);
        testsupport::Pump();
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }

    // The captions the unfiltered list showed for a filter text: those
    // whose description or file name holds each of its words, ignoring case.
    std::multiset<std::wstring> Expected(const std::wstring& Filter) const
    {
        std::vector<std::wstring> words;
        std::wstring word;
        for (wchar_t c : LowerText(Filter) + L" ") {
            if (c != L' ') {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        std::multiset<std::wstring> captions;
        for (const TShownEntry& entry : FAll)
            if (std::ranges::all_of(words, [&](const std::wstring& w) {
                    return LowerText(entry.Caption).find(w) != std::wstring::npos
                           || LowerText(entry.File).find(w) != std::wstring::npos;
                }))
                captions.insert(entry.Caption);
        return captions;
    }

    std::multiset<std::wstring> Shown()
    {
        const std::vector<std::wstring> captions = Captions();
        return {captions.begin(), captions.end()};
    }

    std::vector<PPlugin> ShownPlugins()
    {
        std::vector<PPlugin> plugins;
        for (int item = 0; item < Form().lstPlugins.Count(); ++item)
            plugins.push_back(Plugins->ItemPlugin(item));
        return plugins;
    }

    // Each group's header as the items shown would count it.
    void ExpectHeadersCountTheShownItems()
    {
        std::map<TPluginGroupType, std::pair<int, int>> counts; // switched on, shown
        TListView& list = Form().lstPlugins;
        for (int item = 0; item < list.Count(); ++item) {
            auto& [on, shown] = counts[Plugins->ItemPlugin(item)->GroupType];
            ++shown;
            if (list.Checked(item))
                ++on;
        }
        for (TPluginGroupType type : AllPluginGroupTypes) {
            wchar_t header[128];
            std::swprintf(header, std::size(header), L"%ls (%d/%d)", PluginGroupName(type), counts[type].first,
                          counts[type].second);
            EXPECT_EQ(Plugins->Groups(type).HeaderText(), header);
        }
    }

    // Every record with its switched-on state.
    std::map<PPlugin, bool> States() const
    {
        std::map<PPlugin, bool> states;
        for (TPluginGroupType type : AllPluginGroupTypes)
            for (int index = 0; index < Plugins->Groups(type).Count(); ++index)
                states[Plugins->Groups(type).Items(index)] = Plugins->Groups(type).Items(index)->Enabled;
        return states;
    }

    void ClickHeader(int Column)
    {
        const HWND header = reinterpret_cast<HWND>(Form().lstPlugins.Perform(LVM_GETHEADER));
        RECT rect{};
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&rect));
        testsupport::ClickAt(header, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        testsupport::Pump();
    }

    std::vector<TShownEntry> FAll;
};

struct TNarrowCase {
    const wchar_t* Text;
    int Count;
};

class NarrowTest : public FilterTest, public testing::WithParamInterface<TNarrowCase> {};

TEST_P(NarrowTest, TypingNarrowsToDescriptionOrFileNameIgnoringCase)
{
    CreateWithEntries();
    const std::wstring text = GetParam().Text;
    int previous = EntryCount;
    for (wchar_t c : text) {
        Type(std::wstring(1, c));
        // Every keystroke narrows at once; a longer text never shows more.
        EXPECT_LE(Form().lstPlugins.Count(), previous);
        previous = Form().lstPlugins.Count();
    }
    EXPECT_EQ(Form().edtFilter.Text(), text);
    EXPECT_EQ(Form().lstPlugins.Count(), GetParam().Count);
    EXPECT_EQ(Shown(), Expected(text));
    ExpectHeadersCountTheShownItems();
    // The records all stay.
    EXPECT_EQ(Plugins->Count(), EntryCount);
}

INSTANTIATE_TEST_SUITE_P(Texts, NarrowTest,
                         testing::Values(TNarrowCase{L"reporting ENGINE", 200}, // description only
                                         TNarrowCase{L"CHARTS\\chart", 286},    // file name only
                                         TNarrowCase{L"sUiTe 0042", 1},         // description, any case
                                         TNarrowCase{L"0042", 1},               // both of one entry: once
                                         TNarrowCase{L"engine charts", 29},     // one word in each
                                         TNarrowCase{L"   0042", 1},            // blanks first count for nothing
                                         TNarrowCase{L"nothing like it", 0}));

// The clear button beside the box, and the list saying why it is empty.
TEST_F(FilterTest, TheClearButtonAndTheEmptyListSayWhatTheFilterDoes)
{
    CreateWithEntries();
    TMainForm& form = Form();
    EXPECT_FALSE(form.btnClearFilter.Visible());
    EXPECT_EQ(form.lstPlugins.EmptyText, L"There are no plugins to display");
    Type(L"  zzz ");
    EXPECT_EQ(form.lstPlugins.Count(), 0);
    EXPECT_EQ(form.lstPlugins.EmptyText, L"No plugin matches \"zzz\"");
    EXPECT_TRUE(form.btnClearFilter.Visible());
    EXPECT_GE(form.btnClearFilter.Left(), form.edtFilter.BoundsRect().right);
    form.btnClearFilter.Click();
    testsupport::Pump();
    EXPECT_EQ(form.edtFilter.Text(), L"");
    EXPECT_EQ(form.lstPlugins.Count(), EntryCount);
    EXPECT_FALSE(form.btnClearFilter.Visible());
    EXPECT_EQ(form.lstPlugins.EmptyText, L"There are no plugins to display");
    EXPECT_EQ(GetFocus(), form.edtFilter.Handle()) << "the box, to type anew";
}

TEST_F(FilterTest, CtrlFFocusesTheBoxDownEntersTheListAndEscapeBringsEverythingBack)
{
    CreateWithEntries();
    TMainForm& form = Form();
    const HWND box = form.edtFilter.Handle();
    const HWND list = form.lstPlugins.Handle();

    PressKey(list, 'F', true);
    EXPECT_EQ(GetFocus(), box);
    Type(L"reporting");
    ASSERT_EQ(form.lstPlugins.Count(), 200);

    // Down: into the list, on the first entry shown.
    PressKey(box, VK_DOWN);
    EXPECT_EQ(GetFocus(), list);
    ASSERT_EQ(form.lstPlugins.SelCount(), 1);
    EXPECT_EQ(form.lstPlugins.NextSelected(), 0);
    EXPECT_EQ(form.lstPlugins.ItemFocused(), 0);
    const PPlugin chosen = Plugins->ItemPlugin(0);

    // Ctrl+F again: back in the box with its text selected for overtyping.
    PressKey(list, 'F', true);
    EXPECT_EQ(GetFocus(), box);
    DWORD start = 1, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 9u);

    // Escape empties the box; the window stays, the chosen entry too.
    Application.MainForm = &form;
    PressKey(box, VK_ESCAPE);
    EXPECT_EQ(form.edtFilter.Text(), L"");
    EXPECT_EQ(form.lstPlugins.Count(), EntryCount);
    EXPECT_FALSE(QuitPosted());
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    ASSERT_EQ(form.lstPlugins.SelCount(), 1);
    EXPECT_EQ(Plugins->ItemPlugin(form.lstPlugins.NextSelected()), chosen);
    EXPECT_EQ(Plugins->ItemPlugin(form.lstPlugins.ItemFocused()), chosen);
    ExpectHeadersCountTheShownItems();

    // Escape in the list while a filter is set also just empties the box.
    Type(L"chart");
    PressKey(list, VK_ESCAPE);
    EXPECT_EQ(form.edtFilter.Text(), L"");
    EXPECT_EQ(form.lstPlugins.Count(), EntryCount);
    EXPECT_FALSE(QuitPosted());
    // With nothing to clear, Escape closes the window as before.
    PressKey(list, VK_ESCAPE);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(FilterTest, CommandsOnAllActOnTheShownEntriesOnly)
{
    CreateWithEntries();
    TMainForm& form = Form();
    const std::map<PPlugin, bool> before = States();
    Type(L"REPORTING");
    const std::vector<PPlugin> shownList = ShownPlugins();
    const std::set<PPlugin> shown(shownList.begin(), shownList.end());
    ASSERT_EQ(shown.size(), 200u);

    // Select, All and Disable: the shown entries only.
    form.mniEditItems.SelectAll->Click();
    EXPECT_EQ(form.lstPlugins.SelCount(), 200);
    form.mniEditItems.Disable->Click();
    for (const auto& [plugin, enabled] : States())
        EXPECT_EQ(enabled, shown.contains(plugin) ? false : before.at(plugin)) << plugin->Caption;
    ExpectHeadersCountTheShownItems();

    // Select, IDE Packages and Enable: the group's shown entries only.
    form.mniEditItems.SelectIDE->Click();
    int shownIde = 0;
    for (PPlugin plugin : shown)
        shownIde += plugin->GroupType == pgtIDE;
    EXPECT_EQ(form.lstPlugins.SelCount(), shownIde);
    form.mniEditItems.Enable->Click();
    for (const auto& [plugin, enabled] : States()) {
        const bool expected = shown.contains(plugin) ? plugin->GroupType == pgtIDE : before.at(plugin);
        EXPECT_EQ(enabled, expected) << plugin->Caption;
    }
    ExpectHeadersCountTheShownItems();

    // Copy, All: the shown entries under headers that count them.
    ASSERT_TRUE(SetClipboardText(L"before"));
    form.mniEditItems.CopyAll->Click();
    std::wstring text;
    ASSERT_TRUE(GetClipboardText(text));
    std::wstring expected = L"Enabled\tDescription\tFile Name\r\n\r\n";
    for (TPluginGroupType type : AllPluginGroupTypes) {
        expected += Plugins->Groups(type).HeaderText() + L"\r\n";
        for (int index = 0; index < Plugins->Groups(type).Count(); ++index) {
            const PPlugin plugin = Plugins->Groups(type).Items(index);
            if (shown.contains(plugin))
                expected += (plugin->Enabled ? L"True\t" : L"False\t") + plugin->Caption + L"\t" +
                            form.lstPlugins.SubItem(Plugins->FindListItem(plugin), 1) + L"\r\n";
        }
        expected += L"\r\n";
    }
    expected.erase(expected.find_last_not_of(L"\r\n") + 1);
    EXPECT_EQ(text, expected);
    // 208 lines: the column line, an empty one, per group a header and an empty one; the last two breaks trimmed.
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 206);
}

TEST_F(FilterTest, OkWritesEveryEntryShownOrNot)
{
    CreateWithEntries();
    TMainForm& form = Form();
    Options->SetCloseOnApply(false);
    Type(L"reporting");
    form.mniEditItems.SelectAll->Click();
    form.mniEditItems.Disable->Click();
    ASSERT_TRUE(form.btnOk.Enabled());
    form.btnOk.Click();
    testsupport::Pump();

    // Every entry is still in the user's lists: the hidden ones where they
    // were, the shown ones switched off.
    for (int index = 0; index < EntryCount; ++index) {
        const TEntry entry = MakeEntry(index);
        const PluginList list = index % 10 == 0 ? entry.OffList : entry.List;
        const std::wstring& name = entry.Expert ? entry.Description : entry.File;
        std::wstring data;
        EXPECT_TRUE(standin::ReadEntry(Hive::User, list, L"", name, data)) << index;
        EXPECT_EQ(data, entry.Expert ? entry.File : entry.Description) << index;
    }
    // The window goes on showing the filtered list.
    EXPECT_EQ(form.edtFilter.Text(), L"reporting");
    EXPECT_EQ(form.lstPlugins.Count(), 200);
    EXPECT_FALSE(form.btnOk.Enabled());
}

TEST_F(FilterTest, HiddenEntriesLeaveTheSelectionAndTheColumnOrderStays)
{
    CreateWithEntries();
    TMainForm& form = Form();
    // File Name ascending, then descending.
    ClickHeader(1);
    ClickHeader(1);
    form.mniEditItems.SelectAll->Click();
    ASSERT_EQ(form.lstPlugins.SelCount(), EntryCount);

    Type(L"chart");
    ASSERT_EQ(form.lstPlugins.Count(), 286);
    EXPECT_EQ(form.lstPlugins.SelCount(), 286);
    const auto inOrder = [&] {
        const std::vector<PPlugin> plugins = ShownPlugins();
        for (std::size_t index = 1; index < plugins.size(); ++index)
            if (ComparePluginItems(*plugins[index - 1], *plugins[index], 1, false) > 0)
                return false;
        return true;
    };
    EXPECT_TRUE(inOrder());

    form.ClearFilter();
    testsupport::Pump();
    ASSERT_EQ(form.lstPlugins.Count(), EntryCount);
    // Only what was shown while filtering is still selected.
    EXPECT_EQ(form.lstPlugins.SelCount(), 286);
    for (int item : Plugins->SelectedItems())
        EXPECT_NE(LowerText(form.lstPlugins.SubItem(item, 1)).find(L"chart"), std::wstring::npos);
    EXPECT_TRUE(inOrder());
    // The alternate background counts the rows as shown.
    std::map<TPluginGroupType, int> next;
    for (PPlugin plugin : ShownPlugins())
        EXPECT_EQ(plugin->ListIndex, next[plugin->GroupType]++);
}

TEST_F(FilterTest, ReloadingAndShowingGroupsKeepTheFilterWhichIsNotStored)
{
    CreateWithEntries();
    TMainForm& form = Form();
    Type(L"chart");
    const std::multiset<std::wstring> expected = Expected(L"chart");

    form.mniFileRevert->Click();
    EXPECT_EQ(Shown(), expected);
    ExpectHeadersCountTheShownItems();

    // Experts hidden and shown again through the View menu.
    form.mniViewExperts->Click();
    int experts = 0;
    for (PPlugin plugin : ShownPlugins())
        experts += plugin->GroupType == pgtExpert;
    EXPECT_EQ(experts, 0);
    EXPECT_EQ(form.lstPlugins.Count(), 286 - 95);
    form.mniViewExperts->Click();
    EXPECT_EQ(Shown(), expected);

    // A new window starts unfiltered.
    DestroyMainForm();
    CreateMainForm();
    EXPECT_EQ(Form().edtFilter.Text(), L"");
    EXPECT_EQ(Form().lstPlugins.Count(), EntryCount);
}

} // namespace
