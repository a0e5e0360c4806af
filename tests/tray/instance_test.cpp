// A second start of the program while a first one runs (multiple instances
// off): the running instance comes forward or opens the second start's file
// itself, judged by what it shows or, while still starting, by what it was
// started with; never a second window on the same lists.
#include "trayFixture.h"

#include <cwctype>
#include <map>
#include <vector>

#include "settings/unitOptions.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitRegistry.h"

namespace traytest {
namespace {

using InstanceTest = TrayFixture;

// A window of this test's own in front, so that coming forward shows.
class TForegroundWindow {
public:
    TForegroundWindow()
        : FWindow(CreateWindowExW(0, L"STATIC", L"in front", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr))
    {
        SetForegroundWindow(FWindow);
        PumpFor(50);
    }
    ~TForegroundWindow() { DestroyWindow(FWindow); }
    TForegroundWindow(const TForegroundWindow&) = delete;
    TForegroundWindow& operator=(const TForegroundWindow&) = delete;
    HWND Handle() const { return FWindow; }

private:
    HWND FWindow;
};

void CloseProgram(const TProgram& Program)
{
    PostMessageW(Program.MainWindow(), WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(Program.WaitForExit(exitCode));
}

TEST_F(InstanceTest, SecondStartWithoutArgumentsBringsTheHiddenFirstForwardAndEnds)
{
    Options->SetShowTrayIcon(true);
    Options->SetStartToTray(true);
    Options->SetCloseToTray(false);
    StoreOptions();
    TProgram first;
    ASSERT_TRUE(first.Started());
    WaitForInputIdle(first.Process(), Patience);
    const HWND window = first.WaitForMainWindow(false);
    ASSERT_NE(window, nullptr);
    PumpFor(200);
    ASSERT_FALSE(IsWindowVisible(window)) << "started in the tray";

    TProgram second;
    DWORD exitCode = 1;
    ASSERT_TRUE(second.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 5000)) << "the first came forward";
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window; }, 5000));
    CloseProgram(first);
}

TEST_F(InstanceTest, SecondStartWithAnotherFileIsOpenedByTheFirst)
{
    const std::wstring file = MakePluginListFile(L"other.vorpl");
    TProgram first;
    WaitForInputIdle(first.Process(), Patience);
    const HWND window = first.WaitForMainWindow(true);
    ASSERT_NE(window, nullptr);

    TProgram second(L"\"" + file + L"\"");
    DWORD exitCode = 1;
    ASSERT_TRUE(second.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u) << "taken over";
    EXPECT_EQ(second.MainWindow(), nullptr);
    EXPECT_TRUE(PumpUntil(
        [&] {
            wchar_t caption[128] = {};
            InternalGetWindowText(window, caption, 128);
            return std::wstring(caption) == L"other.vorpl - D10.3 Vorlane";
        },
        5000))
        << "the first shows the file";
    // The file holds what the registry holds: closing loses nothing and asks nothing.
    CloseProgram(first);
}

// The first instance is held in its start by the report of its missing
// command-line file: the request is judged by that file, not by what the
// window shows (nothing, yet); another file it cannot take while starting.
TEST_F(InstanceTest, SecondStartForTheFileOfAStillStartingFirstIsTakenOver)
{
    const std::wstring missing = Scratch() + L"\\missing.vorpl";
    TProgram first(L"\"" + missing + L"\"");
    const HWND box = first.WaitForWindow(L"#32770");
    ASSERT_NE(box, nullptr) << "the missing file is reported while the window is created";
    ASSERT_NE(first.MainWindow(), nullptr);

    // Another spelling of the same name: compared as expanded names, without case.
    std::wstring other = missing;
    for (wchar_t& c : other)
        c = towupper(c);
    TProgram second(L"\"" + other + L"\"");
    DWORD exitCode = 1;
    ASSERT_TRUE(second.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u) << "taken over";

    // Another file while the first still starts: refused with a message.
    const std::wstring file = MakePluginListFile(L"later.vorpl");
    TProgram refused(L"\"" + file + L"\"");
    const HWND message = refused.WaitForWindow(L"#32770");
    ASSERT_NE(message, nullptr);
    EXPECT_NE(BoxText(message).find(L"is already running and cannot open this file now"), std::wstring::npos);
    EXPECT_EQ(refused.MainWindow(), nullptr);
    AnswerBox(message, IDOK);
    ASSERT_TRUE(refused.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);

    AnswerBox(box, IDOK);
    ASSERT_NE(first.WaitForMainWindow(true), nullptr);
    WaitForInputIdle(first.Process(), Patience);
    PumpFor(200);
    // Started now, and showing no file: the first opens it, and reports it missing itself.
    TProgram third(L"\"" + missing + L"\"");
    ASSERT_TRUE(third.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    const HWND report = first.WaitForWindow(L"#32770");
    ASSERT_NE(report, nullptr) << "the first reports the missing file";
    AnswerBox(report, IDOK);
    CloseProgram(first);
}

TEST_F(InstanceTest, SecondStartWhileABoxOfTheFirstIsOpenBringsTheBoxForward)
{
    TProgram first;
    WaitForInputIdle(first.Process(), Patience);
    const HWND window = first.WaitForMainWindow(true);
    ASSERT_NE(window, nullptr);
    // The reload question is a box of the first instance.
    PostMessageW(window, WM_REGISTRYCHANGE, 0, 0);
    const HWND box = first.WaitForWindow(L"#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), L"Registry has been changed. Reload?");

    TForegroundWindow inFront;
    ASSERT_NE(GetForegroundWindow(), box);
    TProgram second;
    DWORD exitCode = 1;
    ASSERT_TRUE(second.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == box; }, 5000)) << "the box came forward";
    EXPECT_NE(GetForegroundWindow(), window);

    AnswerBox(box, IDNO);
    CloseProgram(first);
}

TEST_F(InstanceTest, AFirstInstanceThatDoesNotAnswerLetsTheSecondGoOn)
{
    TProgram first;
    WaitForInputIdle(first.Process(), Patience);
    ASSERT_NE(first.WaitForMainWindow(true), nullptr);
    ASSERT_NE(SuspendThread(first.MainThread()), static_cast<DWORD>(-1));

    TProgram second;
    const HWND further = second.WaitForMainWindow(true);
    EXPECT_NE(further, nullptr) << "the second went on as a further instance";
    EXPECT_TRUE(second.Running());

    ResumeThread(first.MainThread());
    CloseProgram(second);
    CloseProgram(first);
}

// Every value of the program's settings key, by name.
std::map<std::wstring, std::vector<BYTE>> StoredSettings()
{
    std::map<std::wstring, std::vector<BYTE>> values;
    TRegKey key;
    if (!OpenSettingsKey(key))
        return values;
    std::vector<TRegRawValue> raw;
    RegRawValues(key, raw);
    for (const TRegRawValue& value : raw)
        values[value.Name.str()] = value.Data;
    return values;
}

TEST_F(InstanceTest, QuitInstanceEndsTheProgramAtOnceWithZero)
{
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    StoreOptions();
    TProgram first;
    WaitForInputIdle(first.Process(), Patience);
    const HWND window = first.WaitForMainWindow(true);
    ASSERT_NE(window, nullptr);
    // A size a normal close would store: ended at once, nothing is saved.
    RECT bounds{};
    GetWindowRect(window, &bounds);
    SetWindowPos(window, nullptr, 0, 0, bounds.right - bounds.left + 37, bounds.bottom - bounds.top + 23,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const std::map<std::wstring, std::vector<BYTE>> before = StoredSettings();
    PostMessageW(window, WM_QUITINSTANCE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(first.WaitForExit(exitCode, 5000));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(StoredSettings(), before);
}

} // namespace
} // namespace traytest
