#include "shell/unitRegedit.h"

#include "common/unitHandles.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitMessages.h"
#include "startup/unitRegistry.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <optional>

TRegeditHooks RegeditHooks;

namespace {

// The editor's window classes: what binds is these names, not the layout.
constexpr const wchar_t* RegeditClass = L"RegEdit_RegEdit";
constexpr const wchar_t* TreeClass = L"SysTreeView32";
constexpr const wchar_t* ListClass = L"SysListView32";
constexpr const wchar_t* StatusBarClass = L"msctls_statusbar32";

constexpr const wchar_t* CurrentUserName = L"HKEY_CURRENT_USER";
constexpr const wchar_t* LocalMachineName = L"HKEY_LOCAL_MACHINE";

// Only the two roots a plugin's key can live under; the names are
// compared exactly, as the registry editor writes them.
bool RootFromName(const std::wstring& Name, HKEY& Root)
{
    if (Name == CurrentUserName)
        Root = HKEY_CURRENT_USER;
    else if (Name == LocalMachineName)
        Root = HKEY_LOCAL_MACHINE;
    else
        return false;
    return true;
}

std::wstring RootName(HKEY Root)
{
    return Root == HKEY_LOCAL_MACHINE ? LocalMachineName : CurrentUserName;
}

std::wstring WindowClass(HWND Wnd)
{
    wchar_t name[256] = {};
    const int length = GetClassNameW(Wnd, name, 256);
    return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

HWND FirstChild(HWND Parent, const wchar_t* ClassName)
{
    return FindWindowExW(Parent, nullptr, ClassName, nullptr);
}

// Read with a time-out so that a hung editor cannot block the program.
std::wstring StatusBarText(HWND Main)
{
    const HWND statusBar = FirstChild(Main, StatusBarClass);
    if (!statusBar)
        return std::wstring();
    wchar_t text[256] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(statusBar, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 100,
                             &length))
        return std::wstring();
    return std::wstring(text, std::min<std::size_t>(length, 255));
}

HTREEITEM TreeItem(HWND Tree, UINT Relation, HTREEITEM Item = nullptr)
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(Tree, TVM_GETNEXTITEM, Relation, reinterpret_cast<LPARAM>(Item)));
}

void ExpandItem(HWND Tree, HTREEITEM Item, UINT Action)
{
    SendMessageW(Tree, TVM_EXPAND, Action, reinterpret_cast<LPARAM>(Item));
}

void EnsureSelectionVisible(HWND Tree)
{
    if (const HTREEITEM selected = TreeItem(Tree, TVGN_CARET))
        SendMessageW(Tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(selected));
}

struct TShowingSearch {
    const TRegeditWindow* Window;
    HWND Found;
};

BOOL CALLBACK FindShowingWindow(HWND Wnd, LPARAM Param)
{
    auto& search = *reinterpret_cast<TShowingSearch*>(Param);
    if (IsWindowVisible(Wnd) && WindowClass(Wnd) == RegeditClass
        && search.Window->MatchesStatusText(StatusBarText(Wnd))) {
        search.Found = Wnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindEditorWindows(HWND Wnd, LPARAM Param)
{
    auto& windows = *reinterpret_cast<TRegeditWindows*>(Param);
    if (WindowClass(Wnd) != RegeditClass)
        return TRUE;
    const HWND tree = FirstChild(Wnd, TreeClass);
    const HWND list = FirstChild(Wnd, ListClass);
    if (!tree || !list)
        return TRUE;
    windows = {Wnd, tree, list};
    return FALSE;
}

// The editor writes its last key after the name of its tree's top item
// where it has one ("Computer\HKEY_..."), and without it where it has none:
// the form it wrote last is the form it reads.
std::wstring LastKeyPrefix(const std::wstring& Previous)
{
    const std::size_t backslash = Previous.find(L'\\');
    if (backslash == std::wstring::npos || Previous.starts_with(L"HKEY_"))
        return std::wstring();
    return Previous.substr(0, backslash + 1);
}

} // namespace

std::wstring RegeditPath()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(folder, length) + L"\\regedit.exe";
}

// Vista's code for a program whose manifest asks for administrator rights.
constexpr DWORD ElevationRequired = 740; // ERROR_ELEVATION_REQUIRED

DWORD CreateEditorProcess(const std::wstring& Application, std::wstring CommandLine, PROCESS_INFORMATION& Process)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    // The editor lives in the system folder that a 32-bit process sees redirected.
    TFsRedirectionOff redirectionOff;
    if (!CreateProcessW(Application.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &Process))
        return GetLastError();
    return ERROR_SUCCESS;
}

// An administrator's editor under UAC asks for elevation, which only the
// shell's start can request. The elevated editor cannot be steered, but it
// opens at the key stored for it.
bool ShellStartEditor(const std::wstring& Application, const std::wstring& Parameters)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = Application.c_str();
    info.lpParameters = Parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

bool StartRegeditInstance(TRegeditWindows& Windows)
{
    Windows = {};
    // By its full path: a regedit.exe beside this program or in the current
    // folder (a download folder, a double-clicked file's folder) never runs.
    const std::wstring application = RegeditPath();
    if (application.empty())
        return false;
    PROCESS_INFORMATION process{};
    // "/m": a new instance even when one runs.
    const DWORD error = RegeditHooks.CreateProcess(application, L"regedit.exe /m", process);
    if (error == ElevationRequired)
        return RegeditHooks.ShellStart(application, L"/m");
    if (error != ERROR_SUCCESS)
        return false;
    {
        const TOwnedKernelHandle processHandle(process.hProcess);
        const TOwnedKernelHandle threadHandle(process.hThread);
        WaitForInputIdle(processHandle, INFINITE);
    }
    EnumThreadWindows(process.dwThreadId, FindEditorWindows, reinterpret_cast<LPARAM>(&Windows));
    return true;
}

bool ParseKey(const std::wstring& Key, HKEY& RootKey, std::wstring& ChildKey)
{
    const std::size_t backslash = Key.find(L'\\');
    if (backslash == std::wstring::npos)
        return false;
    HKEY root = nullptr;
    if (!RootFromName(Key.substr(0, backslash), root))
        return false;
    std::wstring child = Key.substr(backslash + 1);
    TRegKey key;
    if (!RegOpenKeyRead(root, child, key))
        return false;
    RootKey = root;
    ChildKey = std::move(child);
    return true;
}

// ---- TRegeditWindow ----------------------------------------------------------

TRegeditWindow::TRegeditWindow(HKEY RootKey, std::wstring ChildKey)
    : FRootKey(RootKey), FChildKey(std::move(ChildKey))
{
}

bool TRegeditWindow::MatchesStatusText(std::wstring Text) const
{
    // Past the tree's top item (the computer).
    const std::size_t top = Text.find(L'\\');
    if (top == std::wstring::npos)
        return false;
    Text.erase(0, top + 1);
    const std::size_t root = Text.find(L'\\');
    if (root == std::wstring::npos)
        return false;
    HKEY rootKey = nullptr;
    if (!RootFromName(Text.substr(0, root), rootKey) || rootKey != FRootKey)
        return false;
    const std::wstring child = Text.substr(root + 1);
    return child.size() == FChildKey.size() && LowerText(child) == LowerText(FChildKey);
}

bool TRegeditWindow::ActivateShowingWindow() const
{
    TShowingSearch search{this, nullptr};
    EnumWindows(FindShowingWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.Found)
        return false;
    if (const HWND tree = FirstChild(search.Found, TreeClass))
        EnsureSelectionVisible(tree);
    ForceActivateWindow(search.Found, true);
    return true;
}

// Where the keystrokes cannot reach the editor's tree, the editor still
// opens at the key it reads from here.
std::optional<std::wstring> TRegeditWindow::StoreLastKey() const
{
    TRegKey settings;
    if (!RegCreateKeyWrite(HKEY_CURRENT_USER, RegeditSettingsKey, settings))
        return std::nullopt;
    std::wstring previous;
    const bool had = RegReadString(settings, RegeditLastKeyValue, previous);
    RegWriteString(settings, RegeditLastKeyValue, LastKeyPrefix(previous) + RootName(FRootKey) + L"\\" + FChildKey);
    return had ? std::optional<std::wstring>(previous) : std::nullopt;
}

void TRegeditWindow::RestoreLastKey(const std::optional<std::wstring>& Previous)
{
    TRegKey settings;
    if (!RegOpenKeyWrite(HKEY_CURRENT_USER, RegeditSettingsKey, settings))
        return;
    if (Previous)
        RegWriteString(settings, RegeditLastKeyValue, *Previous);
    else
        RegRemoveValue(settings, RegeditLastKeyValue);
}

// The tree's own incremental search follows the typed names, and the right
// arrow key opens the item found so far.
void TRegeditWindow::Navigate(const TRegeditWindows& Windows) const
{
    const HWND tree = Windows.Tree;
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    SendMessageW(Windows.List, WM_SETREDRAW, FALSE, 0);
    for (HTREEITEM item = TreeItem(tree, TVGN_CARET); item; item = TreeItem(tree, TVGN_PARENT, item))
        ExpandItem(tree, item, TVE_COLLAPSE);
    const HTREEITEM top = TreeItem(tree, TVGN_ROOT);
    ExpandItem(tree, top, TVE_EXPAND);
    // The top item's second child is HKEY_CURRENT_USER, its third HKEY_LOCAL_MACHINE.
    HTREEITEM root = TreeItem(tree, TVGN_CHILD, top);
    if (root)
        root = TreeItem(tree, TVGN_NEXT, root);
    if (root && FRootKey == HKEY_LOCAL_MACHINE)
        root = TreeItem(tree, TVGN_NEXT, root);
    if (root) {
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
        ExpandItem(tree, root, TVE_EXPAND);
    }
    for (const wchar_t c : FChildKey) {
        if (c == L'\\')
            SendMessageW(tree, WM_KEYDOWN, VK_RIGHT, 0);
        else
            SendMessageW(tree, WM_CHAR, c, 0);
    }
    EnsureSelectionVisible(tree);
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    SendMessageW(Windows.List, WM_SETREDRAW, TRUE, 0);
    ForceActivateWindow(Windows.Main, true);
}

void TRegeditWindow::Open()
{
    if (ActivateShowingWindow())
        return;
    const std::optional<std::wstring> previous = StoreLastKey();
    TRegeditWindows windows;
    if (!RegeditHooks.StartRegedit || !RegeditHooks.StartRegedit(windows)) {
        // The key was stored for an editor that never came: the user's own stays.
        RestoreLastKey(previous);
        ShowDetailedMessage(RegeditPath(), L"The registry editor cannot be started", MB_ICONERROR);
        return;
    }
    // An editor that cannot be steered (elevated) opens at the stored key.
    if (windows.Main && windows.Tree && windows.List)
        Navigate(windows);
}

// ---- TRegedit ------------------------------------------------------------------

TRegedit::TRegedit(const std::vector<std::wstring>& Keys)
{
    for (const std::wstring& key : Keys) {
        HKEY root = nullptr;
        std::wstring child;
        if (!ParseKey(key, root, child)) {
            FUnexistentKeys.push_back(key);
            continue;
        }
        const bool known = std::any_of(FWindows.begin(), FWindows.end(), [&](const auto& window) {
            return window->RootKey() == root && window->ChildKey() == child;
        });
        if (!known)
            FWindows.push_back(std::make_unique<TRegeditWindow>(root, std::move(child)));
    }
}

void TRegedit::OpenWindows()
{
    for (const auto& window : FWindows)
        window->Open();
    if (!FUnexistentKeys.empty())
        ShowKeysNotFound(FUnexistentKeys);
}

void ShowInRegedit(const std::vector<std::wstring>& Keys)
{
    TRegedit regedit(Keys);
    regedit.OpenWindows();
}
