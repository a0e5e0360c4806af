// Files dropped on the main window: one plugin list file opens, the file
// already shown only brings the window forward, anything else beeps.
#include "trayFixture.h"

#include <shlobj.h>

#include "common/unitText.h"
#include "plugins/unitPlugins.h"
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

// A drop handle as the shell makes it: DROPFILES and the names, each
// zero-terminated, with a final zero.
HDROP MakeDrop(const std::vector<std::wstring>& Names)
{
    // The zeros are part of the string and of its size: the names "a" and "bc" give a, 0, b, c, 0,
    // 0, six code units.
    std::wstring list;
    for (const std::wstring& name : Names)
        list += name + L'\0';
    list += L'\0';
    const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset counts bytes from the start of the block, so the names begin right behind the
    // structure.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    memcpy(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // The block is not freed here: its handle passes to the receiver of WM_DROPFILES.
    return static_cast<HDROP>(memory);
}

class DropTest : public TrayFixture {
protected:
    void SetUp() override
    {
        TrayFixture::SetUp();
        // The counter is shared by the tests, so each starts it at zero.
        Beeps = 0;
        RefuseBeep = CountBeep;
    }
    LRESULT Drop(const std::vector<std::wstring>& Names)
    {
        const LRESULT result =
            SendMessageW(Form().Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(Names)), 0);
        // SendMessageW has already run the window's handler; pumping lets messages posted by it
        // arrive before the checks.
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
