/*
 * Sets up the surroundings for running the real main window in a test and takes them down again.
 * SetUp starts the studio code on a scratch installation; a test then adds its entries and calls
 * CreateMainForm, which must come after them because creation loads the lists. The helpers act on
 * that window through messages or direct calls and read its list view back. TearDown destroys the
 * window before the options and the installation it was created on.
 */
#include "mainformFixture.h"

#include <commctrl.h>

#include "common/unitUtils.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"

// "&File" gives "File" and "R&&D" gives "R&D"; an "&" at the very end stays, as no character
// follows it.
std::wstring PlainCaption(const std::wstring& Caption)
{
    std::wstring plain;
    for (std::size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == L'&' && i + 1 < Caption.size())
            ++i;
        plain.push_back(Caption[i]);
    }
    return plain;
}

void MainFormTest::SetUp()
{
    testsupport::InitToolkit();
    CmdLineFile = nullptr;
    FScratch = testsupport::ScratchFolder(L"mainform");
    FInstallation = testsupport::LayOutScratchInstallation(FScratch);
    ASSERT_TRUE(FInstallation->Ok());
    InitStudio();
    // Stops the test if start-up picked another root than the scratch one, since the test would
    // then work on the wrong installation.
    ASSERT_EQ(StudioRootDir, FInstallation->RootDir());
    ASSERT_TRUE(DelphiPersonality && CBuilderPersonality);

    FOptions = std::make_unique<testsupport::TTestOptions>();
    Options->Hooks.AddToRecentDocuments = nullptr;
    Options->Hooks.ClearRecentDocuments = nullptr;
    MainFormHooks = {};
}

void MainFormTest::TearDown()
{
    DestroyMainForm();
    // Hooks may capture a test's locals by reference, and those are gone once the test body has
    // ended.
    MainFormHooks = {};
    FOptions.reset();
    FInstallation.reset();
    testsupport::ClearPluginLists();
    testsupport::RemoveTree(FScratch);
    // The result is dropped: the call takes a leftover WM_QUIT off the queue so that the next test
    // does not meet it.
    QuitPosted();
}

void MainFormTest::Add(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                       const std::wstring& Data)
{
    ASSERT_TRUE(standin::AddEntry(standin::Hive::User, List, Personality, Name, Data));
}

void MainFormTest::SetPersonalities(bool Delphi, bool CBuilder)
{
    DelphiPersonality = Delphi;
    CBuilderPersonality = CBuilder;
}

void MainFormTest::CreateMainForm()
{
    FForm = CreateForm<TMainForm>();
    ASSERT_TRUE(FForm);
    FForm->Show();
    testsupport::Pump();
    ASSERT_TRUE(FForm->Created());
}

void MainFormTest::DestroyMainForm()
{
    // Cleared before the form is freed, or Application would keep a dangling pointer.
    if (Application.MainForm == FForm.get())
        Application.MainForm = nullptr;
    FForm.reset();
    testsupport::Pump();
}

void MainFormTest::SetClientSize(int Width, int Height)
{
    FForm->SetClientSize(Width, Height);
    testsupport::Pump();
}

void MainFormTest::Open(TMenuItem* Item)
{
    // Sent, not posted, so the handler has run by the time Open returns.
    SendMessageW(FForm->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Item->Handle()), 0);
}

void MainFormTest::ToggleByUser(int Item)
{
    TListView& list = FForm->lstPlugins;
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    // State image 1 is an empty box and 2 a checked one, so a checked item gets 1 and any other
    // gets 2.
    state.state = INDEXTOSTATEIMAGEMASK(list.Checked(Item) ? 1 : 2);
    list.Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&state));
}

std::vector<std::wstring> MainFormTest::Captions()
{
    std::vector<std::wstring> captions;
    for (int i = 0; i < FForm->lstPlugins.Count(); ++i)
        captions.push_back(FForm->lstPlugins.ItemCaption(i));
    return captions;
}

// Gives the first match if captions repeat, and -1 if there is none.
int MainFormTest::IndexOfCaption(const std::wstring& Caption)
{
    const std::vector<std::wstring> captions = Captions();
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (captions[i] == Caption)
            return static_cast<int>(i);
    return -1;
}

bool MainFormTest::QuitPosted()
{
    MSG msg{};
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}
