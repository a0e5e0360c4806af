// The small utilities: file versions, paths, reports of missing things,
// launching, WOW64, windows and fonts, the folder picker.
#include <gtest/gtest.h>

#include "support/bitness.h"

#include <windows.h>
#include <commctrl.h>

#include <thread>

#include "common/unitBrowse.h"
#include "common/unitHandles.h"
#include "common/unitUtils.h"
#include "helpers.h"
#include "startup/unitLaunch.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"
#include "support/boxAnswer.h"
#include "version.h"

using namespace startuptest;
using testsupport::TBoxAnswerer;
using testsupport::TBoxIcon;

namespace {

// Exercises the helper functions on live Windows objects: temporary files, the test executable,
// top-level windows and dialogs. A test that expects a box first creates a TBoxAnswerer on the
// thread that will show it, then compares what it recorded with the expected text and icon. The
// WOW64 tests write the global IsWow64Flag and read the machine type of kernel32.dll to learn
// which system folder a path reaches. Sentinel differs from the zeros of a default record, so a
// failed read that touched the record would show.
constexpr TFileVersion Sentinel{7, 7, 7, 7};

// The machine type in a PE file's header (0x14C i386, 0x8664 x64), or 0.
WORD PeMachine(const std::wstring& fileName)
{
    std::string bytes = ReadTextFile(fileName);
    // The DOS header is 0x40 bytes long and its last field, at 0x3C, holds the offset of the PE
    // header. A shorter file has no such field to read.
    if (bytes.size() < 0x40)
        return 0;
    DWORD peOffset = 0;
    memcpy(&peOffset, bytes.data() + 0x3C, 4);
    // The explicit length of 4 keeps the two zero bytes in the string; without it the signature
    // would end after "PE".
    if (bytes.size() < peOffset + 6 || bytes.compare(peOffset, 4, std::string("PE\0\0", 4)) != 0)
        return 0;
    WORD machine = 0;
    // The machine type directly follows the four signature bytes: with a PE offset of 0x80 it is
    // read from 0x84.
    memcpy(&machine, bytes.data() + peOffset + 4, 2);
    return machine;
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateTopLevel(const wchar_t* className, DWORD style, HWND owner = nullptr)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // Several tests use the same class name. Registering it again fails, and the window is then
    // made from the class already registered.
    RegisterClassW(&windowClass);
    // Without WS_CHILD in the style, the parent argument becomes the window's owner, which is how
    // the tests build owner chains.
    return CreateWindowExW(0, className, L"", style, 10, 10, 200, 100, owner, nullptr,
                           windowClass.hInstance, nullptr);
}

} // namespace

TEST(FileVersion, ReadsTheFixedFileVersionOfTheProgram)
{
    TFileVersion version;
    ASSERT_TRUE(GetFileVersion(ProgramExePath(), version));
    // The parentheses keep the commas of the braced record from splitting the macro's arguments.
    EXPECT_EQ(version, (TFileVersion{VORLANE_VERSION_MAJOR, VORLANE_VERSION_MINOR,
                                     VORLANE_VERSION_PATCH, VORLANE_VERSION_BUILD}));
    EXPECT_FALSE(LoadVersionInfo(ProgramExePath()).empty());
}

TEST(FileVersion, FilesWithoutVersionLeaveTheRecordAlone)
{
    TTempFolder folder;
    WriteTextFile(folder.File(L"plain.bpl"), "not a module");
    // Three ways to have no version: a file that is no module, a file that does not exist, and a
    // real executable without version information.
    for (const std::wstring& file : {folder.File(L"plain.bpl"), folder.File(L"missing.bpl"),
                                     TestExePath()}) {
        TFileVersion version = Sentinel;
        EXPECT_FALSE(GetFileVersion(file, version));
        EXPECT_EQ(version, Sentinel);
        EXPECT_TRUE(LoadVersionInfo(file).empty());
    }
    // Here the record is left at its defaults, which shows that an unread version compares equal
    // to 0.0.0.0.
    TFileVersion zero;
    EXPECT_FALSE(GetFileVersion(folder.File(L"plain.bpl"), zero));
    EXPECT_EQ(zero, (TFileVersion{0, 0, 0, 0}));
}

TEST(Paths, FoldersKeepNoTrailingDelimiterExceptDriveRoots)
{
    struct TCase {
        const wchar_t* Path;
        const wchar_t* Expected;
    };
    // A drive root must keep its delimiter, because "C:" alone means the current folder of that
    // drive. A path of delimiters only and an empty path also come back unchanged.
    const TCase cases[] = {
        {L"C:\\RAD\\20.0\\", L"C:\\RAD\\20.0"}, {L"C:\\RAD\\20.0", L"C:\\RAD\\20.0"},
        {L"C:\\", L"C:\\"},                     {L"C:\\a\\", L"C:\\a"},
        {L"\\\\", L"\\\\"},                     {L"", L""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExcludeTrailingDelimiter(c.Path), c.Expected) << c.Path;
    EXPECT_EQ(IncludeTrailingDelimiter(L"C:\\a"), L"C:\\a\\");
    EXPECT_EQ(IncludeTrailingDelimiter(L"C:\\a\\"), L"C:\\a\\");
}

TEST(MissingReports, NameTheFilesAndKeys)
{
    TBoxAnswerer answerer;
    // One answerer serves all five calls. It presses OK on each box and keeps them in order, so
    // box i belongs to expected[i].
    ShowFilesNotFound({L"C:\\a.bpl"});
    ShowFilesNotFound({L"C:\\a.bpl", L"C:\\b.bpl"});
    ShowKeyNotFound(L"HKEY_CURRENT_USER\\Software\\X");
    ShowKeysNotFound({L"HKEY_CURRENT_USER\\Software\\X"});
    ShowKeysNotFound({L"HKEY_CURRENT_USER\\Software\\X", L"HKEY_LOCAL_MACHINE\\Software\\Y"});
    // The wording follows the number of names, not the function called: a list of one key gives
    // the same singular text as ShowKeyNotFound.
    const std::vector<std::wstring> expected = {
        L"C:\\a.bpl\r\n\r\nCannot find the file specified.",
        L"C:\\a.bpl\r\nC:\\b.bpl\r\n\r\nCannot find the files specified.",
        L"HKEY_CURRENT_USER\\Software\\X\r\n\r\nCannot find the key specified.",
        L"HKEY_CURRENT_USER\\Software\\X\r\n\r\nCannot find the key specified.",
        L"HKEY_CURRENT_USER\\Software\\X\r\nHKEY_LOCAL_MACHINE\\Software\\Y\r\n\r\n"
        L"Cannot find the keys specified.",
    };
    // An assertion, because the loop below indexes Seen by the size of the expected list.
    ASSERT_EQ(answerer.Seen().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(answerer.Seen()[i].Text, expected[i]);
        EXPECT_EQ(answerer.Seen()[i].Caption, L"D10.3 Vorlane");
        EXPECT_EQ(answerer.Seen()[i].Icon, TBoxIcon::Information) << i;
    }
}

TEST(RunProgram, FailuresAreReportedUnlessOnlyMissingAssociationsCount)
{
    TTempFolder folder;
    const std::wstring missing = folder.File(L"missing.exe");
    {
        // Each case has its own answerer, so its count of boxes starts at zero.
        TBoxAnswerer answerer;
        EXPECT_FALSE(RunProgram(missing, L"", false));
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].Text,
                  FormatDetailedMessage(missing, SystemErrorText(ERROR_FILE_NOT_FOUND)));
        EXPECT_EQ(answerer.Seen()[0].Icon, TBoxIcon::Error);
    }
    {
        TBoxAnswerer answerer;
        // With the last argument true a missing file still returns false, but no box appears.
        EXPECT_FALSE(RunProgram(missing, L"", true));
        EXPECT_TRUE(answerer.Seen().empty());
    }
    // A document type nothing is registered for: reported in both modes.
    const std::wstring document = folder.File(L"list.vorlanetestnoassoc");
    // The file has to exist, so that the launch fails for want of an association and not because
    // the file is missing.
    WriteTextFile(document, "x");
    for (bool noAssociationOnly : {false, true}) {
        TBoxAnswerer answerer;
        EXPECT_FALSE(RunProgram(document, L"", noAssociationOnly));
        ASSERT_EQ(answerer.Seen().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the system's own message text open.
        EXPECT_EQ(answerer.Seen()[0].Text.rfind(document + L"\r\n\r\n", 0), 0u)
            << "got: " << std::string(answerer.Seen()[0].Text.begin(), answerer.Seen()[0].Text.end());
        // Only a missing association is a notice rather than a failure.
        EXPECT_EQ(answerer.Seen()[0].Icon, TBoxIcon::Information);
    }
}

TEST(Wow64, TheProgramRunsUnderWow64)
{
    SKIP_UNLESS_32BIT_BUILD();
    EXPECT_TRUE(IsWow64());
    InitUtils();
    EXPECT_TRUE(IsWow64Flag);
    EXPECT_EQ(ProgramFilesFolder, GetSpecialFolder(CSIDL_PROGRAM_FILES));
    EXPECT_NE(ProgramFilesFolder.find(L"(x86)"), std::wstring::npos) << "the 32-bit view";
}

TEST(Wow64, RedirectionPairRestoresExactlyThePreviousState)
{
    SKIP_UNLESS_32BIT_BUILD();
    // The redirection pair acts only while this flag is set, as the end of the test shows. Setting
    // it here frees the test from depending on an earlier InitUtils.
    IsWow64Flag = IsWow64();
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH); // the redirected "system32"
    const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
    // The same path is read throughout and only the redirection changes: i386 means the redirected
    // 32-bit folder answered, AMD64 the real system folder.
    ASSERT_EQ(PeMachine(kernel), IMAGE_FILE_MACHINE_I386);
    PVOID outer = nullptr;
    DisableFsRedirection(outer);
    EXPECT_EQ(PeMachine(kernel), IMAGE_FILE_MACHINE_AMD64);
    PVOID inner = nullptr;
    DisableFsRedirection(inner);
    // The inner pair must restore the state it found, which was already off. If it simply switched
    // redirection on, the next check would see the i386 file.
    RevertFsRedirection(inner);
    EXPECT_EQ(PeMachine(kernel), IMAGE_FILE_MACHINE_AMD64) << "still off after the inner pair";
    RevertFsRedirection(outer);
    EXPECT_EQ(PeMachine(kernel), IMAGE_FILE_MACHINE_I386);
    {
        TFsRedirectionOff off;
        EXPECT_EQ(PeMachine(kernel), IMAGE_FILE_MACHINE_AMD64);
    }
    EXPECT_EQ(PeMachine(kernel), IMAGE_FILE_MACHINE_I386);

    // Without WOW64 the pair does nothing.
    IsWow64Flag = false;
    // A recognisable non-null marker: it would change if the call stored a state while the flag is
    // clear.
    PVOID ignored = reinterpret_cast<PVOID>(0x1234);
    DisableFsRedirection(ignored);
    EXPECT_EQ(ignored, reinterpret_cast<PVOID>(0x1234));
    EXPECT_EQ(PeMachine(kernel), IMAGE_FILE_MACHINE_I386);
    // The flag is global, so the process's real state is put back for whatever runs next.
    IsWow64Flag = IsWow64();
}

TEST(Windows, RootOwnerFollowsTheOwnerChain)
{
    HWND top = CreateTopLevel(L"VorlaneTestTop", WS_OVERLAPPEDWINDOW);
    HWND middle = CreateTopLevel(L"VorlaneTestTop", WS_OVERLAPPEDWINDOW, top);
    HWND last = CreateTopLevel(L"VorlaneTestTop", WS_OVERLAPPEDWINDOW, middle);
    EXPECT_EQ(GetRootOwner(last), top);
    EXPECT_EQ(GetRootOwner(top), top);
    // The chain is taken down from its last window, because destroying an owner also destroys the
    // windows it owns.
    DestroyWindow(last);
    DestroyWindow(middle);
    DestroyWindow(top);
}

TEST(Windows, ActivateWindowRestoresAMinimisedWindow)
{
    HWND window = CreateTopLevel(L"VorlaneTestTop", WS_OVERLAPPEDWINDOW);
    HWND other = CreateTopLevel(L"VorlaneTestTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetForegroundWindow(other);
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    PumpMessages(0);
    // Both starting conditions are asserted; otherwise the checks below could pass without
    // ActivateWindow having done anything.
    ASSERT_TRUE(IsIconic(window));
    ASSERT_NE(GetForegroundWindow(), window);
    EXPECT_EQ(ActivateWindow(window), window);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(ActivateWindow(nullptr), nullptr);
    DestroyWindow(other);
    DestroyWindow(window);
}

TEST(Windows, ActivateWindowRaisesTheLastActivePopup)
{
    HWND top = CreateTopLevel(L"VorlaneTestTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND popup = CreateTopLevel(L"VorlaneTestTop", WS_POPUP | WS_CAPTION | WS_VISIBLE, top);
    // Activating the popup makes it the last active popup of its owner, which has to happen before
    // the other window takes the foreground.
    SetActiveWindow(popup);
    HWND other = CreateTopLevel(L"VorlaneTestTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetForegroundWindow(other);
    PumpMessages(0);
    ASSERT_EQ(GetLastActivePopup(top), popup);
    // The call names the owner, but the window raised and returned is the popup.
    EXPECT_EQ(ForceActivateWindow(top, true), popup);
    EXPECT_EQ(GetForegroundWindow(), popup);
    DestroyWindow(other);
    DestroyWindow(popup);
    DestroyWindow(top);
}

TEST(Windows, AutoSuggestDropdownCountsOnlyWhenVisible)
{
    EXPECT_FALSE(IsAutoSuggestVisible());
    // Created without WS_VISIBLE, so the class name matches while the window is still hidden.
    HWND dropdown = CreateTopLevel(L"Auto-Suggest Dropdown", WS_POPUP);
    EXPECT_FALSE(IsAutoSuggestVisible());
    ShowWindow(dropdown, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(IsAutoSuggestVisible());
    DestroyWindow(dropdown);
    EXPECT_FALSE(IsAutoSuggestVisible());
}

TEST(Windows, SystemFontIsTheMessageFont)
{
    NONCLIENTMETRICSW metrics{};
    // The system checks this size to learn which layout of the structure the caller uses, so it
    // must be set before the call.
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
    TOwnedFont font(CreateSystemMessageFont());
    ASSERT_NE(font.Get(), nullptr);
    LOGFONTW logFont{};
    ASSERT_TRUE(GetObjectW(font.Get(), sizeof(logFont), &logFont));
    EXPECT_STREQ(logFont.lfFaceName, metrics.lfMessageFont.lfFaceName);
    // The face name alone would also match a font of another size.
    EXPECT_EQ(logFont.lfHeight, metrics.lfMessageFont.lfHeight);
}

// The folder tree fills in behind the dialog's first activation: OK is
// pressed only once the preselected folder has stayed the tree's selection (or
// after a generous bound, so that a fault fails the test instead of hanging
// it). Wine's tree, while still filling in on a busy machine, may drop the
// selection the program asked for; it is asked again then.
static void PressOkWhenSelected(HWND box, std::wstring path)
{
    // The tree shows only the last part of a path: for "C:\\Temp\\abc" the item reads "abc".
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    HWND tree = FindWindowExW(box, nullptr, WC_TREEVIEWW, nullptr);
    int steady = 0;
    // Twenty matching passes of 10 ms are about 200 ms of unbroken selection; 1000 passes bound
    // the wait at roughly ten seconds. One mismatch starts the count again.
    for (int attempt = 1; tree && attempt <= 1000 && steady < 20; ++attempt) {
        wchar_t text[MAX_PATH] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        if (item.hItem && SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) &&
            lstrcmpiW(text, name.c_str()) == 0)
            ++steady;
        else
            steady = 0;
        // Asks again at most once in 100 passes, about a second, to give the tree time to act.
        // TRUE tells the box that the last argument is a path and not an item list.
        if (steady == 0 && attempt % 100 == 0)
            SendMessageW(box, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
        Sleep(10);
    }
    // Posted, so that this thread can end without waiting for the box to handle OK.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST(BrowseForFolder, OkTakesThePreselectedFolder)
{
    TTempFolder folder;
    std::wstring chosen = folder.Path();
    std::thread presser;
    // Zero keeps the answerer from closing the box; the presser thread does that instead.
    TBoxAnswerer answerer(0);
    // OnShow runs on the dialog's own thread during its activation. Waiting there would stop the
    // tree from filling in, so the waiting moves to a second thread.
    answerer.OnShow = [&](HWND box) { presser = std::thread(PressOkWhenSelected, box, folder.Path()); };
    EXPECT_TRUE(BrowseForFolder(nullptr, chosen));
    // The thread is empty if no box appeared. A running one must be joined, since destroying a
    // joinable std::thread ends the program.
    if (presser.joinable())
        presser.join();
    EXPECT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(lstrcmpiW(chosen.c_str(), folder.Path().c_str()), 0)
        << std::string(chosen.begin(), chosen.end());
}

TEST(BrowseForFolder, CancelLeavesTheFolderUnchanged)
{
    // Cancel is tried with a start folder that is not there and with none at all.
    for (std::wstring folder : {std::wstring(L"C:\\does\\not\\exist"), std::wstring(L"")}) {
        const std::wstring before = folder;
        TBoxAnswerer answerer(IDCANCEL);
        EXPECT_FALSE(BrowseForFolder(nullptr, folder));
        EXPECT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(folder, before);
    }
}
