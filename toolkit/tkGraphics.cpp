/*
 * Turns the forms' colours, DPI values, fonts and image lists into what Windows works with. The
 * DPI functions prefer the newer user32 calls and fall back to older ones where these are absent.
 * TFont keeps its definition and that definition's DPI apart from the DPI in use; Assign and
 * SetDpi change one side and then go through Realise, which makes the handle and tells OnChange.
 */
#include "toolkit/tkGraphics.h"

#include "common/unitUtils.h"

namespace {

template <class TFunction>
TFunction User32Function(const char* Name)
{
    return SystemFunction<TFunction>(L"user32.dll", Name);
}

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TGetDpiForSystem = UINT(WINAPI*)();
using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);

} // namespace

COLORREF ColorToRGB(TColor Color)
{
    // clWindow, 0x80000005, becomes GetSysColor(5).
    if (Color & clSystemColor)
        return GetSysColor(static_cast<int>(Color & 0xFF));
    return Color;
}

UINT GetSystemDpi()
{
    // Looked up on the first call and kept, a null result included.
    static const auto getDpiForSystem = User32Function<TGetDpiForSystem>("GetDpiForSystem");
    if (getDpiForSystem)
        return getDpiForSystem();
    TWindowDC screen(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    return dpi > 0 ? static_cast<UINT>(dpi) : DesignDpi;
}

UINT GetWindowDpi(HWND Wnd)
{
    static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
    if (getDpiForWindow && Wnd) {
        UINT dpi = getDpiForWindow(Wnd);
        // 0 means that the window is not valid; the system DPI is used then.
        if (dpi)
            return dpi;
    }
    return GetSystemDpi();
}

int GetSystemMetricForDpi(int Index, UINT Dpi)
{
    static const auto getMetric = User32Function<TGetSystemMetricsForDpi>("GetSystemMetricsForDpi");
    if (getMetric)
        return getMetric(Index, Dpi);
    // The old call answers for the system DPI: a metric of 32 at 96 becomes 48 for 144.
    return MulDiv(GetSystemMetrics(Index), static_cast<int>(Dpi), static_cast<int>(GetSystemDpi()));
}

TFont::TFont()
{
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(FFont), &FFont);
    FFontDpi = GetSystemDpi();
    FDpi = FFontDpi;
    Realise();
}

LOGFONTW TFont::LogFont() const
{
    LOGFONTW font = FFont;
    // Scales from the original definition each time, so rounding does not add up over several DPI
    // changes. A height of -12 defined at 96 gives -18 at 144.
    font.lfHeight = MulDiv(FFont.lfHeight, static_cast<int>(FDpi), static_cast<int>(FFontDpi));
    return font;
}

void TFont::Assign(const LOGFONTW& Font, UINT FontDpi)
{
    FFont = Font;
    FFontDpi = FontDpi ? FontDpi : DesignDpi;
    Realise();
}

void TFont::SetDpi(UINT Dpi)
{
    if (Dpi == FDpi || !Dpi)
        return;
    FDpi = Dpi;
    Realise();
}

void TFont::Realise()
{
    LOGFONTW font = LogFont();
    HFONT created = CreateFontIndirectW(&font);
    // On failure the old handle stays in use and OnChange does not run.
    if (!created)
        return;
    // The old handle lives until the users have been given the new one.
    TOwnedFont old(FHandle.Release());
    FHandle.Reset(created);
    if (OnChange)
        OnChange();
}

void SetSystemFont(TFont& Font)
{
    // The message font comes at the system DPI; TFont rescales it per window.
    TOwnedFont font(CreateSystemMessageFont());
    LOGFONTW logFont{};
    if (font && GetObjectW(font, sizeof(logFont), &logFont))
        Font.Assign(logFont, GetSystemDpi());
}

HFONT CreateBoldFont(HFONT Font)
{
    LOGFONTW font{};
    if (!Font || !GetObjectW(Font, sizeof(font), &font))
        return nullptr;
    font.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&font);
}

bool TImageList::Create(int Size, int Capacity)
{
    FHandle.Reset(ImageList_Create(Size, Size, ILC_COLOR32 | ILC_MASK, Capacity, 4));
    FSize = FHandle ? Size : 0;
    return static_cast<bool>(FHandle);
}

int TImageList::Count() const
{
    return FHandle ? ImageList_GetImageCount(FHandle) : 0;
}

int TImageList::AddIcon(HICON Icon)
{
    return FHandle ? ImageList_ReplaceIcon(FHandle, -1, Icon) : -1;
}

void TImageList::Clear()
{
    if (FHandle)
        ImageList_RemoveAll(FHandle);
}
