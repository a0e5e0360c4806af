#include "extrasFixture.h"

#include "extras/unitExtras.h"
#include "settings/unitOptions.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "support/standinProcesses.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"
#include "ui/formMainExtras.h"

namespace {

constexpr DWORD Patience = 30000; // ms; only a hang comes near it

// The dialog's steps while its modal loop runs: a thread timer looks for
// the shown dialog and runs them once.
std::function<void(TExtrasForm&)>* PendingSteps = nullptr;
bool DialogSeen = false;

VOID CALLBACK RunStepsOnDialog(HWND, UINT, UINT_PTR Timer, DWORD)
{
    if (!PendingSteps)
        return;
    for (TForm* form : Application.Forms()) {
        auto* dialog = dynamic_cast<TExtrasForm*>(form);
        // A dialog that exists but is not yet modal or visible is passed over; the timer keeps
        // running and the next tick looks again.
        if (!dialog || !dialog->IsModal() || !IsWindowVisible(dialog->Handle()))
            continue;
        // The timer and the pointer are cleared before the steps run. Steps that pump messages
        // could otherwise let another tick in and run them a second time.
        KillTimer(nullptr, Timer);
        std::function<void(TExtrasForm&)> steps = std::move(*PendingSteps);
        PendingSteps = nullptr;
        DialogSeen = true;
        steps(*dialog);
        // The click that opened the dialog returns only when the modal loop ends, so steps that
        // set no result are given one here.
        if (dialog->ModalResult == mrNone)
            dialog->ModalResult = mrCancel;
        return;
    }
}

} // namespace

void ExtrasTest::SetUp()
{
    testsupport::InitToolkit();
    CmdLineFile = nullptr;
    FScratch = testsupport::ScratchFolder(L"extras");
    standin::InstallOptions options;
    options.TweakFiles = true;
    options.PackageSuffix = PackageSuffix;
    FInstallation = testsupport::LayOutScratchInstallation(FScratch, options);
    ASSERT_TRUE(FInstallation->Ok());
    InitStudio();
    ASSERT_EQ(StudioRootDir, FInstallation->RootDir());

    FOptions = std::make_unique<testsupport::TTestOptions>();
    Options->Hooks.AddToRecentDocuments = nullptr;
    Options->Hooks.ClearRecentDocuments = nullptr;
    MainFormHooks = {};
    InstallExtrasHooks();
    ResetExtras();
    ExtrasFileHooks = {};
}

void ExtrasTest::TearDown()
{
    // Application holds a plain pointer, which must be cleared before the form it points to is
    // destroyed.
    if (Application.MainForm == FForm.get())
        Application.MainForm = nullptr;
    FForm.reset();
    testsupport::Pump();
    MainFormHooks = {};
    ResetExtras();
    ExtrasFileHooks = {};
    FOptions.reset();
    FInstallation.reset();
    testsupport::ClearPluginLists();
    testsupport::RemoveTree(FScratch);
    // Called for its side effect: a WM_QUIT left in the queue would end the next test's message
    // loop.
    QuitPosted();
}

void ExtrasTest::CreateMainForm()
{
    FForm = CreateForm<TMainForm>();
    ASSERT_TRUE(FForm);
    FForm->Show();
    testsupport::Pump();
    ASSERT_TRUE(FForm->Created());
}

bool ExtrasTest::WithExtrasDialog(const std::function<void(TExtrasForm&)>& Steps)
{
    // The callback moves from this copy, so the caller's function stays intact. PendingSteps
    // points at this local and must be null again before the method returns.
    std::function<void(TExtrasForm&)> steps = Steps;
    PendingSteps = &steps;
    DialogSeen = false;
    // Without a window the requested id is ignored, so only the returned one can stop the timer.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, RunStepsOnDialog);
    // A timer that never finds the dialog must not keep it from ending.
    const DWORD start = GetTickCount();
    Form().btnExtras.Click();
    KillTimer(nullptr, timer);
    PendingSteps = nullptr;
    EXPECT_LT(GetTickCount() - start, Patience);
    return DialogSeen;
}

void Click(TWinControl& Control)
{
    SendMessageW(Control.Handle(), BM_CLICK, 0, 0);
}

void ExtrasTest::WriteTweakFile(int File, standin::TweakFileVariant Variant)
{
    ASSERT_TRUE(standin::WriteTweakFile(Installation().BinDir(), standin::TweakFiles[File].FileName, Variant,
                                        PackageSuffix));
}

std::wstring ExtrasTest::TweakFilePath(int File) const
{
    return Installation().BinDir() + L"\\" + standin::WithPackageSuffix(standin::TweakFiles[File].FileName, PackageSuffix);
}

namespace {

std::vector<char> ReadFileBytes(const std::wstring& Path)
{
    std::vector<char> bytes;
    TOwnedFile file(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file)
        return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        read = 0;
    bytes.resize(read);
    return bytes;
}

} // namespace

TFileSnapshot ExtrasTest::Snapshot() const
{
    TFileSnapshot files;
    for (int i = 0; i < 6; ++i)
        files[i] = ReadFileBytes(TweakFilePath(i));
    return files;
}

// Files is taken by value, so the caller's snapshot keeps its old bytes. Each spot replaces four
// bytes, so its file's snapshot must reach at least to Offset + 4.
TFileSnapshot ExtrasTest::WithNewBytes(TFileSnapshot Files, const std::vector<int>& Tweaks)
{
    for (int tweak : Tweaks) {
        const standin::TweakSpot& spot = standin::TweakSpots[tweak];
        for (int i = 0; i < 6; ++i)
            if (std::wstring(standin::TweakFiles[i].FileName) == spot.FileName)
                std::copy(spot.NewBytes, spot.NewBytes + 4, Files[i].begin() + spot.Offset);
    }
    return Files;
}

TOwnedFile LockFile(const std::wstring& Path)
{
    return TOwnedFile(CreateFileW(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
}

void CloseStandinIdes()
{
    while (HWND window = FindWindowW(L"TAppBuilder", nullptr))
        testsupport::CloseStudioWindow(window);
}

void standin::PrintTo(TweakFileVariant Variant, std::ostream* Out)
{
    // Indexed by the variant's number: the names must follow the enum's order, and a new variant
    // needs a name here.
    constexpr const char* Names[] = {"Catalogue", "Patched", "OtherSize", "OtherVersion", "OtherBytes"};
    *Out << Names[static_cast<int>(Variant)];
}

bool QuitPosted()
{
    MSG msg{};
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}
