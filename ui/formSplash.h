#pragma once
// The splash screen: a small borderless window with the program's icon,
// name, version and a status line, shown while the main window is created
// and the plugin lists load, when the start-up switch asks for it. It takes
// the look of a tooltip while visual styles are in use.
#include <windows.h>
#include <uxtheme.h>

#include <string>

#include "toolkit/tkForms.h"

class TSplashForm : public TForm {
public:
    TSplashForm();

    TLabel lblProduct{this, {.Caption = L"D10.3 Vorlane", .Bounds = {72, 19, 0, 0}, .ShowAccelChar = false}};
    TLabel lblVersion{this, {.Caption = L"", .Bounds = {72, 36, 0, 0}, .ShowAccelChar = false}};
    TLabel lblStatus{this, {.Caption = L"Initializing...", .Bounds = {72, 66, 0, 0}, .ShowAccelChar = false}};

    // "Loading <Text>..." on the status line, painted at once.
    void SetStatus(const std::wstring& Text);
    bool Themed() const { return FTheme != nullptr; }

protected:
    void CreateParams(TCreateParams& Params) override;
    bool CreateWnd() override;
    LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void Paint(HDC DC);
    LRESULT LabelColor(HDC DC);

    HTHEME FTheme = nullptr;
    TOwnedIcon FIcon;
    TOwnedFont FBoldFont;
};

// The splash screen while it is shown, else null.
TSplashForm* SplashForm();
// Shows the splash screen when the start-up switch is on.
void ShowSplash();
// A status line while the start loads; nothing without a splash screen.
void SplashStatus(const std::wstring& Text);
// Frees the splash screen once the main window runs.
void HideSplash();
// Fills the program's and the main window's splash steps with the three above.
void InstallSplashScreen();
