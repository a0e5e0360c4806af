// Starting a tool: the stand-in IDE receives the parameters exactly as typed
// and runs in the given working directory; a command that cannot start
// shows the command and the system's reason.
#include "toolsFixture.h"

#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitLaunch.h"
#include "startup/unitMessages.h"
#include "support/standinProcesses.h"
#include "support/boxAnswer.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

class ToolsExecuteTest : public ToolsTest {};

TEST_F(ToolsExecuteTest, AToolStartsWithItsParametersAsTypedInItsWorkingDirectory)
{
    Install(true, true);
    const std::wstring work = Scratch() + L"\\Work Folder";
    ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));
    const std::wstring parameters = L"-pDelphi \"C:\\My Projects\\a b.dproj\"  two  spaces";
    TExternalTools& tools = LoadTools();
    tools.Add(Tool(L"IDE", Installation().BinDir() + L"\\bds.exe", work, parameters));

    testsupport::TBoxAnswerer answerer(IDOK);
    tools.Execute(tools.Count() - 1);
    const HWND studio = testsupport::WaitForStudioWindow();
    ASSERT_NE(studio, nullptr);
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_EQ(ScreenCursor(), nullptr) << "the starting cursor is gone again";
    const std::vector<standin::BdsStart> starts = standin::ReadBdsStarts(Installation().BinDir());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(SameFileName(starts[0].CurrentDir, work)) << testing::PrintToString(starts[0].CurrentDir);
    const std::wstring& commandLine = starts[0].CommandLine;
    ASSERT_GT(commandLine.size(), parameters.size());
    EXPECT_EQ(commandLine.substr(commandLine.size() - parameters.size() - 1), L" " + parameters)
        << testing::PrintToString(commandLine);
    EXPECT_TRUE(testsupport::CloseStudioWindow(studio));
}

TEST_F(ToolsExecuteTest, ACommandThatCannotStartShowsTheCommandAndTheSystemsReason)
{
    Install(true, true);
    const std::wstring missing = Scratch() + L"\\No Such Tool.exe";
    testsupport::TBoxAnswerer answerer(IDOK);
    bool cursorBackWhileShown = false;
    answerer.OnShow = [&](HWND) { cursorBackWhileShown = ScreenCursor() == nullptr; };
    TExternalTools tools;
    tools.Execute(Tool(L"Missing", missing, Scratch(), L"-x"));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    const testsupport::TSeenBox& box = answerer.Seen()[0];
    EXPECT_EQ(box.Caption, L"D10.3 Vorlane");
    EXPECT_EQ(box.Icon, testsupport::TBoxIcon::Error);
    EXPECT_EQ(box.Text, FormatDetailedMessage(missing, SystemErrorText(ERROR_FILE_NOT_FOUND)));
    EXPECT_EQ(box.Text.find(SystemErrorText(ERROR_SUCCESS)), std::wstring::npos);
    EXPECT_TRUE(cursorBackWhileShown);
}

// The shell's own results that are no system error code each get a text
// of their own, never the unrelated system text of the same number.
TEST(ShellFailureTextTest, EveryShellResultHasItsOwnText)
{
    std::vector<std::wstring> texts;
    for (const INT_PTR result : {SE_ERR_SHARE, SE_ERR_ASSOCINCOMPLETE, SE_ERR_DDETIMEOUT, SE_ERR_DDEFAIL,
                                 SE_ERR_DDEBUSY, SE_ERR_NOASSOC, SE_ERR_DLLNOTFOUND}) {
        const std::wstring text = ShellFailureText(ERROR_SUCCESS, result);
        EXPECT_FALSE(text.empty()) << result;
        EXPECT_NE(text, SystemErrorText(static_cast<DWORD>(result))) << result;
        texts.push_back(text);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
    // The low results are the system's codes, and an error the shell left wins.
    EXPECT_EQ(ShellFailureText(ERROR_SUCCESS, ERROR_FILE_NOT_FOUND), SystemErrorText(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ShellFailureText(ERROR_ACCESS_DENIED, SE_ERR_DDEFAIL), SystemErrorText(ERROR_ACCESS_DENIED));
}
