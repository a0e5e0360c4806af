#pragma once
// Windows' version.dll and uxtheme.dll are not among its known DLLs, so a
// copy planted beside the program (a download folder, a USB stick) would be
// loaded in their place, into the copy that runs as administrator too. The
// program therefore does not import them: their functions are looked up at
// their first use in the DLLs of the system folder alone. Where a DLL or a
// function is missing, the call fails as the function itself would.
#include <windows.h>
#include <uxtheme.h>

// The first step of each executable, before anything else is loaded: DLLs
// loaded by name come from the system folder alone. Systems without
// SetDefaultDllDirectories (XP, Vista) at least leave out the current folder.
inline void RestrictDllSearchToSystemFolder()
{
    using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    using TSetDllDirectory = BOOL(WINAPI*)(LPCWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return;
    const auto setDefault = reinterpret_cast<TSetDefaultDllDirectories>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    const auto setDirectory =
        reinterpret_cast<TSetDllDirectory>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));
    if (setDirectory)
        setDirectory(L"");
}

// The functions the program uses, under their own names and signatures.
namespace SystemDlls {
DWORD GetFileVersionInfoSizeW(LPCWSTR FileName, LPDWORD Handle);
BOOL GetFileVersionInfoW(LPCWSTR FileName, DWORD Handle, DWORD Size, LPVOID Data);
BOOL VerQueryValueW(LPCVOID Block, LPCWSTR SubBlock, LPVOID* Buffer, PUINT Length);

BOOL IsThemeActive();
BOOL IsAppThemed();
HTHEME OpenThemeData(HWND Window, LPCWSTR ClassList);
HRESULT CloseThemeData(HTHEME Theme);
HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, LPCRECT Rect, LPCRECT Clip);
HRESULT GetThemeBackgroundRegion(HTHEME Theme, HDC DC, int Part, int State, LPCRECT Rect, HRGN* Region);
HRESULT GetThemeColor(HTHEME Theme, int Part, int State, int Property, COLORREF* Color);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int Part, int State);
} // namespace SystemDlls
