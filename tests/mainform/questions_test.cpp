// The questions that keep the user's work: every way of closing the window
// or reading the lists again asks before changes not yet applied are lost.
#include "mainformFixture.h"
#include "startup/unitRegistry.h"

#include "common/unitHandles.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitStartup.h"
#include "support/boxAnswer.h"
#include "support/standinProcesses.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"

using standin::Hive;
using standin::PluginList;

namespace {

const std::wstring DiscardQuestion = L"The changes you have not applied will be lost. Continue?";

enum class TWay { Escape, CloseButton, Cancel, F5, TrayExit };

struct TDiscardCase {
    TWay Way;
    UINT Answer;
};

void PrintTo(const TDiscardCase& Case, std::ostream* Out)
{
    static const char* ways[] = {"Escape", "CloseButton", "Cancel", "F5", "TrayExit"};
    *Out << ways[static_cast<int>(Case.Way)] << (Case.Answer == IDYES ? " Yes" : " No");
}

class DiscardTest : public MainFormTest, public testing::WithParamInterface<TDiscardCase> {
protected:
    void CreateWithChange()
    {
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        CreateMainForm();
        Options->SetShowTrayIcon(false);
        Application.MainForm = &Form();
        ToggleByUser(IndexOfCaption(L"On"));
        ASSERT_TRUE(Plugins->Changed());
    }
    void Press(WORD Key)
    {
        Form().lstPlugins.SetFocus();
        PostMessageW(Form().lstPlugins.Handle(), WM_KEYDOWN, Key, 1);
        testsupport::Pump();
    }
    void Go(TWay Way)
    {
        switch (Way) {
        case TWay::Escape:
            Press(VK_ESCAPE);
            break;
        case TWay::CloseButton:
            SendMessageW(Form().Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            testsupport::Pump();
            break;
        case TWay::Cancel:
            Form().btnCancel.Click();
            break;
        case TWay::F5:
            Press(VK_F5);
            break;
        case TWay::TrayExit:
            Form().mniTrayExit->Click();
            break;
        }
    }
};

TEST_P(DiscardTest, PendingChangesAreLostOnlyAfterTheQuestion)
{
    CreateWithChange();
    testsupport::TBoxAnswerer answerer(GetParam().Answer);
    Go(GetParam().Way);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text, DiscardQuestion);
    EXPECT_EQ(answerer.Seen()[0].Buttons, (std::vector<int>{IDYES, IDNO}));
    const bool yes = GetParam().Answer == IDYES;
    if (GetParam().Way == TWay::F5) {
        // Read again: the entry is on as the registry has it.
        EXPECT_EQ(Plugins->Changed(), !yes);
        EXPECT_EQ(Form().lstPlugins.Checked(IndexOfCaption(L"On")), yes);
        EXPECT_FALSE(QuitPosted());
    } else {
        EXPECT_EQ(QuitPosted(), yes);
        if (!yes) {
            EXPECT_TRUE(IsWindowVisible(Form().Handle()));
            EXPECT_TRUE(Plugins->Changed());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, DiscardTest,
                         testing::Values(TDiscardCase{TWay::Escape, IDYES}, TDiscardCase{TWay::Escape, IDNO},
                                         TDiscardCase{TWay::CloseButton, IDYES},
                                         TDiscardCase{TWay::CloseButton, IDNO}, TDiscardCase{TWay::Cancel, IDYES},
                                         TDiscardCase{TWay::Cancel, IDNO}, TDiscardCase{TWay::F5, IDYES},
                                         TDiscardCase{TWay::F5, IDNO}, TDiscardCase{TWay::TrayExit, IDYES},
                                         TDiscardCase{TWay::TrayExit, IDNO}));

class QuietCloseTest : public DiscardTest {};

// Nothing to lose, or nothing lost: the window goes (or hides) without a word.
TEST_F(QuietCloseTest, WithoutChangesOrToTheTrayNothingIsAsked)
{
    Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
    CreateMainForm();
    Application.MainForm = &Form();
    Options->SetShowTrayIcon(true);
    Options->SetCloseToTray(true);
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TBoxAnswerer answerer(IDNO);
    Press(VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(Form().Handle())) << "closed to the tray";
    EXPECT_TRUE(Plugins->Changed()) << "hidden, not lost";

    Form().Show();
    ToggleByUser(IndexOfCaption(L"On"));
    Options->SetShowTrayIcon(false);
    Press(VK_ESCAPE);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(answerer.Seen().empty());
}

// Pending IDE tweaks go with the window too.
TEST_F(QuietCloseTest, PendingTweaksAloneAskOnClose)
{
    MainFormHooks.ExtrasPending = [] { return true; };
    Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
    CreateMainForm();
    Options->SetShowTrayIcon(false);
    Application.MainForm = &Form();
    testsupport::TBoxAnswerer answerer(IDNO);
    Form().btnCancel.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text, DiscardQuestion);
    EXPECT_FALSE(QuitPosted());
}

// ---- OK's own questions ------------------------------------------------------

class OkQuestionTest : public MainFormTest {
protected:
    void CreateWithEntries()
    {
        Add(PluginList::KnownIDEPackages, L"", Core(), L"Core");
        Add(PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl", L"On");
        CreateMainForm();
        Options->SetCloseOnApply(false);
    }
    static bool InList(PluginList List, const std::wstring& Name)
    {
        std::wstring data;
        return standin::ReadEntry(Hive::User, List, L"", Name, data);
    }
    static std::wstring Core() { return L"D:\\Studio\\coreproide260.bpl"; }
};

// Switching off a package the IDE needs is said by name before anything is
// written; No keeps it pending.
TEST_F(OkQuestionTest, OkNamesTheRequiredPackagesItWouldSwitchOffFirst)
{
    CreateWithEntries();
    ToggleByUser(IndexOfCaption(L"Core"));
    for (UINT answer : {IDNO, IDYES}) {
        testsupport::TBoxAnswerer answerer(answer);
        Form().btnOk.Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].Text,
                  L"These packages are required by the IDE: coreproide260.bpl. Apply anyway?");
        EXPECT_EQ(answerer.Seen()[0].Icon, testsupport::TBoxIcon::Warning);
        EXPECT_EQ(InList(PluginList::DisabledIDEPackages, Core()), answer == IDYES);
        EXPECT_EQ(Plugins->Changed(), answer == IDNO);
    }
    // Switching an ordinary package off asks nothing.
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TBoxAnswerer quiet(IDNO);
    Form().btnOk.Click();
    EXPECT_TRUE(quiet.Seen().empty());
    EXPECT_TRUE(InList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
}

struct TRunningCase {
    UINT Answer;
    bool Applied;
};

class RunningStudioTest : public OkQuestionTest, public testing::WithParamInterface<TRunningCase> {};

// With the stand-in IDE running: Yes waits until it is closed, No applies
// anyway and "OK and Run" brings the running IDE forward rather than
// starting a second one, Cancel changes nothing.
TEST_P(RunningStudioTest, OkAsksWhileTheIdeRunsAndNeverStartsASecondOne)
{
    CreateWithEntries();
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TRunningStandinIde studio(Installation().BinDir());
    ASSERT_TRUE(studio.Ok());
    const std::size_t startsBefore = standin::ReadBdsStarts(Installation().BinDir()).size();
    testsupport::TBoxAnswerer answerer(std::vector<UINT>{GetParam().Answer, IDOK});
    answerer.OnShow = [&](HWND) {
        // Asked to close the IDE: the user does, then answers OK.
        if (answerer.Seen().size() == 2)
            testsupport::CloseStudioWindow(studio.Window());
    };
    Form().btnDelphi.Click();
    ASSERT_GE(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text,
              L"RAD Studio is running; it will see these changes only after a restart. Close it first?");
    EXPECT_EQ(answerer.Seen()[0].Buttons, (std::vector<int>{IDCANCEL, IDYES, IDNO}));
    EXPECT_EQ(answerer.Seen().size(), GetParam().Answer == IDYES ? 2u : 1u);
    EXPECT_EQ(InList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"), GetParam().Applied);
    EXPECT_EQ(Plugins->Changed(), !GetParam().Applied);
    if (GetParam().Answer == IDYES) {
        // Closed first, so the IDE starts anew on the lists just written.
        const HWND started = testsupport::WaitForStudioWindow();
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(standin::ReadBdsStarts(Installation().BinDir()).size() - startsBefore, 1u);
        testsupport::CloseStudioWindow(started);
    } else {
        Sleep(300); // a start would have been recorded by now
        const std::size_t started = standin::ReadBdsStarts(Installation().BinDir()).size() - startsBefore;
        EXPECT_EQ(started, 0u) << "never a second IDE beside the running one";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RunningStudioTest,
                         testing::Values(TRunningCase{IDYES, true}, TRunningCase{IDNO, true},
                                         TRunningCase{IDCANCEL, false}));

// The IDE writes its lists when it closes: what it writes while OK waits
// for it stays, and the machine key is parked with what it holds then.
TEST_F(OkQuestionTest, WhatTheClosingIdeWritesWhileOkWaitsIsNotUndone)
{
    ASSERT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\m.bpl", L"M"));
    CreateWithEntries();
    ToggleByUser(IndexOfCaption(L"On"));
    testsupport::TRunningStandinIde studio(Installation().BinDir());
    ASSERT_TRUE(studio.Ok());
    testsupport::TBoxAnswerer answerer(std::vector<UINT>{IDYES, IDOK});
    answerer.OnShow = [&](HWND) {
        // Asked to close the IDE: it writes its lists as it goes.
        if (answerer.Seen().size() != 2)
            return;
        ASSERT_TRUE(standin::AddEntry(Hive::User, PluginList::KnownPackages, L"", L"D:\\Lib\\closing.bpl",
                                      L"Written by the closing IDE"));
        ASSERT_TRUE(standin::AddEntry(Hive::Machine, PluginList::KnownPackages, L"", L"D:\\Machine\\late.bpl",
                                      L"Late"));
        testsupport::CloseStudioWindow(studio.Window());
    };
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_TRUE(InList(PluginList::DisabledPackages, L"D:\\Lib\\on.bpl"));
    EXPECT_TRUE(InList(PluginList::KnownPackages, L"D:\\Lib\\closing.bpl"));
    // Parked with the rest of the machine's list, as it was when OK wrote.
    TRegKey parked;
    ASSERT_TRUE(RegOpenKeyRead(HKEY_LOCAL_MACHINE, L"Software\\D101Vorlane\\Known Packages", parked));
    EXPECT_TRUE(RegValueExists(parked, L"D:\\Machine\\late.bpl"));
    EXPECT_GE(IndexOfCaption(L"Late"), 0);
    EXPECT_GE(IndexOfCaption(L"Written by the closing IDE"), 0) << "the window shows the lists as they are";
    EXPECT_FALSE(Plugins->Changed());
}

// Remove And > Delete File names the files it will delete, and they go to
// the Recycle Bin (watched through its seam) when OK applies.
TEST_F(OkQuestionTest, DeleteFileNamesTheFilesAndOkRecyclesThem)
{
    const std::wstring file = Scratch() + L"\\gone260.bpl";
    { TOwnedFile made(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); }
    Add(PluginList::KnownPackages, L"", file, L"Gone");
    Add(PluginList::KnownPackages, L"", L"D:\\Lib\\nowhere.bpl", L"Nowhere");
    CreateMainForm();
    Options->SetCloseOnApply(false);
    std::vector<std::wstring> recycled;
    Plugins->Hooks.RecycleFile = [&](const std::wstring& Name) {
        recycled.push_back(Name);
        return true;
    };
    TListView& list = Form().lstPlugins;
    list.ClearSelection();
    list.SetSelected(IndexOfCaption(L"Gone"), true);
    list.SetSelected(IndexOfCaption(L"Nowhere"), true);
    {
        testsupport::TBoxAnswerer answerer({IDNO, IDYES});
        Form().mniEditItems.RemoveAndDeleteFile->Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
        // Only the file that is there is named.
        EXPECT_EQ(answerer.Seen()[0].Text,
                  L"Remove the selected plugins and move their files to the Recycle Bin?\r\n\r\n" + file);
        EXPECT_EQ(IndexOfCaption(L"Gone") >= 0, true) << "No removes nothing";
        Form().mniEditItems.RemoveAndDeleteFile->Click();
    }
    EXPECT_EQ(IndexOfCaption(L"Gone"), -1);
    EXPECT_TRUE(recycled.empty()) << "nothing is deleted before OK";
    testsupport::TBoxAnswerer quiet(IDOK);
    Form().btnOk.Click();
    // Each removed entry's file, the one that is not there too (it counts as gone).
    EXPECT_EQ(recycled, (std::vector<std::wstring>{file, L"D:\\Lib\\nowhere.bpl"}));
    EXPECT_FALSE(InList(PluginList::KnownPackages, file));
}

// The Delete key removes without touching files and asks the plain question.
TEST_F(OkQuestionTest, TheDeleteKeyAsksThePlainQuestion)
{
    CreateWithEntries();
    Form().lstPlugins.ClearSelection();
    Form().lstPlugins.SetSelected(IndexOfCaption(L"On"), true);
    testsupport::TBoxAnswerer answerer(IDYES);
    Form().lstPlugins.SetFocus();
    PostMessageW(Form().lstPlugins.Handle(), WM_KEYDOWN, VK_DELETE, 1);
    testsupport::Pump();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text, L"Are you sure you want to remove the selected plugins?");
    EXPECT_EQ(IndexOfCaption(L"On"), -1);
}

// A second start hands over a file: the running window opens it itself,
// asking first when it has changes pending.
TEST_F(OkQuestionTest, AHandedOverFileOpensHereAfterTheQuestion)
{
    CreateWithEntries();
    const std::wstring file = Scratch() + L"\\handed.vorpl";
    Plugins->SaveToFile(file);
    Plugins->RevertToRegistry();
    ToggleByUser(IndexOfCaption(L"On"));
    for (UINT answer : {IDNO, IDYES}) {
        std::wstring text = file;
        COPYDATASTRUCT request{};
        request.cbData = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        request.lpData = text.data();
        ASSERT_EQ(SendMessageW(Form().Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)), HandOverTaken);
        testsupport::TBoxAnswerer answerer(answer);
        testsupport::Pump();
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].Text, DiscardQuestion);
        EXPECT_EQ(Plugins->FileName(), answer == IDYES ? file : L"");
    }
}

} // namespace
