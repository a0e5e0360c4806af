#include "common/unitSystemDlls.h"

#include <string>

namespace {

// Loaded by its full name in the system folder (under WOW64 the system
// redirects it to the 32-bit one), and kept for the whole run.
HMODULE LoadFromSystemFolder(const wchar_t* Name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    return LoadLibraryW((std::wstring(folder, length) + L"\\" + Name).c_str());
}

HMODULE VersionDll()
{
    static const HMODULE module = LoadFromSystemFolder(L"version.dll");
    return module;
}

HMODULE ThemeDll()
{
    static const HMODULE module = LoadFromSystemFolder(L"uxtheme.dll");
    return module;
}

template <class TFunction>
TFunction Lookup(HMODULE Module, const char* Name)
{
    if (!Module)
        return nullptr;
    return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
}

} // namespace

namespace SystemDlls {

DWORD GetFileVersionInfoSizeW(LPCWSTR FileName, LPDWORD Handle)
{
    static const auto function = Lookup<decltype(&::GetFileVersionInfoSizeW)>(VersionDll(), "GetFileVersionInfoSizeW");
    return function ? function(FileName, Handle) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR FileName, DWORD Handle, DWORD Size, LPVOID Data)
{
    static const auto function = Lookup<decltype(&::GetFileVersionInfoW)>(VersionDll(), "GetFileVersionInfoW");
    return function ? function(FileName, Handle, Size, Data) : FALSE;
}

BOOL VerQueryValueW(LPCVOID Block, LPCWSTR SubBlock, LPVOID* Buffer, PUINT Length)
{
    static const auto function = Lookup<decltype(&::VerQueryValueW)>(VersionDll(), "VerQueryValueW");
    return function ? function(Block, SubBlock, Buffer, Length) : FALSE;
}

BOOL IsThemeActive()
{
    static const auto function = Lookup<decltype(&::IsThemeActive)>(ThemeDll(), "IsThemeActive");
    return function ? function() : FALSE;
}

BOOL IsAppThemed()
{
    static const auto function = Lookup<decltype(&::IsAppThemed)>(ThemeDll(), "IsAppThemed");
    return function ? function() : FALSE;
}

HTHEME OpenThemeData(HWND Window, LPCWSTR ClassList)
{
    static const auto function = Lookup<decltype(&::OpenThemeData)>(ThemeDll(), "OpenThemeData");
    return function ? function(Window, ClassList) : nullptr;
}

HRESULT CloseThemeData(HTHEME Theme)
{
    static const auto function = Lookup<decltype(&::CloseThemeData)>(ThemeDll(), "CloseThemeData");
    return function ? function(Theme) : E_NOTIMPL;
}

HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, LPCRECT Rect, LPCRECT Clip)
{
    static const auto function = Lookup<decltype(&::DrawThemeBackground)>(ThemeDll(), "DrawThemeBackground");
    return function ? function(Theme, DC, Part, State, Rect, Clip) : E_NOTIMPL;
}

HRESULT GetThemeBackgroundRegion(HTHEME Theme, HDC DC, int Part, int State, LPCRECT Rect, HRGN* Region)
{
    static const auto function =
        Lookup<decltype(&::GetThemeBackgroundRegion)>(ThemeDll(), "GetThemeBackgroundRegion");
    return function ? function(Theme, DC, Part, State, Rect, Region) : E_NOTIMPL;
}

HRESULT GetThemeColor(HTHEME Theme, int Part, int State, int Property, COLORREF* Color)
{
    static const auto function = Lookup<decltype(&::GetThemeColor)>(ThemeDll(), "GetThemeColor");
    return function ? function(Theme, Part, State, Property, Color) : E_NOTIMPL;
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int Part, int State)
{
    static const auto function = Lookup<decltype(&::IsThemeBackgroundPartiallyTransparent)>(
        ThemeDll(), "IsThemeBackgroundPartiallyTransparent");
    return function ? function(Theme, Part, State) : FALSE;
}

} // namespace SystemDlls
