// Tools > Check Add-ins on the stand-in's real modules: the dialog lists
// each problem with its entry, "Switch Off Failing" switches those entries
// off as pending changes that OK then writes, the failing entries carry
// the findings for their mark and hint, and with nothing wrong the dialog
// says so.
#include "mainformFixture.h"

#include "checks/formCheck.h"
#include "checks/unitAddinWorker.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/boxAnswer.h"
#include "support/modalDriver.h"
#include "support/toolkitSupport.h"

#include <commctrl.h>

#include <algorithm>

using standin::Hive;
using standin::PluginList;

namespace {

// Runs the add-in check against real module files and follows its findings from the dialog to the
// entries, the list's marks and the registry. LayOut writes the modules and their entries and
// creates the window, so a test calls it first. A TModalDriver must then exist before the menu
// click, because the dialog is modal and its callback is where the test reads and presses things.
// What the callback saw is kept in locals and compared after the click returns. InList reads the
// user's registry lists, while Record looks at the entries in memory.
class CheckAddinsTest : public MainFormTest {
protected:
    void TearDown() override
    {
        // The hooks are global, and one test's hook captures an event handle that it closes
        // itself. Without this reset a later test's worker would wait on a dead handle.
        AddinWorkerHooks = {};
        MainFormTest::TearDown();
    }
    // With GoodOnly only AcmeGood260.bpl and AcmeWizard.dll get registry entries, though the whole
    // set of files is laid out. The ASSERT here leaves LayOut alone: the calling test runs on
    // after a failure.
    void LayOut(bool GoodOnly, bool CheckOnLoad = false)
    {
        FEntries = standin::LayOutCheckAddins(Installation().BinDir(), Scratch() + L"\\ThirdParty");
        ASSERT_FALSE(FEntries.empty());
        for (const standin::CheckAddin& entry : FEntries)
            if (!GoodOnly || entry.File.ends_with(L"AcmeGood260.bpl") || entry.File.ends_with(L"AcmeWizard.dll"))
                Add(entry.List, L"", entry.Name, entry.Data);
        // Set before the window is created, since the check on load belongs to the window's start;
        // a later change would miss it.
        Options->SetCheckAddinsOnLoad(CheckOnLoad);
        CreateMainForm();
        Options->SetCloseOnApply(false);
    }
    // Name is the registry value's name: the whole path for a package, the expert's own name for
    // an expert. The data is read but not compared.
    static bool InList(PluginList List, const std::wstring& Name)
    {
        std::wstring data;
        return standin::ReadEntry(Hive::User, List, L"", Name, data);
    }
    std::wstring Folder() const { return Scratch() + L"\\ThirdParty"; }
    // Searches the design time packages only, so an expert gives null. The end of the path is
    // matched and the first hit wins: "AcmeTwice260.bpl" fits both the file in the folder and the
    // one in Copy. The entry still belongs to Plugins.
    const TPlugin* Record(const std::wstring& FileEnd)
    {
        const TPluginGroup& group = Plugins->Groups(pgtDesign);
        for (int index = 0; index < group.Count(); ++index)
            if (group.Items(index)->FileName.view().ends_with(FileEnd))
                return group.Items(index);
        return nullptr;
    }

    // The whole layout, including entries GoodOnly kept out of the registry, so its size equals
    // the list's row count only after LayOut(false).
    std::vector<standin::CheckAddin> FEntries;
};

TEST_F(CheckAddinsTest, SwitchOffFailingThenOkWritesTheFailingEntriesSwitchedOff)
{
    LayOut(false);
    std::vector<std::wstring> shown;
    testsupport::TModalDriver driver(L"TCheckForm", [&](TForm& Form) {
        auto& dialog = static_cast<TCheckForm&>(Form);
        // Copied before the click, while the dialog and its list still exist.
        shown = dialog.ShownLines();
        EXPECT_TRUE(dialog.btnSwitchOff.Enabled());
        dialog.btnSwitchOff.Click();
    });
    Form().mniToolsCheckAddins->Click();
    ASSERT_TRUE(driver.Ran());
    // Ten lines: the eight packages named in the loop below, the second AcmeTwice260.bpl in Copy,
    // and the expert AcmeNoWizard.
    ASSERT_EQ(shown.size(), 10u);
    // A package by its caption (its description), an expert by its name;
    // the details as sentences, and the file's whole path.
    for (const std::wstring& line :
         {L"Stand-in AcmeLost260.bpl\tMissing dependency\tNeeds acmegone260.bpl: not found.\t" + Folder() +
              L"\\AcmeLost260.bpl",
          L"AcmeNoWizard\tNot an expert\tIt does not export the IDE's entry point INITWIZARD0001.\t" + Folder() +
              L"\\AcmeNoWizard.dll"})
        EXPECT_NE(std::ranges::find(shown, line), shown.end()) << testing::PrintToString(shown);
    ASSERT_TRUE(Plugins->Changed());
    EXPECT_TRUE(Form().btnOk.Enabled());
    // The list shows what OK will write: the failing entries' boxes are
    // clear, and the window says how many it switched off.
    EXPECT_FALSE(Form().lstPlugins.Checked(IndexOfCaption(L"Stand-in AcmeLost260.bpl")));
    EXPECT_TRUE(Form().lstPlugins.Checked(IndexOfCaption(L"Stand-in AcmeGood260.bpl")));
    // Counting over the whole list also catches a sound entry switched off by mistake, which the
    // two checks above would miss.
    int unticked = 0;
    for (int item = 0; item < Form().lstPlugins.Count(); ++item)
        unticked += Form().lstPlugins.Checked(item) ? 0 : 1;
    EXPECT_EQ(unticked, 10);
    EXPECT_EQ(Form().Notice(), L"Switched off 10 failing add-ins; OK applies the change");

    testsupport::TBoxAnswerer boxes(IDOK);
    Form().btnOk.Click();
    EXPECT_TRUE(InList(PluginList::KnownPackages, Folder() + L"\\AcmeGood260.bpl"));
    EXPECT_TRUE(InList(PluginList::Experts, L"AcmeWizard"));
    // A switched-off expert keeps its name and moves from the Experts list to the DisabledExperts
    // list.
    EXPECT_TRUE(InList(PluginList::DisabledExperts, L"AcmeNoWizard"));
    for (const wchar_t* failing : {L"Acme64.bpl", L"AcmeChain260.bpl", L"AcmeDupB260.bpl", L"AcmeLost260.bpl",
                                   L"AcmeMissing260.bpl", L"AcmeOld250.bpl", L"AcmePlain260.bpl", L"AcmeRun260.bpl"}) {
        // Both lists are checked, because an entry copied instead of moved would pass the first
        // test alone.
        EXPECT_TRUE(InList(PluginList::DisabledPackages, Folder() + L"\\" + failing)) << testing::PrintToString(failing);
        EXPECT_FALSE(InList(PluginList::KnownPackages, Folder() + L"\\" + failing)) << testing::PrintToString(failing);
    }
    // Of two entries in conflict only one is switched off: AcmeDupB260.bpl goes and
    // AcmeDupA260.bpl stays, and of the two AcmeTwice260.bpl files the one in Copy goes.
    EXPECT_TRUE(InList(PluginList::KnownPackages, Folder() + L"\\AcmeDupA260.bpl"));
    EXPECT_TRUE(InList(PluginList::DisabledPackages, Folder() + L"\\Copy\\AcmeTwice260.bpl"));
    EXPECT_TRUE(InList(PluginList::KnownPackages, Folder() + L"\\AcmeTwice260.bpl"));
}

TEST_F(CheckAddinsTest, TheFailingEntriesCarryTheFindingsAndCloseChangesNothing)
{
    LayOut(false);
    testsupport::TModalDriver driver(L"TCheckForm", [](TForm& Form) {
        static_cast<TCheckForm&>(Form).btnClose.Click();
    });
    Form().mniToolsCheckAddins->Click();
    ASSERT_TRUE(driver.Ran());
    EXPECT_FALSE(Plugins->Changed());
    const TPlugin* lost = nullptr;
    const TPlugin* good = nullptr;
    const TPluginGroup& group = Plugins->Groups(pgtDesign);
    for (int index = 0; index < group.Count(); ++index) {
        if (group.Items(index)->FileName.view().ends_with(L"AcmeLost260.bpl"))
            lost = group.Items(index);
        if (group.Items(index)->FileName.view().ends_with(L"AcmeGood260.bpl"))
            good = group.Items(index);
    }
    ASSERT_TRUE(lost && good);
    // The entry holds kind and detail as one text, where the dialog shows them in two columns with
    // the detail as a sentence.
    EXPECT_EQ(lost->CheckProblems, L"Missing dependency: needs acmegone260.bpl: not found");
    EXPECT_EQ(good->CheckProblems, L"");
}

// On request the dialog checks the switched-off entries too.
TEST_F(CheckAddinsTest, TheDialogChecksSwitchedOffEntriesOnRequest)
{
    LayOut(false);
    TPlugin* lost = const_cast<TPlugin*>(Record(L"AcmeLost260.bpl"));
    ASSERT_NE(lost, nullptr);
    // Switched off before the dialog opens, so that its first listing leaves this entry out.
    Plugins->Groups(pgtDesign).Enable(lost, false);
    std::vector<std::wstring> before, after;
    testsupport::TModalDriver driver(L"TCheckForm", [&](TForm& Form) {
        auto& dialog = static_cast<TCheckForm&>(Form);
        before = dialog.ShownLines();
        dialog.chkSwitchedOff.SetChecked(true);
        // The handler is called directly, so the lines read next already reflect the ticked box.
        dialog.chkSwitchedOffClick();
        after = dialog.ShownLines();
        dialog.btnClose.Click();
    });
    Form().mniToolsCheckAddins->Click();
    // With the switched-off entries listed, each line says the entry's state.
    const std::wstring tail = L"\tMissing dependency\tNeeds acmegone260.bpl: not found.\t" + Folder() +
                              L"\\AcmeLost260.bpl";
    // Without the state column a row runs caption, problem, detail, path; with it, "off" or "on"
    // stands after the caption. The two searches therefore use different texts.
    EXPECT_EQ(std::ranges::find(before, L"Stand-in AcmeLost260.bpl" + tail), before.end());
    EXPECT_NE(std::ranges::find(after, L"Stand-in AcmeLost260.bpl\toff" + tail), after.end())
        << testing::PrintToString(after);
    EXPECT_TRUE(std::ranges::all_of(after, [](const std::wstring& Row) {
        return Row.find(L"\ton\t") != std::wstring::npos || Row.find(L"\toff\t") != std::wstring::npos;
    }));
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(lost->CheckProblems, L"Missing dependency: needs acmegone260.bpl: not found") << "marked as last shown";
}

// The marks: the warning overlay on the failing items only, their tip and
// Properties naming what was found.
TEST_F(CheckAddinsTest, FailingItemsShowTheWarningAndNameTheProblemInTipAndProperties)
{
    LayOut(false);
    testsupport::TModalDriver driver(L"TCheckForm", [](TForm& Form) {
        static_cast<TCheckForm&>(Form).btnClose.Click();
    });
    Form().mniToolsCheckAddins->Click();
    const int lost = IndexOfCaption(L"Stand-in AcmeLost260.bpl");
    const int good = IndexOfCaption(L"Stand-in AcmeGood260.bpl");
    ASSERT_GE(lost, 0);
    ASSERT_GE(good, 0);
    const HWND list = Form().lstPlugins.Handle();
    // The overlay's index sits in bits 8 to 11 of the item state, so index 1 would read as 0x100
    // and an item without an overlay as 0.
    EXPECT_EQ(ListView_GetItemState(list, lost, LVIS_OVERLAYMASK), INDEXTOOVERLAYMASK(PluginWarningOverlay));
    EXPECT_EQ(ListView_GetItemState(list, good, LVIS_OVERLAYMASK), 0u);
    const std::wstring findings = L"Stand-in AcmeLost260.bpl\r\nMissing dependency: needs acmegone260.bpl: not found";
    EXPECT_EQ(Form().lstPlugins.OnGetInfoTip(&Form().lstPlugins, lost), findings);
    EXPECT_EQ(Form().lstPlugins.OnGetInfoTip(&Form().lstPlugins, good), L"");

    std::vector<std::wstring> sheets;
    // Takes the place of the file's property sheet and records the names it was asked for.
    Plugins->Hooks.ShowFileProperties = [&](const TNameList& Files) { sheets.insert(sheets.end(), Files.begin(), Files.end()); };
    // Properties acts on the selection, so exactly one selected item is what makes one box and one
    // sheet the right counts.
    Form().lstPlugins.ClearSelection();
    Form().lstPlugins.SetSelected(lost, true);
    testsupport::TBoxAnswerer boxes(IDOK);
    Form().mniEditItems.Properties->Click();
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].Text, findings);
    EXPECT_EQ(sheets.size(), 1u) << "the file's sheet still follows";
}

// With the option the check runs after the window is shown, on a worker
// that the window does not wait for (held here until the window is up).
TEST_F(CheckAddinsTest, TheOptionChecksOnAWorkerWithoutHoldingUpTheWindow)
{
    // Manual reset: once set it stays set, however often the hook waits on it.
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Installed before LayOut, which creates the window and with it the check. The 30 second limit
    // lets the worker go even if an ASSERT ends the test before SetEvent.
    AddinWorkerHooks.BeforeCheck = [release] { WaitForSingleObject(release, 30000); };
    LayOut(false, true);
    testsupport::Pump();
    EXPECT_TRUE(IsWindowVisible(Form().Handle()));
    const TPlugin* lost = Record(L"AcmeLost260.bpl");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->CheckProblems, L"") << "the window is up before the check is done";
    EXPECT_EQ(Form().lstPlugins.Count(), static_cast<int>(FEntries.size()));

    SetEvent(release);
    const DWORD start = GetTickCount();
    // Pumping keeps the window's thread handling messages while the worker finishes. The unsigned
    // difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms. After a
    // timeout the loop ends and the comparison below fails instead of hanging.
    while (lost->CheckProblems.empty() && GetTickCount() - start < 30000)
        testsupport::Pump();
    CloseHandle(release);
    EXPECT_EQ(lost->CheckProblems, L"Missing dependency: needs acmegone260.bpl: not found");
    EXPECT_EQ(Record(L"AcmeGood260.bpl")->CheckProblems, L"");
    EXPECT_EQ(ListView_GetItemState(Form().lstPlugins.Handle(), IndexOfCaption(L"Stand-in AcmeLost260.bpl"),
                                    LVIS_OVERLAYMASK),
              INDEXTOOVERLAYMASK(PluginWarningOverlay));
}

TEST_F(CheckAddinsTest, WithNothingWrongTheDialogSaysSo)
{
    LayOut(true);
    bool ran = false;
    testsupport::TModalDriver driver(L"TCheckForm", [&](TForm& Form) {
        auto& dialog = static_cast<TCheckForm&>(Form);
        // Noted so that a dialog that never opened fails the test, as the expectations in this
        // callback would then be skipped silently.
        ran = true;
        EXPECT_EQ(dialog.lstProblems.Count(), 0);
        EXPECT_EQ(dialog.lstProblems.EmptyText, NoProblemsText);
        EXPECT_FALSE(dialog.btnSwitchOff.Enabled());
        dialog.btnClose.Click();
    });
    Form().mniToolsCheckAddins->Click();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Plugins->Changed());
}

} // namespace
