#pragma once
// Colours, DPI, fonts and image lists for the forms.
#include <windows.h>

#include <cstdint>
#include <functional>

#include "toolkit/tkHandles.h"

// A colour as the forms name it: either an RGB value (0x00BBGGRR) or, with the
// high bit set, a system colour whose index is the low byte.
using TColor = std::uint32_t;
inline constexpr TColor clSystemColor = 0x80000000u;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
inline constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;

// The RGB value of a colour, resolving a system colour.
COLORREF ColorToRGB(TColor Color);

// DPI. Layout values are pixels at 96 DPI; these give them for a real DPI.
// Functions newer than XP are looked up at run time.
inline constexpr UINT DesignDpi = 96;
UINT GetSystemDpi();
UINT GetWindowDpi(HWND Wnd); // the system DPI where the window's own is unknown
inline int ScaleValue(int Pixels, UINT Dpi) { return MulDiv(Pixels, static_cast<int>(Dpi), DesignDpi); }
int GetSystemMetricForDpi(int Index, UINT Dpi);

// A form's font: a LOGFONT defined at some DPI, realised as an HFONT for the
// DPI of the window that uses it. OnChange runs whenever the handle changes.
class TFont {
public:
    TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    HFONT Handle() const { return FHandle; }
    UINT Dpi() const { return FDpi; }
    // The font as realised at the current DPI.
    LOGFONTW LogFont() const;
    void Assign(const LOGFONTW& Font, UINT FontDpi);
    void SetDpi(UINT Dpi);

    std::function<void()> OnChange;

private:
    void Realise();

    LOGFONTW FFont{};
    UINT FFontDpi = DesignDpi;
    UINT FDpi = DesignDpi;
    TOwnedFont FHandle;
};

// Gives a form's font the system's message font (CreateSystemMessageFont);
// on failure the font stays as it was. The form's variant of the utility
// for plain font handles.
void SetSystemFont(TFont& Font);

// The bold variant of a font handle (same face and size), or null.
HFONT CreateBoldFont(HFONT Font);

// An image list of square 32-bit images with alpha, owned.
class TImageList {
public:
    TImageList() = default;
    bool Create(int Size, int Capacity);
    HIMAGELIST Handle() const { return FHandle; }
    int Size() const { return FSize; }
    int Count() const;
    // Adds a copy of the icon; the caller keeps its handle. Returns the index.
    int AddIcon(HICON Icon);
    void Clear();

private:
    TOwnedImageList FHandle;
    int FSize = 0;
};
