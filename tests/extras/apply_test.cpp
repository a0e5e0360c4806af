// Applying the chosen tweaks with the main window's OK: nothing before it,
// exactly the chosen four-byte runs after it, the way back, locked and
// changed files, failed writes, and a running IDE.
#include "extrasFixture.h"

#include "extras/unitExtras.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"
#include "toolkit/tkApplication.h"

using standin::TweakFileVariant;

namespace {

// Clicks the boxes of these tweaks (catalogue indexes) and closes with OK.
std::function<void(TExtrasForm&)> Toggle(std::vector<int> Tweaks)
{
    return [Tweaks](TExtrasForm& dialog) {
        for (int tweak : Tweaks)
            Click(*dialog.CheckBoxes()[tweak]);
        Click(dialog.btnOk);
    };
}

std::vector<bool> Pending()
{
    std::vector<bool> pending;
    for (const TExtraOption& option : ExtraOptions)
        pending.push_back(NeedsWrite(option));
    return pending;
}

std::vector<bool> PendingOnly(const std::vector<int>& Tweaks)
{
    std::vector<bool> pending(9, false);
    for (int tweak : Tweaks)
        pending[tweak] = true;
    return pending;
}

class ApplyTest : public ExtrasTest {
protected:
    void SetUp() override
    {
        ExtrasTest::SetUp();
        CreateMainForm();
        Options->SetCloseOnApply(false);
    }
    std::vector<bool> Buttons()
    {
        return {Form().btnDelphi.Enabled(), Form().btnBuilder.Enabled(), Form().btnOk.Enabled()};
    }
};

TEST_F(ApplyTest, OnlyTheMainOkWritesAndOnlyTheChosenBytes)
{
    const TFileSnapshot original = Snapshot();
    const std::vector<int> chosen{0, 2, 4, 7, 8};
    ASSERT_TRUE(WithExtrasDialog(Toggle(chosen)));
    EXPECT_EQ(Snapshot(), original) << "the dialog's OK changes no file";
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Pending(), PendingOnly(chosen));
    ASSERT_TRUE(WithExtrasDialog([](TExtrasForm& dialog) {
        // The chosen states, not yet applied.
        EXPECT_TRUE(dialog.chkOption1.Checked() && dialog.chkOption8.Checked() && dialog.chkOption4.Checked()
                    && dialog.chkOption7.Checked() && dialog.chkOption9.Checked());
        EXPECT_FALSE(dialog.chkOption2.Checked() || dialog.chkOption3.Checked() || dialog.chkOption5.Checked()
                     || dialog.chkOption6.Checked());
        EXPECT_FALSE(dialog.btnOk.Enabled());
        Click(dialog.btnCancel);
    }));

    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_EQ(Snapshot(), WithNewBytes(original, chosen));
    EXPECT_FALSE(ExtrasPending());
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));

    // Switched off again in a second apply: every file as before, byte for byte.
    ASSERT_TRUE(WithExtrasDialog(Toggle(chosen)));
    Form().btnOk.Click();
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_EQ(Snapshot(), original);
    EXPECT_FALSE(ExtrasPending());
}

// 10.3 ships coreide260.bpl, delphicoreide260.bpl and DCC32260.dll where
// the catalogue says 240: found under those names, checked as the others.
class ShippedNamesTest : public ApplyTest {
protected:
    ShippedNamesTest() { PackageSuffix = L"260"; }
};

TEST_F(ShippedNamesTest, TheTweaksOf103sOwnFilesAreReadAndApplied)
{
    ASSERT_NE(TweakFilePath(0).find(L"coreide260.bpl"), std::wstring::npos);
    const TFileSnapshot original = Snapshot();
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(WithExtrasDialog([](TExtrasForm& dialog) {
        for (TCheckBox* box : dialog.CheckBoxes())
            EXPECT_TRUE(box->Enabled() && !box->Checked());
        Click(dialog.btnCancel);
    }));
    ASSERT_TRUE(WithExtrasDialog(Toggle(all)));
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_EQ(Snapshot(), WithNewBytes(original, all));
    for (const wchar_t* listed : {L"coreide240.bpl", L"delphicoreide240.bpl", L"DCC32240.dll"})
        EXPECT_EQ(GetFileAttributesW((Installation().BinDir() + L"\\" + listed).c_str()), INVALID_FILE_ATTRIBUTES)
            << listed;
}

// A file of the catalogue's name that is another build does not hide 10.3's.
TEST_F(ShippedNamesTest, OfBothNamesTheOneOfTheCataloguesBuildIsTaken)
{
    const std::wstring otherBuild = Installation().BinDir() + L"\\coreide240.bpl";
    ASSERT_TRUE(standin::WriteTweakFile(Installation().BinDir(), L"coreide240.bpl", TweakFileVariant::OtherVersion));
    const TFileSnapshot before = Snapshot();
    ASSERT_TRUE(WithExtrasDialog(Toggle({1})));
    EXPECT_EQ(ExtrasFileName(ExtrasFiles[0]), L"coreide260.bpl");
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    EXPECT_EQ(Snapshot(), WithNewBytes(before, {1}));
    TOwnedFile other(CreateFileW(otherBuild.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(GetFileSize(other, nullptr), standin::TweakFiles[0].Size) << "the other build is left alone";
}

TEST_F(ApplyTest, EachOkButtonAppliesTheTweaks)
{
    const TFileSnapshot original = Snapshot();
    // The Run buttons start the stand-in IDE, which this test closes again.
    for (TButton* button : {&Form().btnDelphi, &Form().btnBuilder}) {
        const int tweak = button == &Form().btnDelphi ? 5 : 7;
        ASSERT_TRUE(WithExtrasDialog(Toggle({tweak})));
        button->Click();
        EXPECT_EQ(Snapshot(), WithNewBytes(original, {tweak})) << testing::PrintToString(button->Caption());
        // The IDE started too; closed again, so that the next OK has no IDE to ask about.
        for (DWORD start = GetTickCount(); !FindWindowW(L"TAppBuilder", nullptr) && GetTickCount() - start < 30000;)
            Sleep(20);
        EXPECT_EQ(standin::ReadBdsStarts(Installation().BinDir()).size(), button == &Form().btnDelphi ? 1u : 2u);
        CloseStandinIdes();
        ASSERT_TRUE(WithExtrasDialog(Toggle({tweak})));
        Form().btnOk.Click();
        EXPECT_EQ(Snapshot(), original);
    }
}

// With the window staying open, a file held open by someone else stops the
// apply at that file with the system's reason; earlier files are written,
// later ones untouched, and what is left stays pending for the next OK.
TEST_F(ApplyTest, ALockedFileStopsTheApplyAndStaysPending)
{
    const TFileSnapshot original = Snapshot();
    const std::vector<int> chosen{1, 3, 6};
    ASSERT_TRUE(WithExtrasDialog(Toggle(chosen)));
    {
        TOwnedFile lock = LockFile(TweakFilePath(1));
        ASSERT_TRUE(lock);
        testsupport::TBoxAnswerer answerer(IDOK);
        Form().btnOk.Click();
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].Text,
                  FormatDetailedMessage(TweakFilePath(1), SystemErrorText(ERROR_SHARING_VIOLATION)));
        EXPECT_EQ(answerer.Seen()[0].Icon, testsupport::TBoxIcon::Error);
        EXPECT_EQ(Pending(), PendingOnly({3, 6}));
        EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
    }
    TFileSnapshot expected = WithNewBytes(original, {1});
    EXPECT_EQ(Snapshot(), expected) << "the first file written, the locked and the later one untouched";

    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_EQ(Snapshot(), WithNewBytes(original, chosen));
    EXPECT_FALSE(ExtrasPending());
}

// When the window closes after applying, every other file is still written
// and one box names the file that was not changed.
TEST_F(ApplyTest, ClosingAfterApplyingWritesTheOthersAndNamesTheLockedFile)
{
    Options->SetCloseOnApply(true);
    Options->SetShowTrayIcon(false);
    Application.MainForm = &Form();
    const TFileSnapshot original = Snapshot();
    ASSERT_TRUE(WithExtrasDialog(Toggle({1, 3, 6, 8})));
    TOwnedFile lock = LockFile(TweakFilePath(1));
    ASSERT_TRUE(lock);
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text,
              FormatDetailedMessage(TweakFilePath(1), L"The IDE tweaks of this file were not changed"));
    EXPECT_EQ(answerer.Seen()[0].Icon, testsupport::TBoxIcon::Error);
    EXPECT_TRUE(QuitPosted());
    lock.Close();
    EXPECT_EQ(Snapshot(), WithNewBytes(original, {1, 6, 8}));
    EXPECT_EQ(Pending(), PendingOnly({3}));
}

TEST_F(ApplyTest, ClosingAfterApplyingNamesEveryFileNotChangedInOneBox)
{
    Options->SetCloseOnApply(true);
    Options->SetShowTrayIcon(false);
    Application.MainForm = &Form();
    ASSERT_TRUE(WithExtrasDialog(Toggle({0, 5, 8})));
    TOwnedFile first = LockFile(TweakFilePath(0));
    TOwnedFile last = LockFile(TweakFilePath(5));
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text, FormatDetailedMessage(TweakFilePath(0) + L"\r\n" + TweakFilePath(5),
                                                             L"The IDE tweaks of these files were not changed"));
    EXPECT_EQ(Pending(), PendingOnly({0, 8}));
}

// A file that changed between reading and writing gets nothing written:
// another build now, or other bytes at a tweak's offset, even the new ones.
// It is read again, so that the dialog and the OK buttons show it as it is
// now and the next OK neither writes nor reports it.
class ChangedFileTest : public ApplyTest, public testing::WithParamInterface<TweakFileVariant> {};

TEST_P(ChangedFileTest, IsLeftAloneReportedAndReadAgain)
{
    ASSERT_TRUE(WithExtrasDialog(Toggle({1, 2, 5})));
    WriteTweakFile(0, GetParam());
    const TFileSnapshot before = Snapshot();
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text,
              FormatDetailedMessage(TweakFilePath(0),
                                    L"The file has changed since it was read; none of its tweaks was written.\r\n"
                                    L"It has been read again: Extras shows it as it is now."));
    EXPECT_EQ(Snapshot(), before) << "nothing written to it, and the apply stopped there";
    EXPECT_EQ(Pending(), PendingOnly({5})) << "the choices for the changed file are dropped";

    // The file's three tweaks as it now holds them: (enabled, checked).
    const bool known = GetParam() == TweakFileVariant::OtherBytes || GetParam() == TweakFileVariant::Patched;
    const bool patched = GetParam() == TweakFileVariant::Patched;
    const std::vector<std::pair<bool, bool>> expected{
        {patched, patched}, {known, patched}, {known, patched}};
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) {
        std::vector<std::pair<bool, bool>> shown;
        for (int tweak = 0; tweak < 3; ++tweak)
            shown.emplace_back(dialog.CheckBoxes()[tweak]->Enabled(), dialog.CheckBoxes()[tweak]->Checked());
        EXPECT_EQ(shown, expected);
        Click(dialog.btnCancel);
    }));

    Form().btnOk.Click();
    EXPECT_EQ(answerer.Seen().size(), 1u) << "the next OK writes the rest without a word about the changed file";
    EXPECT_EQ(Snapshot(), WithNewBytes(before, {5}));
    EXPECT_FALSE(ExtrasPending());
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedFileTest,
                         testing::Values(TweakFileVariant::OtherSize, TweakFileVariant::OtherVersion,
                                         TweakFileVariant::OtherBytes, TweakFileVariant::Patched));

// A write inside the opened file that fails or comes up short is reported
// with the file and the tweak, and the tweak stays pending.
BOOL WINAPI ShortWrite(HANDLE File, LPCVOID Data, DWORD, LPDWORD Written, LPOVERLAPPED Overlapped)
{
    return WriteFile(File, Data, 2, Written, Overlapped);
}

BOOL WINAPI FailedWrite(HANDLE, LPCVOID, DWORD, LPDWORD Written, LPOVERLAPPED)
{
    *Written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

struct TWriteCase {
    decltype(TExtrasFileHooks::WriteFile) Write;
    DWORD Error;
};

class FailedWriteTest : public ApplyTest, public testing::WithParamInterface<TWriteCase> {};

TEST_P(FailedWriteTest, NamesTheFileAndTheTweakAndKeepsItPending)
{
    const TFileSnapshot original = Snapshot();
    ASSERT_TRUE(WithExtrasDialog(Toggle({6})));
    ExtrasFileHooks.WriteFile = GetParam().Write;
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text,
              FormatDetailedMessage(TweakFilePath(3), L"Not changed: \"Don't link DVCLAL resource in command-line "
                                                      L"mode\".\r\n" + SystemErrorText(GetParam().Error)));
    EXPECT_EQ(Pending(), PendingOnly({6}));
    EXPECT_EQ(Snapshot(), original) << "a short write is undone";
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true}));
}

INSTANTIATE_TEST_SUITE_P(Writes, FailedWriteTest,
                         testing::Values(TWriteCase{ShortWrite, ERROR_WRITE_FAULT},
                                         TWriteCase{FailedWrite, ERROR_DISK_FULL}));

// A short write whose undo fails too leaves neither value in the file: the
// box says the file is damaged and where, and the tweak is no longer offered.
int WriteCalls = 0;
BOOL WINAPI ShortWriteThenFailure(HANDLE File, LPCVOID Data, DWORD, LPDWORD Written, LPOVERLAPPED Overlapped)
{
    if (++WriteCalls == 1)
        return WriteFile(File, Data, 2, Written, Overlapped);
    *Written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(ApplyTest, AShortWriteThatCannotBeUndoneNamesTheDamageAndItsOffset)
{
    const TFileSnapshot original = Snapshot();
    ASSERT_TRUE(WithExtrasDialog(Toggle({6})));
    WriteCalls = 0;
    ExtrasFileHooks.WriteFile = ShortWriteThenFailure;
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text,
              FormatDetailedMessage(TweakFilePath(3),
                                    L"The file is damaged at offset 0x020F1F: \"Don't link DVCLAL resource in "
                                    L"command-line mode\" was written only in part and could not be put back.\r\n" +
                                        SystemErrorText(ERROR_WRITE_FAULT)));
    EXPECT_NE(Snapshot(), original) << "the half-written run is there";
    EXPECT_FALSE(ExtrasPending());
    ASSERT_TRUE(WithExtrasDialog([](TExtrasForm& dialog) {
        EXPECT_FALSE(dialog.chkOption6.Enabled());
        Click(dialog.btnCancel);
    }));
}

// Before the window closes, a file of which only some tweaks were written
// is named with what was and what was not.
BOOL WINAPI SecondWriteFails(HANDLE File, LPCVOID Data, DWORD Size, LPDWORD Written, LPOVERLAPPED Overlapped)
{
    if (++WriteCalls == 2) {
        *Written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return WriteFile(File, Data, Size, Written, Overlapped);
}

TEST_F(ApplyTest, ClosingAfterApplyingNamesWhatWasAndWasNotWrittenInAFile)
{
    Options->SetCloseOnApply(true);
    Options->SetShowTrayIcon(false);
    Application.MainForm = &Form();
    const TFileSnapshot original = Snapshot();
    ASSERT_TRUE(WithExtrasDialog(Toggle({0, 1, 2, 6})));
    TOwnedFile lock = LockFile(TweakFilePath(3));
    WriteCalls = 0;
    ExtrasFileHooks.WriteFile = SecondWriteFails;
    testsupport::TBoxAnswerer answerer(IDOK);
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text,
              FormatDetailedMessage(TweakFilePath(0) + L"\r\n    Not changed: \"Don't create .local files\".\r\n"
                                                       L"    Written: \"Don't show splash screen\", \"Don't create "
                                                       L".stat files\".\r\n" + TweakFilePath(3),
                                    L"Not every IDE tweak of these files was written"));
    lock.Close();
    EXPECT_EQ(Snapshot(), WithNewBytes(original, {0, 2}));
    EXPECT_EQ(Pending(), PendingOnly({1, 6}));
}

TEST_F(ExtrasTest, WithTweaksPendingOkAsksToCloseTheIdeAndCancelChangesNothing)
{
    ASSERT_TRUE(standin::AddEntry(standin::Hive::User, standin::PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl",
                                  L"On"));
    CreateMainForm();
    Options->SetCloseOnApply(false);
    const TFileSnapshot original = Snapshot();
    ASSERT_TRUE(WithExtrasDialog(Toggle({0})));
    Plugins->SelectAll();
    Plugins->EnableSelection(false);
    ASSERT_TRUE(Plugins->Changed());
    TRunningStandinIde studio(Installation().BinDir());
    ASSERT_TRUE(studio.Ok());
    {
        // No to applying the lists while the IDE runs; the tweaks still need it closed.
        testsupport::TBoxAnswerer answerer({IDNO, IDCANCEL});
        Form().btnOk.Click();
        ASSERT_EQ(answerer.Seen().size(), 2u);
        EXPECT_EQ(answerer.Seen()[1].Text, L"Please close all RAD Studio 10.3 instances and click OK to continue.");
    }
    std::wstring data;
    EXPECT_TRUE(standin::ReadEntry(standin::Hive::User, standin::PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl",
                                   data))
        << "the registry unchanged";
    EXPECT_EQ(Snapshot(), original);
    EXPECT_TRUE(ExtrasPending());
    EXPECT_TRUE(Plugins->Changed());
}

// The lists alone: the running IDE is named once (No applies anyway), and
// the tweaks' question to close it is not asked.
TEST_F(ExtrasTest, WithoutPendingTweaksARunningIdeIsAskedAboutOnceForTheLists)
{
    ASSERT_TRUE(standin::AddEntry(standin::Hive::User, standin::PluginList::KnownPackages, L"", L"D:\\Lib\\on.bpl",
                                  L"On"));
    CreateMainForm();
    Options->SetCloseOnApply(false);
    // Opened and cancelled: read, nothing pending.
    ASSERT_TRUE(WithExtrasDialog([](TExtrasForm& dialog) { Click(dialog.btnCancel); }));
    Plugins->SelectAll();
    Plugins->EnableSelection(false);
    TRunningStandinIde studio(Installation().BinDir());
    ASSERT_TRUE(studio.Ok());
    testsupport::TBoxAnswerer answerer(IDNO);
    Form().btnOk.Click();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].Text, RunningStudioQuestion);
    std::wstring data;
    EXPECT_TRUE(standin::ReadEntry(standin::Hive::User, standin::PluginList::DisabledPackages, L"",
                                   L"D:\\Lib\\on.bpl", data));
}

} // namespace
