// The about box: the version line from a program file's version resource,
// the link labels' hints (addresses that are settings), Escape and Enter.
#include "common/unitUtils.h"
#include "dialogsFixture.h"

#include "common/unitIdentity.h"
#include "settings/unitAssociation.h"
#include "standin/layout.h"
#include "support/modalDriver.h"
#include "support/studioScratch.h"
#include "support/toolkitSupport.h"
#include "ui/formAbout.h"

namespace dialogstest {
namespace {

TEST(VersionLine, ShowsTheFirstSecondAndFourthNumber)
{
    // The third number is left out: 1, 2, 3, 4 gives 1.2 with build 4. A missing version is passed
    // as four zeros and is still shown as a complete line.
    EXPECT_EQ(VersionLine({1, 2, 3, 4}), L"Version 1.2 (Build 4)");
    EXPECT_EQ(VersionLine({10, 0, 9, 65535}), L"Version 10.0 (Build 65535)");
    EXPECT_EQ(VersionLine({}), L"Version 0.0 (Build 0)");
}

using AboutTest = DialogsTest;

TEST_F(AboutTest, ShowsTheVersionOfItsProgramFile)
{
    const std::wstring folder = testsupport::ScratchFolder(L"about");
    const std::wstring file = folder + L"\\versioned.exe";
    standin::PackageFile package;
    package.Version = {1, 2, 3, 4};
    ASSERT_TRUE(standin::WritePackageFile(file, package));
    {
        // The form reads the version from the file it is given, not from the running test program,
        // so the numbers written above are the ones expected.
        TFormPtr<TAboutForm> form = CreateForm<TAboutForm>(nullptr, file);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Caption(), L"About D10.3 Vorlane");
        EXPECT_EQ(form->lblVersion.Caption(), L"Version 1.2 (Build 4)");
        EXPECT_EQ(form->lblProduct.Caption(), L"D10.3 Vorlane");
        // The product's name in bold.
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(form->lblProduct.Perform(WM_GETFONT)), sizeof font, &font);
        EXPECT_EQ(font.lfWeight, FW_BOLD);
        EXPECT_TRUE(form->imgIcon.Icon());
    }
    // A file without version information reads as zeros.
    TFormPtr<TAboutForm> form = CreateForm<TAboutForm>(nullptr, folder + L"\\missing.exe");
    EXPECT_EQ(form->lblVersion.Caption(), L"Version 0.0 (Build 0)");
    form.reset();
    testsupport::RemoveTree(folder);
}

TEST_F(AboutTest, TheLinksHintsAreTheAddressesTheyOpen)
{
    TFormPtr<TAboutForm> form = CreateForm<TAboutForm>(nullptr, OwnFileName());
    EXPECT_EQ(form->imgIcon.Hint, ProductPageAddress.Default);
    EXPECT_EQ(form->lblCopyright.Hint, MakersAddress.Default);
    EXPECT_EQ(form->LinkLabel1.Hint, MakersAddress.Default);
    EXPECT_EQ(form->lblCredits2.Hint, IconAuthorAddress.Default);
    // The casts give the braced list a single element type, which the loop needs to go over
    // different controls.
    for (TControl* link : {static_cast<TControl*>(&form->lblCopyright), static_cast<TControl*>(&form->LinkLabel1),
                           static_cast<TControl*>(&form->lblCredits2)})
        EXPECT_TRUE(GetWindowLongW(link->Handle(), GWL_STYLE) & WS_TABSTOP) << "takes the keyboard focus";

    // Each address is a setting of ours.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, VorlaneKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // StringValue includes the terminating null, so the size passed on is the full byte count that
    // a REG_SZ should have.
    const TRawValue url = StringValue(L"https://example.net/icons");
    RegSetValueExW(key, IconAuthorAddress.ValueName, 0, REG_SZ, url.Data.data(), DWORD(url.Data.size()));
    EXPECT_EQ(AboutAddress(IconAuthorAddress), L"https://example.net/icons");
    // The hints are filled in when a form is created, so the changed setting is checked on a new
    // one.
    form = CreateForm<TAboutForm>(nullptr, OwnFileName());
    EXPECT_EQ(form->lblCredits2.Hint, L"https://example.net/icons");
    // Removing the value brings the built-in address back, which the last check confirms, and
    // leaves no setting behind for other tests.
    RegDeleteValueW(key, IconAuthorAddress.ValueName);
    RegCloseKey(key);
    EXPECT_EQ(AboutAddress(IconAuthorAddress), IconAuthorAddress.Default);
}

TEST_F(AboutTest, EscapeAndEnterCloseIt)
{
    for (WORD key : {WORD(VK_ESCAPE), WORD(VK_RETURN)}) {
        SCOPED_TRACE(key);
        // The driver has to be in place before ShowModal, which does not return until the dialog
        // closes. It waits for the form by class name and presses the key from inside the modal
        // loop.
        testsupport::TModalDriver driver(L"TAboutForm", [key](TForm& Form) {
            auto& form = static_cast<TAboutForm&>(Form);
            testsupport::PressKey(form.btnOK.Handle(), key);
        });
        TFormPtr<TAboutForm> form = CreateForm<TAboutForm>(nullptr, OwnFileName());
        // Escape ends the dialog with mrOk as well, although the key goes to the OK button in both
        // rounds.
        EXPECT_EQ(form->ShowModal(), mrOk);
        // Shows that the callback really ran, so the dialog was not closed by something else
        // before the key was pressed.
        EXPECT_TRUE(driver.Ran());
    }
}

} // namespace
} // namespace dialogstest
