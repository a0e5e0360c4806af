// The OK sequence of the three OK buttons: writing the registry, the
// caption and buttons afterwards, starting the IDE, the question while IDE
// tweaks are pending, and closing on apply.
#include "mainformFixture.h"

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitStudio.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"

using standin::Hive;
using standin::PluginList;

namespace {

// Bounds two separate waits: one for the IDE window to appear and one for its process to end.
constexpr DWORD Patience = 30000; // ms; only a hang comes near it

class OkTest : public MainFormTest {
protected:
    // The entries are written before the form is created, so the lists it first shows already hold
    // both packages, On and Other, enabled.
    void CreateWithEntries()
    {
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\other.bpl", L"Other");
        CreateMainForm();
    }
    // The order is Delphi, C++Builder, OK, and the expected vectors in the tests rely on it.
    std::vector<bool> Buttons()
    {
        return {Form().btnDelphi.Enabled(), Form().btnBuilder.Enabled(), Form().btnOk.Enabled()};
    }
    // Reads the user's registry key directly instead of asking the model, so it proves what was
    // really written. Only the presence of the value counts; its data is dropped.
    static bool InUserList(PluginList List, const std::wstring& Name)
    {
        std::wstring data;
        return standin::ReadEntry(Hive::User, List, L"", Name, data);
    }
    // Every hook the OK sequence calls, recorded in order.
    std::vector<std::string> Calls;
    // ExtrasPending is captured by value because the hook runs long after this call has returned.
    // Call this before CreateMainForm when the answer must already count for the buttons' first
    // state.
    void RecordHooks(bool ExtrasPending)
    {
        MainFormHooks.ExtrasPending = [ExtrasPending] { return ExtrasPending; };
        MainFormHooks.StopRegistryMonitor = [this] { Calls.push_back("stop"); };
        MainFormHooks.StartRegistryMonitor = [this] { Calls.push_back("start"); };
        MainFormHooks.ApplyExtras = [this] { Calls.push_back("extras"); };
    }
};

TEST_F(OkTest, ACheckBoxClickSwitchesTheEntryAndEnablesTheButtons)
{
    CreateWithEntries();
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
    ToggleByUser(IndexOfCaption(L"On"));
    EXPECT_FALSE(Form().lstPlugins.Checked(IndexOfCaption(L"On")));
    // The header counts enabled entries against the total: one of the two packages is left on.
    EXPECT_EQ(Plugins->Groups(pgtDesign).HeaderText(), L"Design Time Packages (1/2)");
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    // The second click brings back the state the registry has, so nothing is left to apply. The
    // buttons follow that comparison and not the mere fact that something was clicked.
    ToggleByUser(IndexOfCaption(L"On"));
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
}

TEST_F(OkTest, WithoutPersonalitiesTheButtonsStayDisabled)
{
    // Set before the form exists. Even OK stays disabled here, although the model reports a
    // change.
    SetPersonalities(false, false);
    CreateWithEntries();
    ToggleByUser(IndexOfCaption(L"On"));
    ASSERT_TRUE(Plugins->Changed());
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
}

TEST_F(OkTest, OkWithoutCloseOnApplyWritesTheRegistryAndShowsItAgain)
{
    CreateWithEntries();
    Options->SetCloseOnApply(false);
    RecordHooks(false);
    const std::wstring file = Scratch() + L"\\saved.vorpl";
    // Saving and loading the list gives the model a file name and the window a caption with it, so
    // that the checks after OK can see both being cleared.
    Plugins->SaveToFile(file);
    ASSERT_TRUE(Plugins->LoadFromFile(file));
    EXPECT_EQ(Form().Caption(), L"saved.vorpl - D10.3 Vorlane");
    ToggleByUser(IndexOfCaption(L"On"));

    Form().btnOk.Click();
    // Disabling a package moves its value from Known Packages to Disabled Packages; the untouched
    // package stays where it was.
    EXPECT_TRUE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
    EXPECT_FALSE(InUserList(PluginList::KnownPackages, L"D:\\Lib\\on.bpl"));
    EXPECT_TRUE(InUserList(PluginList::KnownPackages, L"D:\\Lib\\other.bpl"));
    EXPECT_EQ(Plugins->FileName(), L"");
    EXPECT_EQ(Form().Caption(), L"D10.3 Vorlane");
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(IsWindowVisible(Form().Handle()));
    // The monitor is stopped before the program's own writes and started after them. The extras
    // step runs even though none were reported as pending.
    EXPECT_EQ(Calls, (std::vector<std::string>{"stop", "extras", "start"}));
    EXPECT_TRUE(standin::ReadBdsStarts(Installation().BinDir()).empty()) << "OK alone starts nothing";
}

HWND WaitForStudioWindow()
{
    // Looks for the window class every 20 ms. The unsigned subtraction stays right when the tick
    // count wraps around to zero, and null is returned once Patience has run out.
    for (DWORD start = GetTickCount(); GetTickCount() - start < Patience; Sleep(20))
        if (HWND window = FindWindowW(L"TAppBuilder", nullptr))
            return window;
    return nullptr;
}

TEST_F(OkTest, OkAndRunDelphiStartsTheIdeWithTheDelphiPersonality)
{
    CreateWithEntries();
    Options->SetCloseOnApply(false);
    ToggleByUser(IndexOfCaption(L"Other"));
    Form().btnDelphi.Click();
    EXPECT_TRUE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\other.bpl"));

    const HWND studio = WaitForStudioWindow();
    ASSERT_NE(studio, nullptr);
    const std::vector<standin::BdsStart> starts = standin::ReadBdsStarts(Installation().BinDir());
    // The window is waited for first, so the start has been recorded by the time the record is
    // read, and a double start would show as two.
    ASSERT_EQ(starts.size(), 1u);
    const std::wstring& commandLine = starts[0].CommandLine;
    EXPECT_NE(commandLine.find(L"bds.exe"), std::wstring::npos) << testing::PrintToString(commandLine);
    // The personality switch must come last: " -pDelphi" is 9 characters long, counting the
    // leading space.
    EXPECT_EQ(commandLine.substr(commandLine.size() - 9), L" -pDelphi");

    DWORD process = 0;
    GetWindowThreadProcessId(studio, &process);
    // The handle is taken before the close is posted, since the process may be gone right
    // afterwards. Waiting on it keeps this IDE's window from being found by a later test.
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    PostMessageW(studio, WM_CLOSE, 0, 0);
    if (handle) {
        EXPECT_EQ(WaitForSingleObject(handle, Patience), WAIT_OBJECT_0);
        CloseHandle(handle);
    }
}

// An IDE window of this process, standing in for a running IDE.
class TRunningStudio {
public:
    TRunningStudio()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TAppBuilder";
        // The class stays registered after the window is destroyed. A second object would fail to
        // register it again but could still create its window.
        RegisterClassW(&windowClass);
        // The window is never shown; FindWindowW finds hidden top-level windows too.
        FWindow = CreateWindowExW(0, L"TAppBuilder", L"RAD Studio", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    }
    ~TRunningStudio() { DestroyWindow(FWindow); }
    // A copy would destroy the same window twice.
    TRunningStudio(const TRunningStudio&) = delete;
    TRunningStudio& operator=(const TRunningStudio&) = delete;

private:
    HWND FWindow;
};

TEST_F(OkTest, PendingTweaksAskToCloseTheIdeAndCancelChangesNothing)
{
    CreateWithEntries();
    RecordHooks(true);
    ToggleByUser(IndexOfCaption(L"On"));
    TRunningStudio studio;
    // No to applying the lists while the IDE runs; the tweaks still need it closed.
    testsupport::TBoxAnswerer answerer({IDNO, IDCANCEL});
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_EQ(answerer.Seen()[1].Text, L"Please close all RAD Studio 10.3 instances and click OK to continue.");
    // Paused for the questions and running again as before; nothing applied.
    const std::vector<std::string> paused =
        Options->MonitorRegistry() ? std::vector<std::string>{"stop", "start"} : std::vector<std::string>{"stop"};
    EXPECT_EQ(Calls, paused);
    EXPECT_TRUE(InUserList(PluginList::KnownPackages, L"D:\\Lib\\on.bpl"));
    EXPECT_TRUE(Plugins->Changed());
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(IsWindowVisible(Form().Handle()));
}

TEST_F(OkTest, PendingTweaksAloneEnableTheButtons)
{
    // The hooks come before the form here, so the buttons are already enabled when it is created,
    // without any change to the lists.
    RecordHooks(true);
    CreateWithEntries();
    EXPECT_FALSE(Plugins->Changed());
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
}

// Ends is the expected outcome: false only when the icon is shown and closing goes to the tray.
struct TCloseCase {
    bool ShowTrayIcon;
    bool CloseToTray;
    bool Ends;
};

class CloseOnApplyTest : public OkTest, public testing::WithParamInterface<TCloseCase> {};

// With close on apply the window hides at once; the program ends unless it
// closes to the tray, where it waits with the monitor running again.
TEST_P(CloseOnApplyTest, OkHidesTheWindowAndEndsUnlessItClosesToTheTray)
{
    CreateWithEntries();
    RecordHooks(false);
    Options->SetShowTrayIcon(GetParam().ShowTrayIcon);
    Options->SetCloseToTray(GetParam().CloseToTray);
    Application.MainForm = &Form();
    ToggleByUser(IndexOfCaption(L"On"));
    // No question is expected; the answerer would record one and answer it instead of leaving the
    // test stuck in a box.
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    EXPECT_TRUE(answerer.Seen().empty()) << "no question without pending tweaks";
    EXPECT_TRUE(InUserList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
    EXPECT_FALSE(IsWindowVisible(Form().Handle()));
    EXPECT_EQ(QuitPosted(), GetParam().Ends);
    const std::vector<std::string> staying{"stop", "extras", "start"};
    const std::vector<std::string> ending{"stop", "extras"};
    // A program that ends does not start the monitor again; one that stays in the tray does.
    EXPECT_EQ(Calls, GetParam().Ends ? ending : staying);
}

// Either option alone still ends the program; only both together keep it running.
INSTANTIATE_TEST_SUITE_P(Tray, CloseOnApplyTest,
                         testing::Values(TCloseCase{false, true, true}, TCloseCase{true, false, true},
                                         TCloseCase{true, true, false}));

} // namespace
