// The registry editor at the selection's keys: which key strings are
// understood, duplicates and missing keys, the "last key" value written
// before a new editor starts, and, against an editor window of the test's own
// with the editor's class names, the status-bar match of an open editor and
// the typed navigation of a new one.
#include "shell/unitRegedit.h"

#include "common/unitText.h"
#include "standin/layout.h"
#include "startup/unitRegistry.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <map>

using testsupport::TBoxAnswerer;

namespace {

const std::wstring ScratchKey = L"Software\\VorlaneShellTest-" + std::to_wstring(GetCurrentProcessId());

std::wstring ReadLastKey()
{
    TRegKey key;
    std::wstring value;
    if (!RegOpenKeyRead(HKEY_CURRENT_USER, RegeditSettingsKey, key) || !RegReadString(key, RegeditLastKeyValue, value))
        return L"<none>";
    return value;
}

void WriteLastKey(const std::wstring& Value)
{
    TRegKey key;
    ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, RegeditSettingsKey, key));
    if (Value == L"<none>")
        RegRemoveValue(key, RegeditLastKeyValue);
    else
        ASSERT_TRUE(RegWriteString(key, RegeditLastKeyValue, Value));
}

// The scratch key exists for every test; the editor's own setting and the
// start hook are put back afterwards.
class RegeditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRegKey key;
        ASSERT_TRUE(RegCreateKeyWrite(HKEY_CURRENT_USER, ScratchKey + L"\\Plugins", key));
        FSavedLastKey = ReadLastKey();
        FSavedHooks = RegeditHooks;
        // No system editor in these tests: each start is logged with the
        // key the editor would read, and starts an editor that cannot be
        // steered (as an elevated one), which opens at that key.
        RegeditHooks.StartRegedit = [this](TRegeditWindows&) {
            FEvents.push_back(L"start " + ReadLastKey());
            return true;
        };
        FAnswerer.OnShow = [this](HWND box) { FEvents.push_back(L"box " + testsupport::DialogItemText(box, 0xFFFF)); };
    }
    void TearDown() override
    {
        RegeditHooks = FSavedHooks;
        WriteLastKey(FSavedLastKey);
        RegDeleteKeyTree(HKEY_CURRENT_USER, ScratchKey);
    }

    std::wstring FSavedLastKey;
    TRegeditHooks FSavedHooks;
    std::vector<std::wstring> FEvents;
    TBoxAnswerer FAnswerer;
};

TEST_F(RegeditTest, ParseKeyKnowsOnlyTheTwoRootsCaseSensitivelyAndOnlyExistingKeys)
{
    struct TCase {
        std::wstring Key;
        bool Parsed;
        HKEY Root;
        std::wstring Child;
    };
    const TCase cases[] = {
        {L"HKEY_CURRENT_USER\\" + ScratchKey + L"\\Plugins", true, HKEY_CURRENT_USER, ScratchKey + L"\\Plugins"},
        {L"HKEY_CURRENT_USER\\" + ScratchKey + L"\\PLUGINS", true, HKEY_CURRENT_USER, ScratchKey + L"\\PLUGINS"},
        {L"HKEY_LOCAL_MACHINE\\Software", true, HKEY_LOCAL_MACHINE, L"Software"},
        {L"HKEY_CURRENT_USER\\" + ScratchKey + L"\\Gone", false, nullptr, L""},
        {L"hkey_current_user\\" + ScratchKey, false, nullptr, L""},
        {L"HKEY_CURRENT\\" + ScratchKey, false, nullptr, L""},
        {L"\\" + ScratchKey, false, nullptr, L""},
        {L"HKEY_CLASSES_ROOT\\*", false, nullptr, L""},
        {L"HKEY_CURRENT_USER", false, nullptr, L""},
        {L"", false, nullptr, L""},
    };
    for (const TCase& c : cases) {
        HKEY root = nullptr;
        std::wstring child;
        EXPECT_EQ(ParseKey(c.Key, root, child), c.Parsed) << testing::PrintToString(c.Key);
        EXPECT_EQ(root, c.Root) << testing::PrintToString(c.Key);
        EXPECT_EQ(child, c.Child) << testing::PrintToString(c.Key);
    }
}

TEST_F(RegeditTest, DuplicatesAreDroppedAndMissingKeysReportedOnceAfterTheEditors)
{
    const std::wstring plugins = L"HKEY_CURRENT_USER\\" + ScratchKey + L"\\Plugins";
    const std::wstring pluginsUpper = L"HKEY_CURRENT_USER\\" + ScratchKey + L"\\PLUGINS";
    const std::wstring gone = L"HKEY_CURRENT_USER\\" + ScratchKey + L"\\Gone";
    const std::wstring badRoot = L"HKEY_CURRENT\\" + ScratchKey;
    WriteLastKey(L"<none>");

    TRegedit regedit({plugins, gone, plugins, pluginsUpper, badRoot, L"HKEY_LOCAL_MACHINE\\Software", plugins});
    ASSERT_EQ(regedit.Windows().size(), 3u);
    EXPECT_EQ(regedit.Windows()[0]->ChildKey(), ScratchKey + L"\\Plugins");
    EXPECT_EQ(regedit.Windows()[1]->ChildKey(), ScratchKey + L"\\PLUGINS");
    EXPECT_EQ(regedit.Windows()[2]->RootKey(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(regedit.UnexistentKeys(), (std::vector<std::wstring>{gone, badRoot}));

    regedit.OpenWindows();
    EXPECT_EQ(FEvents, (std::vector<std::wstring>{L"start " + plugins, L"start " + pluginsUpper,
                                                  L"start HKEY_LOCAL_MACHINE\\Software",
                                                  L"box " + gone + L"\r\n" + badRoot +
                                                      L"\r\n\r\nCannot find the keys specified."}));
}

TEST_F(RegeditTest, OneMissingKeyOpensNoEditor)
{
    const std::wstring gone = L"HKEY_LOCAL_MACHINE\\" + ScratchKey;
    ShowInRegedit({gone});
    ShowInRegedit({});
    EXPECT_EQ(FEvents, (std::vector<std::wstring>{L"box " + gone + L"\r\n\r\nCannot find the key specified."}));
}

// The editor reads the key back in the form it wrote it last: after the name
// of its tree's top item where it used one, bare where it did not.
TEST_F(RegeditTest, TheLastKeyIsStoredBeforeANewEditorStarts)
{
    const std::wstring child = ScratchKey + L"\\Plugins";
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"<none>", L"HKEY_CURRENT_USER\\" + child},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wine", L"HKEY_CURRENT_USER\\" + child},
        {L"Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE", L"Computer\\HKEY_CURRENT_USER\\" + child},
        {L"My Computer", L"HKEY_CURRENT_USER\\" + child},
    };
    for (const auto& [previous, stored] : cases) {
        WriteLastKey(previous);
        FEvents.clear();
        TRegeditWindow(HKEY_CURRENT_USER, child).Open();
        EXPECT_EQ(FEvents, (std::vector<std::wstring>{L"start " + stored})) << testing::PrintToString(previous);
    }
}

// The system's editor: where it opens no window that can be steered (Wine's
// takes "/m" for an import without a file), the call returns at once, says
// nothing, and the stored key is the one asked for.
TEST_F(RegeditTest, ASystemEditorThatCannotBeSteeredLeavesOnlyTheStoredKey)
{
    RegeditHooks = FSavedHooks;
    WriteLastKey(L"<none>");
    TRegeditWindow(HKEY_CURRENT_USER, ScratchKey + L"\\Plugins").Open();
    EXPECT_EQ(ReadLastKey(), L"HKEY_CURRENT_USER\\" + ScratchKey + L"\\Plugins");
    EXPECT_TRUE(FAnswerer.Seen().empty());
}

TEST(RegeditStatusBar, MatchesTheRootExactlyAndThePathIgnoringCase)
{
    const TRegeditWindow window(HKEY_CURRENT_USER, L"Software\\Embarcadero\\BDS\\20.0");
    const std::pair<std::wstring, bool> cases[] = {
        {L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0", true},
        {L"VM\\HKEY_CURRENT_USER\\SOFTWARE\\embarcadero\\bds\\20.0", true},
        {L"Computer\\hkey_current_user\\Software\\Embarcadero\\BDS\\20.0", false},
        {L"Computer\\HKEY_LOCAL_MACHINE\\Software\\Embarcadero\\BDS\\20.0", false},
        {L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS", false},
        {L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\\Known Packages", false},
        {L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0", false},
        {L"Computer\\HKEY_CURRENT_USER", false},
        {L"Computer", false},
        {L"", false},
    };
    for (const auto& [text, matches] : cases)
        EXPECT_EQ(window.MatchesStatusText(text), matches) << testing::PrintToString(text);
    EXPECT_FALSE(TRegeditWindow(HKEY_CURRENT_USER, L"").MatchesStatusText(L"Computer\\HKEY_CURRENT_USER"));
}

// ---- against an editor window of the test's own ---------------------------------

// The editor's top item and its keys, as the tree shows them; each name is
// followed by its children.
struct TTreeNode {
    std::wstring Name;
    std::vector<TTreeNode> Children;
};

const TTreeNode Packages{L"20.0", {{L"Known IDE Packages", {}}, {L"Known Packages", {}}, {L"Experts", {}}}};
const TTreeNode EditorTree{
    L"Computer",
    {{L"HKEY_CLASSES_ROOT", {{L"*", {}}, {L".vorpl", {}}}},
     {L"HKEY_CURRENT_USER",
      {{L"AppEvents", {}},
       {L"Software", {{L"Borland", {}}, {L"Embarcadero", {{L"BDS", {Packages}}, {L"EMBT", {}}}}, {L"Wine", {}}}},
       {L"System", {}}}},
     {L"HKEY_LOCAL_MACHINE",
      {{L"SOFTWARE", {{L"Embarcadero", {{L"BDS", {Packages}}}}, {L"Wow6432Node", {}}}}, {L"SYSTEM", {}}}},
     {L"HKEY_USERS", {{L".DEFAULT", {}}}}}};

LRESULT CALLBACK EditorWindowProc(HWND Wnd, UINT Message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(Wnd, Message, wParam, lParam);
}

std::wstring ItemText(HWND Tree, HTREEITEM Item)
{
    wchar_t text[256] = {};
    TVITEMW tvi{};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = Item;
    tvi.pszText = text;
    tvi.cchTextMax = 256;
    SendMessageW(Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    return text;
}

HTREEITEM NextItem(HWND Tree, UINT Relation, HTREEITEM Item = nullptr)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(Tree, TVM_GETNEXTITEM, Relation, reinterpret_cast<LPARAM>(Item)));
}

// The incremental search of the system's key tree, which the navigation
// relies on: typed characters add to a search text that a key press starts
// afresh; one character looks from the item after the selection, more from
// the selection itself, through the visible items and round to the first,
// for the first label that begins with the text, ignoring case. Wine's tree
// ignores characters without a repeat count and keeps the text across key
// presses, so the test's editor brings this search of its own.
struct TIncrementalSearch {
    WNDPROC Original = nullptr;
    std::wstring Text;
};
TIncrementalSearch TreeSearch;

LRESULT CALLBACK SearchingTreeProc(HWND Tree, UINT Message, WPARAM wParam, LPARAM lParam)
{
    if (Message == WM_KEYDOWN)
        TreeSearch.Text.clear();
    if (Message != WM_CHAR)
        return CallWindowProcW(TreeSearch.Original, Tree, Message, wParam, lParam);
    TreeSearch.Text += static_cast<wchar_t>(wParam);
    const std::wstring wanted = LowerText(TreeSearch.Text);
    const HTREEITEM selected = NextItem(Tree, TVGN_CARET);
    const HTREEITEM first = NextItem(Tree, TVGN_ROOT);
    HTREEITEM item = selected;
    if (!item || TreeSearch.Text.size() == 1)
        item = item ? NextItem(Tree, TVGN_NEXTVISIBLE, item) : first;
    for (int visited = 0; visited < 1000; ++visited) {
        if (!item)
            item = first;
        if (LowerText(ItemText(Tree, item)).starts_with(wanted)) {
            SendMessageW(Tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            break;
        }
        item = NextItem(Tree, TVGN_NEXTVISIBLE, item);
    }
    return 0;
}

class TTestEditor {
public:
    explicit TTestEditor(bool Visible = true)
    {
        testsupport::InitToolkit();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = EditorWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"RegEdit_RegEdit";
        RegisterClassW(&windowClass);
        FWindows.Main = CreateWindowExW(0, L"RegEdit_RegEdit", L"Registry Editor",
                                        WS_OVERLAPPEDWINDOW | (Visible ? WS_VISIBLE : 0), 10, 10, 600, 400,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        FWindows.Tree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES
                                                                  | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                        0, 0, 250, 330, FWindows.Main, nullptr, nullptr, nullptr);
        FWindows.List = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 250, 0, 330, 330,
                                        FWindows.Main, nullptr, nullptr, nullptr);
        FStatusBar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, FWindows.Main,
                                     nullptr, nullptr, nullptr);
        Add(EditorTree, TVI_ROOT, L"");
        TreeSearch.Text.clear();
        TreeSearch.Original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(FWindows.Tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SearchingTreeProc)));
    }
    TTestEditor(const TTestEditor&) = delete;
    TTestEditor& operator=(const TTestEditor&) = delete;
    ~TTestEditor() { DestroyWindow(FWindows.Main); }

    const TRegeditWindows& Windows() const { return FWindows; }
    void SetStatusText(const std::wstring& Text) { SetWindowTextW(FStatusBar, Text.c_str()); }
    // Selects an item by its full path, as the user left the editor.
    void Select(const std::wstring& Path)
    {
        const HTREEITEM item = FItems.at(Path);
        SendMessageW(FWindows.Tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        SendMessageW(FWindows.Tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    }
    // The full path of the selected item: its name after its parents'.
    std::wstring SelectedPath() const
    {
        HTREEITEM item = NextItem(FWindows.Tree, TVGN_CARET);
        std::wstring path;
        for (; item; item = NextItem(FWindows.Tree, TVGN_PARENT, item)) {
            const std::wstring text = ItemText(FWindows.Tree, item);
            path = path.empty() ? text : text + L"\\" + path;
        }
        return path;
    }
    bool Expanded(const std::wstring& Path) const
    {
        return (SendMessageW(FWindows.Tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItems.at(Path)),
                             TVIS_EXPANDED)
                & TVIS_EXPANDED)
               != 0;
    }

private:
    void Add(const TTreeNode& Node, HTREEITEM Parent, const std::wstring& ParentPath)
    {
        TVINSERTSTRUCTW insert{};
        insert.hParent = Parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        std::wstring name = Node.Name;
        insert.item.pszText = name.data();
        const auto item = reinterpret_cast<HTREEITEM>(
            SendMessageW(FWindows.Tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        const std::wstring path = ParentPath.empty() ? Node.Name : ParentPath + L"\\" + Node.Name;
        FItems[path] = item;
        for (const TTreeNode& child : Node.Children)
            Add(child, item, path);
    }

    TRegeditWindows FWindows;
    HWND FStatusBar = nullptr;
    std::map<std::wstring, HTREEITEM> FItems;
};

// Another window of the test in the foreground, so that raising the
// editor can be seen.
class TOtherWindow {
public:
    TOtherWindow()
        : FWindow(CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPED | WS_VISIBLE, 700, 10, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr))
    {
        SetForegroundWindow(FWindow);
    }
    TOtherWindow(const TOtherWindow&) = delete;
    TOtherWindow& operator=(const TOtherWindow&) = delete;
    ~TOtherWindow() { DestroyWindow(FWindow); }
    HWND Handle() const { return FWindow; }

private:
    HWND FWindow;
};

TEST_F(RegeditTest, AnOpenEditorShowingTheKeyIsOnlyBroughtForward)
{
    TTestEditor editor;
    editor.Select(L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0");
    editor.SetStatusText(L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0");
    TOtherWindow other;
    ASSERT_EQ(GetForegroundWindow(), other.Handle());

    TRegeditWindow(HKEY_CURRENT_USER, L"SOFTWARE\\Embarcadero\\bds\\20.0").Open();
    EXPECT_TRUE(FEvents.empty()) << "a new editor was started";
    EXPECT_EQ(GetForegroundWindow(), editor.Windows().Main);

    // The same key under the other root is not what this editor shows.
    TRegeditWindow(HKEY_LOCAL_MACHINE, L"Software\\Embarcadero\\BDS\\20.0").Open();
    EXPECT_EQ(FEvents.size(), 1u);
}

TEST_F(RegeditTest, AHiddenEditorIsNotTaken)
{
    TTestEditor editor(false);
    editor.SetStatusText(L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0");
    TRegeditWindow(HKEY_CURRENT_USER, L"Software\\Embarcadero\\BDS\\20.0").Open();
    EXPECT_EQ(FEvents.size(), 1u);
}

TEST_F(RegeditTest, ANewEditorIsSteeredToTheKeyByTyping)
{
    struct TCase {
        HKEY Root;
        std::wstring Child;
        std::wstring Reached;
    };
    const TCase cases[] = {
        {HKEY_CURRENT_USER, L"Software\\Embarcadero\\BDS\\20.0\\Known Packages",
         L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\\Known Packages"},
        {HKEY_CURRENT_USER, L"Software\\Embarcadero\\BDS\\20.0\\Known IDE Packages",
         L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\20.0\\Known IDE Packages"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Embarcadero\\BDS\\20.0\\Experts",
         L"Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Embarcadero\\BDS\\20.0\\Experts"},
        {HKEY_CURRENT_USER, L"System", L"Computer\\HKEY_CURRENT_USER\\System"},
        // A name the tree does not have leaves the editor on the last key it reached.
        {HKEY_CURRENT_USER, L"Software\\Embarcadero\\Missing", L"Computer\\HKEY_CURRENT_USER\\Software\\Embarcadero"},
    };
    for (const TCase& c : cases) {
        TTestEditor editor;
        // Left by the user deep under the other root.
        editor.Select(L"Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node");
        TOtherWindow other;
        RegeditHooks.StartRegedit = [&](TRegeditWindows& Windows) {
            Windows = editor.Windows();
            return true;
        };
        TRegeditWindow(c.Root, c.Child).Open();
        EXPECT_EQ(editor.SelectedPath(), c.Reached) << testing::PrintToString(c.Child);
        EXPECT_EQ(editor.Expanded(L"Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE"), c.Root == HKEY_LOCAL_MACHINE)
            << testing::PrintToString(c.Child);
        EXPECT_EQ(GetForegroundWindow(), editor.Windows().Main);
    }
}

// An editor that cannot be started at all is named in a message, and the
// key stored for it gives way to the user's own again.
TEST_F(RegeditTest, AnEditorThatCannotStartIsNamedAndTheUsersKeyStays)
{
    WriteLastKey(L"HKEY_CURRENT_USER\\Users own");
    RegeditHooks.StartRegedit = [this](TRegeditWindows&) {
        FEvents.push_back(L"start " + ReadLastKey());
        return false;
    };
    TRegeditWindow(HKEY_CURRENT_USER, ScratchKey + L"\\Plugins").Open();
    EXPECT_EQ(FEvents, (std::vector<std::wstring>{L"start HKEY_CURRENT_USER\\" + ScratchKey + L"\\Plugins",
                                                  L"box " + RegeditPath() +
                                                      L"\r\n\r\nThe registry editor cannot be started."}));
    EXPECT_EQ(ReadLastKey(), L"HKEY_CURRENT_USER\\Users own");
}

// An administrator's editor under UAC needs elevation, which the process
// start cannot give: the shell's start asks for it, with the same
// editor and switch; when that fails too the user is told and keeps the key.
TEST_F(RegeditTest, AnEditorThatNeedsElevationIsStartedThroughTheShell)
{
    RegeditHooks.StartRegedit = StartRegeditInstance;
    RegeditHooks.CreateProcess = [this](const std::wstring& Application, std::wstring CommandLine,
                                        PROCESS_INFORMATION&) {
        FEvents.push_back(L"create " + Application + L" | " + CommandLine);
        return DWORD{740}; // ERROR_ELEVATION_REQUIRED
    };
    for (const bool shellStarts : {true, false}) {
        FEvents.clear();
        WriteLastKey(L"HKEY_CURRENT_USER\\Users own");
        RegeditHooks.ShellStart = [&](const std::wstring& Application, const std::wstring& Parameters) {
            FEvents.push_back(L"shell " + Application + L" | " + Parameters + L" at " + ReadLastKey());
            return shellStarts;
        };
        TRegeditWindow(HKEY_CURRENT_USER, ScratchKey + L"\\Plugins").Open();
        std::vector<std::wstring> expected{
            L"create " + RegeditPath() + L" | regedit.exe /m",
            L"shell " + RegeditPath() + L" | /m at HKEY_CURRENT_USER\\" + ScratchKey + L"\\Plugins"};
        if (!shellStarts)
            expected.push_back(L"box " + RegeditPath() + L"\r\n\r\nThe registry editor cannot be started.");
        EXPECT_EQ(FEvents, expected) << shellStarts;
        EXPECT_EQ(ReadLastKey(), shellStarts ? L"HKEY_CURRENT_USER\\" + ScratchKey + L"\\Plugins"
                                             : L"HKEY_CURRENT_USER\\Users own");
    }
}

} // namespace
