// The Extras dialog on the stand-in's six files: what the boxes show for
// each kind of file, its controls at the window's DPI, OK only after a
// change, Cancel, and the files read once per run.
#include "extrasFixture.h"

#include "extras/unitExtras.h"
#include "support/boxAnswer.h"
#include "support/toolkitSupport.h"

using standin::TweakFileVariant;

namespace {

// Which file each tweak of the catalogue changes, and its place among that
// file's tweaks.
constexpr int TweakFile[9] = {0, 0, 0, 1, 1, 2, 3, 4, 5};
// True where a tweak is the first one of its file, that is at 0, 3, 5, 6, 7 and 8, where the
// number in TweakFile changes. The two tables are read with the same index, so a new or moved
// tweak must be entered in both.
constexpr bool FirstOfFile[9] = {true, false, false, true, false, true, true, true, true};

// The defaulted comparison works field by field, which lets whole vectors of states be compared
// with EXPECT_EQ.
struct TBoxState {
    bool Enabled;
    bool Checked;
    bool operator==(const TBoxState&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TBoxState; without it a failed comparison would print raw bytes. {true, true} prints as
// "enabled+checked" and {false, false} as "disabled".
void PrintTo(const TBoxState& State, std::ostream* Out)
{
    *Out << (State.Enabled ? "enabled" : "disabled") << (State.Checked ? "+checked" : "");
}

// Copies the states in the order of CheckBoxes(), the catalogue order, so that entry i belongs to
// the file TweakFile[i]. Being copies, they can be compared after the dialog has closed.
std::vector<TBoxState> BoxStates(TExtrasForm& Dialog)
{
    std::vector<TBoxState> states;
    for (TCheckBox* box : Dialog.CheckBoxes())
        states.push_back({box->Enabled(), box->Checked()});
    return states;
}

// What a tweak's box shows when its file was laid out as Variant.
TBoxState Expected(TweakFileVariant Variant, bool First)
{
    // A wrong size or version rules out the whole file, while wrong bytes rule out a single tweak.
    // With OtherBytes, file 0 gives disabled, enabled, enabled for tweaks 0 to 2, as its first
    // tweak alone is expected to be unavailable.
    switch (Variant) {
    case TweakFileVariant::Catalogue:
        return {true, false};
    case TweakFileVariant::Patched:
        return {true, true};
    case TweakFileVariant::OtherBytes:
        return {!First, false};
    case TweakFileVariant::OtherSize:
    case TweakFileVariant::OtherVersion:
        return {false, false};
    }
    // Each case above returns, so this is reached just for a value without a case, and gives a
    // disabled, unchecked box.
    return {};
}

using TVariants = std::array<TweakFileVariant, 6>;

// The parameter holds one variant per file, with the file number as its index.
class RecognitionTest : public ExtrasTest, public testing::WithParamInterface<TVariants> {};

// Each file is judged on its own: by version, by size, and each tweak by
// its own four bytes.
TEST_P(RecognitionTest, TheBoxesShowWhatEachFileHolds)
{
    const TVariants& variants = GetParam();
    // The files must be laid out before the dialog is first opened, because a later change on disk
    // does not reach the boxes.
    for (int file = 0; file < 6; ++file)
        WriteTweakFile(file, variants[file]);
    CreateMainForm();
    std::vector<TBoxState> expected;
    // Goes from tweak to file to variant. For {B, P, S, V, C, P}, tweak 0 is disabled, 1 and 2 are
    // enabled, 3 and 4 are enabled and checked, 5 and 6 are disabled, 7 is enabled and 8 is
    // enabled and checked.
    for (int tweak = 0; tweak < 9; ++tweak)
        expected.push_back(Expected(variants[TweakFile[tweak]], FirstOfFile[tweak]));
    std::vector<TBoxState> shown;
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) {
        shown = BoxStates(dialog);
        // Holds for patched files too: boxes that start out checked are no change yet.
        EXPECT_FALSE(dialog.btnOk.Enabled());
        Click(dialog.btnCancel);
    }));
    EXPECT_EQ(shown, expected);
}

constexpr TweakFileVariant C = TweakFileVariant::Catalogue, P = TweakFileVariant::Patched,
                           S = TweakFileVariant::OtherSize, V = TweakFileVariant::OtherVersion,
                           B = TweakFileVariant::OtherBytes;

// The first five rows give all six files the same variant; the last three mix them, so that a
// result carried over from one file to another would show.
INSTANTIATE_TEST_SUITE_P(Variants, RecognitionTest,
                         testing::Values(TVariants{C, C, C, C, C, C}, TVariants{P, P, P, P, P, P},
                                         TVariants{S, S, S, S, S, S}, TVariants{V, V, V, V, V, V},
                                         TVariants{B, B, B, B, B, B}, TVariants{B, P, S, V, C, P},
                                         TVariants{S, V, P, C, B, S}, TVariants{C, S, B, P, V, C}));

TEST_F(ExtrasTest, AMissingFileLeavesOnlyItsTweaksUnavailable)
{
    // File 1 holds tweaks 3 and 4, hence the two "off" entries at those places below.
    ASSERT_TRUE(DeleteFileW(TweakFilePath(1).c_str()));
    CreateMainForm();
    std::vector<TBoxState> shown;
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) { shown = BoxStates(dialog); }));
    const TBoxState on{true, false}, off{false, false};
    EXPECT_EQ(shown, (std::vector<TBoxState>{on, on, on, off, off, on, on, on, on}));
}

// A greyed tweak says why: its hint and the text under the groups name the
// file and what is wrong with it.
TEST_F(ExtrasTest, AGreyedTweakSaysWhyItCannotBeApplied)
{
    WriteTweakFile(0, TweakFileVariant::OtherVersion);
    WriteTweakFile(2, TweakFileVariant::OtherBytes);
    ASSERT_TRUE(DeleteFileW(TweakFilePath(1).c_str()));
    CreateMainForm();
    std::vector<std::wstring> hints;
    std::wstring text;
    bool shown = false;
    int okTop = 0, height = 0;
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) {
        for (TCheckBox* box : dialog.CheckBoxes())
            hints.push_back(box->Enabled() ? L"" : box->Hint);
        text = dialog.lblUnavailable.Caption();
        shown = dialog.lblUnavailable.Visible();
        okTop = dialog.btnOk.Top();
        height = dialog.ClientHeight();
        Click(dialog.btnCancel);
    }));
    const std::wstring otherBuild = hints[0];
    EXPECT_TRUE(otherBuild.starts_with(ExtrasFileName(ExtrasFiles[0]) + L" is not the expected build: version "))
        << testing::PrintToString(otherBuild);
    EXPECT_NE(otherBuild.find(L", size "), std::wstring::npos);
    EXPECT_TRUE(otherBuild.ends_with(L" bytes."));
    for (int tweak = 0; tweak < 9; ++tweak) {
        SCOPED_TRACE(tweak);
        const int file = TweakFile[tweak];
        if (file == 1) {
            EXPECT_TRUE(hints[tweak].ends_with(L" is not in the IDE's Bin folder.")) << testing::PrintToString(hints[tweak]);
        } else if (file == 2 && FirstOfFile[tweak]) {
            EXPECT_NE(hints[tweak].find(L" holds other bytes at 0x"), std::wstring::npos);
        } else if (file != 0) {
            EXPECT_EQ(hints[tweak], L"") << "available";
        }
        if (!hints[tweak].empty()) {
            EXPECT_NE(text.find(hints[tweak]), std::wstring::npos);
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_GT(okTop, 422) << "the buttons make room for the reasons";
    EXPECT_GT(height, 457);
}

// Place and caption of every control at 96 DPI, in the form's client area.
struct TControlCase {
    const wchar_t* Caption;
    // Right and bottom are edges, not sizes: {262, 422, 337, 447} is a button of 75 by 25.
    RECT Rect; // left, top, right, bottom
};

TEST_F(ExtrasTest, ControlsSitWhereDesignedAtTheWindowsDpi)
{
    CreateMainForm();
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) {
        EXPECT_EQ(dialog.Caption(), L"Extras");
        EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), Form().Handle());
        EXPECT_EQ(dialog.ClientWidth(), 430);
        EXPECT_EQ(dialog.ClientHeight(), 457);
        EXPECT_FALSE(GetWindowLongW(dialog.Handle(), GWL_STYLE) & WS_THICKFRAME);
        const std::vector<std::pair<TControl*, TControlCase>> table = {
            {&dialog.gbxCommon, {L" Common ", {10, 36, 420, 268}}},
            {&dialog.gbxStartup, {L" Startup ", {22, 57, 408, 134}}},
            {&dialog.chkOption1, {L"Don't show splash screen", {34, 79, 354, 96}}},
            {&dialog.chkOption4, {L"Don't load additional .NET crap (disables refactor!)", {34, 101, 354, 118}}},
            {&dialog.gbxGarbage, {L" Garbage ", {22, 140, 408, 256}}},
            {&dialog.chkOption2, {L"Don't create .local files", {34, 162, 354, 179}}},
            {&dialog.chkOption9, {L"Don't create .identcache files", {34, 185, 354, 202}}},
            {&dialog.chkOption3, {L"Don't create .~bpl files", {34, 208, 354, 225}}},
            {&dialog.chkOption8, {L"Don't create .stat files", {34, 231, 354, 248}}},
            {&dialog.gbxDelphi, {L" Delphi Win32", {10, 277, 420, 349}}},
            {&dialog.chkOption5, {L"Don't link DVCLAL resource in GUI mode", {22, 299, 342, 316}}},
            {&dialog.chkOption6, {L"Don't link DVCLAL resource in command-line mode", {22, 322, 372, 339}}},
            {&dialog.gbxBuilder, {L" C++Builder Win32", {10, 358, 420, 407}}},
            {&dialog.chkOption7, {L"Don't link DVCLAL resource", {22, 380, 342, 397}}},
            {&dialog.btnOk, {L"OK", {262, 422, 337, 447}}},
            {&dialog.btnCancel, {L"Cancel", {345, 422, 420, 447}}},
        };
        auto checkAt = [&](int Percent) {
            for (const auto& [control, expected] : table) {
                SCOPED_TRACE(testing::PrintToString(std::wstring(expected.Caption)) + " at "
                             + std::to_string(Percent) + "%");
                // The caption as designed, with its mnemonic's mark.
                std::wstring plain = control->Caption();
                std::erase(plain, L'&');
                EXPECT_EQ(plain, expected.Caption);
                if (dynamic_cast<TCheckBox*>(control)) {
                    EXPECT_NE(control->Caption().find(L'&'), std::wstring::npos);
                }
                const RECT scaled{MulDiv(expected.Rect.left, Percent, 100), MulDiv(expected.Rect.top, Percent, 100),
                                  MulDiv(expected.Rect.right, Percent, 100),
                                  MulDiv(expected.Rect.bottom, Percent, 100)};
                const RECT actual = control->BoundsRect();
                EXPECT_NEAR(actual.left, scaled.left, 1);
                EXPECT_NEAR(actual.top, scaled.top, 1);
                EXPECT_NEAR(actual.right, scaled.right, 1);
                EXPECT_NEAR(actual.bottom, scaled.bottom, 1);
                // Shown above any group box around it.
                if (dynamic_cast<TGroupBox*>(control) == nullptr) {
                    const POINT center{(actual.left + actual.right) / 2, (actual.top + actual.bottom) / 2};
                    EXPECT_EQ(ChildWindowFromPointEx(dialog.Handle(), center, CWP_SKIPINVISIBLE), control->Handle());
                }
            }
        };
        // The order of the controls that are not group boxes: the tab order.
        std::vector<HWND> order;
        for (HWND child = GetWindow(dialog.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (!dynamic_cast<TGroupBox*>(FindControl(child)))
                order.push_back(child);
        EXPECT_EQ(order, (std::vector<HWND>{dialog.lblVersions.Handle(), dialog.chkOption1.Handle(),
                                             dialog.chkOption4.Handle(), dialog.chkOption2.Handle(),
                                             dialog.chkOption9.Handle(), dialog.chkOption3.Handle(),
                                             dialog.chkOption8.Handle(), dialog.chkOption5.Handle(),
                                             dialog.chkOption6.Handle(), dialog.chkOption7.Handle(),
                                             dialog.lblUnavailable.Handle(), dialog.btnOk.Handle(),
                                             dialog.btnCancel.Handle()}));
        EXPECT_FALSE(dialog.lblUnavailable.Visible()) << "every tweak can be applied";
        EXPECT_EQ(dialog.lblVersions.Caption(), L"Versions supported: RTM");
        EXPECT_EQ(dialog.lblVersions.Left(), 10);
        EXPECT_EQ(dialog.lblVersions.Top(), 10);
        EXPECT_TRUE(dialog.btnOk.Default());
        EXPECT_TRUE(dialog.btnCancel.Cancel);
        checkAt(100);
        RECT suggested{0, 0, 700, 750};
        SendMessageW(dialog.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        checkAt(150);
        Click(dialog.btnCancel);
    }));
}

TEST_F(ExtrasTest, OkOnlyWhileABoxDiffersAndCancelKeepsEveryRecord)
{
    CreateMainForm();
    const TFileSnapshot before = Snapshot();
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) {
        EXPECT_FALSE(dialog.btnOk.Enabled());
        // The clicks make the number of differing boxes go 1, 2, 1, 0, which shows that OK follows
        // the comparison with the starting states and not the mere fact of a click.
        Click(dialog.chkOption1);
        EXPECT_TRUE(dialog.chkOption1.Checked());
        EXPECT_TRUE(dialog.btnOk.Enabled());
        Click(dialog.chkOption9);
        Click(dialog.chkOption1);
        EXPECT_TRUE(dialog.btnOk.Enabled()) << "chkOption9 still differs";
        Click(dialog.chkOption9);
        EXPECT_FALSE(dialog.btnOk.Enabled()) << "every box back as it was";
        // Leaves one box changed, so that Cancel has a choice to drop; otherwise the checks after
        // closing would prove nothing about it.
        Click(dialog.chkOption5);
        Click(dialog.btnCancel);
    }));
    EXPECT_FALSE(ExtrasPending());
    EXPECT_FALSE(Form().btnOk.Enabled());
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) {
        EXPECT_FALSE(dialog.chkOption5.Checked()) << "Cancel changed no record";
        Click(dialog.btnCancel);
    }));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ExtrasTest, ASecondOpeningReadsNoFileAgain)
{
    CreateMainForm();
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) { Click(dialog.btnCancel); }));
    // Patched and unrecognisable files now: the dialog still shows the first reading.
    WriteTweakFile(0, TweakFileVariant::Patched);
    // Together with file 0 above and file 5 below, this touches tweaks 0 to 4 and 8. A second
    // reading would check the first three and disable the other three, so nine enabled, unchecked
    // boxes show that none took place.
    WriteTweakFile(1, TweakFileVariant::OtherSize);
    ASSERT_TRUE(DeleteFileW(TweakFilePath(5).c_str()));
    std::vector<TBoxState> shown;
    ASSERT_TRUE(WithExtrasDialog([&](TExtrasForm& dialog) { shown = BoxStates(dialog); }));
    EXPECT_EQ(shown, std::vector<TBoxState>(9, TBoxState{true, false}));
}

} // namespace
