#pragma once
// The "Review Changes" dialog. First what the IDE will load differently
// after OK, entry by entry ("3 switched off, 1 removed"), with the writes
// that make those changes, the package files sent to the Recycle Bin and
// the pending IDE tweaks; then, folded under one line, the writes that
// change nothing the IDE loads (rewritten values, keys made or parked). It
// writes nothing. Opened from the File menu it only shows ("Close"); before
// an OK it asks ("Apply", "Cancel"). Copy (and Ctrl+C) takes it all.
#include "plugins/unitLoadChanges.h"
#include "plugins/unitPlugins.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <vector>

// The change text of a pending IDE tweak's line.
inline constexpr const wchar_t* ChangeTweak = L"Tweak";
// Where a removed entry's file goes.
inline constexpr const wchar_t* RecycleBinText = L"Recycle Bin";

// What saving the model would do now, as review lines (none when nothing
// changed).
std::vector<TChangeLine> PendingRegistryChanges(const TPlugins& Plugins);

// What a review shows: the entries the IDE will load differently, and every
// line of the plan and the tweaks.
struct TReview {
    TLoadChanges Changes;
    std::vector<TChangeLine> Lines;
};
// The model's changes against the lists a plan was made from (or, without
// a plan, against the lists as last read), with those lines.
TReview ReviewOf(const TPlugins& Plugins, const TListKeys& Keys, std::vector<TChangeLine> Lines);
// Whether a line changes what the IDE loads (or deletes a file, or is a tweak).
bool ChangesWhatTheIdeLoads(const TChangeLine& Line, const TLoadChanges& Changes);
// The line above the list: "The IDE will load differently: ...".
std::wstring ReviewSummary(const TReview& Review);

class TReviewForm : public TForm {
public:
    // FoldNothing: every line shown, none folded (the machine restore's window).
    TReviewForm(TForm* Owner, TReview Review, bool Applying, bool FoldNothing = false);

    TLabel lblSummary{this, {.Bounds = {10, 10, 0, 0}, .ShowAccelChar = false}};
    TListView lstChanges{this, {.Bounds = {10, 30, 620, 280}}};
    TButton btnCopy{this, {.Caption = L"&Copy", .Bounds = {10, 320, 75, 25}}};
    TButton btnApply{this, {.Caption = L"&Apply", .Bounds = {474, 320, 75, 25}, .Default = true, .ModalResult = mrOk}};
    TButton btnCancel{this,
                      {.Caption = L"Cancel", .Bounds = {555, 320, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

    const TReview& Review() const { return FReview; }
    // The list's rows as shown, the columns joined by tabs.
    std::vector<std::wstring> ShownLines() const;
    // The summary, then every row, the folded ones too.
    std::wstring CopyText() const;
    // Shows or hides the writes under the fold line.
    void ToggleFold();
    bool Unfolded() const { return FUnfolded; }
    void btnCopyClick();

private:
    void FormCreate();
    void FillList();
    void lstChangesKeyDown(WORD& Key, TShiftState Shift);
    bool lstChangesNotify(NMHDR& Header, LRESULT& Result);
    static std::vector<std::wstring> Row(const TChangeLine& Line);

    TReview FReview;
    bool FApplying;
    bool FFoldNothing;
    // The rows above the fold, and the writes under it.
    std::vector<TChangeLine> FShown;
    std::vector<TChangeLine> FFolded;
    bool FUnfolded = false;
    int FFoldItem = -1;
};

// Shows the review over Owner. Applying: with "Apply" and "Cancel", true on
// Apply; otherwise with "Close" alone, always false.
bool ShowReviewDialog(TForm* Owner, const TReview& Review, bool Applying);

// The window of the copy running as administrator before it restores
// machine keys: what it will write to which key, with "Restore" and
// "Cancel"; true on Restore.
inline constexpr const wchar_t* MachineRestoreCaption = L"Restore Machine-Wide Keys";
bool ShowMachineRestoreDialog(const std::vector<TChangeLine>& Lines);
