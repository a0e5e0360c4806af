// The main window's way to the shell: Enter, a double click, Edit >
// Properties, Find > File and Find > Registry Key reach the property sheet,
// Explorer and the registry editor with the selected plugin's file and key.
#include "../mainform/mainformFixture.h"
#include "shellCalls.h"

#include "common/unitText.h"
#include "plugins/unitPlugins.h"
#include "shell/unitRegedit.h"
#include "standin/layout.h"
#include "startup/unitRegistry.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"

#include <commctrl.h>

#include <filesystem>
#include <fstream>

using shelltest::TShellCall;
using standin::PluginList;

namespace {

class ShellCommandsTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // The hooks are global, so the whole set is kept here and put back in TearDown. Otherwise
        // later tests would call a lambda holding a destroyed fixture.
        FSavedHooks = RegeditHooks;
        // Starts no process. It reads the key stored for the editor at the moment of the start,
        // which shows where a real one would open. A failed read records an empty string.
        RegeditHooks.StartRegedit = [this](TRegeditWindows&) {
            TRegKey key;
            std::wstring lastKey;
            if (RegOpenKeyRead(HKEY_CURRENT_USER, RegeditSettingsKey, key))
                RegReadString(key, RegeditLastKeyValue, lastKey);
            FStarted.push_back(lastKey);
            return true; // an editor that opens at the stored key
        };
    }
    void TearDown() override
    {
        RegeditHooks = FSavedHooks;
        MainFormTest::TearDown();
    }

    int Row(const std::wstring& Caption) { return IndexOfCaption(Caption); }
    // Clears first so that exactly one row is selected, whatever an earlier step left behind.
    void Select(int Item)
    {
        Form().lstPlugins.ClearSelection();
        Form().lstPlugins.SetSelected(Item, true);
    }
    void PressEnter()
    {
        Form().lstPlugins.SetFocus();
        // Posted and not sent, so the key goes through the message loop run by Pump and meets any
        // handling done ahead of dispatch. The last argument is a repeat count of 1.
        PostMessageW(Form().lstPlugins.Handle(), WM_KEYDOWN, VK_RETURN, 1);
        testsupport::Pump();
    }
    void DoubleClick(int Item)
    {
        const RECT label = Form().lstPlugins.ItemRect(Item, LVIR_LABEL);
        // Aims inside the label, 10 pixels from its left edge and halfway down: a label from 20 to
        // 36 is hit at 28. A point outside the row would hit no item.
        const LPARAM point = MAKELPARAM(label.left + 10, (label.top + label.bottom) / 2);
        SendMessageW(Form().lstPlugins.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        SendMessageW(Form().lstPlugins.Handle(), WM_LBUTTONUP, 0, point);
        testsupport::Pump();
    }

    TRegeditHooks FSavedHooks;
    std::vector<std::wstring> FStarted;
};

TEST_F(ShellCommandsTest, TheSelectionsFileAndKeyReachTheShell)
{
    const std::wstring folder = Scratch() + L"\\Lib";
    std::filesystem::create_directories(folder);
    const std::wstring file = folder + L"\\on.bpl";
    std::ofstream(std::filesystem::path(file)) << "package";
    const std::wstring gone = folder + L"\\gone.bpl";
    Add(PluginList::KnownPackages, L"", file, L"On");
    Add(PluginList::KnownPackages, L"", gone, L"Gone");
    CreateMainForm();
    shelltest::TShellRecorder recorder;
    testsupport::TBoxAnswerer answerer;
    // Puts the box text among the shell calls, so the comparison below also checks its place in
    // the order.
    answerer.OnShow = [&](HWND box) { recorder.AddBox(testsupport::DialogItemText(box, 0xFFFF)); };

    Select(Row(L"On"));
    PressEnter();
    DoubleClick(Row(L"On"));
    Form().mniEditItems.Properties->Click();
    Form().mniEditItems.FindFile->Click();
    Form().mniPluginsItems.FindRegistry->Click();
    Select(Row(L"Gone"));
    Form().mniPluginsItems.Properties->Click();

    // Enter, the double click and the Properties command are expected to give this same call,
    // hence three copies in the list. The registry command leaves no entry there and shows up in
    // FStarted instead.
    const TShellCall sheet{L"properties", L"", {file}, true};
    EXPECT_EQ(recorder.Calls(),
              (std::vector<TShellCall>{sheet, sheet, sheet, {L"explorer", folder, {file}, true},
                                       {L"box", gone + L"\r\n\r\nCannot find the file specified.", {}, true}}));
    ASSERT_EQ(FStarted.size(), 1u);
    // Only the root and the last part are compared; the path between them is left open.
    EXPECT_TRUE(FStarted[0].starts_with(L"HKEY_CURRENT_USER\\")) << testing::PrintToString(FStarted[0]);
    EXPECT_TRUE(FStarted[0].ends_with(L"\\Known Packages")) << testing::PrintToString(FStarted[0]);
}

// Find > Registry Key asks for the Windows folder's editor by its full
// path: a regedit.exe beside the program (a download folder) or in the
// current folder (the folder of a double-clicked file) never runs.
TEST_F(ShellCommandsTest, FindRegistryKeyStartsTheWindowsFoldersEditorNeverAPlantedOne)
{
    wchar_t windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    ASSERT_TRUE(SameFileName(RegeditPath(), std::wstring(windowsFolder) + L"\\regedit.exe"));

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path ownFolder = std::filesystem::path(self).parent_path();
    const std::filesystem::path current = std::filesystem::path(Scratch()) / L"planted";
    std::filesystem::create_directories(current);
    // The stand-in IDE records each of its starts in a file beside itself.
    const std::filesystem::path standin = std::filesystem::path(standin::BuildDir()) / L"bds.exe";
    const std::filesystem::path planted[] = {ownFolder / L"regedit.exe", current / L"regedit.exe"};
    for (const auto& file : planted)
        ASSERT_TRUE(CopyFileW(standin.c_str(), file.c_str(), FALSE));
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(current);

    // The command stores its key in the user's real editor settings, so the old value is read
    // first and put back at the end.
    TRegKey settings;
    std::wstring usersKey;
    const bool hadKey = RegOpenKeyRead(HKEY_CURRENT_USER, RegeditSettingsKey, settings)
                        && RegReadString(settings, RegeditLastKeyValue, usersKey);
    settings = TRegKey();
    std::vector<std::wstring> asked;
    // Replaces the fixture's recording hook with the real start routine, so the request gets as
    // far as process creation.
    RegeditHooks.StartRegedit = StartRegeditInstance;
    RegeditHooks.CreateProcess = [&](const std::wstring& Application, std::wstring CommandLine,
                                     PROCESS_INFORMATION& Process) {
        // Notes the request and then really carries it out. Recording alone would not show which
        // executable Windows picks.
        asked.push_back(Application + L" | " + CommandLine);
        return CreateEditorProcess(Application, CommandLine, Process);
    };
    Add(PluginList::KnownPackages, L"", Scratch() + L"\\on.bpl", L"On");
    CreateMainForm();
    Select(Row(L"On"));
    testsupport::TBoxAnswerer answerer; // Wine's editor may complain about "/m"
    Form().mniPluginsItems.FindRegistry->Click();

    // Must come before the scratch tree is removed, because Windows does not delete a folder that
    // is a process's current one.
    std::filesystem::current_path(previousFolder);
    // The copy beside the program lies outside the scratch folder, so it is removed here. Removing
    // a record that does not exist is no error.
    for (const auto& file : planted) {
        const std::filesystem::path record = file.parent_path() / L"bds-starts.txt";
        EXPECT_FALSE(std::filesystem::exists(record)) << file;
        std::filesystem::remove(record);
        std::filesystem::remove(file);
    }
    // Exactly one start is expected, with the full path as the application and the bare name only
    // in the command line. Given an application path, Windows does not search for the program.
    EXPECT_EQ(asked, std::vector<std::wstring>{RegeditPath() + L" | regedit.exe /m"});
    if (RegCreateKeyWrite(HKEY_CURRENT_USER, RegeditSettingsKey, settings)) {
        // Without an earlier value the new one is removed, so the editor does not reopen at the
        // test's key.
        if (hadKey)
            RegWriteString(settings, RegeditLastKeyValue, usersKey);
        else
            RegRemoveValue(settings, RegeditLastKeyValue);
    }
}

} // namespace
