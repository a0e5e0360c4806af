// The main window's way to the shell: Enter, a double click, Edit >
// Properties, Find > File and Find > Registry Key reach the property sheet,
// Explorer and the registry editor with the selected plugin's file and key.
#include "../mainform/mainformFixture.h"
#include "shellCalls.h"

#include "plugins/unitPlugins.h"
#include "shell/unitRegedit.h"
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
        FSavedHooks = RegeditHooks;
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
    void Select(int Item)
    {
        Form().lstPlugins.ClearSelection();
        Form().lstPlugins.SetSelected(Item, true);
    }
    void PressEnter()
    {
        Form().lstPlugins.SetFocus();
        PostMessageW(Form().lstPlugins.Handle(), WM_KEYDOWN, VK_RETURN, 1);
        testsupport::Pump();
    }
    void DoubleClick(int Item)
    {
        const RECT label = Form().lstPlugins.ItemRect(Item, LVIR_LABEL);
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
    answerer.OnShow = [&](HWND box) { recorder.AddBox(testsupport::DialogItemText(box, 0xFFFF)); };

    Select(Row(L"On"));
    PressEnter();
    DoubleClick(Row(L"On"));
    Form().mniEditItems.Properties->Click();
    Form().mniEditItems.FindFile->Click();
    Form().mniPluginsItems.FindRegistry->Click();
    Select(Row(L"Gone"));
    Form().mniPluginsItems.Properties->Click();

    const TShellCall sheet{L"properties", L"", {file}, true};
    EXPECT_EQ(recorder.Calls(),
              (std::vector<TShellCall>{sheet, sheet, sheet, {L"explorer", folder, {file}, true},
                                       {L"box", gone + L"\r\n\r\nCannot find the file specified.", {}, true}}));
    ASSERT_EQ(FStarted.size(), 1u);
    EXPECT_TRUE(FStarted[0].starts_with(L"HKEY_CURRENT_USER\\")) << testing::PrintToString(FStarted[0]);
    EXPECT_TRUE(FStarted[0].ends_with(L"\\Known Packages")) << testing::PrintToString(FStarted[0]);
}

} // namespace
