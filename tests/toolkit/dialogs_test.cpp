// The system's open and save dialogs, answered by a hook as a user would.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/toolkitSupport.h"
#include "toolkit/tkDialogs.h"

namespace {

// Types a file name into the next dialog that activates and presses OK.
HHOOK GHook = nullptr;
// A hook procedure gets no context argument, so the text to type is passed through a global.
std::wstring GTyped;

// Runs on the test's own thread while the modal dialog is opening, which is the only chance to
// answer it: Execute does not return before the dialog closes.
LRESULT CALLBACK AnswerDialog(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        auto dialog = reinterpret_cast<HWND>(wParam);
        wchar_t className[32] = {};
        GetClassNameW(dialog, className, 32);
        // "#32770" is the window class of system dialog boxes; other windows being activated are
        // left alone.
        if (std::wstring(className) == L"#32770") {
            constexpr int FileNameCombo = 0x47C; // cmb13
            constexpr int FileNameEdit = 0x480;  // edt1
            // The name field is a combo box in some dialog layouts and a plain edit in others.
            // Setting the text fails when the control is absent, and the other one is then tried.
            if (!SetDlgItemTextW(dialog, FileNameCombo, GTyped.c_str()))
                SetDlgItemTextW(dialog, FileNameEdit, GTyped.c_str());
            // Posted and not sent, so the dialog finishes activating before it handles OK.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }
    // The result is passed on because a nonzero return from HCBT_ACTIVATE would stop the
    // activation.
    return CallNextHookEx(GHook, code, wParam, lParam);
}

// Has to exist before Execute is called and holds the hook for its own scope, on the current
// thread only.
class TAnswer {
public:
    explicit TAnswer(const std::wstring& typed)
    {
        GTyped = typed;
        GHook = SetWindowsHookExW(WH_CBT, &AnswerDialog, nullptr, GetCurrentThreadId());
    }
    ~TAnswer() { UnhookWindowsHookEx(GHook); }
};

std::wstring TempFolder()
{
    wchar_t folder[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder, length > 0 ? length - 1 : 0);
}

TEST(FileDialogs, OpenReturnsTheChosenExistingFile)
{
    testsupport::InitToolkit();
    std::wstring folder = TempFolder();
    std::wstring path = folder + L"\\toolkit-open.vorpl";
    std::ofstream(path.c_str()) << "x";
    TOpenDialog dialog;
    dialog.Filter = L"Plugin List (*.vorpl)|*.vorpl|All Files (*.*)|*.*";
    dialog.InitialDir = folder;
    dialog.Options |= OFN_FILEMUSTEXIST | OFN_DONTADDTORECENT;
    // Only the bare name is typed, so the full path in the result has to come from InitialDir.
    TAnswer answer(L"toolkit-open.vorpl");
    ASSERT_TRUE(dialog.Execute(nullptr));
    // Compared without regard to case, since the dialog may return the path in another case than
    // the temp folder's.
    EXPECT_EQ(CompareStringOrdinal(dialog.FileName.c_str(), -1, path.c_str(), -1, TRUE), CSTR_EQUAL)
        << std::string(dialog.FileName.begin(), dialog.FileName.end());
    DeleteFileW(path.c_str());
}

TEST(FileDialogs, OpenReturnsEveryFileChosenWhenSeveralMayBe)
{
    testsupport::InitToolkit();
    std::wstring folder = TempFolder();
    for (const wchar_t* name : {L"toolkit-one.bpl", L"toolkit-two.dll"})
        std::ofstream((folder + L"\\" + name).c_str()) << "x";
    TOpenDialog dialog;
    dialog.Filter = L"Packages and experts (*.bpl;*.dll)|*.bpl;*.dll";
    dialog.InitialDir = folder;
    dialog.Options |= OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
    {
        TAnswer answer(L"\"toolkit-one.bpl\" \"toolkit-two.dll\"");
        ASSERT_TRUE(dialog.Execute(nullptr));
    }
    ASSERT_EQ(dialog.Files.size(), 2u);
    for (std::size_t index = 0; index < 2; ++index) {
        const std::wstring expected = folder + (index == 0 ? L"\\toolkit-one.bpl" : L"\\toolkit-two.dll");
        EXPECT_EQ(CompareStringOrdinal(dialog.Files[index].c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL)
            << std::string(dialog.Files[index].begin(), dialog.Files[index].end());
    }
    EXPECT_EQ(dialog.FileName, dialog.Files.front());

    // One file chosen: that file, whole.
    {
        TAnswer single(L"toolkit-two.dll");
        ASSERT_TRUE(dialog.Execute(nullptr));
    }
    ASSERT_EQ(dialog.Files.size(), 1u);
    EXPECT_EQ(CompareStringOrdinal(dialog.Files[0].c_str(), -1, (folder + L"\\toolkit-two.dll").c_str(), -1, TRUE),
              CSTR_EQUAL);
    for (const wchar_t* name : {L"toolkit-one.bpl", L"toolkit-two.dll"})
        DeleteFileW((folder + L"\\" + name).c_str());
}

TEST(FileDialogs, SaveAddsTheDefaultExtension)
{
    testsupport::InitToolkit();
    std::wstring folder = TempFolder();
    TSaveDialog dialog;
    dialog.Filter = L"Plugin List (*.vorpl)|*.vorpl|All Files (*.*)|*.*";
    dialog.DefaultExt = L"vorpl";
    dialog.InitialDir = folder;
    dialog.Options |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    // Typed without an extension and never created on disk: the dialog only returns a name.
    TAnswer answer(L"toolkit-saved");
    ASSERT_TRUE(dialog.Execute(nullptr));
    std::wstring expected = folder + L"\\toolkit-saved.vorpl";
    EXPECT_EQ(CompareStringOrdinal(dialog.FileName.c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL)
        << std::string(dialog.FileName.begin(), dialog.FileName.end());
}

TEST(FileDialogs, FilterTakesTheSystemsForm)
{
    // The length is given because the text contains nulls, at which a plain conversion would stop.
    // The four parts take 7, 3, 3 and 3 characters with a null each, 20 in all, and the closing
    // null makes 21.
    EXPECT_EQ(DialogFilter(L"A (*.a)|*.a|All|*.*"), std::wstring(L"A (*.a)\0*.a\0All\0*.*\0\0", 21));
}

} // namespace
