/*
 * Carries out what the tray tests share: starting the program as separate processes, finding their
 * windows from outside, and building and clearing the surroundings of the main window in this
 * process. Windows of a process are found by enumerating the top-level windows and filtering by
 * process id, and the waiting methods repeat that search while pumping this thread's messages.
 * SetUp lays out the scratch installation before the options are made, and TearDown destroys the
 * window before either goes. Options and start-up switches are stored in advance, since a started
 * program has to find them there.
 */
#include "trayFixture.h"

#include <commctrl.h>
#include <shlwapi.h>

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "support/standinProcesses.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"

namespace traytest {

namespace {

// The conditions and the result of one enumeration, handed to the callback through its LPARAM.
struct TWindowSearch {
    DWORD ProcessId;
    const wchar_t* ClassName; // null: the main window by its marker
    bool Visible;
    HWND Found;
};

// TRUE goes on to the next window; FALSE stops at the first match, so Found is the topmost fitting
// window.
BOOL CALLBACK FindWindowProc(HWND Window, LPARAM Data)
{
    auto* search = reinterpret_cast<TWindowSearch*>(Data);
    DWORD process = 0;
    GetWindowThreadProcessId(Window, &process);
    if (process != search->ProcessId || (search->Visible && !IsWindowVisible(Window)))
        return TRUE;
    if (search->ClassName) {
        wchar_t className[64] = {};
        GetClassNameW(Window, className, 64);
        if (wcscmp(className, search->ClassName) != 0)
            return TRUE;
    } else if (!IsProgramWindow(Window)) {
        return TRUE;
    }
    search->Found = Window;
    return FALSE;
}

HWND FindProcessWindow(DWORD ProcessId, const wchar_t* ClassName, bool Visible)
{
    TWindowSearch search{ProcessId, ClassName, Visible, nullptr};
    // EnumWindows also answers FALSE when the callback stops it, so only Found tells whether there
    // was a match.
    EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

} // namespace

// Pumps at least once, even for 0 ms, then sleeps up to 5 ms at a time unless a message arrives
// sooner.
void PumpFor(DWORD Ms)
{
    const DWORD start = GetTickCount();
    do {
        testsupport::Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < Ms);
}

TProgram::TProgram(const std::wstring& Arguments)
{
    const std::wstring program = testsupport::ProductExePath();
    std::wstring commandLine = L"\"" + program + L"\"" + (Arguments.empty() ? L"" : L" " + Arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // A failed start leaves the structure zeroed: Started and Running then answer false and the
    // destructor has nothing to close.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &FInfo))
        FInfo = PROCESS_INFORMATION{};
}

TProgram::~TProgram()
{
    if (!FInfo.hProcess)
        return;
    if (Running()) {
        // A test may have suspended the main thread and left early. TerminateProcess only begins
        // the end, so the wait lets the process release its files before the scratch folder is
        // removed.
        ResumeThread(FInfo.hThread);
        TerminateProcess(FInfo.hProcess, 1);
        WaitForSingleObject(FInfo.hProcess, 5000);
    }
    CloseHandle(FInfo.hThread);
    CloseHandle(FInfo.hProcess);
}

HWND TProgram::MainWindow() const
{
    return FindProcessWindow(FInfo.dwProcessId, nullptr, false);
}

// Gives up as soon as the process has ended, so a crashed start does not cost the full patience.
// With Visible false a shown window is accepted as well.
HWND TProgram::WaitForMainWindow(bool Visible) const
{
    HWND found = nullptr;
    PumpUntil([&] {
        found = FindProcessWindow(FInfo.dwProcessId, nullptr, Visible);
        return found != nullptr || !Running();
    });
    return found;
}

HWND TProgram::Window(const wchar_t* ClassName) const
{
    return FindProcessWindow(FInfo.dwProcessId, ClassName, true);
}

HWND TProgram::WaitForWindow(const wchar_t* ClassName) const
{
    HWND found = nullptr;
    PumpUntil([&] {
        found = Window(ClassName);
        return found != nullptr || !Running();
    });
    return found;
}

// ExitCode is left untouched on a time-out, which is why callers preset it to a failure value.
bool TProgram::WaitForExit(DWORD& ExitCode, DWORD Ms) const
{
    if (!PumpUntil([&] { return !Running(); }, Ms))
        return false;
    return GetExitCodeProcess(FInfo.hProcess, &ExitCode) != FALSE;
}

bool TProgram::Running() const
{
    return FInfo.hProcess && WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT;
}

void AnswerBox(HWND Box, int ButtonId)
{
    // Posted, not sent, so this thread never blocks on the other process while the click is
    // handled.
    PostMessageW(GetDlgItem(Box, ButtonId), BM_CLICK, 0, 0);
    PumpUntil([Box] { return !IsWindow(Box) || !IsWindowVisible(Box); });
}

std::wstring BoxText(HWND Box)
{
    wchar_t text[256] = {};
    InternalGetWindowText(GetDlgItem(Box, 0xFFFF), text, 256);
    return text;
}

void TrayFixture::SetUp()
{
    testsupport::InitToolkit();
    CmdLineFile = nullptr;
    FScratch = testsupport::ScratchFolder(L"tray");
    FInstallation = testsupport::LayOutScratchInstallation(FScratch);
    ASSERT_TRUE(FInstallation->Ok());
    InitStudio();
    FOptions = std::make_unique<testsupport::TTestOptions>();
    Options->Hooks.AddToRecentDocuments = nullptr;
    Options->Hooks.ClearRecentDocuments = nullptr;
    MainFormHooks = {};
    // A test that wants the splash stores its own switches after this.
    StoreStartupSwitches(false, false);
}

void TrayFixture::TearDown()
{
    // The window goes first, while the options and the installation it was created with still
    // exist.
    DestroyMainForm();
    MainFormHooks = {};
    // Tests put recorders in place of the shell call; the real function has to be back for the
    // next test.
    TrayNotifyIcon = Shell_NotifyIconW;
    RefuseBeep = MessageBeep;
    Application.ShowMainForm = true;
    StoreStartupSwitches(false, false);
    FOptions.reset();
    FInstallation.reset();
    testsupport::ClearPluginLists();
    testsupport::RemoveTree(FScratch);
    MSG msg{};
    // Exit leaves WM_QUIT in this thread's queue, where the next test would take it for its own.
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void TrayFixture::Add(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                      const std::wstring& Data)
{
    ASSERT_TRUE(standin::AddEntry(standin::Hive::User, List, Personality, Name, Data));
}

void TrayFixture::CreateMainForm()
{
    FForm = CreateForm<TMainForm>();
    ASSERT_TRUE(FForm);
    Application.MainForm = FForm.get();
    if (Application.ShowMainForm)
        FForm->Show();
    testsupport::Pump();
    ASSERT_TRUE(FForm->Created());
}

// Harmless without a window, so TearDown can call it after a test or MakePluginListFile already
// has.
void TrayFixture::DestroyMainForm()
{
    if (Application.MainForm == FForm.get())
        Application.MainForm = nullptr;
    FForm.reset();
    testsupport::Pump();
}

void TrayFixture::ToggleByUser(int Item)
{
    TListView& list = FForm->lstPlugins;
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    // State image 1 is the empty box and 2 the ticked one, so a checked item is given 1 and an
    // unchecked one 2. The mask limits the change to the image and leaves selection and focus
    // alone.
    state.state = INDEXTOSTATEIMAGEMASK(list.Checked(Item) ? 1 : 2);
    list.Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&state));
}

void TrayFixture::StoreOptions()
{
    Options->Save(false);
}

void TrayFixture::StoreStartupSwitches(bool Splash, bool MultipleInstances)
{
    StartupSettings.ShowSplashScreen = Splash ? 1 : 0;
    StartupSettings.MultipleInstances = MultipleInstances ? 1 : 0;
    WriteStartupSettings();
}

// Without a window one is created just for the saving and destroyed again; a window already there
// is kept. The added entry stays in the user's list after the call.
std::wstring TrayFixture::MakePluginListFile(const std::wstring& Name)
{
    Add(standin::PluginList::KnownPackages, L"", L"D:\\Lib\\listed.bpl", L"Listed");
    const bool hadForm = FForm != nullptr;
    if (!hadForm)
        CreateMainForm();
    const std::wstring fileName = FScratch + L"\\" + Name;
    Plugins->SaveToFile(fileName);
    // EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(GetFileAttributesW(fileName.c_str()), INVALID_FILE_ATTRIBUTES);
    if (!hadForm)
        DestroyMainForm();
    return fileName;
}

} // namespace traytest
