#pragma once
// The about box: the program's icon, name and version (from the version
// resource of the program file), and link labels that credit the program's
// makers and the author of the icon set and open their web pages.
#include <string>

#include "common/unitUtils.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkLinkLabel.h"

// A web address the about box opens: the REG_SZ value ValueName under
// HKEY_CURRENT_USER "Software\D101Vorlane" overrides the default.
struct TAboutAddress {
    const wchar_t* ValueName;
    const wchar_t* Default;
};
// The program's page on the makers' site, the makers' site, the icon author's site.
inline constexpr TAboutAddress ProductPageAddress{L"ProductUrl", L"https://vorlane.example.org/vorlane"};
inline constexpr TAboutAddress MakersAddress{L"MakersUrl", L"https://vorlane.example.org/"};
inline constexpr TAboutAddress IconAuthorAddress{L"IconsUrl", L"https://icons.example.org/"};
std::wstring AboutAddress(const TAboutAddress& Address);

// "Version %d.%d (Build %d)" of the first, second and fourth number.
std::wstring VersionLine(const TFileVersion& Version);

class TAboutForm : public TForm {
public:
    // VersionFile: whose version resource the box shows (the program file).
    TAboutForm(TForm* Owner, std::wstring VersionFile);

    // First in the tab order: the box opens with OK focused, so that Enter
    // closes it rather than opening a link.
    TButton btnOK{this, {.Caption = L"OK",
                         .Bounds = {277, 130, 75, 25},
                         .Default = true,
                         .Cancel = true,
                         .ModalResult = mrOk}};
    TImage imgIcon{this, {.Bounds = {20, 18, 32, 32}, .Cursor = IDC_HAND}};
    TLabel lblProduct{this, {.Caption = L"D10.3 Vorlane", .Bounds = {72, 18, 0, 0}}};
    TLabel lblVersion{this, {.Bounds = {72, 34, 0, 0}}};
    TLinkLabel lblCopyright{this, {.Caption = L"\u00A9 2016-2026 <a>The Vorlane Makers</a>",
                                   .Bounds = {72, 50, 199, 17}}};
    TLinkLabel LinkLabel1{this, {.Caption = L"News and help at <a>vorlane.example.org</a>",
                                 .Bounds = {72, 69, 187, 17}}};
    TLinkLabel lblCredits2{this, {.Caption = L"Icon set by <a>Example Icons</a>", .Bounds = {72, 88, 145, 17}}};

private:
    void FormCreate();
    void SetBoldProduct();
    void lblCopyrightClick();
    void lblCredits2Click();

    std::wstring FVersionFile;
    TOwnedFont FBoldFont;
};

// Shows the about box over Owner (the main window).
void ShowAbout(TForm* Owner);
