#pragma once
// The toolkit's own owners (image lists, menus, windows, device contexts),
// on the program's common handle template.
#include <windows.h>
#include <commctrl.h>

#include "common/unitHandles.h"

struct TImageListCloser { static void Close(HIMAGELIST h) { ImageList_Destroy(h); } };
struct TMenuCloser { static void Close(HMENU h) { DestroyMenu(h); } };
struct TWindowCloser { static void Close(HWND h) { DestroyWindow(h); } };
struct TMemoryDCCloser { static void Close(HDC h) { DeleteDC(h); } };

using TOwnedImageList = TOwnedHandle<HIMAGELIST, TImageListCloser>;
using TOwnedMenu = TOwnedHandle<HMENU, TMenuCloser>;
using TOwnedWindow = TOwnedHandle<HWND, TWindowCloser>;
using TOwnedMemoryDC = TOwnedHandle<HDC, TMemoryDCCloser>;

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
