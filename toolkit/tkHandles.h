#pragma once
// RAII owners for the Windows handles the toolkit and its forms hold. Each
// owner closes its handle exactly once, can be moved, never copied.
#include <windows.h>
#include <commctrl.h>

#include <utility>

template <class THandle, class TCloser>
class TOwnedHandle {
public:
    TOwnedHandle() = default;
    explicit TOwnedHandle(THandle handle) : FHandle(handle) {}
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;
    TOwnedHandle(TOwnedHandle&& other) noexcept : FHandle(other.Release()) {}
    TOwnedHandle& operator=(TOwnedHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ~TOwnedHandle() { Reset(); }

    THandle Get() const { return FHandle; }
    operator THandle() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }
    THandle Release() { return std::exchange(FHandle, nullptr); }
    void Reset(THandle handle = nullptr)
    {
        if (FHandle && FHandle != handle)
            TCloser::Close(FHandle);
        FHandle = handle;
    }

private:
    THandle FHandle = nullptr;
};

struct TGdiCloser { static void Close(HGDIOBJ h) { DeleteObject(h); } };
struct TIconCloser { static void Close(HICON h) { DestroyIcon(h); } };
struct TImageListCloser { static void Close(HIMAGELIST h) { ImageList_Destroy(h); } };
struct TMenuCloser { static void Close(HMENU h) { DestroyMenu(h); } };
struct TWindowCloser { static void Close(HWND h) { DestroyWindow(h); } };
struct TMemoryDCCloser { static void Close(HDC h) { DeleteDC(h); } };
struct TKernelCloser { static void Close(HANDLE h) { CloseHandle(h); } };
struct TGlobalCloser { static void Close(HGLOBAL h) { GlobalFree(h); } };

using TOwnedFont = TOwnedHandle<HFONT, TGdiCloser>;
using TOwnedBitmap = TOwnedHandle<HBITMAP, TGdiCloser>;
using TOwnedBrush = TOwnedHandle<HBRUSH, TGdiCloser>;
using TOwnedIcon = TOwnedHandle<HICON, TIconCloser>;
using TOwnedImageList = TOwnedHandle<HIMAGELIST, TImageListCloser>;
using TOwnedMenu = TOwnedHandle<HMENU, TMenuCloser>;
using TOwnedWindow = TOwnedHandle<HWND, TWindowCloser>;
using TOwnedMemoryDC = TOwnedHandle<HDC, TMemoryDCCloser>;
using TOwnedKernelHandle = TOwnedHandle<HANDLE, TKernelCloser>;
using TOwnedGlobal = TOwnedHandle<HGLOBAL, TGlobalCloser>;

// A window's device context from GetDC, released to that window.
class TWindowDC {
public:
    explicit TWindowDC(HWND wnd) : FWnd(wnd), FDC(GetDC(wnd)) {}
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    ~TWindowDC() { if (FDC) ReleaseDC(FWnd, FDC); }
    operator HDC() const { return FDC; }

private:
    HWND FWnd;
    HDC FDC;
};

// Selects a GDI object into a device context and puts the previous one back.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) : FDC(dc), FOld(SelectObject(dc, object)) {}
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;
    ~TSelectObject() { if (FOld) SelectObject(FDC, FOld); }

private:
    HDC FDC;
    HGDIOBJ FOld;
};
