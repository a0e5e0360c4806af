#pragma once
// The "Check Add-ins" dialog: one line per problem the check found (the
// entry, the problem, its details), "Switch Off Failing" to switch off
// every entry listed (pending until OK, like any change), "Copy" and
// "Close".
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
    TButton btnSwitchOff{this, {.Caption = L"Switch Off Failing", .Bounds = {10, 320, 120, 25}}};
    TCheckBox chkSwitchedOff{this, {.Caption = L"Include switched-off add-ins", .Bounds = {142, 324, 220, 17}}};
    TButton btnCopy{this, {.Caption = L"Copy", .Bounds = {474, 320, 75, 25}}};
    TButton btnClose{this,
                     {.Caption = L"Close", .Bounds = {555, 320, 75, 25}, .Default = true, .Cancel = true,
                      .ModalResult = mrCancel}};

    // The rows as shown, the columns joined by tabs (what Copy puts on the clipboard).
    std::vector<std::wstring> ShownLines() const;
    const std::vector<TAddinProblem>& Problems() const { return FProblems; }
    void btnSwitchOffClick();
    void btnCopyClick();
    void chkSwitchedOffClick();

private:
    void FormCreate();
    void FillList();

    std::vector<TAddinProblem> FProblems;
    TAddinCheckRun FRerun;
};

// Shows the problems over Owner (Problems gets what it showed last); true
// when "Switch Off Failing" switched entries off (the caller refreshes its
// buttons).
bool ShowCheckDialog(TForm* Owner, std::vector<TAddinProblem>& Problems, const TAddinCheckRun& Rerun);
// What the first column names: the entry's caption.
std::wstring ProblemEntryName(const TAddinProblem& Problem);
