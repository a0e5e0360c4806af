// The start-up check: switches, command line, instance marker, window marker
// and the hand-over of a start to another process's main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "helpers.h"
#include "startup/unitRegistry.h"
#include "startup/unitStartup.h"

using namespace startuptest;

namespace {

// Keeps the program's settings key out of the way and restores the start-up
// values a test changed.
class TStartupScope {
public:
    // The member is built before the body runs, so the settings key is already aside when the
    // values are reset.
    TStartupScope() : FKey(HKEY_CURRENT_USER, VorlaneKey) { Reset(); }
    // The values are reset first; FKey is destroyed after this body.
    ~TStartupScope() { Reset(); }
    TStartupScope(const TStartupScope&) = delete;
    TStartupScope& operator=(const TStartupScope&) = delete;

private:
    static void Reset()
    {
        StartupSettings = TStartupSettings{};
        FirstInstance = true;
        // Pointer and buffer are both cleared, so a test that names no file starts with null and
        // cannot meet the name an earlier test parsed.
        CmdLineFile = nullptr;
        CmdLineFileBuffer[0] = L'\0';
    }
    TKeyAside FKey;
};

void StoreStartup(const std::vector<BYTE>& bytes)
{
    // Writes to the real settings key, so a TStartupScope must be alive. The length is not
    // checked, which lets the tests store values that are too short or too long.
    SetValue(HKEY_CURRENT_USER, VorlaneKey, StartupValueName, REG_BINARY, bytes.data(),
             static_cast<DWORD>(bytes.size()));
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateTopLevel(const wchar_t* className)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // The result is ignored on purpose of reuse: a second call for the same name fails, and the
    // window is then made from the class already registered, with the procedure that class
    // carries.
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

// A second process in the role of a running instance's main window.
class TRunningInstance {
public:
    // Starts this test program again with the helper switch, the reply it is to give and the file
    // it is to record requests in. A constructor cannot report failure through a result, so
    // callers must check Window() for null before going on.
    explicit TRunningInstance(int reply)
        : FProcess(TestExePath(), Quote(TestExePath()) + L" " + MainFormHelperSwitch + L" " +
                                      std::to_wstring(reply) + L" " + Quote(FFolder.File(L"got.txt")))
    {
        FWindow = WaitForProgramWindow(FProcess.Id(), 20000);
    }
    HWND Window() const { return FWindow; }
    std::string Requests() const { return ReadTextFile(FFolder.File(L"got.txt")); }
    ~TRunningInstance()
    {
        // The child is asked to close and waited for here, before the members go, because its
        // record file lies in FFolder. Without a window there is nothing to post to, and only the
        // bounded wait remains.
        if (FWindow)
            PostMessageW(FWindow, WM_CLOSE, 0, 0);
        DWORD exitCode;
        FProcess.WaitForExit(10000, exitCode);
    }

private:
    // Must stay ahead of FProcess: the child's command line contains a path in this folder, and
    // members are built in the order they are declared.
    TTempFolder FFolder;
    TChildProcess FProcess;
    HWND FWindow = nullptr;
};

// A running instance's main window that has stopped answering: it lives on
// a thread of this process that waits on an event instead of pumping
// messages, until the object goes.
class THungInstance {
public:
    THungInstance()
        : FRelease(CreateEventW(nullptr, TRUE, FALSE, nullptr)), FThread([this] { Run(); })
    {
        // Returns only when the window exists, is marked and has been moved to the top. This also
        // makes reading FWindow from the test's thread well ordered after the write in Run.
        FReady.get_future().wait();
    }
    ~THungInstance()
    {
        // The order matters: the thread must be let go before it can be joined, and the event may
        // be closed only when the thread no longer waits on it.
        Release();
        FThread.join();
        CloseHandle(FRelease);
    }
    THungInstance(const THungInstance&) = delete;
    THungInstance& operator=(const THungInstance&) = delete;
    HWND Window() const { return FWindow; }
    // Lets the thread go on: it removes the window without ever answering.
    void Release() { SetEvent(FRelease); }

private:
    void Run()
    {
        // A window belongs to the thread that creates it, so it has to be made and destroyed in
        // Run. Messages sent from other threads are then left waiting while this thread does not
        // look for them.
        FWindow = CreateTopLevel(MainFormClassName);
        // The class may carry another test's procedure; a request delivered
        // after its sender gave up must not be read.
        SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PlainWindowProc));
        // The class alone is not enough for IsProgramWindow; without this property the hand-over
        // would skip the window and the timeout would never be tried.
        SetPropW(FWindow, ProgramWindowProperty, reinterpret_cast<HANDLE>(1));
        // First in the walk of the top-level windows.
        SetWindowPos(FWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        FReady.set_value();
        // This plain wait does not deliver sent messages, which is what makes the window look hung
        // to a sender.
        WaitForSingleObject(FRelease, INFINITE);
        RemovePropW(FWindow, ProgramWindowProperty);
        DestroyWindow(FWindow);
    }

    HANDLE FRelease;
    std::promise<void> FReady;
    HWND FWindow = nullptr;
    // Must stay the last member: the thread starts while the object is being built and uses the
    // event, the promise and FWindow, which have to exist by then.
    std::thread FThread;
};

BOOL CALLBACK CollectProgramWindow(HWND window, LPARAM data)
{
    if (IsProgramWindow(window))
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    // TRUE keeps the enumeration going, so the list holds the marked windows of other processes as
    // well as those of this one.
    return TRUE;
}

// The program's main windows in the order the hand-over asks them.
std::vector<HWND> ProgramWindowsInOrder()
{
    std::vector<HWND> windows;
    EnumWindows(CollectProgramWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void SetCmdLineFile(const wchar_t* name)
{
    // Goes through the real parser, so CmdLineFile is set as in a real start. The program name
    // comes first because the parser skips it, and the quotes keep a name such as "lists\My
    // List.vorpl" one argument.
    ParseCmdLineFile((std::wstring(L"Vorlane.exe \"") + name + L"\"").c_str());
}

} // namespace

TEST(StartupSettings, ReadsTheStoredBytes)
{
    struct TCase {
        std::vector<BYTE> Stored;
        uint32_t Splash, Multiple;
    };
    // Two 32-bit numbers, low byte first: the bytes 0, 1, 0, 0 in the second half give 0x100. The
    // 2 and the 0x100 also show that reading keeps a number as it is and does not reduce it to 0
    // or 1.
    const TCase cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
        {{0, 0, 0, 0, 1, 0, 0, 0}, 0, 1},
        {{2, 0, 0, 0, 0, 1, 0, 0}, 2, 0x100},
        // A short value fills what it has; the rest stays as it was (7).
        {{1, 0, 0, 0}, 1, 7},
        // A longer value is not taken at all.
        {{1, 0, 0, 0, 1, 0, 0, 0, 9}, 7, 7},
    };
    for (const TCase& c : cases) {
        TStartupScope scope;
        StoreStartup(c.Stored);
        // Filled with 7, which no case stores, so a field the read did not touch can be told from
        // one it set to zero.
        StartupSettings = TStartupSettings{7, 7};
        ReadStartupSettings();
        EXPECT_EQ(StartupSettings.ShowSplashScreen, c.Splash) << c.Stored.size();
        EXPECT_EQ(StartupSettings.MultipleInstances, c.Multiple) << c.Stored.size();
    }
}

TEST(StartupSettings, MissingKeyOrValueLeavesTheSwitchesOff)
{
    TStartupScope scope;
    ReadStartupSettings();
    EXPECT_EQ(StartupSettings.ShowSplashScreen, 0u);
    EXPECT_EQ(StartupSettings.MultipleInstances, 0u);
    // Creates the key with an unrelated value, so the second read meets an existing key that lacks
    // only the start-up value.
    SetString(HKEY_CURRENT_USER, VorlaneKey, L"Other", L"x");
    ReadStartupSettings();
    EXPECT_EQ(StartupSettings.ShowSplashScreen, 0u);
    EXPECT_EQ(StartupSettings.MultipleInstances, 0u);
}

TEST(StartupSettings, WritesOnesAndZerosAsEightBinaryBytes)
{
    TStartupScope scope;
    // 5 is neither 0 nor 1: in the registry it must become 1, while the record in memory keeps 5.
    StartupSettings = TStartupSettings{5, 0};
    WriteStartupSettings();
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(GetValue(HKEY_CURRENT_USER, VorlaneKey, StartupValueName, type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(data, (std::vector<BYTE>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StartupSettings.ShowSplashScreen, 5u) << "the record in memory stays as set";

    StartupSettings = TStartupSettings{0, 1};
    WriteStartupSettings();
    // Wiped between writing and reading, so the 1 expected below can only come from the registry.
    StartupSettings = TStartupSettings{};
    ReadStartupSettings();
    EXPECT_EQ(StartupSettings.ShowSplashScreen, 0u);
    EXPECT_EQ(StartupSettings.MultipleInstances, 1u);
}

TEST(CommandLine, FirstNonSwitchArgumentIsThePluginListFile)
{
    struct TCase {
        const wchar_t* CommandLine;
        const wchar_t* Expected; // null: none
    };
    // Arguments that begin with - or / are passed over, and the first other one wins even if more
    // follow. An empty quoted argument counts as the file: it gives an empty name, not null, and
    // later.vorpl is not looked at.
    const TCase cases[] = {
        {L"Vorlane.exe -x /y C:\\a.vorpl D:\\b.vorpl", L"C:\\a.vorpl"},
        {L"\"C:\\Program Files\\Vorlane.exe\" \"C:\\My Lists\\a b.vorpl\"", L"C:\\My Lists\\a b.vorpl"},
        {L"Vorlane.exe relative.vorpl", L"relative.vorpl"},
        {L"Vorlane.exe", nullptr},
        {L"Vorlane.exe -x /y", nullptr},
        {L"Vorlane.exe \"\" later.vorpl", L""},
        {L"C:\\a.vorpl", nullptr}, // the program's own name never counts
    };
    for (const TCase& c : cases) {
        TStartupScope scope;
        ParseCmdLineFile(c.CommandLine);
        if (!c.Expected) {
            EXPECT_EQ(CmdLineFile, nullptr) << c.CommandLine;
        } else {
            // Has to stop the test on null, because the text comparison is about the characters
            // behind the pointer.
            ASSERT_NE(CmdLineFile, nullptr) << c.CommandLine;
            EXPECT_STREQ(CmdLineFile, c.Expected) << c.CommandLine;
        }
    }
}

TEST(CommandLine, LongNamesAreCutTo259Characters)
{
    // Both sides of the limit: names of 258 and 259 characters come through whole, those of 260
    // and 400 keep their first 259. For the shorter ones substr returns the full name, so one
    // expectation serves all four.
    for (size_t length : {258u, 259u, 260u, 400u}) {
        TStartupScope scope;
        std::wstring name(length, L'n');
        SetCmdLineFile(name.c_str());
        ASSERT_NE(CmdLineFile, nullptr);
        EXPECT_EQ(std::wstring(CmdLineFile), name.substr(0, 259)) << length;
    }
}

TEST(WindowMarker, NeedsTheClassAndTheProperty)
{
    HWND marked = CreateTopLevel(MainFormClassName);
    HWND unmarked = CreateTopLevel(MainFormClassName);
    // Carries the property but another class, while the second window has the class without the
    // property. Each condition is thus seen to fail on its own.
    HWND otherClass = CreateTopLevel(L"TMainFormX");
    SetPropW(marked, ProgramWindowProperty, reinterpret_cast<HANDLE>(1));
    SetPropW(otherClass, ProgramWindowProperty, reinterpret_cast<HANDLE>(1));
    EXPECT_TRUE(IsProgramWindow(marked));
    EXPECT_FALSE(IsProgramWindow(unmarked));
    EXPECT_FALSE(IsProgramWindow(otherClass));
    EXPECT_FALSE(IsProgramWindow(nullptr));
    // Properties are to be removed before their window is destroyed; the system does not do this
    // for the program.
    RemovePropW(marked, ProgramWindowProperty);
    RemovePropW(otherClass, ProgramWindowProperty);
    DestroyWindow(marked);
    DestroyWindow(unmarked);
    DestroyWindow(otherClass);
}

TEST(InstanceMarker, SecondMarkerSeesTheFirst)
{
    TStartupScope scope;
    TInstanceMarker first;
    ASSERT_TRUE(first.Create());
    EXPECT_TRUE(FirstInstance);
    TInstanceMarker second;
    // Create succeeds for a second marker too. Whether another one existed is told only through
    // the global FirstInstance, which goes from true to false here and back to true once both are
    // closed.
    ASSERT_TRUE(second.Create());
    EXPECT_FALSE(FirstInstance);
    second.Close();
    first.Close();
    TInstanceMarker again;
    ASSERT_TRUE(again.Create());
    EXPECT_TRUE(FirstInstance) << "the marker goes with the last handle";
}

TEST(HandOver, RunningInstanceAcceptsTheNamedFile)
{
    TStartupScope scope;
    TRunningInstance running(1);
    ASSERT_NE(running.Window(), nullptr);
    SetCmdLineFile(L"lists\\My List.vorpl");
    EXPECT_TRUE(HandOverToInstance());
    // The relative name arrives just as it was typed. The second number is 522 here and also for
    // the shorter C:\a.vorpl in the next tests, so it does not follow the length of the name.
    EXPECT_EQ(running.Requests(), "0 522 0 1|lists\\My List.vorpl\n");
}

TEST(HandOver, WithoutFileTheRequestCarriesNoData)
{
    TStartupScope scope;
    TRunningInstance running(1);
    ASSERT_NE(running.Window(), nullptr);
    // The scope has left CmdLineFile null and nothing is parsed here, so the request goes out
    // without a name and with zeros throughout.
    EXPECT_TRUE(HandOverToInstance());
    EXPECT_EQ(running.Requests(), "0 0 0 0|\n");
}

TEST(HandOver, EveryWindowIsAskedUntilOneAccepts)
{
    TStartupScope scope;
    TRunningInstance declining(0);
    ASSERT_NE(declining.Window(), nullptr);
    SetCmdLineFile(L"C:\\a.vorpl");
    EXPECT_FALSE(HandOverToInstance());
    EXPECT_EQ(declining.Requests(), "0 522 0 1|C:\\a.vorpl\n");

    // The declining instance is still open now. Whether it is asked a second time depends on the
    // order of the windows, so its record is not compared again; the accepting one must have been
    // asked exactly once.
    TRunningInstance accepting(1);
    ASSERT_NE(accepting.Window(), nullptr);
    EXPECT_TRUE(HandOverToInstance());
    EXPECT_EQ(accepting.Requests(), "0 522 0 1|C:\\a.vorpl\n");
}

// A hung instance neither holds the start for ever nor keeps the request
// from the next window.
TEST(HandOver, HungInstanceIsPassedOverAfterTheTimeout)
{
    TStartupScope scope;
    TRunningInstance accepting(1);
    ASSERT_NE(accepting.Window(), nullptr);
    // Created after the accepting instance so that its move to the top puts it ahead of that
    // window.
    THungInstance hung;
    const std::vector<HWND> order = ProgramWindowsInOrder();
    const auto position = [&order](HWND window) {
        // A window that is not in the list gets the list's size as its position, so the assertion
        // below also fails if the hung window was not found at all.
        return std::find(order.begin(), order.end(), window) - order.begin();
    };
    ASSERT_LT(position(hung.Window()), position(accepting.Window())) << "the hung window is asked first";
    SetCmdLineFile(L"C:\\a.vorpl");

    constexpr UINT shortTimeoutMs = 200;
    // Five times 200 is 1000 ms. Only because this is below the default timeout does finishing
    // within it prove that the value passed in was used.
    static_assert(shortTimeoutMs * 5 < HandOverTimeoutMs);
    std::future<bool> handOver =
        std::async(std::launch::async, [] { return HandOverToInstance(shortTimeoutMs); });
    // Well before the program's own timeout: the given one is what counts.
    const bool finished =
        handOver.wait_for(std::chrono::milliseconds(shortTimeoutMs * 5)) == std::future_status::ready;
    hung.Release(); // an unbounded wait would end only now
    EXPECT_TRUE(finished);
    EXPECT_TRUE(handOver.get());
    EXPECT_EQ(accepting.Requests(), "0 522 0 1|C:\\a.vorpl\n");
}

TEST(StartupCheck, FirstInstanceGoesOnWithoutAsking)
{
    TStartupScope scope;
    TRunningInstance running(1); // would accept, but must not be asked
    ASSERT_NE(running.Window(), nullptr);
    TInstanceMarker marker;
    // The scope leaves no stored settings, so multiple instances are off. That the start goes on
    // is therefore due to the marker alone, not to the switch.
    EXPECT_TRUE(StartupCheck(marker));
    EXPECT_TRUE(FirstInstance);
    EXPECT_NE(marker.Get(), nullptr);
    EXPECT_EQ(running.Requests(), "");
}

TEST(StartupCheck, FurtherInstanceHandsOverUnlessMultipleInstancesAreOn)
{
    struct TCase {
        std::vector<BYTE> Stored;
        int Reply;
        bool GoesOn;
        bool Asked;
    };
    // An accepted request ends this start, a declined one lets it go on. With the fifth byte set,
    // multiple instances are on: the start goes on and nobody is asked, although the window would
    // have accepted.
    const TCase cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 1, false, true},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, true, true},
        {{0, 0, 0, 0, 1, 0, 0, 0}, 1, true, false},
    };
    for (const TCase& c : cases) {
        TStartupScope scope;
        StoreStartup(c.Stored);
        TRunningInstance running(c.Reply);
        ASSERT_NE(running.Window(), nullptr);
        // The helper process provides only the window, so the marker of the running instance is
        // created here. It must be there before StartupCheck, or this start would count as the
        // first.
        TInstanceMarker runningMarker;
        ASSERT_TRUE(runningMarker.Create());
        TInstanceMarker marker;
        // The setting was only written to the registry, so the case with multiple instances also
        // shows that StartupCheck reads the stored value itself.
        EXPECT_EQ(StartupCheck(marker), c.GoesOn) << c.Reply << " " << int(c.Stored[4]);
        EXPECT_FALSE(FirstInstance);
        EXPECT_EQ(!running.Requests().empty(), c.Asked) << c.Reply << " " << int(c.Stored[4]);
    }
}
