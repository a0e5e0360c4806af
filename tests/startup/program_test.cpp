// The program itself (build/Vorlane.exe) started as a separate process: the
// refusal without an IDE installation, the main window after the gates, the
// hand-over of a second start, and its resources.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "helpers.h"
#include "startup/unitMessages.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "support/boxAnswer.h"

using namespace startuptest;
using testsupport::DialogItemText;
using testsupport::WindowText;

namespace {

// Tests the built executable from outside, as a child process or as a mapped resource file. The
// process tests first arrange the registry keys, then start the child, wait for its box or main
// window, end it with a posted click or close, and check the exit code. The hand-over test
// reverses the roles: it plays the running instance with a window whose procedure stores the
// incoming WM_COPYDATA in Received, and the child has to find that window and exit. The resource
// tests load the executable as data, so none of its code runs.
constexpr DWORD Patience = 30000; // ms; only a hang comes near it

// Waits until the process shows a visible message box.
HWND WaitForVisibleBox(DWORD processId)
{
    // The unsigned subtraction below stays correct even when the tick count wraps around to zero
    // during the wait.
    DWORD start = GetTickCount();
    do {
        // #32770 is the system's dialog class, which message boxes use. A box can be found before
        // it is visible, hence the retry.
        HWND box = WaitForWindow(processId, L"#32770", Patience);
        if (box && IsWindowVisible(box))
            return box;
        PumpMessages(20);
    } while (GetTickCount() - start < Patience);
    return nullptr;
}

// The running instance's main window, in this process, for a second start of
// the program to hand over to.
struct TReceived {
    bool Asked = false;
    // DwData and WParam start at 1 because the test expects 0, so a field that was not filled in
    // is noticed.
    ULONG_PTR DwData = 1;
    DWORD CbData = 0;
    WPARAM WParam = 1;
    std::wstring Text;
};
TReceived Received;
// What the running window answers.
LRESULT Reply = HandOverTaken;

LRESULT CALLBACK MainFormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        Received.Asked = true;
        Received.DwData = data->dwData;
        Received.CbData = data->cbData;
        Received.WParam = wParam;
        if (data->lpData)
            Received.Text.assign(static_cast<const wchar_t*>(data->lpData),
                                 wcsnlen(static_cast<const wchar_t*>(data->lpData),
                                         data->cbData / sizeof(wchar_t)));
        return Reply;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Follows the 14-byte entry of an icon group: four bytes, two words, a double word and a word. The
// compiler pads the struct to 16 bytes, so entries are copied by the literal 14 and not by sizeof.
struct TIconEntry {
    BYTE Width, Height, ColorCount, Reserved;
    WORD Planes, BitCount;
    DWORD BytesInRes;
    WORD Id;
};

// A resource name is either a string or a number packed into the pointer. A number becomes text
// such as #7, since reading it as a string would access an invalid address.
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR data)
{
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(data);
    names->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<UINT_PTR>(name))
                                          : std::wstring(name));
    return TRUE;
}

// The entries of an icon group resource.
std::vector<TIconEntry> IconGroup(HMODULE module, const wchar_t* name)
{
    std::vector<TIconEntry> entries;
    // A missing group gives an empty list, which the size checks in the tests turn into a failure.
    HRSRC resource = FindResourceW(module, name, RT_GROUP_ICON);
    if (!resource)
        return entries;
    auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    WORD count = 0;
    // The count is the third word of the header, at offset 4, and the entries start at 6. The
    // third entry therefore lies at 6 + 2 * 14 = 34.
    memcpy(&count, data + 4, 2);
    for (WORD i = 0; i < count; ++i) {
        TIconEntry entry;
        memcpy(&entry, data + 6 + i * 14, 14);
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

TEST(Program, WithoutTheStudioKeyShowsOneMessageAndEndsWithZero)
{
    // The keys are declared before the child, so they are destroyed after it.
    TKeyAside studio(HKEY_CURRENT_USER, StudioKey);
    TKeyAside settings(HKEY_CURRENT_USER, VorlaneKey);
    TChildProcess program(ProgramExePath(), Quote(ProgramExePath()));
    ASSERT_TRUE(program.Started());

    HWND box = WaitForVisibleBox(program.Id());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"D10.3 Vorlane");
    // 0xFFFF is the control id of a message box's static text, -1 taken as a word.
    EXPECT_EQ(DialogItemText(box, 0xFFFF),
              L"You must run your RAD Studio 10.3 installation at least once before using this "
              L"program.");
    // The box must be the sole visible window, so no main window has opened behind it.
    EXPECT_EQ(VisibleTopLevelWindows(program.Id()), std::vector<HWND>{box});

    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    // Starts at 1 so that the 0 checked below has to come from the process.
    DWORD exitCode = 1;
    ASSERT_TRUE(program.WaitForExit(Patience, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

// A start that passes the gates shows no message: it opens the main window,
// which a close ends with exit code 0.
TEST(Program, WithTheStudioInstalledPassesTheGatesWithoutAMessage)
{
    TStudioSetup setup;
    setup.CreateBdsExe(setup.Root());
    // The trailing backslash differs from the path used to create the executable; the start has to
    // accept this form of the root as well.
    setup.SetRootDir(setup.Root() + L"\\");
    TKeyAside settings(HKEY_CURRENT_USER, VorlaneKey);
    TChildProcess program(ProgramExePath(), Quote(ProgramExePath()));
    HWND mainForm = WaitForWindow(program.Id(), MainFormClassName, Patience);
    ASSERT_NE(mainForm, nullptr);
    // The window marker follows the window's creation; the window shows last.
    for (DWORD start = GetTickCount(); !IsWindowVisible(mainForm) && GetTickCount() - start < Patience;)
        PumpMessages(20);
    EXPECT_TRUE(IsProgramWindow(mainForm));
    for (HWND window : VisibleTopLevelWindows(program.Id()))
        EXPECT_NE(testsupport::ClassName(window), L"#32770");
    PostMessageW(mainForm, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(program.WaitForExit(Patience, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

TEST(Program, SecondStartHandsItsFileToTheRunningInstance)
{
    TKeyAside studio(HKEY_CURRENT_USER, StudioKey);
    TKeyAside settings(HKEY_CURRENT_USER, VorlaneKey);
    // The marker and the window must be in place before the child starts, or it would take itself
    // for the first instance.
    TInstanceMarker runningMarker;
    ASSERT_TRUE(runningMarker.Create());
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MainFormProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = MainFormClassName;
    RegisterClassW(&windowClass);
    HWND mainForm = CreateWindowExW(0, MainFormClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    // The class may have been registered by another test with another procedure.
    SetWindowLongPtrW(mainForm, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MainFormProc));
    // Marks the window as the program's own. The value just has to be nonzero, because GetPropW
    // returns null for a missing property.
    SetPropW(mainForm, ProgramWindowProperty, reinterpret_cast<HANDLE>(1));
    Received = TReceived{};

    // Both switches are skipped and the first file is handed over, with its quotes removed and its
    // space kept. The second file is dropped.
    TChildProcess program(ProgramExePath(),
                          Quote(ProgramExePath()) + L" -x /y " + Quote(L"C:\\Lists\\a b.vorpl") +
                              L" D:\\ignored.vorpl");
    DWORD exitCode = 1;
    // Without the hand-over the program would stop at the installation message.
    ASSERT_TRUE(program.WaitForExit(Patience, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(Received.Asked);
    EXPECT_EQ(Received.DwData, 0u);
    // The block is 261 wide characters of two bytes, larger than the path needs, so the text ends
    // at its terminator and not at the block's end.
    EXPECT_EQ(Received.CbData, 522u);
    EXPECT_EQ(Received.WParam, 0u);
    EXPECT_EQ(Received.Text, L"C:\\Lists\\a b.vorpl");

    // A window's properties have to be removed before the window is destroyed.
    RemovePropW(mainForm, ProgramWindowProperty);
    DestroyWindow(mainForm);
}

TEST(ProgramResources, IconsInTheOrderTheShellCountsThem)
{
    HMODULE module = LoadLibraryExW(ProgramExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    std::vector<std::wstring> names;
    // The names are compared unsorted because their order is what is tested: it decides the index
    // by which the shell finds an icon.
    EnumResourceNamesW(module, RT_GROUP_ICON, CollectName, reinterpret_cast<LONG_PTR>(&names));
    // Index 3 is the plugin list file's icon (the file association uses it).
    EXPECT_EQ(names, (std::vector<std::wstring>{L"MAINICON", L"TRAYICON1", L"TRAYICON2", L"VORPLFILE"}));

    auto tray1 = IconGroup(module, L"TRAYICON1");
    ASSERT_EQ(tray1.size(), 1u);
    EXPECT_EQ(tray1[0].Width, 16);
    EXPECT_EQ(tray1[0].Height, 16);
    EXPECT_EQ(tray1[0].BitCount, 8);
    auto tray2 = IconGroup(module, L"TRAYICON2");
    ASSERT_EQ(tray2.size(), 1u);
    EXPECT_EQ(tray2[0].Width, 16);
    EXPECT_EQ(tray2[0].BitCount, 32);
    std::vector<int> sizes;
    // The width is a single byte, so an icon 256 pixels wide is stored as 0.
    for (const TIconEntry& entry : IconGroup(module, L"MAINICON"))
        sizes.push_back(entry.Width ? entry.Width : 256);
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST), nullptr);
    FreeLibrary(module);

    // With the index -1 and no buffers the call extracts nothing and returns the number of icons.
    EXPECT_EQ(ExtractIconExW(ProgramExePath().c_str(), -1, nullptr, nullptr, 0), 4u);
    HICON icon = nullptr;
    EXPECT_EQ(ExtractIconExW(ProgramExePath().c_str(), 3, &icon, nullptr, 1), 1u);
    EXPECT_NE(icon, nullptr);
    if (icon)
        DestroyIcon(icon);
}

TEST(ProgramResources, TrayIconsLoadAtSixteenPixels)
{
    HMODULE module = LoadLibraryExW(ProgramExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    for (const wchar_t* name : {L"TRAYICON1", L"TRAYICON2"}) {
        // Loaded without LR_SHARED, so the icon belongs to the caller and is destroyed below.
        HICON icon = static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        EXPECT_NE(icon, nullptr) << name;
        if (icon)
            DestroyIcon(icon);
    }
    FreeLibrary(module);
}

// A running window that cannot take the file now: the second start says so
// and ends, never opening a second window on the same lists.
TEST(Program, SecondStartThatARunningWindowRefusesEndsWithAMessage)
{
    TKeyAside studio(HKEY_CURRENT_USER, StudioKey);
    TKeyAside settings(HKEY_CURRENT_USER, VorlaneKey);
    TInstanceMarker runningMarker;
    ASSERT_TRUE(runningMarker.Create());
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MainFormProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = MainFormClassName;
    RegisterClassW(&windowClass);
    HWND mainForm = CreateWindowExW(0, MainFormClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    SetWindowLongPtrW(mainForm, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MainFormProc));
    SetPropW(mainForm, ProgramWindowProperty, reinterpret_cast<HANDLE>(1));
    Received = TReceived{};
    Reply = HandOverRefused;

    TChildProcess program(ProgramExePath(), Quote(ProgramExePath()) + L" " + Quote(L"C:\\Lists\\busy.vorpl"));
    HWND box = nullptr;
    for (DWORD start = GetTickCount(); !box && GetTickCount() - start < Patience;) {
        PumpMessages(20);
        if (HWND found = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); found) {
            DWORD process = 0;
            GetWindowThreadProcessId(found, &process);
            if (process == program.Id() && IsWindowVisible(found))
                box = found;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(DialogItemText(box, 0xFFFF), FormatDetailedMessage(L"C:\\Lists\\busy.vorpl", HandOverRefusedText()));
    EXPECT_EQ(VisibleTopLevelWindows(program.Id()), std::vector<HWND>{box}) << "no window of its own";
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(program.WaitForExit(Patience, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(Received.Text, L"C:\\Lists\\busy.vorpl");
    Reply = HandOverTaken;
    RemovePropW(mainForm, ProgramWindowProperty);
    DestroyWindow(mainForm);
}
