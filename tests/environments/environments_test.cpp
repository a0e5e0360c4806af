// Several IDE environments in the window: the environments found, the one
// chosen on the command line or in View > Environment, its lists loaded and
// written by OK, its switch passed on by OK and Run, the question before a
// save changes the machine's lists that all environments share, and the
// default environment left untouched.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backups/unitElevation.h"
#include "cli/unitCommandLine.h"
#include "common/unitHandles.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "standin/layout.h"
#include "startup/unitRegistry.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "support/boxAnswer.h"
#include "support/standinProcesses.h"
#include "support/studioScratch.h"
#include "support/testOptions.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"
#include "ui/formMain.h"
#include "ui/unitMonitor.h"

using standin::PluginList;

namespace {

// The same name serves as the environment's registry key, as the value of the -r switch and as the
// caption in the menu.
const std::wstring Client = L"Client";

class EnvironmentWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::InitToolkit();
        // Both are globals that decide what a main form loads, so they are set back before
        // anything is created.
        CmdLineFile = nullptr;
        StudioEnvironment = DefaultStudioEnvironment;
        FScratch = testsupport::ScratchFolder(L"environments");
        standin::InstallOptions options;
        // The scratch installation gets one environment beside the default one.
        options.Environments = {Client};
        FInstallation = testsupport::LayOutScratchInstallation(FScratch, options);
        ASSERT_TRUE(FInstallation->Ok());
        // Runs after the installation is laid out, since it has to find that one. Both
        // personalities are required before any test goes on.
        InitStudio();
        ASSERT_TRUE(DelphiPersonality && CBuilderPersonality);
        FOptions = std::make_unique<testsupport::TTestOptions>();
        // Without these hooks the tests leave the user's list of recent documents alone.
        Options->Hooks.AddToRecentDocuments = nullptr;
        Options->Hooks.ClearRecentDocuments = nullptr;
        // Keeps the window open after OK, so the tests can still look at it and press OK again.
        Options->SetCloseOnApply(false);
        MainFormHooks = {};

        // Each environment gets entries with captions of their own, so the captions in the window
        // tell which lists were loaded.
        ASSERT_TRUE(standin::AddEntry(standin::Hive::User, PluginList::KnownPackages, L"", L"D:\\Lib\\default.bpl",
                                      L"Default only"));
        ASSERT_TRUE(standin::AddEnvironmentEntry(Client, PluginList::KnownPackages, L"", L"D:\\Lib\\client.bpl",
                                                 L"Client only"));
        ASSERT_TRUE(standin::AddEnvironmentEntry(Client, PluginList::KnownPackages, L"", L"D:\\Lib\\other.bpl",
                                                 L"Client other"));
    }

    void TearDown() override
    {
        // The form goes before the options and the installation it works with, and the registry
        // entries are cleared after that. The order is that of SetUp turned round.
        DestroyMainForm();
        MainFormHooks = {};
        FOptions.reset();
        StudioEnvironment = DefaultStudioEnvironment;
        FInstallation.reset();
        testsupport::ClearPluginLists();
        standin::RemoveEnvironment(Client);
        testsupport::RemoveTree(FScratch);
        MSG msg{};
        // Closing a main form can leave a quit message in the thread's queue. It is taken out
        // here, or it would end the message loop of the next test.
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }

    void CreateMainForm()
    {
        // The form loads the lists of the environment that is current at this moment, so a test
        // sets StudioEnvironment and adds its entries before the call.
        FForm = CreateForm<TMainForm>();
        ASSERT_TRUE(FForm);
        FForm->Show();
        testsupport::Pump();
    }

    void DestroyMainForm()
    {
        // Cleared before the form is destroyed, so Application never points to a form that is
        // gone.
        if (Application.MainForm == FForm.get())
            Application.MainForm = nullptr;
        FForm.reset();
        testsupport::Pump();
    }

    TMainForm& Form() { return *FForm; }

    std::vector<std::wstring> Captions()
    {
        std::vector<std::wstring> captions;
        // In the order of the list view, so an index into the result is also the item's index,
        // which ToggleByUser relies on.
        for (int i = 0; i < FForm->lstPlugins.Count(); ++i)
            captions.push_back(FForm->lstPlugins.ItemCaption(i));
        return captions;
    }

    void ToggleByUser(const std::wstring& Caption)
    {
        const std::vector<std::wstring> captions = Captions();
        const auto found = std::find(captions.begin(), captions.end(), Caption);
        ASSERT_NE(found, captions.end()) << testing::PrintToString(Caption);
        const int item = static_cast<int>(found - captions.begin());
        TListView& list = FForm->lstPlugins;
        LVITEMW state{};
        // In a list view with check boxes, state image 1 is unticked and 2 is ticked, so a ticked
        // item gets 1. The mask limits the change to those bits and leaves selection and focus
        // alone. The control sends its usual change notifications for it, and the form learns of
        // the change as it would from a click.
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = INDEXTOSTATEIMAGEMASK(list.Checked(item) ? 1 : 2);
        list.Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
    }

    std::wstring Caption()
    {
        wchar_t text[256] = {};
        GetWindowTextW(FForm->Handle(), text, 256);
        return text;
    }

    static bool InClient(PluginList List, const std::wstring& Name)
    {
        // The value read is thrown away; only whether the entry exists matters here.
        std::wstring data;
        return standin::ReadEnvironmentEntry(Client, List, L"", Name, data);
    }
    static bool InDefault(PluginList List, const std::wstring& Name)
    {
        std::wstring data;
        // Looks in the user's lists only; a test about the machine's lists reads that hive itself.
        return standin::ReadEntry(standin::Hive::User, List, L"", Name, data);
    }

    const standin::Installation& Installation() const { return *FInstallation; }

private:
    // Members are destroyed in reverse order, so this one, declared first, goes last, after the
    // form and the options.
    testsupport::TSavedStudioEnvironment FSavedEnvironment;
    std::wstring FScratch;
    std::unique_ptr<standin::Installation> FInstallation;
    std::unique_ptr<testsupport::TTestOptions> FOptions;
    TFormPtr<TMainForm> FForm;
};

TEST_F(EnvironmentWindowTest, TheEnvironmentsFoundAreTheDefaultThenTheOthersByName)
{
    // Created out of order on purpose: the sorted result cannot come from the order of creation.
    for (const wchar_t* name : {L"zeta", L"Alpha"})
        ASSERT_TRUE(standin::CreateEnvironment(name, Installation().RootDir()));
    // Keys without plugin lists are no environments.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Embarcadero\\Bare\\20.0\\Personalities", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // The result is kept and the extra environments are removed before it is compared, because
    // TearDown removes only Client.
    const std::vector<std::wstring> found = FindStudioEnvironments();

    for (const wchar_t* name : {L"zeta", L"Alpha", L"Bare"})
        standin::RemoveEnvironment(name);
    // BDS stands first although Alpha sorts before it: the default leads, and only the others are
    // ordered by name.
    EXPECT_EQ(found, (std::vector<std::wstring>{L"BDS", L"Alpha", L"Client", L"zeta"}));
}

TEST_F(EnvironmentWindowTest, TheCommandLineNamesTheEnvironmentBesideTheFile)
{
    // The name follows -r without a space. The unrelated -x must disturb neither the search for
    // the environment nor the search for the file.
    const wchar_t* commandLine = L"Vorlane.exe -x -rClient lists.vorpl";
    EXPECT_EQ(ParseStudioEnvironment(commandLine), L"Client");
    ParseCmdLineFile(commandLine);
    ASSERT_NE(CmdLineFile, nullptr);
    EXPECT_STREQ(CmdLineFile, L"lists.vorpl");
    EXPECT_FALSE(IsCommandLineCommand(commandLine)) << "a window start, not a command";
    EXPECT_TRUE(IsCommandLineCommand(L"Vorlane.exe -rClient /LIST"));
    // A bare -r names nothing and must not take the next word, which is the file, as its value.
    EXPECT_EQ(ParseStudioEnvironment(L"Vorlane.exe -r lists.vorpl"), L"");
    CmdLineFile = nullptr;
}

TEST_F(EnvironmentWindowTest, TheWindowShowsTheEnvironmentAndOkWritesThereOnly)
{
    StudioEnvironment = Client;
    CreateMainForm();

    EXPECT_EQ(Caption(), L"D10.3 Vorlane (Client)");
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Client only", L"Client other"}));
    // The monitor has to watch the chosen environment's keys, or it would miss changes made there
    // and report those of the default one.
    EXPECT_EQ(WatchedRegistryKeys().front(), L"Software\\Embarcadero\\Client\\20.0\\Disabled IDE Packages");
    ToggleByUser(L"Client only");
    Form().btnOk.Click();

    // Disabling moves the entry from the known to the disabled list, so both sides are checked.
    // The untouched neighbour stays, and the last three checks show that the default environment
    // neither lost an entry nor received one of Client's.
    EXPECT_TRUE(InClient(PluginList::DisabledPackages, L"D:\\Lib\\client.bpl"));
    EXPECT_FALSE(InClient(PluginList::KnownPackages, L"D:\\Lib\\client.bpl"));
    EXPECT_TRUE(InClient(PluginList::KnownPackages, L"D:\\Lib\\other.bpl"));
    EXPECT_TRUE(InDefault(PluginList::KnownPackages, L"D:\\Lib\\default.bpl"));
    EXPECT_FALSE(InDefault(PluginList::KnownPackages, L"D:\\Lib\\other.bpl"));
    EXPECT_FALSE(InDefault(PluginList::DisabledPackages, L"D:\\Lib\\client.bpl"));
}

TEST_F(EnvironmentWindowTest, OkAndRunStartsTheIdeInTheSameEnvironment)
{
    StudioEnvironment = Client;
    CreateMainForm();
    // An unsaved change is needed to show that the button stores the lists as well as starting the
    // IDE.
    ToggleByUser(L"Client other");
    Form().btnDelphi.Click();

    // The IDE runs as a process of its own, so its window is awaited before the record of its
    // start is read.
    const HWND studio = testsupport::WaitForStudioWindow();
    ASSERT_NE(studio, nullptr);
    EXPECT_TRUE(testsupport::CloseStudioWindow(studio));
    const std::vector<standin::BdsStart> starts = standin::ReadBdsStarts(Installation().BinDir());
    ASSERT_EQ(starts.size(), 1u);
    // The environment switch comes after the personality switch and is written in the form that
    // ParseStudioEnvironment reads.
    EXPECT_TRUE(starts[0].CommandLine.ends_with(L" -pDelphi -rClient"))
        << testing::PrintToString(starts[0].CommandLine);
    EXPECT_TRUE(InClient(PluginList::DisabledPackages, L"D:\\Lib\\other.bpl"));
    EXPECT_FALSE(InDefault(PluginList::DisabledPackages, L"D:\\Lib\\other.bpl"));
}

TEST_F(EnvironmentWindowTest, TheViewMenuSwitchesBetweenTheEnvironments)
{
    CreateMainForm();
    EXPECT_EQ(Caption(), L"D10.3 Vorlane");
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Default only"}));

    // Windows sends this message when a menu is about to open. The test sends it itself, so that
    // the environments are listed without showing the menu.
    SendMessageW(Form().Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Form().mniView->Handle()), 0);
    TMenuItem& environments = *Form().mniViewEnvironment;
    ASSERT_EQ(environments.Count(), 2);
    EXPECT_EQ(environments.Items(0)->Caption, L"&Default (BDS)");
    EXPECT_TRUE(environments.Items(0)->Checked);
    EXPECT_EQ(environments.Items(1)->Caption, L"Client");
    EXPECT_FALSE(environments.Items(1)->Checked);

    // Nothing has been changed so far, so the switch goes through without a question.
    environments.Items(1)->Click();
    EXPECT_EQ(StudioEnvironment, Client);
    EXPECT_EQ(Caption(), L"D10.3 Vorlane (Client)");
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Client only", L"Client other"}));

    // Unapplied changes are dropped only when the user agrees.
    ToggleByUser(L"Client only");
    // Opened again, so that the items match the new environment before one of them is clicked.
    SendMessageW(Form().Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Form().mniView->Handle()), 0);
    {
        testsupport::TBoxAnswerer answerer(IDNO);
        // With No, the click must leave both the environment and the pending change in place; the
        // Yes below needs that change to be asked about again.
        environments.Items(0)->Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].Text, L"The changes you have not applied will be lost. Continue?");
    }
    EXPECT_EQ(StudioEnvironment, Client);
    {
        testsupport::TBoxAnswerer answerer(IDYES);
        environments.Items(0)->Click();
    }
    EXPECT_TRUE(IsDefaultStudioEnvironment());
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Default only"}));
    // The tick was removed in the window only; agreeing to drop the change must not store it on
    // the way.
    EXPECT_TRUE(InClient(PluginList::KnownPackages, L"D:\\Lib\\client.bpl")) << "nothing was applied";
}

TEST_F(EnvironmentWindowTest, OkAsksBeforeItChangesTheMachinesListsForEveryEnvironment)
{
    // Added before the form is created, so that it is among the lists the form loads.
    ASSERT_TRUE(standin::AddEntry(standin::Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl",
                                  L"Machine"));
    StudioEnvironment = Client;
    CreateMainForm();
    // The user changes only an entry of Client. The question comes up all the same, because saving
    // would also move the machine's entry.
    ToggleByUser(L"Client only");
    {
        testsupport::TBoxAnswerer answerer(IDNO);
        Form().btnOk.Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].Text, SharedMachineListsText(Client));
    }
    std::wstring data;
    EXPECT_TRUE(standin::ReadEntry(standin::Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl",
                                   data))
        << "No changes nothing";
    EXPECT_TRUE(InClient(PluginList::KnownPackages, L"D:\\Lib\\client.bpl"));
    // After No the change is still pending, so the second OK has the same work to do and asks
    // again.
    EXPECT_TRUE(Plugins->Changed());

    {
        testsupport::TBoxAnswerer answerer(IDYES);
        Form().btnOk.Click();
        EXPECT_EQ(answerer.Seen().size(), 1u);
    }
    // The entry has left the machine's list, which all environments read, and has gone to Client's
    // disabled list only. The default environment therefore loses the package without a disabled
    // entry of its own, and that is the reason for the question.
    EXPECT_FALSE(standin::ReadEntry(standin::Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl",
                                    data))
        << "parked";
    EXPECT_TRUE(InClient(PluginList::DisabledPackages, L"D:\\Lib\\client.bpl"));
    EXPECT_TRUE(InClient(PluginList::DisabledPackages, L"D:\\Lib\\machine.bpl"));
    EXPECT_FALSE(InDefault(PluginList::DisabledPackages, L"D:\\Lib\\machine.bpl"));
}

// Without the rights to the machine's lists the copy running as
// administrator parks them: the question comes once the rights are
// settled, after the question about them.
TEST_F(EnvironmentWindowTest, OkAsksAlsoWhenTheCopyRunningAsAdministratorWillParkThem)
{
    ASSERT_TRUE(standin::AddEntry(standin::Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl",
                                  L"Machine"));
    StudioEnvironment = Client;
    CreateMainForm();
    RegistryHooks.DenyMachineWrites = true;
    // No copy is started here: the question comes before.
    ElevationHooks.Start = [](const std::wstring&, const std::wstring&, HWND, DWORD& Error) -> HANDLE {
        Error = ERROR_CANCELLED;
        return nullptr;
    };
    const TScopeGuard allow([] {
        RegistryHooks = {};
        ElevationHooks = {};
    });
    ToggleByUser(L"Client only");
    testsupport::TBoxAnswerer answerer({IDYES, IDNO});
    Form().btnOk.Click();

    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_TRUE(answerer.Seen()[0].Text.starts_with(L"Some changes are to machine-wide entries"))
        << testing::PrintToString(answerer.Seen()[0].Text);
    EXPECT_EQ(answerer.Seen()[1].Text, SharedMachineListsText(Client));
    EXPECT_TRUE(InClient(PluginList::KnownPackages, L"D:\\Lib\\client.bpl")) << "nothing was applied";
    EXPECT_TRUE(Plugins->Changed());
}

// A second start's request cannot name an environment: it asks for the
// default one, which a window showing another environment is not.
TEST_F(EnvironmentWindowTest, AWindowOfAnotherEnvironmentDeclinesASecondStart)
{
    StudioEnvironment = Client;
    CreateMainForm();
    COPYDATASTRUCT request{};
    // Zero declines the request, so the second start is not taken over by a window that shows
    // other lists.
    EXPECT_EQ(SendMessageW(Form().Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)), 0);

    // Only the global changes and the window stays the same, so the environment is checked when
    // the message arrives and not when the window is created.
    StudioEnvironment = DefaultStudioEnvironment;
    EXPECT_NE(SendMessageW(Form().Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)), 0);
    testsupport::Pump();
}

TEST_F(EnvironmentWindowTest, TheDefaultEnvironmentSavesWithoutTheQuestion)
{
    ASSERT_TRUE(standin::AddEntry(standin::Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Lib\\machine.bpl",
                                  L"Machine"));
    CreateMainForm();
    ToggleByUser(L"Default only");
    // Set to answer No, so a question would be recorded and would also stop the save, which the
    // last check would notice.
    testsupport::TBoxAnswerer answerer(IDNO);
    Form().btnOk.Click();
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_TRUE(InDefault(PluginList::DisabledPackages, L"D:\\Lib\\default.bpl"));
}

} // namespace
