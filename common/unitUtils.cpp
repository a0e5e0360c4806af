#include "common/unitUtils.h"

#include "common/unitSystemDlls.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>


bool IsWow64Flag = false;
std::wstring ProgramFilesFolder;
TFormHooks FormHooks;

namespace {

HCURSOR CurrentScreenCursor = nullptr;

template <typename TFunction>
TFunction Kernel32Function(const char* Name)
{
    return SystemFunction<TFunction>(L"kernel32.dll", Name);
}

bool IsDelimiter(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

BOOL CALLBACK FindAutoSuggestProc(HWND window, LPARAM data)
{
    wchar_t className[256];
    if (GetClassNameW(window, className, 256) > 0 &&
        wcscmp(className, L"Auto-Suggest Dropdown") == 0) {
        *reinterpret_cast<HWND*>(data) = window;
        // FALSE ends the enumeration, so the first match is the one kept.
        return FALSE;
    }
    return TRUE;
}

} // namespace

namespace {

TWin32Version ReadWin32Version()
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    TWin32Version version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(&info)) {
#pragma GCC diagnostic pop
        version.Platform = info.dwPlatformId;
        version.Major = info.dwMajorVersion;
        version.Minor = info.dwMinorVersion;
    }
    // After a failed call the record is all zero; platform 0 is not NT, so the three public
    // predicates answer false.
    return version;
}

bool IsNT()
{
    return Win32Version().Platform == VER_PLATFORM_WIN32_NT;
}

} // namespace

TWin32Version& Win32Version()
{
    static TWin32Version version = ReadWin32Version();
    return version;
}

bool IsWinXPOrLater()
{
    const TWin32Version& v = Win32Version();
    // Windows 2000 is 5.0 and XP is 5.1: 5.0 fails, while 5.1, 5.2 and 6.0 pass.
    return IsNT() && ((v.Major == 5 && v.Minor > 0) || v.Major > 5);
}

bool IsWinVistaOrLater()
{
    return IsNT() && Win32Version().Major > 5;
}

bool IsWin7OrLater()
{
    const TWin32Version& v = Win32Version();
    // Vista is 6.0 and Windows 7 is 6.1, so major 6 needs a minor above 0.
    return IsNT() && ((v.Major == 6 && v.Minor > 0) || v.Major > 6);
}

std::wstring GetSpecialFolder(int folder)
{
    wchar_t path[MAX_PATH + 1] = {};
    if (FAILED(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                path)))
        return std::wstring();
    return ExcludeTrailingDelimiter(path);
}

void InitUtils()
{
    IsWow64Flag = IsWow64();
    ProgramFilesFolder = GetSpecialFolder(CSIDL_PROGRAM_FILES);
}

std::vector<BYTE> LoadVersionInfo(const std::wstring& FileName)
{
    DWORD handle = 0;
    DWORD size = SystemDlls::GetFileVersionInfoSizeW(FileName.c_str(), &handle);
    if (size == 0)
        return {};
    std::vector<BYTE> block(size);
    if (!SystemDlls::GetFileVersionInfoW(FileName.c_str(), 0, size, block.data()))
        return {};
    return block;
}

bool GetFileVersion(const std::wstring& FileName, TFileVersion& Version)
{
    std::vector<BYTE> block = LoadVersionInfo(FileName);
    if (block.empty())
        return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!SystemDlls::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    Version.MajorHi = HIWORD(info->dwFileVersionMS);
    Version.MajorLo = LOWORD(info->dwFileVersionMS);
    Version.MinorHi = HIWORD(info->dwFileVersionLS);
    Version.MinorLo = LOWORD(info->dwFileVersionLS);
    return true;
}

std::wstring ExcludeTrailingDelimiter(const std::wstring& path)
{
    // "C:\Temp\" becomes "C:\Temp", but "C:\" has three characters and stays, since "C:" alone
    // means the drive's current folder.
    if (path.size() < 4 || !IsDelimiter(path.back()))
        return path;
    return path.substr(0, path.size() - 1);
}

std::wstring IncludeTrailingDelimiter(const std::wstring& path)
{
    if (!path.empty() && IsDelimiter(path.back()))
        return path;
    // An empty path becomes "\", the root of the current drive.
    return path + L"\\";
}

bool FileExists(const std::wstring& fileName)
{
    DWORD attributes = GetFileAttributesW(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::uint64_t ProcessCreationTime(HANDLE Process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(Process, &created, &exited, &kernel, &user))
        return 0;
    return FileTimeValue(created);
}

bool DirectoryExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too; without the first test a
    // missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HWND GetRootOwner(HWND Wnd)
{
    // GWLP_HWNDPARENT gives the owner of a top-level window and the parent of a child, so the
    // climb works from either. Null in gives null out.
    HWND root = Wnd;
    for (HWND owner = Wnd; owner;
         owner = reinterpret_cast<HWND>(GetWindowLongPtrW(owner, GWLP_HWNDPARENT)))
        root = owner;
    return root;
}

HWND ActivateWindow(HWND Wnd)
{
    if (!Wnd || Wnd == GetForegroundWindow())
        return Wnd;
    HWND top = GetRootOwner(Wnd);
    HWND result;
    if (IsIconic(top)) {
        ShowWindow(top, SW_RESTORE);
        result = Wnd;
    } else {
        // Answers top itself when it has no active popup. Otherwise the popup, such as a modal
        // dialog, gets the foreground instead of the owner it blocks.
        result = GetLastActivePopup(top);
        if (result == top) {
            ShowWindow(top, SW_SHOW);
            SetForegroundWindow(top);
        } else {
            SetForegroundWindow(result);
        }
    }
    UpdateWindow(result);
    return result;
}

HWND ForceActivateWindow(HWND Wnd, bool Force)
{
    if (!Wnd || Wnd == GetForegroundWindow())
        return Wnd;
    Wnd = ActivateWindow(Wnd);
    if (Force && Wnd != GetForegroundWindow()) {
        // Any input of our own makes Windows allow the foreground change.
        INPUT input{};
        // The rest of the record stays zero, so the mouse neither moves nor clicks.
        input.type = INPUT_MOUSE;
        SendInput(1, &input, sizeof(input));
        Wnd = ActivateWindow(Wnd);
    }
    return Wnd;
}

void FlashAttention(HWND Wnd)
{
    if (!Wnd)
        return;
    FLASHWINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = Wnd;
    info.dwFlags = FLASHW_CAPTION;
    info.uCount = 3;
    info.dwTimeout = 25;
    FlashWindowEx(&info);
    MessageBeep(MB_OK);
}

HFONT CreateSystemMessageFont()
{
    NONCLIENTMETRICSW metrics{};
    // Before Vista the record ends before its last field.
    metrics.cbSize = IsWinVistaOrLater() ? sizeof(NONCLIENTMETRICSW)
                                         : sizeof(NONCLIENTMETRICSW) - sizeof(int);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0))
        return nullptr;
    // The caller owns the font and has to release it with DeleteObject.
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

bool IsAutoSuggestVisible()
{
    HWND dropdown = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindAutoSuggestProc,
                      reinterpret_cast<LPARAM>(&dropdown));
    return dropdown && IsWindowVisible(dropdown);
}

bool IsWow64()
{
    using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64Process = Kernel32Function<TIsWow64Process>("IsWow64Process");
    BOOL wow64 = FALSE;
    if (!isWow64Process || !isWow64Process(GetCurrentProcess(), &wow64))
        return false;
    return wow64 != FALSE;
}

void DisableFsRedirection(PVOID& OldValue)
{
    using TDisable = BOOL(WINAPI*)(PVOID*);
    // RevertFsRedirection returns early on the same flag, so the pair stays matched when nothing
    // was switched off.
    if (!IsWow64Flag)
        return;
    auto disable = Kernel32Function<TDisable>("Wow64DisableWow64FsRedirection");
    if (!disable)
        return;
    OldValue = nullptr;
    disable(&OldValue);
}

void RevertFsRedirection(PVOID OldValue)
{
    using TRevert = BOOL(WINAPI*)(PVOID);
    if (!IsWow64Flag)
        return;
    if (auto revert = Kernel32Function<TRevert>("Wow64RevertWow64FsRedirection"))
        revert(OldValue);
}

HCURSOR ScreenCursor()
{
    return CurrentScreenCursor;
}

TScreenCursor::TScreenCursor(LPCWSTR cursor) : FPrevious(CurrentScreenCursor)
{
    // The initialiser has already saved the old cursor. Predefined cursors are shared, so nothing
    // here destroys one.
    CurrentScreenCursor = LoadCursorW(nullptr, cursor);
    SetCursor(CurrentScreenCursor);
}

TScreenCursor::~TScreenCursor()
{
    CurrentScreenCursor = FPrevious;
    // With no earlier cursor the arrow is shown at once, but the variable stays null, so windows
    // go back to choosing their own.
    SetCursor(CurrentScreenCursor ? CurrentScreenCursor : LoadCursorW(nullptr, IDC_ARROW));
}

std::wstring OwnFileName()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A truncated path returns the full buffer size, so only a smaller length proves that it
        // fitted. Otherwise the buffer doubles, 260, 520, 1040, and the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}
