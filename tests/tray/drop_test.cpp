// Files dropped on the main window: one plugin list file opens, the file
// already shown only brings the window forward, anything else beeps.
#include "trayFixture.h"

#include <shlobj.h>

#include "common/unitText.h"
#include "plugins/unitPlugins.h"
#include "support/addinFiles.h"
#include "support/toolkitSupport.h"

namespace traytest {
namespace {

// Global because RefuseBeep takes a plain function, which can carry no counter of its own.
int Beeps = 0;

BOOL WINAPI CountBeep(UINT)
{
    ++Beeps;
    return TRUE;
}

class DropTest : public TrayFixture {
protected:
    void SetUp() override
    {
        TrayFixture::SetUp();
        Beeps = 0;
        RefuseBeep = CountBeep;
    }
    LRESULT Drop(const std::vector<std::wstring>& Names)
    {
        const LRESULT result =
            SendMessageW(Form().Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(testsupport::MakeDrop(Names)), 0);
        testsupport::Pump();
        return result;
    }
};

TEST_F(DropTest, TwoFilesOrAFolderOrAMissingNameBeepAndLoadNothing)
{
    const std::wstring file = MakePluginListFile(L"dropped.vorpl");
    const std::wstring second = MakePluginListFile(L"second.vorpl");
    CreateMainForm();
    // The last name has 306 characters, more than MAX_PATH.
    const std::vector<std::vector<std::wstring>> refused = {
        {file, second}, {Scratch()}, {Scratch() + L"\\missing.vorpl"}, {std::wstring(300, L'a') + L".vorpl"}};
    int expectedBeeps = 0;
    for (const auto& names : refused) {
        EXPECT_EQ(Drop(names), 0);
        // The count runs on over the drops, so each must add exactly one beep.
        EXPECT_EQ(Beeps, ++expectedBeeps) << names.front();
        EXPECT_TRUE(Plugins->FileName().empty()) << "nothing loaded: " << names.front();
    }
}

TEST_F(DropTest, AnotherFileLoadsAndTheShownFileOnlyComesForward)
{
    const std::wstring file = MakePluginListFile(L"dropped.vorpl");
    CreateMainForm();
    Drop({file});
    EXPECT_EQ(Beeps, 0);
    ASSERT_TRUE(SameFileName(Plugins->FileName(), file));
    ASSERT_GT(Form().lstPlugins.Count(), 0);

    // An unsaved change survives: the shown file is not read again.
    ToggleByUser(0);
    ASSERT_TRUE(Plugins->Changed());
    const HWND other = CreateWindowExW(0, L"STATIC", L"in front", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                       nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    testsupport::Pump();
    // Without this the last foreground check could pass although the second drop did nothing.
    ASSERT_NE(GetForegroundWindow(), Form().Handle());
    Drop({file});
    EXPECT_EQ(Beeps, 0);
    EXPECT_TRUE(Plugins->Changed()) << "not reloaded";
    EXPECT_EQ(GetForegroundWindow(), Form().Handle()) << "came forward";
    DestroyWindow(other);
}

} // namespace
} // namespace traytest
