// The IDE environment, the platform predicates, the start gates and the IDE
// launching, on the real (Wine) registry and files.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "common/unitUtils.h"
#include "support/boxAnswer.h"
#include "support/studioScratch.h"
#include "helpers.h"
#include "standin/layout.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"

using namespace startuptest;
using testsupport::TBoxAnswerer;
using testsupport::TBoxIcon;

namespace {

constexpr const wchar_t* InstallMessage =
    L"You must run your RAD Studio 10.3 installation at least once before using this program.";

} // namespace

TEST(StudioEnvironment, RootDirWithOrWithoutFinalDelimiterGivesTheSamePaths)
{
    for (const wchar_t* suffix : {L"\\", L""}) {
        TStudioValues values;
        TStudioSetup setup;
        const std::wstring root = setup.Root() + L"\\RAD Studio\\20.0";
        setup.CreateBdsExe(root);
        setup.SetRootDir(root + suffix);

        InitStudio();

        EXPECT_EQ(StudioRootDir, root) << "suffix " << (*suffix ? "\\" : "none");
        EXPECT_EQ(StudioBinDir, root + L"\\Bin");
        EXPECT_EQ(StudioBinPath, root + L"\\Bin\\");
        EXPECT_EQ(StudioCommonDir, GetSpecialFolder(CSIDL_COMMON_DOCUMENTS) + L"\\RAD Studio\\20.0");
        TBoxAnswerer answerer;
        EXPECT_TRUE(CheckStudioInstalled());
        EXPECT_TRUE(answerer.Seen().empty());
    }
}

// "RootDir" as tools other than the IDE may leave it: without a terminating
// null, or with a null before the end of its data. The folder is everything
// up to the first null.
TEST(StudioEnvironment, RootDirIsItsTextUpToTheFirstNull)
{
    struct TCase {
        const char* What;
        std::wstring Tail; // stored after the folder's characters
    };
    // The second tail is a null, the six characters of \Other and another null. Its length of 8
    // must be given, because a string built from the pointer alone would end at the first null and
    // be empty.
    const TCase cases[] = {
        {"unterminated", L""},
        {"null before the end", std::wstring(L"\0\\Other\0", 8)},
    };
    for (const TCase& c : cases) {
        TStudioValues values;
        TStudioSetup setup;
        const std::wstring root = setup.Root() + L"\\Studio";
        setup.CreateBdsExe(root);
        // Only the key is made here; the value is written by hand below, since the test needs
        // control over its exact bytes.
        setup.CreateKey();
        // A character after the data keeps the registry from adding a null.
        const std::wstring data = root + c.Tail + L"Z";
        // The size leaves out the Z. With a folder of 10 characters and no tail, data has 11
        // characters and 20 bytes are stored, with no null among them.
        SetValue(HKEY_CURRENT_USER, StudioKey, L"RootDir", REG_SZ, data.c_str(),
                 static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t)));

        InitStudio();

        EXPECT_EQ(StudioRootDir, root) << c.What;
        EXPECT_EQ(StudioBinPath, root + L"\\Bin\\") << c.What;
    }
}

TEST(StudioEnvironment, DriveRootKeepsItsDelimiter)
{
    // The root of the drive that holds the temporary folder (in the test
    // prefix: its own C:), with a Bin folder made for the test only.
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 3u);
    const std::wstring driveRoot(temp, 3);
    ASSERT_EQ(driveRoot.substr(1), L":\\");
    const std::wstring binFolder = driveRoot + L"Bin";
    // The clean-up below removes the whole Bin folder, so the test must not go on where one exists
    // already. The skip returns before the object that does the removing is built.
    if (GetFileAttributesW(binFolder.c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "the drive has a Bin folder of its own";
    struct TBinFolder {
        std::wstring Path;
        // Runs on every way out of the test, including an assertion that returns early, so no Bin
        // folder stays behind in the drive's root.
        ~TBinFolder() { testsupport::RemoveTree(Path); }
    } bin{binFolder};

    TStudioValues values;
    TStudioSetup setup;
    // Passed without its delimiter, like the folders the other tests hand to this helper, while
    // the registry value below has it.
    setup.CreateBdsExe(driveRoot.substr(0, 2));
    setup.SetRootDir(driveRoot);

    InitStudio();

    // The delimiter has to stay here: C: alone means the current folder of that drive, not its
    // root.
    EXPECT_EQ(StudioRootDir, driveRoot);
    // Looks for the file instead of comparing text, so what counts is that the path leads to
    // bds.exe, however the delimiters were joined.
    EXPECT_TRUE(FileExists(StudioBinPath + L"bds.exe")) << StudioBinPath;
    TBoxAnswerer answerer;
    EXPECT_TRUE(CheckStudioInstalled());
    EXPECT_TRUE(answerer.Seen().empty());
}

// Every way of missing the installation refuses the start with one message.
TEST(StudioEnvironment, MissingInstallationRefusesTheStart)
{
    // A relative RootDir counts as missing even where the current folder
    // holds an installation under it: the IDE is never started from there.
    enum class TMissing { Key, RootDir, BdsExe, BdsExeIsFolder, RelativeRootDir, DriveRelativeRootDir };
    for (TMissing missing : {TMissing::Key, TMissing::RootDir, TMissing::BdsExe, TMissing::BdsExeIsFolder,
                             TMissing::RelativeRootDir, TMissing::DriveRelativeRootDir}) {
        TStudioValues values;
        TStudioSetup setup;
        const std::wstring root = setup.Root() + L"\\Studio";
        // The Bin folder exists in every round, so in the BdsExe case the file itself is the only
        // thing missing.
        MakeFolder(root + L"\\Bin");
        if (missing != TMissing::Key)
            setup.CreateKey();
        if (missing != TMissing::Key && missing != TMissing::RootDir)
            setup.SetRootDir(root);
        // The name exists but is a folder, so a check that asks only whether the path exists would
        // wrongly accept it.
        if (missing == TMissing::BdsExeIsFolder)
            MakeFolder(root + L"\\Bin\\bds.exe");
        const bool relative = missing == TMissing::RelativeRootDir || missing == TMissing::DriveRelativeRootDir;
        wchar_t previousFolder[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, previousFolder);
        if (relative) {
            setup.CreateBdsExe(root);
            SetCurrentDirectoryW(setup.Root().c_str());
            // The two forms are Studio and, for a scratch folder on drive C, C:Studio. Both are
            // resolved against the current folder, which is now the scratch folder, and so lead to
            // the bds.exe just created.
            setup.SetRootDir(missing == TMissing::RelativeRootDir ? L"Studio" : setup.Root().substr(0, 2) + L"Studio");
            // Proves that the file can be reached by the relative path. The refusal below is then
            // due to the form of the path and not to a missing file.
            ASSERT_TRUE(FileExists(L"Studio\\Bin\\bds.exe"));
        }
        // Stored in every round, so the two flags expected false below show that personalities are
        // not taken over when the installation is refused.
        setup.SetPersonalities({L"Delphi.Win32", L"BCB"});

        InitStudio();
        // Put back right after InitStudio, as the relative path matters only there. It also has to
        // happen before the scratch folder goes, because a process's current folder cannot be
        // removed.
        SetCurrentDirectoryW(previousFolder);
        EXPECT_EQ(StudioRootDir, L"");
        EXPECT_EQ(StudioBinDir, L"");
        EXPECT_EQ(StudioBinPath, L"");
        EXPECT_EQ(StudioCommonDir, L"");
        EXPECT_FALSE(DelphiPersonality);
        EXPECT_FALSE(CBuilderPersonality);

        TBoxAnswerer answerer;
        EXPECT_FALSE(CheckStudioInstalled());
        // Exactly one box, whatever was missing; the entries read below also need it to be there.
        ASSERT_EQ(answerer.Seen().size(), 1u) << static_cast<int>(missing);
        EXPECT_EQ(answerer.Seen()[0].Caption, L"D10.3 Vorlane");
        EXPECT_EQ(answerer.Seen()[0].Text, InstallMessage);
        EXPECT_EQ(answerer.Seen()[0].Icon, TBoxIcon::Information);
        // No window of the program is visible during the gates: no owner.
        EXPECT_EQ(answerer.Seen()[0].Owner, nullptr);
    }
}

TEST(StudioEnvironment, PersonalitiesFollowTheirValues)
{
    struct TCase {
        std::vector<std::wstring> Values;
        bool CreateKey;
        bool Delphi;
        bool CBuilder;
    };
    // The first two cases differ only in whether the Personalities key exists. The last one shows
    // that a name must match as a whole: delphi.win32x and BCB.Win32 merely begin like the known
    // names and switch nothing on.
    const TCase cases[] = {
        {{}, false, false, false},
        {{}, true, false, false},
        {{L"BCB"}, true, false, true},
        {{L"Delphi.Win32"}, true, true, false},
        {{L"Delphi.Win32", L"BCB", L"Delphi.Win64"}, true, true, true},
        {{L"delphi.win32x", L"BCB.Win32"}, true, false, false},
    };
    for (const TCase& c : cases) {
        TStudioValues values;
        TStudioSetup setup;
        setup.CreateBdsExe(setup.Root());
        setup.SetRootDir(setup.Root());
        if (c.CreateKey)
            setup.SetPersonalities(c.Values);
        InitStudio();
        EXPECT_EQ(DelphiPersonality, c.Delphi) << c.Values.size();
        EXPECT_EQ(CBuilderPersonality, c.CBuilder) << c.Values.size();
    }
}

TEST(StudioEnvironment, PersonalityValuesOfAnyTypeCount)
{
    TStudioValues values;
    TStudioSetup setup;
    setup.CreateBdsExe(setup.Root());
    setup.SetRootDir(setup.Root());
    DWORD one = 1;
    // Stored as a number, where the other tests leave the type to the helper. The presence of the
    // name is what counts.
    SetValue(HKEY_CURRENT_USER, std::wstring(StudioKey) + L"\\Personalities", L"BCB", REG_DWORD,
             &one, sizeof(one));
    InitStudio();
    EXPECT_TRUE(CBuilderPersonality);
    EXPECT_FALSE(DelphiPersonality);
}

TEST(StudioEnvironment, SpecialFoldersComeWithoutFinalDelimiter)
{
    std::wstring programFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES);
    // Longer than a drive root such as C:\, which would be allowed to end in a delimiter.
    ASSERT_GT(programFiles.size(), 3u);
    EXPECT_NE(programFiles.back(), L'\\');
    EXPECT_NE(GetFileAttributesW(programFiles.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetSpecialFolder(0x7F), L""); // no such folder
}

TEST(PlatformPredicates, FollowTheVersionNumbers)
{
    struct TCase {
        DWORD Platform, Major, Minor;
        bool XP, Vista, Win7;
    };
    // The platform comes first: the 9x family is refused even with the numbers 6.1. On NT the
    // limits are 5.1, 6.0 and 6.1, each with a case just below it. 10.0 must pass the limit 6.1
    // although its minor number is smaller, so minor numbers may count only when the major ones
    // are equal.
    const TCase cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, false, false, false},
        {VER_PLATFORM_WIN32_WINDOWS, 6, 1, false, false, false},
        {VER_PLATFORM_WIN32_NT, 4, 0, false, false, false},
        {VER_PLATFORM_WIN32_NT, 5, 0, false, false, false},
        {VER_PLATFORM_WIN32_NT, 5, 1, true, false, false},
        {VER_PLATFORM_WIN32_NT, 5, 2, true, false, false},
        {VER_PLATFORM_WIN32_NT, 6, 0, true, true, false},
        {VER_PLATFORM_WIN32_NT, 6, 1, true, true, true},
        {VER_PLATFORM_WIN32_NT, 6, 3, true, true, true},
        {VER_PLATFORM_WIN32_NT, 10, 0, true, true, true},
    };
    // A copy, because Win32Version gives access to the one record the predicates read, and the
    // loop overwrites it.
    const TWin32Version saved = Win32Version();
    for (const TCase& c : cases) {
        Win32Version() = TWin32Version{c.Platform, c.Major, c.Minor};
        EXPECT_EQ(IsWinXPOrLater(), c.XP) << c.Platform << " " << c.Major << "." << c.Minor;
        EXPECT_EQ(IsWinVistaOrLater(), c.Vista) << c.Platform << " " << c.Major << "." << c.Minor;
        EXPECT_EQ(IsWin7OrLater(), c.Win7) << c.Platform << " " << c.Major << "." << c.Minor;
    }
    // Later tests in this process read the same record. The loop uses only expectations that do
    // not return early, so a failed case still gets here.
    Win32Version() = saved;
}

TEST(PlatformPredicates, WindowsVersionGateRefusesWindows2000)
{
    const TWin32Version saved = Win32Version();
    EXPECT_TRUE(IsWinXPOrLater()) << "Wine reports a version from XP on";
    {
        TBoxAnswerer answerer;
        EXPECT_TRUE(CheckWindowsVersion());
        EXPECT_TRUE(answerer.Seen().empty());
    }
    // Windows 2000 is version 5.0, the last NT version below the limit of 5.1.
    Win32Version() = TWin32Version{VER_PLATFORM_WIN32_NT, 5, 0};
    TBoxAnswerer answerer;
    EXPECT_FALSE(CheckWindowsVersion());
    // Restored before the assertion below, which would leave the test at once and take the false
    // version into the tests that follow.
    Win32Version() = saved;
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Caption, L"D10.3 Vorlane");
    EXPECT_EQ(answerer.Seen()[0].Text, L"Sorry, D10.3 Vorlane does not support this Windows version.");
    EXPECT_EQ(answerer.Seen()[0].Icon, TBoxIcon::Information);
}

namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window of the IDE's main window class, in this process.
HWND CreateStudioWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = StudioWindowClass;
    // Fails harmlessly when an earlier test has registered the class already; the window is then
    // made from that one.
    RegisterClassW(&windowClass);
    // The window belongs to the calling thread, and only that thread can destroy it.
    return CreateWindowExW(0, StudioWindowClass, L"RAD Studio", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                           100, nullptr, nullptr, windowClass.hInstance, nullptr);
}

constexpr const wchar_t* CloseStudioMessage =
    L"Please close all RAD Studio 10.3 instances and click OK to continue.";

} // namespace

TEST(StudioLaunching, NoRunningStudioMeansNoQuestion)
{
    // A window of this class left open by another test or program would make the question appear,
    // so its absence is a condition for the test.
    ASSERT_FALSE(IsStudioRunning());
    // Cancel would make WaitForStudioClosed return true, so an unwanted box would show in the
    // result as well as in the list.
    TBoxAnswerer answerer(IDCANCEL);
    EXPECT_FALSE(WaitForStudioClosed());
    EXPECT_TRUE(answerer.Seen().empty());
}

TEST(StudioLaunching, QuestionRepeatsUntilTheStudioIsClosed)
{
    HWND studio = CreateStudioWindow();
    ASSERT_TRUE(IsStudioRunning());
    TBoxAnswerer answerer(IDOK);
    // The user presses OK twice without closing the IDE, then closes it.
    answerer.OnShow = [&](HWND) {
        // The box on show is already counted. At sizes 1 and 2 the window stays and OK only brings
        // the question back; at 3 it is destroyed before OK takes effect, so the next look ends
        // the loop and no fourth box comes.
        if (answerer.Seen().size() == 3)
            DestroyWindow(studio);
    };
    EXPECT_FALSE(WaitForStudioClosed());
    ASSERT_EQ(answerer.Seen().size(), 3u);
    for (const auto& box : answerer.Seen()) {
        EXPECT_EQ(box.Caption, L"D10.3 Vorlane");
        EXPECT_EQ(box.Text, CloseStudioMessage);
        EXPECT_EQ(box.Buttons, (std::vector<int>{IDOK, IDCANCEL}));
        EXPECT_EQ(box.Icon, TBoxIcon::Information);
    }
    EXPECT_FALSE(IsStudioRunning());
}

TEST(StudioLaunching, CancelWhileTheStudioRunsAbandons)
{
    HWND studio = CreateStudioWindow();
    TBoxAnswerer answerer(IDCANCEL);
    // True means that the user gave up while the IDE was still running; false, as in the tests
    // above, means that the work can go on.
    EXPECT_TRUE(WaitForStudioClosed());
    EXPECT_EQ(answerer.Seen().size(), 1u);
    // Left open, the window would count as a running IDE in the tests after this one.
    DestroyWindow(studio);
}

TEST(StudioLaunching, RunsTheStudioWithThePersonality)
{
    struct TCase {
        void (*Run)();
        const wchar_t* Parameter;
    };
    // Both launchers go through the same steps, each with a folder of its own, so the single start
    // expected below cannot be one from the other round.
    for (const TCase& c : {TCase{RunDelphi, L"-pDelphi"}, TCase{RunCBuilder, L"-pCBuilder"}}) {
        TTempFolder folder;
        const std::wstring binDir = folder.File(L"Bin");
        ASSERT_TRUE(standin::WriteBdsExe(binDir));
        StudioBinPath = binDir + L"\\";
        {
            TBoxAnswerer answerer;
            c.Run();
            EXPECT_TRUE(answerer.Seen().empty());
        }
        HWND studio = nullptr;
        // The launcher does not wait for the main window, so it is looked for here while messages
        // are handled. The limit on the rounds turns a window that never comes into a failed
        // assertion.
        for (int i = 0; i < 1000 && !studio; ++i) {
            PumpMessages(10);
            studio = FindWindowW(StudioWindowClass, nullptr);
        }
        ASSERT_NE(studio, nullptr);
        std::vector<standin::BdsStart> starts = standin::ReadBdsStarts(binDir);
        ASSERT_EQ(starts.size(), 1u);
        const std::wstring& line = starts[0].CommandLine;
        // Takes the text up to the first space as the quoted program path, which requires that the
        // path of the temporary folder has no space in it.
        EXPECT_EQ(line.substr(0, line.find(L' ')), Quote(binDir + L"\\bds.exe"));
        EXPECT_EQ(line.substr(line.rfind(L' ') + 1), c.Parameter);
        // The window must be gone before the next round, whose search goes by class alone and
        // would otherwise find this one. It lives in another process, so it is asked to close and
        // then waited for.
        PostMessageW(studio, WM_CLOSE, 0, 0);
        for (int i = 0; i < 1000 && IsWindow(studio); ++i)
            Sleep(10);
    }
    // The path is a global and names a folder that is already removed, so it must not reach later
    // tests.
    StudioBinPath.clear();
}

TEST(StudioLaunching, MissingStudioExeIsReported)
{
    TTempFolder folder;
    // The folder exists but is empty, so the start fails because the file is not found and not
    // because the path is bad.
    StudioBinPath = folder.Path() + L"\\";
    TBoxAnswerer answerer;
    RunDelphi();
    // Cleared before the assertion, which may leave the test early.
    StudioBinPath.clear();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    const std::wstring text = answerer.Seen()[0].Text;
    // The expected text is put together from the system's own wording for the error, so the test
    // does not depend on the language of the system.
    EXPECT_EQ(text, FormatDetailedMessage(folder.Path() + L"\\bds.exe",
                                          SystemErrorText(ERROR_FILE_NOT_FOUND)));
    EXPECT_EQ(answerer.Seen()[0].Icon, TBoxIcon::Error);
}
