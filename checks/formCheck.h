#pragma once
// The "Check Add-ins" dialog: one line per problem the check found (the
// entry, its state when switched-off entries are included, the problem, its
// details and the file), "Switch Off Failing" to switch off every entry
// listed (pending until OK, like any change, and ticked off in the list),
// "Copy" and "Close". It can be resized and keeps its size.
#include "checks/unitAddinCheck.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <functional>
#include <vector>

inline constexpr const wchar_t* NoProblemsText = L"Every switched-on add-in will load.";

// The check run again, of the switched-off entries too when asked.
using TAddinCheckRun = std::function<std::vector<TAddinProblem>(bool SwitchedOffToo)>;

class TCheckForm : public TForm {
public:
    TCheckForm(TForm* Owner, std::vector<TAddinProblem> Problems, TAddinCheckRun Rerun);

    TListView lstProblems{this, {.Bounds = {10, 10, 620, 300}}};
    TButton btnSwitchOff{this, {.Caption = L"&Switch Off Failing", .Bounds = {10, 320, 120, 25}}};
    TCheckBox chkSwitchedOff{this, {.Caption = L"&Include switched-off add-ins", .Bounds = {142, 324, 220, 17}}};
    TButton btnCopy{this, {.Caption = L"&Copy", .Bounds = {474, 320, 75, 25}}};
    TButton btnClose{this,
                     {.Caption = L"Close", .Bounds = {555, 320, 75, 25}, .Default = true, .Cancel = true,
                      .ModalResult = mrCancel}};

    // The rows as shown, the columns joined by tabs (what Copy puts on the
    // clipboard, with each file's whole path).
    std::vector<std::wstring> ShownLines() const;
    const std::vector<TAddinProblem>& Problems() const { return FProblems; }
    // How many entries Switch Off Failing switched off.
    int SwitchedOff() const { return FSwitchedOff; }
    void btnSwitchOffClick();
    void btnCopyClick();
    void chkSwitchedOffClick();

private:
    void FormCreate();
    void FillList();
    void ShowStateColumn(bool Show);
    void lstProblemsKeyDown(WORD& Key, TShiftState Shift);

    std::vector<TAddinProblem> FProblems;
    TAddinCheckRun FRerun;
    bool FStateShown = false;
    int FSwitchedOff = 0;
};

// Shows the problems over Owner (Problems gets what it showed last);
// answers how many entries "Switch Off Failing" switched off (0 when it was
// not used; the caller refreshes its buttons).
int ShowCheckDialog(TForm* Owner, std::vector<TAddinProblem>& Problems, const TAddinCheckRun& Rerun);
// What the first column names: the entry's caption.
std::wstring ProblemEntryName(const TAddinProblem& Problem);
// A finding's details as the dialog shows them: a sentence, begun with a
// capital and ended with a full stop.
std::wstring DetailsSentence(const std::wstring& Details);
// Switches off the entries of the problems that are on, their check boxes
// in the list too; answers how many.
int SwitchOffFailing(TPlugins& Plugins, const std::vector<TAddinProblem>& Problems);
