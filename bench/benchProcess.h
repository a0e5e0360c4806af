#pragma once
// Starting the program (or a bare yardstick) as a whole process from a
// benchmark, finding its window and list view, and ending it again.
#include "benchTiming.h"
#include "common/unitHandles.h"

#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <string>

namespace bench {

// The program's own settings key and where it parks the machine's lists.
constexpr const wchar_t* ProgramKey = L"Software\\D101Vorlane";
constexpr const wchar_t* ProgramWindowClass = L"TMainForm";

constexpr DWORD StartTimeoutMs = 60000;
constexpr DWORD CloseTimeoutMs = 10000;

// ---- Finding the window ------------------------------------------------------

struct TFound {
    HWND Window = nullptr;
    HWND ListView = nullptr;
};

inline BOOL CALLBACK FindListView(HWND Child, LPARAM Data)
{
    wchar_t name[64];
    if (GetClassNameW(Child, name, int(std::size(name))) > 0 && std::wcscmp(name, WC_LISTVIEWW) == 0) {
        reinterpret_cast<TFound*>(Data)->ListView = Child;
        return FALSE;
    }
    return TRUE;
}

// The top-level window that holds a list view (at any depth). Only the
// started process's main thread is asked: a walk over every top-level
// window of the desktop every millisecond would load the Wine server that
// the program's own registry reads go through.
inline BOOL CALLBACK FindProcessWindow(HWND Window, LPARAM Data)
{
    auto& found = *reinterpret_cast<TFound*>(Data);
    EnumChildWindows(Window, FindListView, Data);
    if (!found.ListView)
        return TRUE;
    found.Window = Window;
    return FALSE;
}

// ---- One run -------------------------------------------------------------------

// A started program: its process, and its window once found.
class TStarted {
public:
    // Starts Exe in Folder with its own path and Arguments as its command line.
    TStarted(const std::wstring& Exe, const std::wstring& Folder, const std::wstring& Arguments = L"")
    {
        std::wstring commandLine = L"\"" + Exe + L"\"" + (Arguments.empty() ? L"" : L" " + Arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        FStart = Seconds();
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(),
                            &startup, &process))
            return;
        FProcess.Reset(process.hProcess);
        CloseHandle(process.hThread);
        FThreadId = process.dwThreadId;
    }
    // Never leaves the program running.
    ~TStarted() { Close(); }
    TStarted(const TStarted&) = delete;
    TStarted& operator=(const TStarted&) = delete;

    bool Started() const { return FProcess.Get() != nullptr; }
    HANDLE Process() const { return FProcess.Get(); }
    bool Exited() const { return WaitForSingleObject(FProcess.Get(), 0) == WAIT_OBJECT_0; }
    double ElapsedMs() const { return (Seconds() - FStart) * 1000.0; }
    bool Visible() const { return FFound.Window && IsWindowVisible(FFound.Window); }
    HWND Window() const { return FFound.Window; }
    HWND ListView() const { return FFound.ListView; }

    // The list view's item count; -1 while there is no list view yet.
    int Rows()
    {
        if (!FFound.ListView)
            EnumThreadWindows(FThreadId, FindProcessWindow, reinterpret_cast<LPARAM>(&FFound));
        if (!FFound.ListView)
            return -1;
        // Answered once the program's thread takes messages again.
        DWORD_PTR count = 0;
        if (!SendMessageTimeoutW(FFound.ListView, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, StartTimeoutMs, &count))
            return -1;
        return int(count);
    }

    // Posts WM_CLOSE and waits; ends the process when it does not go. False
    // when it had to be ended.
    bool Close()
    {
        if (!FProcess.Get() || Exited())
            return true;
        if (FFound.Window)
            PostMessageW(FFound.Window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(FProcess.Get(), CloseTimeoutMs) == WAIT_OBJECT_0)
            return true;
        TerminateProcess(FProcess.Get(), 1);
        WaitForSingleObject(FProcess.Get(), CloseTimeoutMs);
        return false;
    }

private:
    TOwnedKernelHandle FProcess;
    TFound FFound;
    DWORD FThreadId = 0;
    double FStart = 0;
};

// ---- Set-up --------------------------------------------------------------------

inline std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    PathRemoveFileSpecW(path);
    return path;
}

inline std::wstring FullPath(const std::wstring& Path)
{
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(Path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? full : Path;
}

inline std::wstring Argument(int argc, wchar_t* argv[], const wchar_t* Name, const std::wstring& Default)
{
    for (int index = 1; index + 1 < argc; ++index)
        if (std::wcscmp(argv[index], Name) == 0)
            return argv[index + 1];
    return Default;
}

// The programs are there and the program is not running in this prefix;
// else false, said.
inline bool ReadyToStart(std::initializer_list<std::wstring> Exes)
{
    for (const std::wstring& exe : Exes)
        if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::printf("Not found: %ls\n", exe.c_str());
            return false;
        }
    if (FindWindowW(ProgramWindowClass, nullptr)) {
        std::printf("The program is already running in this prefix; close it first.\n");
        return false;
    }
    return true;
}

// The program starts from its defaults (no splash screen, no hand-over)
// and with nothing parked.
inline void ForgetProgramSettings()
{
    SHDeleteKeyW(HKEY_CURRENT_USER, ProgramKey);
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, ProgramKey);
}

inline bool ProgramCacheStored()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    const bool stored = RegQueryValueExW(key, L"Cache", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0;
    RegCloseKey(key);
    return stored;
}

} // namespace bench
