// The start-up parts against the stand-in installation of the IDE: its
// package and tweak files, its bds.exe as a real second process.
#include <gtest/gtest.h>

#include "common/unitUtils.h"
#include "helpers.h"
#include "standin/layout.h"
#include "startup/unitStudio.h"
#include "support/boxAnswer.h"

using namespace startuptest;
using testsupport::TBoxAnswerer;

namespace {

// Differs from the versions the package test writes, so finding it unchanged after a failed read
// shows that GetFileVersion left the caller's variable alone.
constexpr TFileVersion Sentinel{7, 7, 7, 7};

} // namespace

TEST(StandInFiles, PackageVersionsAreReadFromTheFixedFileInformation)
{
    TTempFolder folder;
    standin::PackageFile full;
    full.Version = {26, 0, 32429, 4364};
    standin::PackageFile noVersion;
    noVersion.Variant = standin::PackageVariant::NoVersion;
    standin::PackageFile noDescription;
    noDescription.Variant = standin::PackageVariant::NoDescription;
    // 65535 is the largest number a 16-bit part of a file version can hold, so a part read as
    // signed or cut short would show here.
    noDescription.Version = {1, 2, 3, 65535};
    ASSERT_TRUE(standin::WritePackageFile(folder.File(L"full.bpl"), full));
    ASSERT_TRUE(standin::WritePackageFile(folder.File(L"noversion.bpl"), noVersion));
    ASSERT_TRUE(standin::WritePackageFile(folder.File(L"nodescription.dll"), noDescription));

    TFileVersion version;
    ASSERT_TRUE(GetFileVersion(folder.File(L"full.bpl"), version));
    EXPECT_EQ(version, (TFileVersion{26, 0, 32429, 4364}));
    // Cleared so that a read returning true without storing anything cannot pass on the numbers of
    // the file before.
    version = TFileVersion{};
    ASSERT_TRUE(GetFileVersion(folder.File(L"nodescription.dll"), version));
    EXPECT_EQ(version, (TFileVersion{1, 2, 3, 65535}));
    version = Sentinel;
    EXPECT_FALSE(GetFileVersion(folder.File(L"noversion.bpl"), version));
    EXPECT_EQ(version, Sentinel);
}

TEST(StandInFiles, TweakFileVersionMatchesTheCatalogue)
{
    TTempFolder folder;
    ASSERT_TRUE(standin::WriteTweakFile(folder.Path(), L"ilink32.exe"));
    TFileVersion version;
    ASSERT_TRUE(GetFileVersion(folder.File(L"ilink32.exe"), version));
    // The test passes only the file name, so these numbers must agree with what WriteTweakFile
    // puts into a file called ilink32.exe.
    EXPECT_EQ(version, (TFileVersion{6, 75, 5919, 35793}));
}

TEST(StandInInstallation, EnvironmentOfAFullInstallation)
{
    TStudioValues values;
    TKeyAside studio(HKEY_CURRENT_USER, StudioKey);
    TTempFolder folder;
    standin::InstallOptions options;
    options.RootDir = folder.File(L"Studio\\20.0");
    options.Delphi = false;
    // Declared last because locals go in reverse order: the installation goes before the folder it
    // lies in and before the object that holds the registry key aside.
    standin::Installation installation(options);
    ASSERT_TRUE(installation.Ok());
    InitStudio();
    EXPECT_EQ(StudioRootDir, installation.RootDir());
    EXPECT_EQ(StudioBinDir, installation.BinDir());
    // Only Delphi was switched off in the options, so the two flags must differ and a mix-up
    // between them would show.
    EXPECT_FALSE(DelphiPersonality);
    EXPECT_TRUE(CBuilderPersonality);
}

TEST(StandInInstallation, InstallationWithoutBdsExeIsRefused)
{
    TStudioValues values;
    TKeyAside studio(HKEY_CURRENT_USER, StudioKey);
    TTempFolder folder;
    standin::InstallOptions options;
    options.RootDir = folder.File(L"Studio\\20.0");
    options.BdsExe = false;
    standin::Installation installation(options);
    ASSERT_TRUE(installation.Ok());
    InitStudio();
    EXPECT_EQ(StudioRootDir, L"");
    // Must exist before the check, which shows a message box that would otherwise wait for a user.
    TBoxAnswerer answerer;
    EXPECT_FALSE(CheckStudioInstalled());
    EXPECT_EQ(answerer.Seen().size(), 1u);
}

TEST(StandInStudio, StartedInThePersonalityAndWaitedFor)
{
    TStudioValues values;
    TTempFolder folder;
    const std::wstring binDir = folder.File(L"Bin");
    ASSERT_TRUE(standin::WriteBdsExe(binDir));
    // Set by hand in place of InitStudio. The final delimiter is needed because the launcher puts
    // the file name directly behind it.
    StudioBinPath = binDir + L"\\";
    {
        TBoxAnswerer answerer;
        RunCBuilder();
        EXPECT_TRUE(answerer.Seen().empty());
    }
    // The stand-in shows its main window once it runs.
    HWND studio = nullptr;
    // The number of rounds is bounded, so a process that never shows its window ends in the
    // assertion below instead of a hang.
    for (int i = 0; i < 1000 && !studio; ++i) {
        PumpMessages(10);
        studio = FindWindowW(StudioWindowClass, nullptr);
    }
    ASSERT_NE(studio, nullptr);
    EXPECT_TRUE(IsStudioRunning());
    std::vector<standin::BdsStart> starts = standin::ReadBdsStarts(binDir);
    ASSERT_EQ(starts.size(), 1u);
    const std::wstring& line = starts[0].CommandLine;
    EXPECT_NE(line.find(L"bds.exe"), std::wstring::npos);
    // The parameter is whatever follows the last space, so spaces in the folder's path do not
    // matter here.
    EXPECT_EQ(line.substr(line.rfind(L' ') + 1), L"-pCBuilder");

    // The user presses OK once without closing it, then closes it and
    // presses OK again.
    TBoxAnswerer answerer(IDOK);
    answerer.OnShow = [&](HWND) {
        // Seen already counts the box being shown. At box 1 the size is 1 and OK is pressed with
        // the window still open; at box 2 the window is closed first, so the next look finds none
        // and the question ends.
        if (answerer.Seen().size() != 2)
            return;
        // The window belongs to another process, so it can only be asked to close. The post
        // returns at once, hence the wait until the window is really gone before OK is pressed.
        PostMessageW(studio, WM_CLOSE, 0, 0);
        for (int i = 0; i < 1000 && IsWindow(studio); ++i)
            Sleep(10);
    };
    EXPECT_FALSE(WaitForStudioClosed());
    EXPECT_EQ(answerer.Seen().size(), 2u);
    EXPECT_FALSE(IsStudioRunning());
}
