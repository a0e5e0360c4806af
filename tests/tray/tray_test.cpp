// The notification area icon of the main window in this process: the icon
// in Wine's tray with the caption as its tip, its menu as it shows, Exit,
// and the icon added again when the shell re-creates the notification area.
#include "trayFixture.h"
#include "foreignTooltips.h"

#include <commctrl.h>

#include <algorithm>

#include "common/unitText.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/toolkitSupport.h"
#include "tools/unitTools.h"

namespace traytest {
namespace {

// Records the shell calls and answers them as told.
struct TTrayRecorder {
    std::vector<DWORD> Messages;
    std::vector<UINT> Flags;
    std::wstring LastTip;
    HICON LastIcon = nullptr;
    // What the form is told about its calls; FALSE plays a shell that refuses the icon.
    BOOL Answer = TRUE;
};
TTrayRecorder Recorder;

// Takes the place of the real shell call through the TrayNotifyIcon pointer, so the tests using it
// put nothing in Wine's tray and judge the form by what Recorder holds.
BOOL WINAPI RecordTrayCall(DWORD Message, PNOTIFYICONDATAW Data)
{
    Recorder.Messages.push_back(Message);
    Recorder.Flags.push_back(Data->uFlags);
    // szTip and hIcon count only when their flag is set; copied regardless, a later icon-only call
    // would wipe the tip recorded before.
    if (Data->uFlags & NIF_TIP)
        Recorder.LastTip = Data->szTip;
    if (Data->uFlags & NIF_ICON)
        Recorder.LastIcon = Data->hIcon;
    // Removing succeeds even while Answer is FALSE, so a refusing shell affects adding and
    // changing only.
    return Message == NIM_DELETE ? TRUE : Recorder.Answer;
}

// What the tray menu showed while it was open.
struct TShownItem {
    std::wstring Text;
    UINT State = 0;
};
std::vector<TShownItem> ShownMenu;
// A timer callback gets no data of the caller's, so the menu to read is handed over here before
// the timer starts.
HMENU TrackedMenu = nullptr;

// Runs inside the menu's own message loop, which still dispatches timers while the thread is held
// there. It copies the items as the user would see them, then closes the menu so that the test
// goes on.
void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR Timer, DWORD)
{
    // A timer set with SetTimer repeats; without this it would fire again after the menu closed
    // and overwrite ShownMenu.
    KillTimer(nullptr, Timer);
    ShownMenu.clear();
    for (int i = 0; i < GetMenuItemCount(TrackedMenu); ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        wchar_t text[128] = {};
        info.fMask = MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        // GetMenuItemInfoW replaces cch with the length of the text it found, so each item starts
        // again from the full buffer size.
        info.cch = 128;
        GetMenuItemInfoW(TrackedMenu, static_cast<UINT>(i), TRUE, &info);
        // Separators are kept as entries, so an index into ShownMenu equals the position in the
        // menu.
        ShownMenu.push_back({(info.fType & MFT_SEPARATOR) ? L"-" : text, info.fState});
    }
    EndMenu();
}

class TrayTest : public TrayFixture {
protected:
    void SetUp() override
    {
        TrayFixture::SetUp();
        // Recorder is global: calls counted by an earlier test, or an Answer left at FALSE, would
        // otherwise carry over.
        Recorder = {};
    }

    // Right-clicks the icon and reads the menu while it is open.
    void RightClickIcon()
    {
        // If the menu never opens the list stays empty, and the callers' size check fails instead
        // of passing on the previous menu.
        ShownMenu.clear();
        TrackedMenu = Form().mnuTray.Handle();
        // Set before the click, because an open menu holds this thread until ReadOpenMenu ends it.
        SetTimer(nullptr, 0, 100, ReadOpenMenu);
        // The shell reports a click on an icon this way: the mouse message travels in lParam.
        SendMessageW(Form().Handle(), WM_TRAYNOTIFY, 0, WM_RBUTTONUP);
        testsupport::Pump();
    }
};

bool TrayShowsTip(const std::wstring& Tip)
{
    for (const std::wstring& text : ForeignTooltipTexts())
        if (text == Tip)
            return true;
    return false;
}

TEST_F(TrayTest, TheIconComesAndGoesInWinesTrayWithTheCaptionCutTo127AsItsTip)
{
    CreateMainForm();
    const std::wstring longCaption = std::wstring(140, L'x') + L" - D10.3 Vorlane";
    Form().SetCaption(longCaption);
    // szTip holds 128 characters with the closing null. The caption has 140 + 16 = 156, so the tip
    // expected is 127 times x and nothing of the program's name.
    const std::wstring tip = longCaption.substr(0, 127);
    // Expected to time out: the tip must be absent before the icon is switched on, or finding it
    // later would prove nothing.
    ASSERT_FALSE(PumpUntil([&] { return TrayShowsTip(tip); }, 300));

    Options->SetShowTrayIcon(true);
    ASSERT_TRUE(Form().TrayIconVisible());
    EXPECT_TRUE(PumpUntil([&] { return TrayShowsTip(tip); }, 5000)) << "the icon is in Wine's tray";

    Form().SetCaption(L"D10.3 Vorlane");
    Form().UpdateTrayTip();
    EXPECT_TRUE(PumpUntil([&] { return TrayShowsTip(L"D10.3 Vorlane"); }, 5000)) << "the tip follows the caption";

    Options->SetShowTrayIcon(false);
    EXPECT_FALSE(Form().TrayIconVisible());
    EXPECT_TRUE(PumpUntil([&] { return !TrayShowsTip(L"D10.3 Vorlane"); }, 5000)) << "the icon left Wine's tray";
}

TEST_F(TrayTest, TheMenuOffersShowWhileHiddenAndHideWhileShown)
{
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    CreateMainForm();
    ASSERT_TRUE(Form().TrayIconVisible());

    struct TCase {
        bool Visible;
        std::wstring ShowItem;
        bool Default;
    };
    // The hidden case comes first, so that Show in the second has a hidden window to bring back.
    for (const TCase& c : {TCase{false, L"&Show D10.3 Vorlane", true}, TCase{true, L"&Hide D10.3 Vorlane", false}}) {
        if (c.Visible)
            Form().Show();
        else
            Form().Close(); // closing to the tray hides
        testsupport::Pump();
        ASSERT_EQ(IsWindowVisible(Form().Handle()) != FALSE, c.Visible);
        RightClickIcon();
        ASSERT_EQ(ShownMenu.size(), 7u) << "the menu was shown";
        EXPECT_EQ(ShownMenu[0].Text, c.ShowItem);
        EXPECT_EQ((ShownMenu[0].State & MFS_DEFAULT) != 0, c.Default) << c.Visible;
        EXPECT_EQ(ShownMenu[2].Text, L"&Reopen");
        EXPECT_EQ(ShownMenu[4].Text, L"&Tools");
        EXPECT_EQ(ShownMenu[6].Text, L"E&xit");
        // Nothing to reopen: disabled, still a submenu.
        EXPECT_TRUE(ShownMenu[2].State & MFS_DISABLED);
        EXPECT_EQ(Form().mniTrayReopen->Count(), 1);
        // The first tools of an installation: a separator, then one item each.
        ASSERT_TRUE(ExternalTools && ExternalTools->Visible());
        EXPECT_FALSE(ShownMenu[4].State & MFS_DISABLED);
        // The separator takes place 0 and tool i place i + 1: three tools make four items.
        ASSERT_EQ(Form().mniTrayTools->Count(), ExternalTools->Count() + 1);
        EXPECT_EQ(Form().mniTrayTools->Items(0)->Caption, L"-");
        EXPECT_EQ(Form().mniTrayTools->Items(1)->Caption, ExternalTools->GetItem(0)->Data.Caption);
        // Tag carries the tool's index, not the item's place: the item at 1 has Tag 0.
        EXPECT_EQ(Form().mniTrayTools->Items(1)->Tag, 0);
    }
}

TEST_F(TrayTest, WithoutToolsTheTrayToolsItemIsADisabledSubmenu)
{
    Options->SetShowTrayIcon(true);
    CreateMainForm();
    ASSERT_TRUE(ExternalTools);
    // The tools go after the form was created, so the menu must follow the list as it is when
    // opened.
    while (ExternalTools->Count() > 0)
        ExternalTools->Delete(0);
    RightClickIcon();
    ASSERT_EQ(ShownMenu.size(), 7u) << "the menu was shown";
    EXPECT_TRUE(ShownMenu[4].State & MFS_DISABLED);
    EXPECT_EQ(Form().mniTrayTools->Count(), 1);
}

TEST_F(TrayTest, ShowHidesAndShowsAndReopenLoadsAndShows)
{
    Options->SetShowTrayIcon(true);
    const std::wstring file = MakePluginListFile(L"recent.vorpl");
    Options->RecentFile(file);
    CreateMainForm();
    ASSERT_TRUE(Form().TrayIconVisible());

    Form().mnuTray.DoPopup();
    Form().mniTrayShow->Click();
    EXPECT_FALSE(IsWindowVisible(Form().Handle()));
    Form().mnuTray.DoPopup();
    ASSERT_TRUE(Form().mniTrayReopen->Enabled);
    ASSERT_EQ(Form().mniTrayReopen->Count(), 1);
    // The window is still hidden from the click above, so its being visible afterwards is the work
    // of Reopen.
    Form().mniTrayReopen->Items(0)->Click();
    EXPECT_TRUE(IsWindowVisible(Form().Handle()));
    EXPECT_TRUE(SameFileName(Plugins->FileName(), file));
}

TEST_F(TrayTest, ExitEndsTheProgramEvenWhenClosingOnlyHides)
{
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    CreateMainForm();
    Form().Close();
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "Close only hid";
    Form().mnuTray.DoPopup();
    Form().mniTrayExit->Click();
    // PM_REMOVE also takes the quit message off this thread's queue, where it would end a later
    // message loop of the same process.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "Exit ends";
}

TEST_F(TrayTest, ARecreatedNotificationAreaGetsTheIconAgain)
{
    // Replaced before the form exists, so that the first NIM_ADD is recorded too.
    TrayNotifyIcon = RecordTrayCall;
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    CreateMainForm();
    ASSERT_EQ(std::count(Recorder.Messages.begin(), Recorder.Messages.end(), NIM_ADD), 1);
    Form().Close();
    ASSERT_FALSE(IsWindowVisible(Form().Handle()));

    // Drops the calls made so far; the comparison below is with the whole list.
    Recorder.Messages.clear();
    SendMessageW(Form().Handle(), TaskbarCreatedMessage(), 0, 0);
    EXPECT_EQ(Recorder.Messages, std::vector<DWORD>{NIM_ADD});
    EXPECT_TRUE(Form().TrayIconVisible());
    EXPECT_FALSE(IsWindowVisible(Form().Handle())) << "still in the tray";

    // When the new shell refuses the icon, the hidden window comes back.
    Recorder.Answer = FALSE;
    // The window was hidden again by nothing but Close above; with no icon left, the user would
    // have no way back to it.
    SendMessageW(Form().Handle(), TaskbarCreatedMessage(), 0, 0);
    EXPECT_FALSE(Form().TrayIconVisible());
    EXPECT_TRUE(IsWindowVisible(Form().Handle()));
}

// A new screen size or DPI, theme or colours may change the icon the shell
// should draw: each hands the icon to the shell again; nothing is sent
// while the icon is not shown.
TEST_F(TrayTest, DisplayThemeSettingAndColourChangesRefreshTheIcon)
{
    TrayNotifyIcon = RecordTrayCall;
    Options->SetShowTrayIcon(true);
    CreateMainForm();
    ASSERT_TRUE(Form().TrayIconVisible());
    const UINT messages[] = {WM_DISPLAYCHANGE, WM_THEMECHANGED, WM_SETTINGCHANGE, WM_SYSCOLORCHANGE};
    for (const UINT message : messages) {
        Recorder.Messages.clear();
        Recorder.Flags.clear();
        // Reset for each message, or the handle from the previous one would satisfy the check.
        Recorder.LastIcon = nullptr;
        SendMessageW(Form().Handle(), message, 0, 0);
        EXPECT_EQ(Recorder.Messages, std::vector<DWORD>{NIM_MODIFY}) << message;
        // NIF_ICON alone: the tip and the other fields are left as the shell has them.
        EXPECT_EQ(Recorder.Flags, std::vector<UINT>{NIF_ICON}) << message;
        EXPECT_NE(Recorder.LastIcon, nullptr) << message;
    }
    Options->SetShowTrayIcon(false);
    for (const UINT message : messages) {
        // On the first pass this also drops whatever switching the icon off has sent.
        Recorder.Messages.clear();
        SendMessageW(Form().Handle(), message, 0, 0);
        EXPECT_TRUE(Recorder.Messages.empty()) << message;
    }
}

// The filter calls of an elevated window: drops, a second start's file and
// the taskbar's return come from programs at the normal level.
std::vector<std::pair<UINT, DWORD>> FilterCalls;
BOOL WINAPI RecordFilterCall(UINT Message, DWORD Flag)
{
    FilterCalls.emplace_back(Message, Flag);
    return TRUE;
}

TEST_F(TrayTest, TheWindowLetsThroughWhatProgramsAtTheNormalLevelSend)
{
    const TChangeMessageFilter saved = ChangeMessageFilter;
    // In place only while the form is created, which is when the window asks for its filters; the
    // real function is put back straight after.
    ChangeMessageFilter = RecordFilterCall;
    FilterCalls.clear();
    CreateMainForm();
    ChangeMessageFilter = saved;
    using TCalls = std::vector<std::pair<UINT, DWORD>>;
    // Compared as a list, so the order of the calls counts as well. The last message is registered
    // at run time and has no constant.
    const TCalls expected{{0x0049 /* WM_COPYGLOBALDATA */, MSGFLT_ADD},
                          {WM_DROPFILES, MSGFLT_ADD},
                          {WM_COPYDATA, MSGFLT_ADD},
                          {TaskbarCreatedMessage(), MSGFLT_ADD}};
    EXPECT_EQ(FilterCalls, expected);
}

TEST_F(TrayTest, SwitchingTheIconOffWhileHiddenShowsTheWindow)
{
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    CreateMainForm();
    Form().Close();
    ASSERT_FALSE(IsWindowVisible(Form().Handle()));
    // Without the icon a hidden window could not be reached any more, so the switch itself must
    // show it.
    Options->SetShowTrayIcon(false);
    EXPECT_TRUE(IsWindowVisible(Form().Handle()));
}

} // namespace
} // namespace traytest
