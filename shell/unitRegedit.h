#pragma once
// The registry editor at the selected plugins' keys: an editor window that
// already shows a key is brought forward, otherwise a new editor is started
// and its key tree steered to the key with keystrokes. Keys that do not
// exist are reported once at the end.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The windows of one registry editor that the navigation works with.
struct TRegeditWindows {
    HWND Main = nullptr;
    HWND Tree = nullptr;
    HWND List = nullptr;
};

// The system's registry editor: regedit.exe in the Windows folder.
std::wstring RegeditPath();
// Starts a new registry editor ("regedit.exe /m", the one of RegeditPath)
// and finds its main window, key tree and value list (left empty when they
// cannot be found, or when the editor had to be started elevated through
// the shell); false when it cannot be started.
bool StartRegeditInstance(TRegeditWindows& Windows);

// The process start of the editor: ERROR_SUCCESS with the process filled in,
// or the system's error code.
DWORD CreateEditorProcess(const std::wstring& Application, std::wstring CommandLine, PROCESS_INFORMATION& Process);
// The shell's start of the editor, which asks for elevation where needed.
bool ShellStartEditor(const std::wstring& Application, const std::wstring& Parameters);

// What the navigation asks of the system; tests put an editor window of their
// own here instead of the system's editor, or watch which program is asked for.
struct TRegeditHooks {
    std::function<bool(TRegeditWindows& Windows)> StartRegedit = StartRegeditInstance;
    std::function<DWORD(const std::wstring& Application, std::wstring CommandLine, PROCESS_INFORMATION& Process)>
        CreateProcess = CreateEditorProcess;
    std::function<bool(const std::wstring& Application, const std::wstring& Parameters)> ShellStart =
        ShellStartEditor;
};
extern TRegeditHooks RegeditHooks;

// Where the registry editor keeps the key it shows at its next start, for
// the current user.
inline constexpr const wchar_t* RegeditSettingsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";
inline constexpr const wchar_t* RegeditLastKeyValue = L"LastKey";

// Splits "HKEY_CURRENT_USER\path" or "HKEY_LOCAL_MACHINE\path" (root names
// case-sensitive) and answers true only when that key exists.
bool ParseKey(const std::wstring& Key, HKEY& RootKey, std::wstring& ChildKey);

class TRegeditWindow {
public:
    TRegeditWindow(HKEY RootKey, std::wstring ChildKey);

    void Open();

    HKEY RootKey() const { return FRootKey; }
    const std::wstring& ChildKey() const { return FChildKey; }
    // The status bar text of an editor ("<top item>\<root name>\<path>")
    // shows this key; the path compares without regard to case.
    bool MatchesStatusText(std::wstring Text) const;

private:
    bool ActivateShowingWindow() const;
    // The editor's stored key set to this one; answers the user's own.
    std::optional<std::wstring> StoreLastKey() const;
    static void RestoreLastKey(const std::optional<std::wstring>& Previous);
    void Navigate(const TRegeditWindows& Windows) const;

    HKEY FRootKey;
    std::wstring FChildKey;
};

class TRegedit {
public:
    explicit TRegedit(const std::vector<std::wstring>& Keys);

    void OpenWindows();

    const std::vector<std::unique_ptr<TRegeditWindow>>& Windows() const { return FWindows; }
    const std::vector<std::wstring>& UnexistentKeys() const { return FUnexistentKeys; }

private:
    std::vector<std::unique_ptr<TRegeditWindow>> FWindows;
    std::vector<std::wstring> FUnexistentKeys;
};

// Full keys (root name, backslash, path); an empty list does nothing.
void ShowInRegedit(const std::vector<std::wstring>& Keys);
