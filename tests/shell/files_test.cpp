// The selection's files in property sheets and Explorer windows: which
// paths count as files, how they are grouped per folder, the calls made to
// the shell, and the one report of the missing paths after them.
#include "shellCalls.h"

#include "common/unitRecycleBin.h"
#include "shell/unitExplorer.h"
#include "shell/unitFileProperties.h"
#include "support/boxAnswer.h"
#include "support/studioScratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>

using shelltest::TShellCall;
using shelltest::TShellRecorder;
using testsupport::TBoxAnswerer;

namespace {

// Each fixture test starts from a fresh scratch tree holding only the folders Alpha and Beta,
// creates the files it needs, and runs the code under test. The outcome is one list of records in
// FRecorder: the shell calls and, through the answerer's OnShow hook, the text of each message
// box. Because both land in the same list, a single comparison also proves that the report of
// missing paths comes after the windows or sheets. The recycle bin test checks the file system
// instead.
class ShellFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree is removed before it is built, so files left by an interrupted run cannot make
        // a path exist that a test expects to be missing.
        FRoot = testsupport::ScratchFolder(L"shell");
        testsupport::RemoveTree(FRoot);
        std::filesystem::create_directories(FRoot + L"\\Alpha");
        std::filesystem::create_directories(FRoot + L"\\Beta");
        FAnswerer.OnShow = [this](HWND box) { FRecorder.AddBox(testsupport::DialogItemText(box, 0xFFFF)); };
    }
    void TearDown() override
    {
        // These files lie outside FRoot, so removing the tree would leave them on the drive.
        for (const std::wstring& file : FRootFiles)
            DeleteFileW(file.c_str());
        testsupport::RemoveTree(FRoot);
    }

    // Path below the scratch folder, created as a small file.
    std::wstring File(const std::wstring& Relative)
    {
        // The parent folder must exist already, as the stream creates no directories. The
        // temporary stream closes the file at the end of its statement, before the shell code
        // looks at it.
        const std::wstring path = FRoot + L"\\" + Relative;
        std::ofstream(std::filesystem::path(path)) << "package";
        return path;
    }
    std::wstring Missing(const std::wstring& Relative) const { return FRoot + L"\\" + Relative; }
    // A file in the root of the scratch folder's drive.
    std::wstring DriveRootFile()
    {
        // The first three characters are the drive root, such as "C:\" from "C:\Temp\shell", so
        // FRoot has to begin with a drive letter. The process id keeps parallel runs apart.
        const std::wstring path =
            FRoot.substr(0, 3) + L"vorlane-shell-" + std::to_wstring(GetCurrentProcessId()) + L".bpl";
        std::ofstream(std::filesystem::path(path)) << "package";
        FRootFiles.push_back(path);
        return path;
    }
    const std::vector<TShellCall>& Calls() const { return FRecorder.Calls(); }

    std::wstring FRoot;
    std::vector<std::wstring> FRootFiles;
    TShellRecorder FRecorder;
    // Declared after FRecorder and therefore destroyed before it, so the hook never outlives the
    // recorder it writes to.
    TBoxAnswerer FAnswerer;
};

TShellCall Explorer(const std::wstring& Folder, std::vector<std::wstring> Files)
{
    return {L"explorer", Folder, std::move(Files), true};
}

// The message takes the field that holds the folder in an Explorer record, and the file list stays
// empty.
TShellCall Box(const std::wstring& Text)
{
    return {L"box", Text, {}, true};
}

TEST(ShellFolders, FileFolderKeepsTheBackslashOfADriveRootOnly)
{
    EXPECT_EQ(FileFolder(L"C:\\Program Files\\x.bpl"), L"C:\\Program Files");
    // Without its backslash, "C:" would mean the current directory of that drive, not its root.
    EXPECT_EQ(FileFolder(L"C:\\x.bpl"), L"C:\\");
    EXPECT_EQ(FileFolder(L"\\\\server\\share\\dir\\x.bpl"), L"\\\\server\\share\\dir");
}

TEST_F(ShellFilesTest, OneWindowPerFolderInFirstSeenOrderWithFoldersDifferingInCaseShared)
{
    // Beta comes first so that first-seen order differs from alphabetical order.
    const std::wstring beta = File(L"Beta\\two.bpl");
    const std::wstring alpha = File(L"Alpha\\one.bpl");
    // Only the spelling of the folder differs; the file itself is created below Alpha on the next
    // line.
    const std::wstring alphaUpper = FRoot + L"\\ALPHA\\three.bpl";
    File(L"Alpha\\three.bpl");
    const std::wstring betaAgain = File(L"Beta\\four.bpl");

    TExplorer explorer({beta, alpha, alphaUpper, betaAgain});
    ASSERT_EQ(explorer.Windows().size(), 2u);
    EXPECT_EQ(explorer.Windows()[0]->Folder(), FRoot + L"\\Beta");
    EXPECT_EQ(explorer.Windows()[0]->Files(), (std::vector<std::wstring>{beta, betaAgain}));
    EXPECT_EQ(explorer.Windows()[1]->Folder(), FRoot + L"\\Alpha");
    EXPECT_EQ(explorer.Windows()[1]->Files(), (std::vector<std::wstring>{alpha, alphaUpper}));

    explorer.OpenWindows();
    // Files() keeps the path as it was given, with ALPHA, while the recorded call names the file
    // below the window's folder, in the spelling seen first.
    EXPECT_EQ(Calls(), (std::vector<TShellCall>{Explorer(FRoot + L"\\Beta", {beta, betaAgain}),
                                               Explorer(FRoot + L"\\Alpha", {alpha, FRoot + L"\\Alpha\\three.bpl"})}));
    EXPECT_TRUE(FAnswerer.Seen().empty());
}

TEST_F(ShellFilesTest, AFileInADriveRootOpensTheRootFolder)
{
    const std::wstring file = DriveRootFile();
    ShowInExplorer({file});
    EXPECT_EQ(Calls(), (std::vector<TShellCall>{Explorer(FRoot.substr(0, 3), {file})}));
}

TEST_F(ShellFilesTest, MissingPathsAndDirectoriesAreReportedOnceAfterTheWindows)
{
    const std::wstring one = File(L"Alpha\\one.bpl");
    const std::wstring gone = Missing(L"Alpha\\gone.bpl");
    const std::wstring folder = FRoot + L"\\Beta";
    const std::wstring two = File(L"Beta\\two.bpl");

    ShowInExplorer({one, gone, folder, two});
    // Beta exists but is a directory, so it is reported beside the missing file. The rejected
    // paths keep their input order, one per line, and two of them select the plural wording.
    EXPECT_EQ(Calls(), (std::vector<TShellCall>{
                           Explorer(FRoot + L"\\Alpha", {one}), Explorer(FRoot + L"\\Beta", {two}),
                           Box(gone + L"\r\n" + folder + L"\r\n\r\nCannot find the files specified.")}));
    ASSERT_EQ(FAnswerer.Seen().size(), 1u);
    EXPECT_EQ(FAnswerer.Seen()[0].Icon, testsupport::TBoxIcon::Information);
    EXPECT_EQ(FAnswerer.Seen()[0].Caption, L"D10.3 Vorlane");
}

TEST_F(ShellFilesTest, OnlyMissingPathsOpenNothingButTheReport)
{
    const std::wstring gone = Missing(L"gone.bpl");
    ShowInExplorer({gone});
    ShowFileProperties({FRoot + L"\\Alpha"});
    ShowInExplorer({});
    ShowFileProperties({});
    // Four calls leave two records: an empty list opens nothing and reports nothing.
    EXPECT_EQ(Calls(), (std::vector<TShellCall>{Box(gone + L"\r\n\r\nCannot find the file specified."),
                                               Box(FRoot + L"\\Alpha\r\n\r\nCannot find the file specified.")}));
}

TEST_F(ShellFilesTest, OneFileGetsTheSingleFileSheetEvenWhereTheMultiFileSheetExists)
{
    const std::wstring one = File(L"Alpha\\one.bpl");
    const std::wstring gone = Missing(L"Beta\\gone.bpl");
    // The kind of sheet depends on the files left after the missing ones are dropped: two paths go
    // in, one remains, so the call is "properties" and not "multi".
    ShowFileProperties({gone, one});
    EXPECT_EQ(Calls(), (std::vector<TShellCall>{{L"properties", L"", {one}, true},
                                               Box(gone + L"\r\n\r\nCannot find the file specified.")}));
}

TEST_F(ShellFilesTest, SeveralFilesShareOneSheetOfAllOfThemInOrder)
{
    const std::wstring two = File(L"Beta\\two.bpl");
    const std::wstring one = File(L"Alpha\\one.bpl");
    const std::wstring three = File(L"Alpha\\three.bpl");
    TFileProperties properties({two, one, Missing(L"gone.bpl"), three});
    // The paths are already sorted into existing and missing ones before Show is called.
    EXPECT_EQ(properties.Files(), (std::vector<std::wstring>{two, one, three}));
    EXPECT_EQ(properties.UnexistentFiles(), (std::vector<std::wstring>{Missing(L"gone.bpl")}));

    properties.Show();
    EXPECT_EQ(Calls(), (std::vector<TShellCall>{{L"multi", L"", {two, one, three}, true},
                                               Box(Missing(L"gone.bpl") + L"\r\n\r\nCannot find the file specified.")}));
}

TEST_F(ShellFilesTest, WithoutTheMultiFileSheetEachFileGetsItsOwnSheet)
{
    // This recorder must exist before the call and receives it in place of the fixture's. Message
    // boxes would still go to FRecorder through the hook.
    TShellRecorder olderShell(false);
    const std::wstring two = File(L"Beta\\two.bpl");
    const std::wstring one = File(L"Alpha\\one.bpl");
    ShowFileProperties({two, one});
    EXPECT_EQ(olderShell.Calls(), (std::vector<TShellCall>{{L"properties", L"", {two}, true},
                                                          {L"properties", L"", {one}, true}}));
}

} // namespace

namespace {

// A removed entry's file goes where the user can take it back from; a file
// that is not there counts as gone.
TEST_F(ShellFilesTest, TheRecycleBinTakesTheFileAndAMissingOneCountsAsGone)
{
    const std::wstring file = File(L"Alpha\\recycled.bpl");
    EXPECT_TRUE(MoveToRecycleBin(file));
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // The folder exists here but not in the next call; Windows reports these as different errors,
    // and both must count as gone.
    EXPECT_TRUE(MoveToRecycleBin(Missing(L"Alpha\\never.bpl")));
    EXPECT_TRUE(MoveToRecycleBin(Missing(L"Nowhere\\never.bpl")));
}

} // namespace
