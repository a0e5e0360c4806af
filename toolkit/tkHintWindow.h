#pragma once
// The program's own hint window and the showing of the controls' hints.
//
// THintWindow draws a hint in the visual style's tool-tip look when styles
// are on (with the style's rounded outline as the window region), otherwise
// as a framed box in the tool-tip colours; always through one off-screen
// bitmap. It keeps the hint 10 pixels inside the monitor, follows the
// system's drop shadow and tool-tip animation settings, and destroys its
// window whenever the hint is hidden, so each showing starts afresh.
//
// InstallHintWindow makes the application show every control's Hint in it:
// after the mouse rests on the control for a moment, until the mouse leaves
// it, a button or key is pressed, or a few seconds have passed.
#include <windows.h>
#include <uxtheme.h>

#include <cstddef>
#include <memory>
#include <string>

#include "common/unitHandles.h"

// The class name of the hint window.
inline constexpr const wchar_t* HintWindowClassName = L"THintWindow";

// A hint rectangle moved to lie at least 10 pixels inside the monitor: right,
// then left, bottom, then top edge, so that left and top win when the hint is
// larger than the monitor.
RECT FitHintToMonitor(RECT Hint, const RECT& Monitor);

// What decides the showing animation of a hint.
struct THintAnimationInput {
    bool AnimateWindowAvailable = true;
    DWORD SinceLastActivation = 0; // milliseconds
    std::size_t TextLength = 0;
    bool TooltipAnimation = false; // SPI_GETTOOLTIPANIMATION
    bool TooltipFade = false;      // SPI_GETTOOLTIPFADE
    bool CursorBelowTop = false;   // the mouse lies below the hint's top edge
};
// The AnimateWindow flags for a showing, or 0 for none.
DWORD HintAnimationFlags(const THintAnimationInput& Input);

class THintWindow {
public:
    // Opens the tool-tip style data when visual styles are in use.
    THintWindow();
    ~THintWindow();
    THintWindow(const THintWindow&) = delete;
    THintWindow& operator=(const THintWindow&) = delete;

    // The size a hint needs, within MaxWidth pixels of text width, at 0,0.
    RECT CalcHintRect(int MaxWidth, const std::wstring& Hint);
    // Shows the hint with the given screen rectangle and text.
    void ActivateHint(RECT Rect, const std::wstring& Hint);
    // Hides the hint; the window goes with it.
    void ReleaseHandle();

    HWND Handle() const { return FHandle; }
    const std::wstring& Hint() const { return FHint; }
    bool Themed() const { return FTheme != nullptr; }
    // Paints the hint into a device context of the window's size.
    void PaintTo(HDC DC);

private:
    friend LRESULT CALLBACK HintWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam);
    bool CreateHandle();
    void OpenStyle();
    void CloseStyle();
    void SetRegion(int Width, int Height);
    void Paint(HDC MessageDC);
    HFONT Font();

    std::wstring FHint;
    HTHEME FTheme = nullptr;
    HRGN FRegion = nullptr; // owned by the window once set
    DWORD FLastActive = 0;
    HWND FHandle = nullptr;
    TOwnedFont FFont;
};

// Makes the application show the controls' hints in THintWindow.
void InstallHintWindow();
// The hint window the application shows hints in, once one was needed.
THintWindow* ApplicationHintWindow();
// How long the mouse rests before a hint shows, and how long it stays.
inline constexpr UINT HintPauseMs = 500;
inline constexpr UINT HintHidePauseMs = 2500;
