// The tools dialogs driven in-process: the list dialog shown on its own (and
// modally where closing matters), the add and edit dialog driven from inside
// its modal loop, message boxes answered by the hook.
#include "toolsFixture.h"

#include "common/unitText.h"
#include "modalDriver.h"
#include "settings/unitOptions.h"
#include "startup/unitStudio.h"
#include "support/boxAnswer.h"
#include "support/settingsBytes.h"
#include "support/toolkitSupport.h"
#include "tools/formTool.h"
#include "tools/formTools.h"

#include <windows.h>
#include <shlobj.h>

using toolstest::TModalDriver;

namespace {

constexpr DWORD Patience = 30000; // ms; only a hang comes near it

} // namespace

// Gives each test its own options, an owner window and helpers that drive the list dialog held in
// FForm. Most helpers use FForm directly, so ShowForm has to come before them. Tests that need the
// dialog's own modal loop call ShowToolsDialog instead and leave FForm empty.
class ToolsDialogTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        FOptions = std::make_unique<testsupport::TTestOptions>();
        FOwner = CreateForm<TForm>(nullptr, TFormArgs{.Caption = L"Owner", .DesignClientWidth = 500,
                                                      .DesignClientHeight = 400});
        ASSERT_TRUE(FOwner);
        FOwner->Show();
    }
    void TearDown() override
    {
        // The reverse of the order of creation: the list dialog goes before the window that owns
        // it. The pump then handles messages still waiting while the options exist.
        FForm.reset();
        FOwner.reset();
        testsupport::Pump();
        FOptions.reset();
        ToolsTest::TearDown();
    }

    // A stored list of these entries, loaded as ExternalTools.
    TExternalTools& UseTools(const std::vector<TToolData>& Entries)
    {
        WriteToolsValue(testsupport::Checked(testsupport::Concat({testsupport::Int32Bytes(1),
                                                                  testsupport::Int32Bytes(0)})));
        TExternalTools& tools = LoadTools();
        for (const TToolData& data : Entries)
            tools.Add(data);
        // Saving leaves the list unchanged in the sense of Changed(), which is where the tests
        // that watch that flag have to start.
        tools.Save();
        return tools;
    }

    // The list dialog shown without a modal loop of its own.
    TToolsForm& ShowForm()
    {
        FForm = CreateForm<TToolsForm>(FOwner.get());
        // Not an ASSERT, because those return without a value and work only in functions that
        // return void.
        EXPECT_TRUE(FForm);
        FForm->Show();
        testsupport::Pump();
        return *FForm;
    }

    // Selects exactly one entry, or none when Index is negative. The item also gets the focus,
    // because the arrow keys move from the focused item.
    void Select(int Index)
    {
        FForm->lstTools.ClearSelection();
        if (Index >= 0) {
            FForm->lstTools.SetSelected(Index, true);
            FForm->lstTools.SetItemFocused(Index);
        }
        WaitForButtons();
    }
    // The buttons follow a selection change once its timer fired.
    static void WaitForButtons()
    {
        // Pumps for 150 ms in steps of 10, since a plain Sleep would never dispatch the timer
        // message. The unsigned difference stays right when the tick count wraps around to zero.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 150; Sleep(10))
            testsupport::Pump();
    }

    // Presses a key in the list, with Ctrl held down if asked. A posted key message does not
    // change the keyboard state of the thread, so Ctrl has to be set there by hand.
    void Key(WORD Key, bool Control = false)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        // The high bit, 0x80, means that the key is down.
        keys[VK_CONTROL] = Control ? 0x80 : 0;
        SetKeyboardState(keys);
        FForm->lstTools.SetFocus();
        PostMessageW(FForm->lstTools.Handle(), WM_KEYDOWN, Key, 1);
        testsupport::Pump();
        // Ctrl is released only after the pump, because the state is read while the message is
        // handled. Left set, it would turn later plain keys into Ctrl combinations.
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }

    // Captions in list order, and the same from the program-wide list.
    std::vector<std::wstring> ListCaptions()
    {
        std::vector<std::wstring> captions;
        for (int i = 0; i < FForm->lstTools.Count(); ++i)
            captions.push_back(FForm->lstTools.ItemCaption(i));
        return captions;
    }
    static std::vector<std::wstring> ToolCaptions()
    {
        std::vector<std::wstring> captions;
        // Separators come out as "-" here but as a line of dashes in ListCaptions, so the two
        // results can be compared directly only for a list without separators.
        for (int i = 0; i < ExternalTools->Count(); ++i)
            captions.push_back(ExternalTools->GetItem(i)->Data.Separator ? L"-"
                                                                          : ExternalTools->GetItem(i)->Data.Caption);
        return captions;
    }
    // Edit, Delete, Move Up, Move Down.
    std::vector<bool> Buttons()
    {
        return {FForm->btnEdit.Enabled(), FForm->btnDelete.Enabled(), FForm->btnMoveUp.Enabled(),
                FForm->btnMoveDown.Enabled()};
    }
    // Enable, Disable, Edit, Delete, Move Up, Move Down.
    std::vector<bool> PopupStates()
    {
        // Runs the popup's handler first, because the item states are those of its last opening
        // and not of the current selection.
        FForm->mnuTools.DoPopup();
        return {FForm->mniToolsEnable->Enabled, FForm->mniToolsDisable->Enabled, FForm->mniToolsEdit->Enabled,
                FForm->mniToolsDelete->Enabled,  FForm->mniToolsMoveUp->Enabled,  FForm->mniToolsMoveDown->Enabled};
    }

    // Replaces the whole text and does not add to it, so an empty string clears the edit.
    static void Type(TEdit& Edit, const std::wstring& Text) { Edit.SetText(Text); }
    // A key pressed in a control of the add or edit dialog.
    static void PostKey(TControl& Control, WORD Key)
    {
        Control.SetFocus();
        // Posted and not sent, so the key is taken from the queue by the dialog's loop, where
        // Enter and Escape can act on the dialog.
        PostMessageW(Control.Handle(), WM_KEYDOWN, Key, 1);
    }

    TFormPtr<TForm> FOwner;
    TFormPtr<TToolsForm> FForm;
    std::unique_ptr<testsupport::TTestOptions> FOptions;
};

TEST_F(ToolsDialogTest, ButtonsAndPopupFollowTheSelectionAndCheckBoxesSwitchToolsOff)
{
    UseTools({Tool(L"Alpha", L"a.exe"), Separator(), Tool(L"Beta", L"b.exe", L"", L"", false)});
    TToolsForm& form = ShowForm();
    EXPECT_EQ(form.Caption(), L"External Tools");
    const std::wstring line = form.SeparatorCaption();
    ASSERT_GT(line.size(), 3u);
    EXPECT_EQ(line.find_first_not_of(L'\x2014'), std::wstring::npos) << "em dashes only";
    EXPECT_EQ(ListCaptions(), (std::vector<std::wstring>{L"Alpha", line, L"Beta"}));
    // A separator has a check box as well, and it starts out checked.
    EXPECT_EQ((std::vector<bool>{form.lstTools.Checked(0), form.lstTools.Checked(1), form.lstTools.Checked(2)}),
              (std::vector<bool>{true, true, false}));

    // The two image buttons tell what they do.
    EXPECT_EQ(form.btnMoveUp.Hint, L"Move Up");
    EXPECT_EQ(form.btnMoveDown.Hint, L"Move Down");

    // Nothing selected: only Add.
    EXPECT_TRUE(form.btnAdd.Enabled());
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(PopupStates(), (std::vector<bool>{false, false, false, false, false, false}));
    EXPECT_TRUE(form.mniToolsAdd->Enabled);

    Select(0);
    // The first entry cannot move up. With three entries, only the middle one can go both ways.
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true}));
    // Alpha is on, so the popup offers Disable and not Enable. Beta below is off and gets the
    // opposite.
    EXPECT_EQ(PopupStates(), (std::vector<bool>{false, true, true, true, false, true}));
    Select(1);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true, true})) << "a separator cannot be edited";
    Select(2);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(PopupStates(), (std::vector<bool>{true, false, true, true, true, false}));

    // Enable from the popup, then a check box cleared as a click does it.
    form.mniToolsEnable->Click();
    EXPECT_TRUE(ExternalTools->GetItem(2)->Data.Enabled);
    EXPECT_TRUE(form.lstTools.Checked(2));
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    // In a list with check boxes, state image 1 is the empty box and 2 the checked one. The
    // message names item 0 while Beta is selected, so it must switch off Alpha and leave the
    // selection alone.
    state.state = INDEXTOSTATEIMAGEMASK(1);
    form.lstTools.Perform(LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    EXPECT_FALSE(ExternalTools->GetItem(0)->Data.Enabled);
    EXPECT_TRUE(ExternalTools->Changed());
    form.mniToolsDisable->Click(); // Beta, still selected
    EXPECT_FALSE(ExternalTools->GetItem(2)->Data.Enabled);
    EXPECT_FALSE(form.lstTools.Checked(2));
}

TEST_F(ToolsDialogTest, AddingAToolTakesTrimmedTextsAndASeparatorTakesNone)
{
    UseTools({Tool(L"Alpha", L"a.exe")});
    TToolsForm& form = ShowForm();
    TModalDriver driver;
    std::vector<bool> seen;
    // Registered before the click, because btnAdd.Click returns only after the dialog has closed.
    // The callback runs inside that modal loop.
    driver.When<TToolForm>([&](TToolForm& tool) {
        EXPECT_EQ(tool.Caption(), L"Add Tool");
        // Both buttons are read before anything is typed, and these are the first two of the five
        // values in seen.
        seen = {tool.btnOk.Enabled(), tool.btnTest.Enabled()};
        Type(tool.edtCaption, L"   ");
        Type(tool.edtCommand, L"x.exe");
        seen.push_back(tool.btnOk.Enabled()); // a blank title
        Type(tool.edtCaption, L" My Tool\t");
        Type(tool.edtDirectory, L"  C:\\Temp ");
        Type(tool.edtParameters, L" -a  \"b c\" ");
        seen.push_back(tool.btnOk.Enabled());
        seen.push_back(tool.btnTest.Enabled());
        // Comes last, since handling this key closes the dialog.
        PostKey(tool.edtParameters, VK_RETURN); // Enter presses OK
    });
    form.btnAdd.Click();
    ASSERT_TRUE(driver.AllDone());
    // In order: OK and Test with empty edits, OK with a title of blanks, then OK and Test with
    // everything filled in.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, true, true}));
    ASSERT_EQ(ExternalTools->Count(), 2);
    // Only the ends are trimmed. The two blanks inside the parameters and the quotes stay as
    // typed.
    EXPECT_EQ(ExternalTools->GetItem(1)->Data, Tool(L"My Tool", L"x.exe", L"C:\\Temp", L"-a  \"b c\""));
    EXPECT_EQ(ListCaptions(), (std::vector<std::wstring>{L"Alpha", L"My Tool"}));
    EXPECT_TRUE(form.lstTools.Selected(1)) << "the new entry is selected";
    EXPECT_TRUE(form.lstTools.Checked(1));

    // A separator: the texts typed before play no part.
    driver.When<TToolForm>([&](TToolForm& tool) {
        Type(tool.edtCaption, L"Gone");
        // BM_CLICK makes the check box toggle and notify its parent as a mouse click does. Setting
        // only its check state would not send that notification.
        SendMessageW(tool.shkSeparator.Handle(), BM_CLICK, 0, 0);
        seen = {tool.edtCaption.Enabled(), tool.edtCommand.Enabled(), tool.btnCommand.Enabled(),
                tool.edtDirectory.Enabled(), tool.btnDirectory.Enabled(), tool.edtParameters.Enabled(),
                tool.btnOk.Enabled(), tool.btnTest.Enabled(), tool.btnCancel.Enabled()};
        tool.btnOk.Click();
    });
    form.btnAdd.Click();
    ASSERT_TRUE(driver.AllDone());
    // With the separator box checked only OK and Cancel are left, the seventh and the ninth value.
    // There is nothing to start, so Test is off too.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, false, false, false, true, false, true}));
    ASSERT_EQ(ExternalTools->Count(), 3);
    EXPECT_EQ(ExternalTools->GetItem(2)->Data, Separator(true));
    EXPECT_EQ(form.lstTools.ItemCaption(2), form.SeparatorCaption());

    // Escape cancels: nothing is added.
    driver.When<TToolForm>([&](TToolForm& tool) {
        Type(tool.edtCaption, L"Never");
        // Title and command are both filled in, so OK could have added this entry. Only the Escape
        // key keeps it out.
        Type(tool.edtCommand, L"never.exe");
        PostKey(tool.edtCommand, VK_ESCAPE);
    });
    form.btnAdd.Click();
    ASSERT_TRUE(driver.AllDone());
    EXPECT_EQ(ExternalTools->Count(), 3);
}

TEST_F(ToolsDialogTest, EditingChangesTheEntryOnlyOnOk)
{
    UseTools({Tool(L"Alpha", L"a.exe", L"C:\\A", L"-a"), Separator()});
    TToolsForm& form = ShowForm();
    ASSERT_FALSE(ExternalTools->Changed());
    Select(0);
    TModalDriver driver;
    std::vector<std::wstring> texts;
    // Starts as true, so the check below can pass only if the callback really ran and stored
    // false.
    bool separatorEnabled = true;
    driver.When<TToolForm>([&](TToolForm& tool) {
        texts = {tool.Caption(), tool.edtCaption.Text(), tool.edtCommand.Text(), tool.edtDirectory.Text(),
                 tool.edtParameters.Text()};
        separatorEnabled = tool.shkSeparator.Enabled();
        // Changed before Escape, so the test would notice if typing alone reached the entry.
        Type(tool.edtParameters, L"-changed");
        PostKey(tool.edtParameters, VK_ESCAPE);
    });
    Key(VK_RETURN); // Enter on the list edits
    ASSERT_TRUE(driver.AllDone());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Edit Tool", L"Alpha", L"a.exe", L"C:\\A", L"-a"}));
    EXPECT_FALSE(separatorEnabled);
    EXPECT_EQ(ExternalTools->GetItem(0)->Data.Parameters, L"-a");
    EXPECT_FALSE(ExternalTools->Changed());

    // OK with the same texts changes nothing either.
    driver.When<TToolForm>([&](TToolForm& tool) { tool.btnOk.Click(); });
    form.btnEdit.Click();
    ASSERT_TRUE(driver.AllDone());
    EXPECT_FALSE(ExternalTools->Changed());

    driver.When<TToolForm>([&](TToolForm& tool) {
        // The trailing blank is trimmed when editing too, giving "Alpha 2". The emptied parameters
        // are stored as empty and do not fall back to "-a".
        Type(tool.edtCaption, L"Alpha 2 ");
        Type(tool.edtParameters, L"");
        tool.btnOk.Click();
    });
    form.btnEdit.Click();
    ASSERT_TRUE(driver.AllDone());
    EXPECT_EQ(ExternalTools->GetItem(0)->Data, Tool(L"Alpha 2", L"a.exe", L"C:\\A", L""));
    EXPECT_EQ(form.lstTools.ItemCaption(0), L"Alpha 2");
    EXPECT_TRUE(ExternalTools->Changed());

    // A separator has nothing to edit: no dialog opens.
    Select(1);
    const int done = driver.Done();
    // Should a dialog open after all, this callback cancels it, so the test fails on the count
    // below and does not hang in a modal loop.
    driver.When<TToolForm>([&](TToolForm& tool) { tool.btnCancel.Click(); });
    form.btnEdit.Click();
    Key(VK_RETURN);
    EXPECT_EQ(driver.Done(), done) << "an edit dialog opened for a separator";
}

TEST_F(ToolsDialogTest, MovingStopsAtBothEndsAndCtrlIsNeededOnTheKeys)
{
    UseTools({Tool(L"A", L"a.exe"), Tool(L"B", L"b.exe"), Tool(L"C", L"c.exe")});
    TToolsForm& form = ShowForm();
    Select(0);
    Key(VK_UP, true);
    EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"A", L"B", L"C"})) << "Ctrl+Up on the first";
    EXPECT_FALSE(ExternalTools->Changed());
    // Entry A trades places with B and keeps the selection, so the button click after it moves A
    // again: B A C, then B C A.
    Key(VK_DOWN, true);
    EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    form.btnMoveDown.Click();
    EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"B", L"C", L"A"}));
    // The list view and the program-wide list are changed separately from each other's view, so
    // both are compared after a move.
    EXPECT_EQ(ListCaptions(), ToolCaptions());
    EXPECT_TRUE(form.lstTools.Selected(2));
    // Read without WaitForButtons, so the move itself has to bring the buttons up to date.
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, false})) << "at the end";
    // A is last now. Neither the button nor Ctrl+Down may move it or wrap it around to the top.
    form.btnMoveDown.Click();
    Key(VK_DOWN, true);
    EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"B", L"C", L"A"}));
    form.mniToolsMoveUp->Click();
    EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    // Up without Ctrl only moves the selection.
    Key(VK_UP);
    // Key only pumps once, while the buttons follow a plain selection change by timer.
    WaitForButtons();
    EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    EXPECT_TRUE(form.lstTools.Selected(0));
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(ListCaptions(), ToolCaptions());
}

TEST_F(ToolsDialogTest, DeletingAToolNeedsConfirmationASeparatorDoesNot)
{
    UseTools({Tool(L"A", L"a.exe"), Separator(), Tool(L"B", L"b.exe")});
    TToolsForm& form = ShowForm();
    Select(0);
    {
        // Each answerer lives in its own block, so it is gone before the next one with another
        // answer is set up.
        testsupport::TBoxAnswerer answerer(IDNO);
        Key(VK_DELETE);
        ASSERT_EQ(answerer.Seen().size(), 1u);
        // The Del key only asks. After No, all three entries must still be there.
        EXPECT_EQ(answerer.Seen()[0].Text, L"Are you sure you want to delete the selected tool?");
        EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"A", L"-", L"B"}));
    }
    {
        testsupport::TBoxAnswerer answerer(IDYES);
        form.btnDelete.Click();
        EXPECT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"-", L"B"}));
        EXPECT_EQ(ListCaptions().size(), 2u);
    }
    // With A deleted, the separator has moved up to index 0.
    Select(0);
    // Answers No, so if a box did appear the separator would stay and the checks below would fail.
    testsupport::TBoxAnswerer answerer(IDNO);
    form.mniToolsDelete->Click();
    EXPECT_TRUE(answerer.Seen().empty()) << "a separator goes at once";
    EXPECT_EQ(ToolCaptions(), (std::vector<std::wstring>{L"B"}));
    EXPECT_EQ(ListCaptions(), (std::vector<std::wstring>{L"B"}));
}

TEST_F(ToolsDialogTest, TheTestButtonStartsWhatIsTypedWithoutAddingIt)
{
    Install(true, true);
    UseTools({});
    // Taken before the dialog opens, to compare with after the test run of the tool.
    const int count = ExternalTools->Count();
    TToolsForm& form = ShowForm();
    const std::wstring work = Scratch() + L"\\Test Work";
    ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));
    TModalDriver driver;
    std::vector<testsupport::TSeenBox> boxes;
    bool stayedOpen = false;
    HWND studio = nullptr;
    driver.When<TToolForm>([&](TToolForm& tool) {
        Type(tool.edtCaption, L"Try");
        // Blanks around the command must not keep it from starting, although nothing has gone
        // through OK yet.
        Type(tool.edtCommand, L" " + Installation().BinDir() + L"\\bds.exe ");
        Type(tool.edtDirectory, work);
        Type(tool.edtParameters, L"-pDelphi \"with space\"");
        tool.btnTest.Click();
        // The program starts in a process of its own, so its window is awaited, for up to
        // Patience. Failure is not asserted in here: leaving the callback early would skip the
        // Cancel at its end and keep the modal loop running.
        for (DWORD start = GetTickCount(); !studio && GetTickCount() - start < Patience; Sleep(20))
            studio = FindWindowW(L"TAppBuilder", nullptr);
        // A command that cannot start: the box, and the dialog stays.
        testsupport::TBoxAnswerer answerer(IDOK);
        Type(tool.edtCommand, Scratch() + L"\\missing.exe");
        tool.btnTest.Click();
        // Copied out, because the answerer ends with the callback while the checks follow after
        // the dialog has closed.
        boxes = answerer.Seen();
        stayedOpen = IsWindowVisible(tool.Handle()) && tool.IsModal();
        tool.btnCancel.Click();
    });
    form.btnAdd.Click();
    ASSERT_TRUE(driver.AllDone());
    ASSERT_NE(studio, nullptr);
    const std::vector<standin::BdsStart> starts = standin::ReadBdsStarts(Installation().BinDir());
    ASSERT_EQ(starts.size(), 1u);
    // Only the end is compared: the parameters must arrive unchanged, quotes included, whatever
    // the form of the program path before them.
    EXPECT_TRUE(starts[0].CommandLine.ends_with(L" -pDelphi \"with space\"")) << testing::PrintToString(starts[0].CommandLine);
    EXPECT_EQ(ExternalTools->Count(), count) << "testing adds nothing";
    ASSERT_EQ(boxes.size(), 1u);
    // The box names the command, then a blank line. The text after that is left unchecked.
    EXPECT_TRUE(boxes[0].Text.starts_with(Scratch() + L"\\missing.exe\r\n\r\n"));
    EXPECT_TRUE(stayedOpen);

    DWORD process = 0;
    GetWindowThreadProcessId(studio, &process);
    // Opened before the window is asked to close, since a process ID says nothing reliable once
    // its process has ended. SYNCHRONIZE is all the wait needs.
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    PostMessageW(studio, WM_CLOSE, 0, 0);
    if (handle) {
        // Waits for the end of the process, so its window cannot be found by a later search for
        // the same class.
        EXPECT_EQ(WaitForSingleObject(handle, Patience), WAIT_OBJECT_0);
        CloseHandle(handle);
    }
}

TEST_F(ToolsDialogTest, ClosingWritesTheListOnlyWhenItChanged)
{
    UseTools({Tool(L"A", L"a.exe"), Tool(L"B", L"b.exe")});
    // Removed behind the list's back: only a write brings it back.
    DeleteToolsValue();
    TModalDriver driver;
    driver.When<TToolsForm>([&](TToolsForm& form) {
        form.lstTools.SetFocus();
        PostMessageW(form.lstTools.Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    });
    // Returns only when the dialog has closed, so the driver has to be set up before it.
    ShowToolsDialog(*FOwner);
    ASSERT_TRUE(driver.AllDone());
    TBytes stored;
    EXPECT_FALSE(ReadToolsValue(stored)) << "closed without a change";

    driver.When<TToolsForm>([&](TToolsForm& form) {
        form.lstTools.SetSelected(1, true);
        // Opening the popup computes its states for the entry just selected, without waiting for
        // the timer that serves the buttons.
        form.mnuTools.DoPopup();
        form.mniToolsDisable->Click();
        form.btnClose.Click();
    });
    ShowToolsDialog(*FOwner);
    ASSERT_TRUE(driver.AllDone());
    ASSERT_TRUE(ReadToolsValue(stored)) << "closing wrote the change";
    // Drops the list in memory, so the one loaded next shows what was stored.
    FreeTools();
    TExternalTools& tools = LoadTools();
    ASSERT_EQ(tools.Count(), 2);
    EXPECT_FALSE(tools.GetItem(1)->Data.Enabled);
}

namespace {

// Global, because the replaced call is a plain function pointer and has no place for a context.
std::vector<std::pair<HWND, DWORD>> AutoCompleteCalls;

// Has the parameters of SHAutoComplete but only notes the call. S_OK lets the dialog go on as if
// it had worked.
HRESULT WINAPI RecordAutoComplete(HWND Edit, DWORD Flags)
{
    AutoCompleteCalls.emplace_back(Edit, Flags);
    return S_OK;
}

} // namespace

TEST_F(ToolsDialogTest, TheEditsAskForAutoCompleteAndTheDialogWorksWithoutIt)
{
    UseTools({});
    // The vector outlives a single test, so earlier calls have to go first.
    AutoCompleteCalls.clear();
    const TAutoCompleteCall saved = AutoCompleteCall;
    AutoCompleteCall = RecordAutoComplete;
    TFormPtr<TToolForm> tool = CreateForm<TToolForm>(FOwner.get());
    // Put back before the first check, since a failing ASSERT leaves the test at once and would
    // keep the recorder in place for the tests after it.
    AutoCompleteCall = saved;
    ASSERT_TRUE(tool);
    // The order counts as well: command, directory, parameters. Only the directory edit is limited
    // to file system paths.
    EXPECT_EQ(AutoCompleteCalls, (std::vector<std::pair<HWND, DWORD>>{
                                     {tool->edtCommand.Handle(), DWORD(SHACF_DEFAULT)},
                                     {tool->edtDirectory.Handle(), DWORD(SHACF_FILESYS_ONLY)},
                                     {tool->edtParameters.Handle(), DWORD(SHACF_DEFAULT)}}));
    EXPECT_EQ(GetWindow(tool->Handle(), GW_OWNER), FOwner->Handle());
}

TEST_F(ToolsDialogTest, ThePickersFillCommandAndDirectoryAndRememberTheFolder)
{
    UseTools({});
    const std::wstring folder = Scratch() + L"\\Picked";
    const std::wstring program = folder + L"\\tool.exe";
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
    // An empty file is enough for the picker to find. The handle is closed at once so that the
    // file is not held open.
    CloseHandle(CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    // The folder picker starts at the command's folder when no directory is typed.
    TFormPtr<TToolForm> tool = CreateForm<TToolForm>(FOwner.get());
    ASSERT_TRUE(tool);
    // Chooses between adding and editing before the dialog is shown. The file picker further down
    // behaves differently in the two cases.
    tool->PrepareAdd();
    tool->Show();
    Type(tool->edtCommand, program);
    {
        // Confirms the folder picker without choosing anything, so the result is the folder it
        // started in.
        testsupport::TBoxAnswerer answerer(IDOK);
        tool->btnDirectory.Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
    }
    EXPECT_EQ(tool->edtDirectory.Text(), folder);
    EXPECT_EQ(Options->RecentToolPath(), folder);

    // The file picker: while adding, an empty directory takes the file's folder.
    Type(tool->edtCommand, L"");
    Type(tool->edtDirectory, L"");
    // Forgets the folder from the first part, so the value checked below can come only from the
    // file picker.
    Options->SetRecentToolPath(L"");
    auto pickProgram = [&](HWND box) {
        // Which of the two controls exists depends on the style of the dialog. Setting the text of
        // a missing one just fails, so both can be tried.
        SetDlgItemTextW(box, 0x480, program.c_str()); // the file name edit
        SetDlgItemTextW(box, 0x47c, program.c_str()); // or its combo box
    };
    {
        testsupport::TBoxAnswerer answerer(IDOK);
        // Set before the click, because the click returns only when the picker has closed.
        answerer.OnShow = pickProgram;
        tool->btnCommand.Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
    }
    // Compared as file names, since the picker may return the path in another spelling than the
    // one typed in.
    EXPECT_TRUE(SameFileName(tool->edtCommand.Text(), program)) << testing::PrintToString(tool->edtCommand.Text());
    EXPECT_TRUE(SameFileName(tool->edtDirectory.Text(), folder));
    EXPECT_TRUE(SameFileName(Options->RecentToolPath(), folder));

    // While editing, the directory is left as it is.
    tool.reset();
    tool = CreateForm<TToolForm>(FOwner.get());
    // This entry has no directory, the same start as in the adding case above, where the file's
    // folder was filled in.
    tool->PrepareEdit(Tool(L"T", L"other.exe"));
    tool->Show();
    {
        testsupport::TBoxAnswerer answerer(IDOK);
        answerer.OnShow = pickProgram;
        tool->btnCommand.Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
    }
    EXPECT_TRUE(SameFileName(tool->edtCommand.Text(), program));
    EXPECT_EQ(tool->edtDirectory.Text(), L"");
}

TEST_F(ToolsDialogTest, ADoubleClickEditsOnTheItemButNotOnItsCheckBox)
{
    UseTools({Tool(L"Alpha", L"a.exe"), Tool(L"Beta", L"b.exe")});
    TToolsForm& form = ShowForm();
    Select(0);
    // Posts the double click with a point in client coordinates of the list. Pump then handles it,
    // including an edit dialog that it opens.
    auto doubleClick = [&](POINT Point) {
        PostMessageW(form.lstTools.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(Point.x, Point.y));
        testsupport::Pump();
    };
    const RECT label = form.lstTools.ItemRect(0, LVIR_LABEL);
    const RECT icon = form.lstTools.ItemRect(0, LVIR_ICON);
    const POINT onLabel{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    // The check box lies left of the icon, so eight pixels before the icon's left edge should fall
    // on it.
    const POINT onCheckBox{icon.left - 8, (icon.top + icon.bottom) / 2};
    // Makes sure of that guess. If the point missed the check box, the first double click would
    // prove nothing.
    ASSERT_EQ(form.lstTools.GetHitTestInfoAt(onCheckBox.x, onCheckBox.y), htOnStateIcon);

    TModalDriver driver;
    std::wstring edited;
    // One callback serves both double clicks. It stays waiting after the first, which opens no
    // dialog, and is used up by the second.
    driver.When<TToolForm>([&](TToolForm& tool) {
        edited = tool.edtCaption.Text();
        tool.btnCancel.Click();
    });
    doubleClick(onCheckBox);
    EXPECT_EQ(driver.Done(), 0) << "the check box opened the edit dialog";
    doubleClick(onLabel);
    EXPECT_EQ(driver.Done(), 1);
    EXPECT_EQ(edited, L"Alpha");
}
