// The main block in this process: the taskbar identity, set only from
// Windows 7 on, and OLE around the main window.
#include <gtest/gtest.h>

#include "helpers.h"
#include "support/boxAnswer.h"
#include "settings/unitOptions.h"
#include "startup/unitProgram.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"

#include <windows.h>
#include <objbase.h>

#include <thread>

namespace {

std::wstring CurrentIdentity()
{
    using TGetAppID = HRESULT(WINAPI*)(PWSTR*);
    auto get = reinterpret_cast<TGetAppID>(reinterpret_cast<void*>(
        GetProcAddress(LoadLibraryW(L"shell32.dll"), "GetCurrentProcessExplicitAppUserModelID")));
    PWSTR id = nullptr;
    if (!get || FAILED(get(&id)) || !id)
        return L"";
    std::wstring result = id;
    CoTaskMemFree(id);
    return result;
}

// Stands in for the main window: tries what needs OLE, as the main window
// does when the user clears the recent files.
HRESULT JumpListResult = E_UNEXPECTED;
int ClearJumpListAsTheMainWindow()
{
    JumpListResult = ClearRecentDocuments();
    return 0;
}

// Puts back the program-wide values the main block sets.
class TMainBlockScope {
public:
    TMainBlockScope()
        : FSteps(ProgramSteps), FSettings(StartupSettings), FFirstInstance(FirstInstance),
          FCmdLineFile(CmdLineFile)
    {
    }
    ~TMainBlockScope()
    {
        ProgramSteps = FSteps;
        StartupSettings = FSettings;
        FirstInstance = FFirstInstance;
        CmdLineFile = FCmdLineFile;
    }
    TMainBlockScope(const TMainBlockScope&) = delete;
    TMainBlockScope& operator=(const TMainBlockScope&) = delete;

private:
    TProgramSteps FSteps;
    TStartupSettings FSettings;
    bool FFirstInstance;
    const wchar_t* FCmdLineFile;
};

} // namespace

TEST(TaskbarIdentity, SetOnlyFromWindows7On)
{
    const TWin32Version saved = Win32Version();
    Win32Version() = TWin32Version{VER_PLATFORM_WIN32_NT, 6, 0};
    EXPECT_FALSE(SetTaskbarIdentity());
    EXPECT_NE(CurrentIdentity(), L"D101Vorlane");
    Win32Version() = saved;
    ASSERT_TRUE(IsWin7OrLater());
    EXPECT_TRUE(SetTaskbarIdentity());
    // Wine's shell accepts the identity but cannot tell it back.
    const std::wstring identity = CurrentIdentity();
    if (!identity.empty()) {
        EXPECT_EQ(identity, L"D101Vorlane");
    }
}

TEST(MainBlock, MainWindowRunsWithOleWhichIsReleasedAfterwards)
{
    using namespace startuptest;
    ASSERT_TRUE(IsWin7OrLater()) << "older systems have no jump list to clear";
    TStudioValues values;
    TStudioSetup setup;
    setup.CreateBdsExe(setup.Root());
    setup.SetRootDir(setup.Root());
    TKeyAside settings(HKEY_CURRENT_USER, VorlaneKey);
    TMainBlockScope scope;
    ProgramSteps = TProgramSteps{};
    ProgramSteps.RunMainWindow = ClearJumpListAsTheMainWindow;
    JumpListResult = E_UNEXPECTED;

    // On a thread of its own, whose OLE state is the main block's alone.
    int exitCode = -1;
    HRESULT afterwards = E_UNEXPECTED;
    std::size_t boxes = 0;
    std::thread([&] {
        {
            testsupport::TBoxAnswerer answerer; // a refused start must not hang
            exitCode = VorlaneMain();
            boxes = answerer.Seen().size();
        }
        afterwards = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(afterwards))
            CoUninitialize();
    }).join();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(boxes, 0u);
    // Windows answers S_OK; Wine's application destinations are stubs that
    // answer E_NOTIMPL once they are reached.
    EXPECT_TRUE(SUCCEEDED(JumpListResult) || JumpListResult == E_NOTIMPL)
        << std::hex << JumpListResult;
    EXPECT_EQ(afterwards, S_OK) << "S_FALSE: the main block left OLE initialised";
}
