/*
 * Builds the modal about box and fills it when its window is created. Link targets come from the
 * registry or a built-in default, and are looked up once for the hints and again on each click.
 * The version text is read from the file whose name the caller passes in.
 */
#include "ui/formAbout.h"

#include <cstdio>

#include "common/unitIdentity.h"
#include "common/unitUtils.h"
#include "settings/unitAssociation.h"
#include "startup/unitLaunch.h"
#include "startup/unitRegistry.h"
#include "toolkit/tkApplication.h"

// A missing key, an unreadable value and an empty value all lead to the default.
std::wstring AboutAddress(const TAboutAddress& Address)
{
    std::wstring url;
    TRegKey key;
    if (RegOpenKeyRead(HKEY_CURRENT_USER, VorlaneKey, key) && RegReadString(key, Address.ValueName, url) &&
        !url.empty())
        return url;
    return Address.Default;
}

std::wstring VersionLine(const TFileVersion& Version)
{
    wchar_t line[64];
    std::swprintf(line, std::size(line), L"Version %d.%d (Build %d)", Version.MajorHi, Version.MajorLo,
                  Version.MinorLo);
    return line;
}

TAboutForm::TAboutForm(TForm* Owner, std::wstring VersionFile)
    : TForm(Owner, {.Caption = L"About D10.3 Vorlane",
                    .WindowClassName = L"TAboutForm",
                    .BorderStyle = bsDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 360,
                    .DesignClientHeight = 166}),
      FVersionFile(std::move(VersionFile))
{
    imgIcon.Hint = AboutAddress(ProductPageAddress);
    lblCopyright.Hint = AboutAddress(MakersAddress);
    LinkLabel1.Hint = lblCopyright.Hint;
    lblCredits2.Hint = AboutAddress(IconAuthorAddress);
    lblCopyright.OnLinkClick = [this](TComponent*) { lblCopyrightClick(); };
    LinkLabel1.OnLinkClick = [this](TComponent*) { lblCopyrightClick(); };
    lblCredits2.OnLinkClick = [this](TComponent*) { lblCredits2Click(); };
    OnCreate = [this](TComponent*) { FormCreate(); };
    OnDpiChanged = [this](TComponent*) { SetBoldProduct(); };
}

void TAboutForm::FormCreate()
{
    SetSystemFont(Font);
    // Must follow SetSystemFont, since the bold font is made from the form's font.
    SetBoldProduct();
    imgIcon.SetIcon(Application.Icon ? Application.Icon : LoadIconW(nullptr, IDI_APPLICATION));
    TFileVersion version;
    GetFileVersion(FVersionFile, version);
    lblVersion.SetCaption(VersionLine(version));
}

void TAboutForm::SetBoldProduct()
{
    // The form gives every control its font (also after a DPI change); the
    // product's name then gets its bold twin.
    FBoldFont.Reset(CreateBoldFont(Font.Handle()));
    if (FBoldFont && lblProduct.HandleAllocated()) {
        // WM_SETFONT does not hand over the font, so FBoldFont must live as long as the label uses
        // it.
        lblProduct.Perform(WM_SETFONT, reinterpret_cast<WPARAM>(FBoldFont.Get()), TRUE);
        lblProduct.AdjustSize();
    }
}

void TAboutForm::lblCopyrightClick()
{
    // Looked up anew, so a changed registry value counts even while the hint shows the old
    // address.
    RunProgram(AboutAddress(MakersAddress), L"", true);
}

void TAboutForm::lblCredits2Click()
{
    RunProgram(AboutAddress(IconAuthorAddress), L"", true);
}

void ShowAbout(TForm* Owner)
{
    TFormPtr<TAboutForm> form = CreateForm<TAboutForm>(Owner, OwnFileName());
    if (form)
        form->ShowModal();
}
