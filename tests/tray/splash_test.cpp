// The splash screen of the program's start, watched from outside: shown
// only with the start-up switch on, its status lines in order, gone once
// the main window runs.
#include "trayFixture.h"
#include "version.h"

#include <string>

namespace traytest {
namespace {

using SplashTest = TrayFixture;

struct TSplashChild {
    std::vector<std::wstring> Texts;
};

BOOL CALLBACK CollectChildText(HWND Window, LPARAM Data)
{
    wchar_t text[128] = {};
    // Read from the window itself: the splash's thread sleeps between its lines.
    InternalGetWindowText(Window, text, 128);
    reinterpret_cast<TSplashChild*>(Data)->Texts.emplace_back(text);
    return TRUE;
}

// The status line of a splash window: its label that starts a status.
std::wstring StatusLine(HWND Splash)
{
    TSplashChild children;
    EnumChildWindows(Splash, CollectChildText, reinterpret_cast<LPARAM>(&children));
    for (const std::wstring& text : children.Texts)
        if (text.starts_with(L"Loading ") || text == L"Initializing...")
            return text;
    return {};
}

// Watches a start until the main window shows; answers the status lines
// seen, in order, without repeats (empty when no splash window was seen).
std::vector<std::wstring> WatchStart(const TProgram& Program, std::vector<std::wstring>& Labels)
{
    std::vector<std::wstring> lines;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < Patience && Program.Running()) {
        if (HWND splash = Program.Window(L"TSplashForm")) {
            const std::wstring line = StatusLine(splash);
            if (!line.empty() && (lines.empty() || lines.back() != line))
                lines.push_back(line);
            if (Labels.empty()) {
                TSplashChild children;
                EnumChildWindows(splash, CollectChildText, reinterpret_cast<LPARAM>(&children));
                Labels = children.Texts;
            }
        }
        HWND main = Program.MainWindow();
        if (main && IsWindowVisible(main))
            break;
        Sleep(5);
    }
    return lines;
}

TEST_F(SplashTest, WithTheSwitchOnTheSplashShowsEachGroupInOrderAndGoesOnceTheWindowRuns)
{
    StoreStartupSwitches(true, false);
    TProgram program;
    std::vector<std::wstring> labels;
    const std::vector<std::wstring> lines = WatchStart(program, labels);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Initializing...", L"Loading IDE Packages...",
                                                L"Loading Design Time Packages...", L"Loading Experts..."}));
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0], L"D10.3 Vorlane");
    // The program's own version resource, not a placeholder.
    const std::wstring version = L"Version " + std::to_wstring(VORLANE_VERSION_MAJOR) + L"." +
                                 std::to_wstring(VORLANE_VERSION_MINOR) + L" (Build " +
                                 std::to_wstring(VORLANE_VERSION_BUILD) + L")";
    EXPECT_EQ(labels[1], version);
    WaitForInputIdle(program.Process(), Patience);
    EXPECT_TRUE(PumpUntil([&] { return program.Window(L"TSplashForm") == nullptr; }, 5000)) << "gone";
    EXPECT_NE(program.MainWindow(), nullptr);
}

TEST_F(SplashTest, WithAFileOnTheCommandLineTheSplashShowsTheFilesName)
{
    const std::wstring file = MakePluginListFile(L"started.vorpl");
    StoreStartupSwitches(true, false);
    TProgram program(L"\"" + file + L"\"");
    std::vector<std::wstring> labels;
    EXPECT_EQ(WatchStart(program, labels),
              (std::vector<std::wstring>{L"Initializing...", L"Loading started.vorpl..."}));
}

TEST_F(SplashTest, WithTheSwitchOffNoSplashIsShown)
{
    StoreStartupSwitches(false, false);
    TProgram program;
    std::vector<std::wstring> labels;
    EXPECT_TRUE(WatchStart(program, labels).empty());
    EXPECT_NE(program.WaitForMainWindow(true), nullptr);
}

} // namespace
} // namespace traytest
