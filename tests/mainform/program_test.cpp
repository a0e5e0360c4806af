// The program itself (build/Vorlane.exe) on the stand-in installation: its
// main window carries the marker a second start looks for, shows the lists,
// and a close ends the program with exit code 0.
#include "mainformFixture.h"

#include <commctrl.h>
#include <shlwapi.h>

#include "startup/unitStartup.h"
#include "support/standinProcesses.h"
#include "support/toolkitSupport.h"

using standin::PluginList;

namespace {

constexpr DWORD Patience = 30000; // ms; only a hang comes near it

// Carries the process id into the window enumeration and the result back out, through its one
// LPARAM.
struct TSearch {
    DWORD ProcessId;
    HWND Found;
};

BOOL CALLBACK FindMainWindow(HWND Window, LPARAM Data)
{
    auto* search = reinterpret_cast<TSearch*>(Data);
    DWORD process = 0;
    GetWindowThreadProcessId(Window, &process);
    // The process id keeps out another running copy, and the visibility test makes the wait last
    // until the window is really shown. Returning FALSE then ends the enumeration.
    if (process == search->ProcessId && IsWindowVisible(Window) && IsProgramWindow(Window)) {
        search->Found = Window;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForMainWindow(DWORD ProcessId)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < Patience; Sleep(20)) {
        // Each round starts with an empty result, because the window may not exist yet in the
        // earlier ones.
        TSearch search{ProcessId, nullptr};
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        if (search.Found)
            return search.Found;
    }
    return nullptr;
}

using ProgramTest = MainFormTest;

TEST_F(ProgramTest, TheProgramShowsItsMainWindowAndEndsWithZeroWhenClosed)
{
    Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
    Add(PluginList::Experts, L"", L"Expert", L"D:\\Lib\\expert.dll");
    const std::wstring program = testsupport::ProductExePath();
    // CreateProcessW may write into its command line, so it gets a buffer of its own. The quotes
    // keep a path with spaces together as one argument.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info));
    // Only the process handle is needed later, for the wait and the exit code.
    CloseHandle(info.hThread);

    const HWND window = WaitForMainWindow(info.dwProcessId);
    ASSERT_NE(window, nullptr);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"TMainForm");
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(GetPropW(window, L"D10.3 Vorlane")), 1u);
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    EXPECT_STREQ(caption, L"D10.3 Vorlane");
    const HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(list, nullptr);
    // The package and the expert share one list view, so two registry entries make two rows.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, Patience), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query cannot pass for the expected 0.
    DWORD exitCode = 1;
    GetExitCodeProcess(info.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    // If the close did not end the program within Patience, it is ended by force so that it does
    // not outlive the test.
    if (WaitForSingleObject(info.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
}

} // namespace
