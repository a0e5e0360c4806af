// The registry monitor against changes made by another process (reg.exe):
// what it reports, the main window's reload question, the program's own
// writes, and a worker that outlives Stop.
#include "trayFixture.h"

#include <memory>

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"
#include "ui/unitMonitor.h"

namespace traytest {
namespace {

using standin::Hive;
using standin::PluginList;

// Relative to the root, which is passed separately, and ending in a backslash so that a list's key
// name can be appended as it stands.
const std::wstring StudioKey = L"Software\\Embarcadero\\BDS\\20.0\\";
// Time for a worker to register its watch before the test changes anything.
constexpr DWORD WatchSettleMs = 300;
// Wine reports a change within 25-210 ms; nothing after this is coming.
constexpr DWORD QuietMs = 1000;

// Adds a value with data never written before (Wine reports no rewrite of
// identical data) through reg.exe, another process.
void ChangeByOtherProcess(const std::wstring& RootName, const std::wstring& Key, const std::wstring& Name)
{
    // The tick count in the data tells runs apart; the serial tells calls of one run apart, since
    // two of them can fall in the same tick.
    static int serial = 0;
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = std::wstring(system) + L"\\reg.exe";
    // Kept writable because CreateProcessW may change the buffer. /f overwrites an existing value
    // without a question nobody would answer. Key must not end in a backslash, which would escape
    // the closing quote.
    std::wstring commandLine = L"reg.exe add \"" + RootName + L"\\" + Key + L"\" /v \"" + Name + L"\" /d \"data "
                               + std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++serial) + L"\" /f";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
    // goes on.
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &info));
    // Once reg.exe has ended the value is written, so callers can count reports from here on.
    WaitForSingleObject(info.hProcess, Patience);
    // Starts as a failure, so that an exit code that could not be read does not pass for success.
    DWORD exitCode = 1;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    ASSERT_EQ(exitCode, 0u);
}

// A window of this thread that only collects the monitor's reports.
class TReportWindow {
public:
    // A message-only window gets no broadcasts and is not found by EnumWindows. Its messages go to
    // the queue of the creating thread, so Reports must be called on that thread.
    TReportWindow()
        : FWindow(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
    {
    }
    ~TReportWindow() { DestroyWindow(FWindow); }
    TReportWindow(const TReportWindow&) = delete;
    TReportWindow& operator=(const TReportWindow&) = delete;
    HWND Handle() const { return FWindow; }
    // Waits up to Ms for reports and takes them off the queue.
    int Reports(DWORD Ms)
    {
        // Returns with the first batch found, so a later report is not in the count; a test that
        // wants to prove there is no second one calls again with QuietMs. With Ms 0 the queue is
        // looked at exactly once.
        int count = 0;
        const DWORD start = GetTickCount();
        do {
            MSG msg{};
            // The filter leaves other messages of the thread queued, and the reports are removed
            // without being dispatched.
            while (PeekMessageW(&msg, FWindow, WM_REGISTRYCHANGE, WM_REGISTRYCHANGE, PM_REMOVE))
                ++count;
            if (count)
                return count;
            Sleep(10);
        } while (GetTickCount() - start < Ms);
        return count;
    }

private:
    HWND FWindow;
};

using MonitorTest = TrayFixture;

TEST_F(MonitorTest, ReportsOutsideChangesOfTheUsersListsAndTheirSubKeysButNotOfTheMachines)
{
    // Created before the first watch starts, so that making the keys is not itself among the
    // reports counted.
    ASSERT_TRUE(standin::CreateListKey(Hive::User, PluginList::KnownPackages, L"Delphi"));
    ASSERT_TRUE(standin::CreateListKey(Hive::User, PluginList::DisabledIDEPackages));
    ASSERT_TRUE(standin::CreateListKey(Hive::Machine, PluginList::KnownPackages));
    struct TCase {
        const wchar_t* Root;
        std::wstring Key;
        bool Reported;
    };
    const TCase cases[] = {
        {L"HKCU", StudioKey + L"Known Packages", true},
        {L"HKCU", StudioKey + L"Known Packages\\Delphi", true},
        {L"HKCU", StudioKey + L"Disabled IDE Packages", true},
        {L"HKLM", StudioKey + L"Known Packages", false},
    };
    TReportWindow window;
    TRegistryMonitor monitor(window.Handle());
    // Each case gets a watch of its own, because a watch ends with its first report and could not
    // see the next change.
    for (const TCase& c : cases) {
        monitor.Start();
        ASSERT_TRUE(monitor.Active());
        Sleep(WatchSettleMs);
        ChangeByOtherProcess(c.Root, c.Key, L"D:\\Lib\\changed.bpl");
        // An expected report ends the wait as soon as it arrives; an unexpected one has the whole
        // QuietMs to turn up.
        EXPECT_EQ(window.Reports(c.Reported ? Patience : QuietMs), c.Reported ? 1 : 0) << c.Root << L"\\" << c.Key;
        monitor.Stop();
        EXPECT_FALSE(monitor.Active());
    }
}

TEST_F(MonitorTest, OneReportPerWatchAndStopEndsTheWorkerAtOnceWithoutReporting)
{
    ASSERT_TRUE(standin::CreateListKey(Hive::User, PluginList::Experts));
    TReportWindow window;
    TRegistryMonitor monitor(window.Handle());
    monitor.Start();
    Sleep(WatchSettleMs);
    ChangeByOtherProcess(L"HKCU", StudioKey + L"Experts", L"First");
    // Both changes are written before the count begins. The first look finds the single report,
    // the second waits QuietMs for one that must not come.
    ChangeByOtherProcess(L"HKCU", StudioKey + L"Experts", L"Second");
    EXPECT_EQ(window.Reports(Patience), 1);
    EXPECT_EQ(window.Reports(QuietMs), 0) << "the watch ended with its report";

    // Started again with no Stop in between: a watch that ended by its own report can simply be
    // renewed.
    monitor.Start();
    Sleep(WatchSettleMs);
    // Without a running worker the time measured for Stop below would prove nothing.
    ASSERT_TRUE(monitor.WorkerRunning());
    const DWORD start = GetTickCount();
    monitor.Stop();
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_FALSE(monitor.WorkerRunning());
    EXPECT_EQ(monitor.Event(), nullptr);
    EXPECT_EQ(window.Reports(QuietMs), 0) << "Stop reports nothing";
}

// A worker slower than Stop's patience keeps what it uses: its event is
// still its own when it goes on, so it neither waits on a handle that now
// belongs to something else nor reports.
TEST_F(MonitorTest, AWorkerThatOutlivesStopAndTheMonitorTouchesNothingOfOthers)
{
    ASSERT_TRUE(standin::CreateListKey(Hive::User, PluginList::KnownPackages));
    // Manual-reset, so the signal stays set even when the worker gets here before the test starts
    // to wait.
    TOwnedKernelHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    TOwnedKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    DWORD workerId = 0;
    TRegistryMonitorArgs args;
    // Far shorter than the time the worker is held below, so Stop has to run into its time-out.
    args.StopTimeoutMs = 100;
    // Runs on the worker thread and uses this test's locals by reference; the wait for the
    // worker's end further down keeps them alive long enough. workerId is written before the event
    // is set and read only after the wait for it, so the two threads do not race.
    args.BeforeWatch = [&] {
        workerId = GetCurrentThreadId();
        SetEvent(entered);
        WaitForSingleObject(release, Patience);
    };
    TReportWindow window;
    auto monitor = std::make_unique<TRegistryMonitor>(window.Handle(), args);
    monitor->Start();
    ASSERT_EQ(WaitForSingleObject(entered, Patience), WAIT_OBJECT_0);
    // Opened while the worker is held, so its id cannot have passed to another thread. The test
    // needs a handle of its own to wait on after the monitor is gone.
    TOwnedKernelHandle worker(OpenThread(SYNCHRONIZE, FALSE, workerId));
    ASSERT_TRUE(worker);
    monitor->Stop(); // gives up on the held worker
    monitor.reset();
    // Handles made now may take the values the monitor had.
    std::vector<TOwnedKernelHandle> others;
    // Manual-reset and unsignalled: if the worker watched through a reused handle value, the
    // registry change would set one of these and it would stay set for the check below.
    for (int i = 0; i < 8; ++i)
        others.emplace_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));

    // Released only now, with the monitor gone and the new handles in place, which is the moment a
    // stale handle would do harm.
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0) << "the worker ended on its own";
    ChangeByOtherProcess(L"HKCU", StudioKey + L"Known Packages", L"After");
    Sleep(QuietMs);
    // A wait of 0 only reads the state; WAIT_TIMEOUT means the event was never set.
    for (const TOwnedKernelHandle& other : others)
        EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT) << "no one else's event was watched";
    EXPECT_EQ(window.Reports(0), 0);
}

// Runs the monitor together with the real main window. SetUp leaves the window uncreated, so a
// test can set further options before it calls StartWatching.
class MonitorWindowTest : public TrayFixture {
protected:
    void SetUp() override
    {
        TrayFixture::SetUp();
        InstallRegistryMonitor();
        // The single entry is item 0, the one the tests toggle, and the base of the counts they
        // expect.
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\first.bpl", L"First");
        ASSERT_TRUE(standin::CreateListKey(Hive::User, PluginList::KnownPackages, L"Delphi"));
        Options->SetMonitorRegistry(true);
    }
    void StartWatching()
    {
        CreateMainForm();
        ASSERT_NE(RegistryMonitor, nullptr);
        ASSERT_TRUE(RegistryMonitor->Active()) << "started once the window runs";
        // Pumps instead of sleeping, because the main window lives on this thread and has to go on
        // handling its messages.
        PumpFor(WatchSettleMs);
    }
    // SubKey is appended unchanged, so it brings its own leading backslash, or is empty for the
    // list itself.
    static void ChangeKnownPackages(const std::wstring& SubKey, const std::wstring& Name)
    {
        ChangeByOtherProcess(L"HKCU", StudioKey + L"Known Packages" + SubKey, Name);
    }
};

TEST_F(MonitorWindowTest, AnOutsideChangeShowsTheWindowFromTheTrayAndAsks_NoKeepsChangesAndYesReloads)
{
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    StartWatching();
    ToggleByUser(0);
    // An unsaved change is needed first: it must survive No and be gone after Yes.
    ASSERT_TRUE(Plugins->Changed());
    Form().Close();
    ASSERT_FALSE(IsWindowVisible(Form().Handle()));

    // The answers are given in this order, No to the first question and Yes to the second.
    testsupport::TBoxAnswerer answerer({IDNO, IDYES});
    std::vector<bool> shownWhileAsked;
    answerer.OnShow = [&](HWND) { shownWhileAsked.push_back(IsWindowVisible(Form().Handle()) != FALSE); };
    ChangeKnownPackages(L"", L"D:\\Lib\\outside.bpl");
    ASSERT_TRUE(PumpUntil([&] { return answerer.Seen().size() == 1; }));
    EXPECT_EQ(answerer.Seen()[0].Text, L"Registry has been changed. Reload?");
    EXPECT_EQ(shownWhileAsked, std::vector<bool>{true}) << "shown from the tray to ask";
    EXPECT_TRUE(Plugins->Changed()) << "No keeps the unsaved change";
    // Still only first.bpl: the outside entry is in the registry but was not read.
    EXPECT_EQ(Form().lstPlugins.Count(), 1);

    // Watching again: a change in a personality's sub-key asks once more.
    PumpFor(WatchSettleMs);
    ChangeKnownPackages(L"\\Delphi", L"D:\\Lib\\personal.bpl");
    ASSERT_TRUE(PumpUntil([&] { return answerer.Seen().size() == 2; }));
    EXPECT_FALSE(Plugins->Changed()) << "Yes reverted to the registry";
    // first.bpl, outside.bpl left unread by the earlier No, and personal.bpl from the sub-key make
    // 3.
    EXPECT_EQ(Form().lstPlugins.Count(), 3) << "and read the new entries";
    EXPECT_TRUE(RegistryMonitor->Active());
}

TEST_F(MonitorWindowTest, TheProgramsOwnOkNeverAsksAndTheWatchGoesOnAfterIt)
{
    // OK must leave the window open, or there would be no watch left to test afterwards.
    Options->SetCloseOnApply(false);
    StartWatching();
    ToggleByUser(0);
    testsupport::TBoxAnswerer answerer(IDNO);
    Form().btnOk.Click();
    PumpFor(QuietMs);
    EXPECT_TRUE(answerer.Seen().empty()) << "its own writes are no outside change";
    EXPECT_FALSE(Plugins->Changed());

    PumpFor(WatchSettleMs);
    // Shows that the silence above was not that of a watch that had died.
    ChangeKnownPackages(L"", L"D:\\Lib\\outside.bpl");
    EXPECT_TRUE(PumpUntil([&] { return answerer.Seen().size() == 1; }));
}

TEST_F(MonitorWindowTest, SwitchingTheOptionOffStopsTheWorkerAtOnceAndOnStartsIt)
{
    StartWatching();
    ASSERT_TRUE(RegistryMonitor->WorkerRunning());
    testsupport::TBoxAnswerer answerer(IDNO);

    // Nothing is pumped before the two checks, so the worker must have ended by the time the
    // setter returns.
    Options->SetMonitorRegistry(false);
    EXPECT_FALSE(RegistryMonitor->Active());
    EXPECT_FALSE(RegistryMonitor->WorkerRunning());
    ChangeKnownPackages(L"", L"D:\\Lib\\unwatched.bpl");
    PumpFor(QuietMs);
    EXPECT_TRUE(answerer.Seen().empty());

    Options->SetMonitorRegistry(true);
    EXPECT_TRUE(RegistryMonitor->Active());
    PumpFor(WatchSettleMs);
    EXPECT_TRUE(RegistryMonitor->WorkerRunning());
    ChangeKnownPackages(L"", L"D:\\Lib\\watched.bpl");
    EXPECT_TRUE(PumpUntil([&] { return answerer.Seen().size() == 1; }));
}

} // namespace
} // namespace traytest
