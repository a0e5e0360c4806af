// The running window's answer to a second start's hand-over request, by
// what it shows: the same file (or no file) brings it forward, another file
// it opens itself, and while a dialog of it is open it refuses a file; a
// name that is no name is declined. The request's text is read only within
// its byte count.
#include "trayFixture.h"

#include <cwctype>

#include "plugins/unitPlugins.h"
#include "startup/unitStartup.h"

namespace traytest {
namespace {

using CopyDataTest = TrayFixture;

struct TRequestCase {
    const char* Name;
    bool ShowFile;
    bool Named;
    std::wstring Text;  // %F stands for the file's name
    DWORD CutBytes = 0; // bytes taken off the end of the text's count
    LRESULT Reply;
    bool Opens = false; // the window opens the named file itself
};

std::wstring Fill(std::wstring Text, const std::wstring& File)
{
    if (const std::size_t at = Text.find(L"%F"); at != std::wstring::npos)
        Text.replace(at, 2, File);
    return Text;
}

TEST_F(CopyDataTest, TheWindowShowsOrOpensTheRequestedFileItself)
{
    const std::wstring file = MakePluginListFile(L"shown.vorpl");
    std::wstring upper = file;
    for (wchar_t& c : upper)
        c = towupper(c);
    const TRequestCase cases[] = {
        {"registry, no file", false, false, L"", 0, HandOverTaken},
        {"registry, a file", false, true, L"%F", 0, HandOverTaken, true},
        {"file, the same file", true, true, L"%F", 0, HandOverTaken},
        {"file, another spelling", true, true, upper, 0, HandOverTaken},
        {"file, no file", true, false, L"", 0, HandOverTaken},
        {"file, another file", true, true, L"%F.other", 0, HandOverTaken, true},
        {"file, the name cut by the byte count", true, true, L"%F", 2 * sizeof(wchar_t), HandOverTaken, true},
        {"file, an empty name", true, true, L"", 0, HandOverDeclined},
    };
    CreateMainForm();
    for (const TRequestCase& c : cases) {
        if (c.ShowFile)
            Plugins->LoadFromFile(file);
        else
            Plugins->RevertToRegistry();
        ASSERT_EQ(Plugins->FileName().empty(), !c.ShowFile);
        // No terminating zero inside the count: only the count bounds the name.
        std::wstring text = Fill(c.Text, file);
        COPYDATASTRUCT request{};
        if (c.Named) {
            request.cbData = static_cast<DWORD>(text.size() * sizeof(wchar_t)) - c.CutBytes;
            text += L"tail";
            request.lpData = text.data();
        }
        EXPECT_EQ(SendMessageW(Form().Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)), c.Reply)
            << c.Name;
        MSG msg{};
        EXPECT_EQ(PeekMessageW(&msg, Form().Handle(), WM_BRINGTOFRONT, WM_BRINGTOFRONT, PM_REMOVE) != FALSE,
                  c.Reply == HandOverTaken && !c.Opens)
            << c.Name;
        EXPECT_EQ(PeekMessageW(&msg, Form().Handle(), WM_OPENHANDEDFILE, WM_OPENHANDEDFILE, PM_REMOVE) != FALSE,
                  c.Opens)
            << c.Name;
    }
}

// While a box or dialog of the window is open it cannot ask about its own
// changes: another file is refused for now (the second start says so).
TEST_F(CopyDataTest, ABusyWindowRefusesAnotherFile)
{
    const std::wstring file = MakePluginListFile(L"other.vorpl");
    CreateMainForm();
    EnableWindow(Form().Handle(), FALSE);
    COPYDATASTRUCT request{};
    std::wstring text = file;
    request.cbData = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    request.lpData = text.data();
    EXPECT_EQ(SendMessageW(Form().Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)), HandOverRefused);
    EnableWindow(Form().Handle(), TRUE);
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, Form().Handle(), WM_OPENHANDEDFILE, WM_OPENHANDEDFILE, PM_REMOVE));
}

} // namespace
} // namespace traytest
