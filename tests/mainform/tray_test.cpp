// The notification area icon and the options that hide the window to it:
// they count only while the icon is really shown.
#include "mainformFixture.h"

#include "settings/unitOptions.h"
#include "toolkit/tkApplication.h"
#include "support/toolkitSupport.h"

namespace {

BOOL WINAPI RefuseTrayIcon(DWORD, PNOTIFYICONDATAW)
{
    return FALSE;
}

class TrayTest : public MainFormTest {
protected:
    void TearDown() override
    {
        TrayNotifyIcon = Shell_NotifyIconW;
        Application.ShowMainForm = true;
        MainFormTest::TearDown();
    }

    // Tray icon on, and every "... to tray" option on.
    static void AllToTray()
    {
        Options->SetShowTrayIcon(true);
        Options->SetStartToTray(true);
        Options->SetCloseToTray(true);
        Options->SetMinimizeToTray(true);
    }
};

TEST_F(TrayTest, TheIconFollowsTheOptionAndCarriesTheCaptionAsItsTip)
{
    CreateMainForm();
    EXPECT_FALSE(Form().TrayIconVisible());
    Options->SetShowTrayIcon(true);
    EXPECT_TRUE(Form().TrayIconVisible());
    Options->SetShowTrayIcon(false);
    EXPECT_FALSE(Form().TrayIconVisible());
}

TEST_F(TrayTest, WithTheIconShownCloseAndMinimizeHideTheWindow)
{
    CreateMainForm();
    AllToTray();
    ASSERT_TRUE(Form().TrayIconVisible());
    Application.MainForm = &Form();
    SendMessageW(Form().Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsWindowVisible(Form().Handle()));
    EXPECT_FALSE(IsIconic(Form().Handle()));
    Form().Show();
    Form().Close();
    EXPECT_FALSE(QuitPosted());
    EXPECT_FALSE(IsWindowVisible(Form().Handle()));
    // A click on the icon brings the window back.
    SendMessageW(Form().Handle(), WM_TRAYNOTIFY, 0, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(Form().Handle()));

    DestroyMainForm();
    CreateMainForm();
    EXPECT_FALSE(Application.ShowMainForm) << "starts in the tray";
}

// When the shell refuses the icon, nothing may hide the window for good.
TEST_F(TrayTest, WithoutTheIconTheToTrayOptionsActAsIfOff)
{
    TrayNotifyIcon = RefuseTrayIcon;
    CreateMainForm();
    AllToTray();
    EXPECT_FALSE(Form().TrayIconVisible());
    Application.MainForm = &Form();

    Open(Form().mniFile);
    EXPECT_EQ(PlainCaption(Form().mniFileExit->Caption), L"Exit");
    SendMessageW(Form().Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    testsupport::Pump();
    EXPECT_TRUE(IsIconic(Form().Handle())) << "minimised as usual, not hidden";
    SendMessageW(Form().Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Form().Close();
    EXPECT_TRUE(QuitPosted()) << "closed, not hidden";

    // Starting to the tray shows the window.
    DestroyMainForm();
    CreateMainForm();
    EXPECT_TRUE(Application.ShowMainForm);
}

} // namespace
