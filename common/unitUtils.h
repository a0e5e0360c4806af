#pragma once
// Small utilities shared by every subsystem: file versions, window helpers,
// the busy check, the system font, WOW64, launching through the shell and
// the reports of missing files and keys.
#include <windows.h>

#include "common/unitPaths.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The Windows version the predicates judge. Read from the system on first
// use; tests may overwrite it.
struct TWin32Version {
    DWORD Platform = 0; // VER_PLATFORM_WIN32_NT = 2
    DWORD Major = 0;
    DWORD Minor = 0;
};
TWin32Version& Win32Version();

bool IsWinXPOrLater();
bool IsWinVistaOrLater();
bool IsWin7OrLater();

// The path of a shell special folder (CSIDL), created if missing, without
// trailing delimiter; empty when it cannot be determined.
std::wstring GetSpecialFolder(int folder);

// True when the 32-bit program runs on 64-bit Windows (WOW64); set once at start.
extern bool IsWow64Flag;
// The Program Files folder (CSIDL_PROGRAM_FILES) without trailing delimiter.
extern std::wstring ProgramFilesFolder;
// The utilities unit's initialisation: computes the two values above.
void InitUtils();

// A function of a loaded system module (kernel32, user32, shell32) that
// older Windows lacks, or null: what is newer than XP is looked up at run
// time so that the program still starts there.
template <class TFunction>
TFunction SystemFunction(const wchar_t* Module, const char* Name)
{
    HMODULE module = GetModuleHandleW(Module);
    if (!module)
        return nullptr;
    return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(module, Name)));
}

// The parts a.b.c.d of a file version from the fixed file information.
struct TFileVersion {
    uint16_t MajorHi = 0;
    uint16_t MajorLo = 0;
    uint16_t MinorHi = 0;
    uint16_t MinorLo = 0;
    auto operator<=>(const TFileVersion&) const = default;
};

// The file's version resource block; empty when it has none.
std::vector<BYTE> LoadVersionInfo(const std::wstring& FileName);
// Fills Version and answers true when the file has a version resource;
// otherwise leaves Version untouched and answers false.
bool GetFileVersion(const std::wstring& FileName, TFileVersion& Version);
// The running program's own file, full path of any length; empty on failure.
std::wstring OwnFileName();

// Folder paths are held without trailing delimiter, except paths shorter than
// 4 characters (a drive root such as C:\ keeps it).
std::wstring ExcludeTrailingDelimiter(const std::wstring& path);
// The folder a file lies in, without its trailing delimiter (a drive root
// keeps it); empty for a bare name.
inline std::wstring FolderOf(const std::wstring& FileName)
{
    return ExcludeTrailingDelimiter(FolderWithDelimiter(FileName));
}
std::wstring IncludeTrailingDelimiter(const std::wstring& path);
bool FileExists(const std::wstring& fileName);
// A file time as the one number of 100-ns units it stands for.
inline std::uint64_t FileTimeValue(const FILETIME& Time)
{
    return static_cast<std::uint64_t>(Time.dwHighDateTime) << 32 | Time.dwLowDateTime;
}
// A process's creation time (0 when it cannot be asked): with its id it
// names the process, as an id alone is given again once the process ended.
std::uint64_t ProcessCreationTime(HANDLE Process);
bool DirectoryExists(const std::wstring& path);

// Windows and forms.
HWND GetRootOwner(HWND Wnd);
HWND ActivateWindow(HWND Wnd);
HWND ForceActivateWindow(HWND Wnd, bool Force);
void FlashAttention(HWND Wnd);
// The hooks the forms layer fills when the application starts, so that the
// layers below it can ask about the forms. An empty hook answers null.
struct TFormHooks {
    // The window that makes the program busy (a modal form, or a visible
    // form whose window is disabled), or null.
    std::function<HWND()> BusyWindow;
};
extern TFormHooks FormHooks;

// The system's message font as a new font handle, or null.
HFONT CreateSystemMessageFont();

// True when a visible "Auto-Suggest Dropdown" window of the calling thread exists.
bool IsAutoSuggestVisible();

// WOW64.
bool IsWow64();
void DisableFsRedirection(PVOID& OldValue);
void RevertFsRedirection(PVOID OldValue);
// File-system redirection off for the lifetime of the object (one thread).
class TFsRedirectionOff {
public:
    TFsRedirectionOff() { DisableFsRedirection(FOldValue); }
    TFsRedirectionOff(const TFsRedirectionOff&) = delete;
    TFsRedirectionOff& operator=(const TFsRedirectionOff&) = delete;
    ~TFsRedirectionOff() { RevertFsRedirection(FOldValue); }

private:
    PVOID FOldValue = nullptr;
};

// The program-wide cursor: what the windows show while an operation runs.
// The windows of the program answer WM_SETCURSOR with it when it is not null.
HCURSOR ScreenCursor();
// Shows a cursor (IDC_WAIT, IDC_APPSTARTING, ...) until destroyed, then the
// cursor that was set before.
class TScreenCursor {
public:
    explicit TScreenCursor(LPCWSTR cursor);
    TScreenCursor(const TScreenCursor&) = delete;
    TScreenCursor& operator=(const TScreenCursor&) = delete;
    ~TScreenCursor();

private:
    HCURSOR FPrevious;
};

