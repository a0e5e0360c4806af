/*
 * Turns the pending changes into lines and shows them in a list, those that matter first and the
 * rest under a fold line. ReviewOf gathers the load changes and the plan's lines, and the form's
 * FormCreate sorts them once into FShown and FFolded. FillList builds the rows from these two and
 * notes the fold line's row in FFoldItem, which the key and notify handlers compare with the
 * focused row before they call ToggleFold. The dialogs at the end only report the user's answer;
 * the writing is left to the caller.
 */
#include "backups/formReview.h"

#include "startup/unitMessages.h"
#include "toolkit/tkDialogs.h"

#include <utility>

namespace {

// The fold line's marks, in the first column: folded and unfolded.
constexpr const wchar_t* FoldedMark = L"[+]";
constexpr const wchar_t* UnfoldedMark = L"[-]";

// One gives "1 write that changes nothing the IDE loads", three give "3 writes that change nothing
// the IDE loads".
std::wstring Writes(std::size_t Count)
{
    return std::to_wstring(Count) + (Count == 1 ? L" write that changes" : L" writes that change") +
           L" nothing the IDE loads";
}

// The first field is told by its address, not by its text, so empty fields keep their tabs: "A",
// "", "B" becomes A, two tabs, B. An empty list never enters the loop, so Front is not asked of
// it.
std::wstring Joined(const std::vector<std::wstring>& Fields)
{
    std::wstring text;
    for (const std::wstring& field : Fields)
        text += (&field == &Fields.front() ? L"" : L"\t") + field;
    return text;
}

} // namespace

std::vector<TChangeLine> PendingRegistryChanges(const TPlugins& Plugins)
{
    if (!Plugins.Changed())
        return {};
    return DescribePlan(Plugins.PlanSave());
}

TReview ReviewOf(const TPlugins& Plugins, const TListKeys& Keys, std::vector<TChangeLine> Lines)
{
    TReview review;
    review.Changes = CompareWithLists(Plugins, Keys);
    review.Lines = std::move(Lines);
    // A deleted file's line that names no target gets the Recycle Bin as its target; a target
    // already there is kept.
    for (TChangeLine& line : review.Lines)
        if (line.Change == ChangeDeleteFile && line.To.empty())
            line.To = RecycleBinText;
    return review;
}

bool ChangesWhatTheIdeLoads(const TChangeLine& Line, const TLoadChanges& Changes)
{
    if (Line.Change == ChangeDeleteFile || Line.Change == ChangeTweak)
        return true;
    // Only a starting value: GroupOfListKey sets the group when the key is one of the lists, and
    // Concerns is asked only then. A line without a value name does not count, even under a list's
    // key.
    TPluginGroupType group = pgtIDE;
    return !Line.Value.empty() && GroupOfListKey(Line.Key, group) && Changes.Concerns(group, Line.Value);
}

std::wstring ReviewSummary(const TReview& Review)
{
    std::wstring summary = Review.Changes.Summary();
    std::size_t tweaks = 0;
    // Tweaks are counted from the lines and appended to the summary of the load changes: "1
    // removed" and two tweaks give "1 removed; 2 tweaks".
    for (const TChangeLine& line : Review.Lines)
        tweaks += line.Change == ChangeTweak ? 1 : 0;
    if (tweaks > 0)
        summary += (summary.empty() ? L"" : L"; ") + std::to_wstring(tweaks) + (tweaks == 1 ? L" tweak" : L" tweaks");
    // Two different cases end here: no lines at all, or lines that leave what the IDE loads as it
    // is.
    if (summary.empty())
        return Review.Lines.empty() ? L"There are no changes to apply." : L"The IDE will load what it loads now.";
    return L"The IDE will load differently: " + summary + L".";
}

TReviewForm::TReviewForm(TForm* Owner, TReview Review, bool Applying, bool FoldNothing)
    : TForm(Owner, {.Caption = L"Review Changes",
                    .WindowClassName = L"TReviewForm",
                    .BorderStyle = bsSizeableDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 640,
                    .DesignClientHeight = 355,
                    .RememberSize = true}),
      FReview(std::move(Review)), FApplying(Applying), FFoldNothing(FoldNothing)
{
    lstChanges.RowSelect = true;
    lstChanges.HideSelection = false;
    lstChanges.MultiSelect = true;
    lstChanges.AddColumn(L"Change", 90);
    // The copy's window before a machine restore names each key whole.
    lstChanges.AddColumn(L"Key", 290).PathEllipsis = !FoldNothing;
    lstChanges.AddColumn(L"Value", 130).PathEllipsis = !FoldNothing;
    lstChanges.AddColumn(L"To", 100);
    lstChanges.EmptyText = L"There are no changes to apply";
    lstChanges.Anchors = akAll;
    // The parameter has been moved from by now, so the summary must come from FReview.
    lblSummary.SetCaption(ReviewSummary(FReview));
    btnCopy.Anchors = akLeft | akBottom;
    btnApply.Anchors = akRight | akBottom;
    btnCancel.Anchors = akRight | akBottom;
    if (!FApplying) {
        // Only shown: one button that closes.
        btnApply.SetVisible(false);
        btnCancel.SetCaption(L"Close");
    }
    btnCopy.OnClick = [this](TComponent*) { btnCopyClick(); };
    lstChanges.OnKeyDown = [this](TComponent*, WORD& Key, TShiftState Shift) { lstChangesKeyDown(Key, Shift); };
    lstChanges.OnNotify = [this](TListView*, NMHDR& Header, LRESULT& Result) {
        return lstChangesNotify(Header, Result);
    };
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TReviewForm::FormCreate()
{
    // Meant to run once per form: FShown and FFolded are appended to and not cleared first. A load
    // change borrows the columns of a write: its group stands under Key, its name under Value and
    // its description under To.
    SetSystemFont(Font);
    // The entries by name first, with what makes their change.
    for (const TLoadChange& change : FReview.Changes.Changes)
        FShown.push_back({LoadChangeTitle(change.Kind), PluginGroupName(change.Group), change.Name, change.Description});
    for (const TChangeLine& line : FReview.Lines)
        (FFoldNothing || ChangesWhatTheIdeLoads(line, FReview.Changes) ? FShown : FFolded).push_back(line);
    // With nothing folded there is nothing to unfold.
    FUnfolded = FFolded.empty();
    btnCopy.SetEnabled(!FShown.empty() || !FFolded.empty());
    FillList();
    // After FillList, because the automatic width is measured from the rows present. Columns 1 and
    // 2 are Key and Value.
    if (FFoldNothing)
        for (int column : {1, 2})
            lstChanges.SetColumnWidth(column, LVSCW_AUTOSIZE);
}

std::vector<std::wstring> TReviewForm::Row(const TChangeLine& Line)
{
    return {Line.Change, Line.Key, Line.Value, Line.To};
}

void TReviewForm::FillList()
{
    lstChanges.BeginUpdate();
    lstChanges.Clear();
    const auto add = [this](const TChangeLine& Line) {
        const int item = lstChanges.AddItem(Line.Change, nullptr);
        lstChanges.SetSubItem(item, 1, Line.Key);
        lstChanges.SetSubItem(item, 2, Line.Value);
        lstChanges.SetSubItem(item, 3, Line.To);
        return item;
    };
    for (const TChangeLine& line : FShown)
        add(line);
    // No row matches -1, so without folded writes the handlers never take a row for the fold line.
    // Otherwise it follows the shown rows: with three of them it is row 3, and two unfolded writes
    // are rows 4 and 5.
    FFoldItem = -1;
    if (!FFolded.empty()) {
        // The mark where the change stands, what it holds across the rest.
        FFoldItem = lstChanges.AddItem(FUnfolded ? UnfoldedMark : FoldedMark, nullptr);
        lstChanges.SetSubItem(FFoldItem, 1, Writes(FFolded.size()));
        if (FUnfolded)
            for (const TChangeLine& line : FFolded)
                add(line);
    }
    lstChanges.EndUpdate();
}

void TReviewForm::ToggleFold()
{
    if (FFolded.empty())
        return;
    FUnfolded = !FUnfolded;
    // Read before FillList, which clears the list and with it the scroll position. The rows above
    // the fold line do not change, so it keeps its number and can be focused again.
    const int top = static_cast<int>(lstChanges.Perform(LVM_GETTOPINDEX));
    FillList();
    lstChanges.SetItemFocused(FFoldItem);
    lstChanges.SetSelected(FFoldItem, true);
    lstChanges.MakeVisible(top);
    // Last, so that the fold line is in view whatever the call before scrolled to.
    lstChanges.MakeVisible(FFoldItem);
}

std::vector<std::wstring> TReviewForm::ShownLines() const
{
    std::vector<std::wstring> rows;
    // Read from the list itself, so the fold line is among the rows and the folded writes only
    // while they are unfolded; CopyText works from the stored lines instead.
    for (int item = 0; item < lstChanges.Count(); ++item)
        rows.push_back(Joined({lstChanges.ItemCaption(item), lstChanges.SubItem(item, 1), lstChanges.SubItem(item, 2),
                               lstChanges.SubItem(item, 3)}));
    return rows;
}

std::wstring TReviewForm::CopyText() const
{
    std::wstring text = ReviewSummary(FReview) + L"\r\n\r\n";
    for (const TChangeLine& line : FShown)
        text += Joined(Row(line)) + L"\r\n";
    if (!FFolded.empty()) {
        text += L"\r\n" + Writes(FFolded.size()) + L":\r\n";
        for (const TChangeLine& line : FFolded)
            text += Joined(Row(line)) + L"\r\n";
    }
    return text;
}

void TReviewForm::btnCopyClick()
{
    if (!SetClipboardText(CopyText()))
        ShowDetailedMessage(L"Cannot copy to the clipboard.", L"The clipboard is in use by another program",
                            MB_ICONERROR);
}

void TReviewForm::lstChangesKeyDown(WORD& Key, TShiftState Shift)
{
    // Right only unfolds and Left only folds; in the other state, or on another row, the key is
    // left to the list. The shift state must match exactly, so Ctrl+Shift+C does not copy.
    const bool onFold = FFoldItem >= 0 && lstChanges.ItemFocused() == FFoldItem;
    if (Shift == ssCtrl && Key == 'C')
        btnCopyClick();
    else if (Shift == ssCtrl && Key == 'A')
        lstChanges.SelectAll();
    else if (Shift == 0 && onFold && (Key == VK_SPACE || (Key == VK_RIGHT && !FUnfolded) || (Key == VK_LEFT && FUnfolded)))
        ToggleFold();
    else
        return;
    // Zero marks the key as used up; the return above leaves other keys as they came.
    Key = 0;
}

bool TReviewForm::lstChangesNotify(NMHDR& Header, LRESULT& Result)
{
    // A double click or Enter on the fold line opens or closes it.
    if ((Header.code == NM_DBLCLK || Header.code == NM_RETURN) && Header.hwndFrom == lstChanges.Handle() &&
        FFoldItem >= 0 && lstChanges.ItemFocused() == FFoldItem) {
        ToggleFold();
        Result = 0;
        return true;
    }
    return false;
}

bool ShowReviewDialog(TForm* Owner, const TReview& Review, bool Applying)
{
    TFormPtr<TReviewForm> form = CreateForm<TReviewForm>(Owner, Review, Applying);
    if (!form)
        return false;
    // Without Applying the answer is false whatever closed the form.
    return form->ShowModal() == mrOk && Applying;
}

bool ShowMachineRestoreDialog(const std::vector<TChangeLine>& Lines)
{
    TReview review;
    review.Lines = Lines;
    // No owner, and FoldNothing set, so the lines are shown without asking whether they change
    // what the IDE loads.
    TFormPtr<TReviewForm> form = CreateForm<TReviewForm>(nullptr, review, true, true);
    if (!form)
        return false;
    form->SetCaption(MachineRestoreCaption);
    form->btnApply.SetCaption(L"&Restore");
    return form->ShowModal() == mrOk;
}
