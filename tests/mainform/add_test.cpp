// Edit > Add... and dropped .bpl and .dll files on the stand-in's real
// modules: the open dialog (several files, its filter, the folder last
// used), the "Add Add-ins" dialog's lines and defaults, adding as a pending
// change that OK writes, a file already listed shown instead, refusals
// told, and the list showing what was added.
#include "mainformFixture.h"

#include "checks/formAddAddins.h"
#include "common/unitText.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "support/addinFiles.h"
#include "support/boxAnswer.h"
#include "support/modalDriver.h"
#include "support/toolkitSupport.h"

#include <shlobj.h>

#include <algorithm>

using standin::Hive;
using standin::PluginList;

namespace {

// Answers the open dialog as a user would: types the names, then OK (or
// Cancel with no names); notes its file type box. The dialog fills its
// boxes after it is activated: a thread timer, run by its modal loop, acts.
HHOOK GHook = nullptr;
HWND GDialog = nullptr;
UINT_PTR GTimer = 0;
std::wstring GTyped;
std::wstring GFileType;
int GOpenDialogs = 0;

void CALLBACK AnswerNow(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(nullptr, GTimer);
    constexpr int FileTypeCombo = 0x470; // cmb1
    constexpr int FileNameCombo = 0x47C; // cmb13
    constexpr int FileNameEdit = 0x480;  // edt1
    const HWND types = GetDlgItem(GDialog, FileTypeCombo);
    const LRESULT chosen = SendMessageW(types, CB_GETCURSEL, 0, 0);
    wchar_t text[256] = {};
    if (chosen >= 0 && SendMessageW(types, CB_GETLBTEXTLEN, chosen, 0) < 256)
        SendMessageW(types, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
    GFileType = text;
    if (GTyped.empty()) {
        PostMessageW(GDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    if (!SetDlgItemTextW(GDialog, FileNameCombo, GTyped.c_str()))
        SetDlgItemTextW(GDialog, FileNameEdit, GTyped.c_str());
    PostMessageW(GDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

LRESULT CALLBACK AnswerOpenDialog(int Code, WPARAM wParam, LPARAM lParam)
{
    if (Code == HCBT_ACTIVATE && testsupport::ClassName(reinterpret_cast<HWND>(wParam)) == L"#32770") {
        ++GOpenDialogs;
        GDialog = reinterpret_cast<HWND>(wParam);
        GTimer = SetTimer(nullptr, 0, 20, &AnswerNow);
    }
    return CallNextHookEx(GHook, Code, wParam, lParam);
}

class TOpenDialogAnswer {
public:
    explicit TOpenDialogAnswer(const std::wstring& Typed)
    {
        GTyped = Typed;
        GFileType.clear();
        GOpenDialogs = 0;
        GHook = SetWindowsHookExW(WH_CBT, &AnswerOpenDialog, nullptr, GetCurrentThreadId());
    }
    ~TOpenDialogAnswer() { UnhookWindowsHookEx(GHook); }
    TOpenDialogAnswer(const TOpenDialogAnswer&) = delete;
    TOpenDialogAnswer& operator=(const TOpenDialogAnswer&) = delete;
};

int Beeps = 0;
BOOL WINAPI CountBeep(UINT)
{
    ++Beeps;
    return TRUE;
}

class AddAddinsTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        ASSERT_TRUE(testsupport::WriteAddinFiles(Installation().BinDir(), Folder()));
        ASSERT_TRUE(testsupport::WriteModule(In(L"AcmeListed260.bpl"),
                                             testsupport::StandInPackage(L"AcmeListed260.bpl", {"rtl260.bpl"})));
        Add(PluginList::KnownPackages, L"", In(L"AcmeListed260.bpl"), L"Listed");
        Beeps = 0;
        RefuseBeep = CountBeep;
    }
    void TearDown() override
    {
        RefuseBeep = MessageBeep;
        MainFormTest::TearDown();
    }
    std::wstring Folder() const { return Scratch() + L"\\ThirdParty"; }
    std::wstring In(const std::wstring& File) const { return Folder() + L"\\" + File; }
    void Start()
    {
        CreateMainForm();
        Options->SetCloseOnApply(false);
    }
    static bool InUserList(PluginList List, const std::wstring& Name, std::wstring* Data = nullptr)
    {
        std::wstring data;
        const bool found = standin::ReadEntry(Hive::User, List, L"", Name, data);
        if (Data)
            *Data = data;
        return found;
    }
    // Captions of the selected items, in the order shown.
    std::vector<std::wstring> SelectedCaptions()
    {
        std::vector<std::wstring> captions;
        for (int item = Form().lstPlugins.NextSelected(); item >= 0; item = Form().lstPlugins.NextSelected(item))
            captions.push_back(Form().lstPlugins.ItemCaption(item));
        return captions;
    }
    void Ok()
    {
        testsupport::TBoxAnswerer boxes(IDOK);
        Form().btnOk.Click();
    }
};

// Edit > Add...: the open dialog of packages and experts, several files at
// once, starting in the folder last used for it; the dialog's "Add" adds
// them switched on, pending until OK, and shows them selected.
TEST_F(AddAddinsTest, AddFromTheEditMenuAddsTheChosenFilesAsPendingChanges)
{
    Start();
    Options->SetRecentAddPath(Folder());
    std::vector<std::wstring> shown;
    testsupport::TModalDriver driver(L"TAddAddinsForm", [&](TForm& Form) {
        auto& dialog = static_cast<TAddAddinsForm&>(Form);
        shown = dialog.ShownLines();
        dialog.btnAdd.Click();
    });
    {
        TOpenDialogAnswer answer(L"\"AcmeNew260.bpl\" \"AcmeWizard.dll\"");
        Form().mniEditItems.Add->Click();
        EXPECT_EQ(GFileType, L"Packages and experts (*.bpl;*.dll)");
    }
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(shown, (std::vector<std::wstring>{
                         L"[x]\t" + In(L"AcmeNew260.bpl") + L"\tDesign Time Packages\tStand-in AcmeNew260.bpl\t" +
                             NothingFoundText,
                         L"[x]\t" + In(L"AcmeWizard.dll") + L"\tExperts\tAcmeWizard\t" + NothingFoundText}));
    EXPECT_TRUE(Plugins->Changed());
    EXPECT_TRUE(Form().btnOk.Enabled());
    EXPECT_EQ(SelectedCaptions(), (std::vector<std::wstring>{L"Stand-in AcmeNew260.bpl", L"AcmeWizard"}));
    EXPECT_TRUE(Form().lstPlugins.Checked(IndexOfCaption(L"AcmeWizard")));
    EXPECT_TRUE(SameFileName(Options->RecentAddPath(), Folder()));
    EXPECT_FALSE(InUserList(PluginList::KnownPackages, In(L"AcmeNew260.bpl"))) << "pending until OK";

    Ok();
    std::wstring data;
    EXPECT_TRUE(InUserList(PluginList::KnownPackages, In(L"AcmeNew260.bpl"), &data));
    EXPECT_EQ(data, L"Stand-in AcmeNew260.bpl");
    EXPECT_TRUE(InUserList(PluginList::Experts, L"AcmeWizard", &data));
    EXPECT_EQ(data, In(L"AcmeWizard.dll"));
    EXPECT_FALSE(Plugins->Changed());
}

// Each file's line: its group, description and findings; files with
// problems start unchecked, those that cannot be added cannot be checked;
// Cancel adds nothing.
TEST_F(AddAddinsTest, TheDialogsLinesAndDefaults)
{
    Start();
    std::vector<std::wstring> shown, afterTries;
    std::wstring tip;
    testsupport::TModalDriver driver(L"TAddAddinsForm", [&](TForm& Form) {
        auto& dialog = static_cast<TAddAddinsForm&>(Form);
        shown = dialog.ShownLines();
        tip = dialog.lstFiles.OnGetInfoTip(&dialog.lstFiles, 1);
        for (int item = 0; item < dialog.lstFiles.Count(); ++item)
            dialog.lstFiles.SetChecked(item, true);
        afterTries = dialog.ShownLines();
        dialog.btnCancel.Click();
    });
    Form().AddAddins({In(L"AcmeNew260.bpl"), In(L"AcmeLost260.bpl"), In(L"Acme64.bpl"), In(L"AcmeListed260.bpl")});
    ASSERT_TRUE(driver.Ran());
    const std::vector<std::wstring> expected = {
        L"[x]\t" + In(L"AcmeNew260.bpl") + L"\tDesign Time Packages\tStand-in AcmeNew260.bpl\t" + NothingFoundText,
        L"[ ]\t" + In(L"AcmeLost260.bpl") +
            L"\tDesign Time Packages\tStand-in AcmeLost260.bpl\tMissing dependency: needs acmegone260.bpl: not found",
        L"[ ]\t" + In(L"Acme64.bpl") +
            L"\tNot added\t\tThe module is built for another processor (64-bit or other): the IDE cannot load it.",
        L"[ ]\t" + In(L"AcmeListed260.bpl") + L"\tDesign Time Packages\tStand-in AcmeListed260.bpl\t" +
            AlreadyListedText,
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(tip, In(L"AcmeLost260.bpl") + L"\r\nMissing dependency: needs acmegone260.bpl: not found");
    ASSERT_EQ(afterTries.size(), 4u);
    EXPECT_TRUE(afterTries[1].starts_with(L"[x]")) << "a file with problems may be chosen";
    EXPECT_TRUE(afterTries[2].starts_with(L"[ ]")) << "a refused file may not";
    EXPECT_TRUE(afterTries[3].starts_with(L"[ ]")) << "nor one listed already";
    EXPECT_FALSE(Plugins->Changed());
    EXPECT_EQ(IndexOfCaption(L"Stand-in AcmeNew260.bpl"), -1);
}

// A package goes to the IDE packages only on purpose: moved in the dialog,
// OK writes it there.
TEST_F(AddAddinsTest, APackageMovedToTheIdePackagesIsWrittenThere)
{
    Start();
    std::wstring moved, back;
    testsupport::TModalDriver driver(L"TAddAddinsForm", [&](TForm& Form) {
        auto& dialog = static_cast<TAddAddinsForm&>(Form);
        EXPECT_EQ(dialog.btnMove.Caption(), MoveToIdeText);
        dialog.btnMove.Click();
        moved = dialog.ShownLines().front();
        back = dialog.btnMove.Caption();
        dialog.btnAdd.Click();
    });
    Form().AddAddins({In(L"AcmeNew260.bpl")});
    ASSERT_TRUE(driver.Ran());
    EXPECT_NE(moved.find(L"\tIDE Packages\t"), std::wstring::npos) << testing::PrintToString(moved);
    EXPECT_EQ(back, MoveToDesignText);
    Ok();
    EXPECT_TRUE(InUserList(PluginList::KnownIDEPackages, In(L"AcmeNew260.bpl")));
    EXPECT_FALSE(InUserList(PluginList::KnownPackages, In(L"AcmeNew260.bpl")));
}

// With nothing to add there is nothing to ask: a file listed already is
// selected and shown, a refused one is told with its reason.
TEST_F(AddAddinsTest, AListedFileIsShownAndARefusedOneTold)
{
    Start();
    testsupport::TModalDriver driver(L"TAddAddinsForm", [](TForm& Form) { Form.Close(); });
    {
        testsupport::TBoxAnswerer boxes(IDOK);
        Form().AddAddins({In(L"AcmeListed260.bpl")});
        EXPECT_TRUE(boxes.Seen().empty());
    }
    EXPECT_EQ(SelectedCaptions(), std::vector<std::wstring>{L"Stand-in AcmeListed260.bpl"});
    testsupport::TBoxAnswerer boxes(IDOK);
    Form().AddAddins({In(L"Acme64.bpl")});
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].Text,
              In(L"Acme64.bpl") +
                  L"\r\n\r\nThe module is built for another processor (64-bit or other): the IDE cannot load it.");
    EXPECT_FALSE(driver.Ran());
    EXPECT_FALSE(Plugins->Changed());
}

// What is added is shown even where the view hid it: its group comes back
// and a filter that hides it goes.
TEST_F(AddAddinsTest, AnAddedEntryIsShownWhateverTheViewHid)
{
    Start();
    Options->SetPluginGroups({pgtIDE, pgtDesign});
    Plugins->UpdateView(pgtDesign);
    Form().edtFilter.SetText(L"AcmeListed");
    testsupport::Pump();
    testsupport::TModalDriver driver(L"TAddAddinsForm", [](TForm& Form) {
        static_cast<TAddAddinsForm&>(Form).btnAdd.Click();
    });
    Form().AddAddins({In(L"AcmeWizard.dll")});
    ASSERT_TRUE(driver.Ran());
    EXPECT_TRUE(Options->PluginGroups().Contains(pgtExpert));
    EXPECT_EQ(Form().edtFilter.Text(), L"");
    EXPECT_EQ(SelectedCaptions(), std::vector<std::wstring>{L"AcmeWizard"});
}

// Dropped .bpl and .dll files are added as those chosen in the open dialog
// are; anything else dropped with them keeps the drop's old rules.
TEST_F(AddAddinsTest, DroppedPackagesAndExpertsAreAdded)
{
    Start();
    std::vector<std::wstring> shown;
    testsupport::TModalDriver driver(L"TAddAddinsForm", [&](TForm& Form) {
        auto& dialog = static_cast<TAddAddinsForm&>(Form);
        shown = dialog.ShownLines();
        dialog.btnAdd.Click();
    });
    SendMessageW(Form().Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(testsupport::MakeDrop({In(L"AcmeNew260.bpl"), In(L"AcmeWizard.dll")})), 0);
    testsupport::Pump();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(SelectedCaptions(), (std::vector<std::wstring>{L"Stand-in AcmeNew260.bpl", L"AcmeWizard"}));
    EXPECT_EQ(Beeps, 0);

    // A package beside a plugin list file, or one that is not there: refused as before.
    const std::wstring list = Scratch() + L"\\lists.vorpl";
    Plugins->SaveToFile(list);
    for (const std::vector<std::wstring>& names : {std::vector<std::wstring>{In(L"AcmeLost260.bpl"), list},
                                                   std::vector<std::wstring>{In(L"AcmeGone260.bpl")}})
        SendMessageW(Form().Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(testsupport::MakeDrop(names)), 0);
    testsupport::Pump();
    EXPECT_EQ(Beeps, 2);
}

// Ins opens the open dialog, from the list as from the Edit menu, and the
// folder chosen is where it opens next time; the popup has the item too.
TEST_F(AddAddinsTest, InsOpensTheOpenDialogAndThePopupHasTheItem)
{
    Start();
    Options->SetRecentAddPath(Scratch());
    testsupport::TModalDriver driver(L"TAddAddinsForm", [](TForm& Form) {
        static_cast<TAddAddinsForm&>(Form).btnAdd.Click();
    });
    {
        TOpenDialogAnswer answer(In(L"AcmeNew260.bpl"));
        Form().lstPlugins.SetFocus();
        testsupport::PressKey(Form().lstPlugins.Handle(), VK_INSERT);
        testsupport::Pump();
        EXPECT_EQ(GOpenDialogs, 1);
    }
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(SameFileName(Options->RecentAddPath(), Folder()));
    EXPECT_EQ(SelectedCaptions(), std::vector<std::wstring>{L"Stand-in AcmeNew260.bpl"});
    for (const TSelectionMenu* items : {&Form().mniEditItems, &Form().mniPluginsItems}) {
        ASSERT_NE(items->Add, nullptr);
        EXPECT_EQ(PlainCaption(items->Add->Caption), L"Add...");
        EXPECT_EQ(items->Add->ShortCut, VK_INSERT);
    }
}

} // namespace
