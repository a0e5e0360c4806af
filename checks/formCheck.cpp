/*
 * Shows the problems a check found in a modal list and lets the user switch off the plugins behind
 * them. FProblems is the single source: FillList draws the rows from it, a rerun replaces it, and
 * ShowCheckDialog copies it back to the caller once the dialog closes. The text for the clipboard
 * is taken from the list rows instead, so it matches what is on screen.
 */
#include "checks/formCheck.h"

#include "plugins/unitPlugins.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkDialogs.h"

#include <set>
#include <utility>

TCheckForm::TCheckForm(TForm* Owner, std::vector<TAddinProblem> Problems, TAddinCheckRun Rerun)
    : TForm(Owner, {.Caption = L"Check Add-ins",
                    .WindowClassName = L"TCheckForm",
                    .BorderStyle = bsDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 640,
                    .DesignClientHeight = 355}),
      FProblems(std::move(Problems)), FRerun(std::move(Rerun))
{
    lstProblems.RowSelect = true;
    lstProblems.HideSelection = false;
    lstProblems.AddColumn(L"Plugin", 200);
    lstProblems.AddColumn(L"Problem", 150);
    lstProblems.AddColumn(L"Details", 250);
    lstProblems.EmptyText = NoProblemsText;
    // An empty FRerun leaves the box disabled, as there would be nothing to call for another
    // check.
    chkSwitchedOff.SetEnabled(static_cast<bool>(FRerun));
    chkSwitchedOff.OnClick = [this](TComponent*) { chkSwitchedOffClick(); };
    btnSwitchOff.OnClick = [this](TComponent*) { btnSwitchOffClick(); };
    btnCopy.OnClick = [this](TComponent*) { btnCopyClick(); };
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TCheckForm::FormCreate()
{
    SetSystemFont(Font);
    FillList();
}

void TCheckForm::FillList()
{
    btnSwitchOff.SetEnabled(!FProblems.empty());
    btnCopy.SetEnabled(!FProblems.empty());
    lstProblems.BeginUpdate();
    lstProblems.Clear();
    for (const TAddinProblem& problem : FProblems) {
        const int item = lstProblems.AddItem(ProblemEntryName(problem), nullptr);
        lstProblems.SetSubItem(item, 1, problem.Problem);
        lstProblems.SetSubItem(item, 2, problem.Details);
    }
    lstProblems.EndUpdate();
}

std::vector<std::wstring> TCheckForm::ShownLines() const
{
    std::vector<std::wstring> rows;
    for (int item = 0; item < lstProblems.Count(); ++item)
        rows.push_back(lstProblems.ItemCaption(item) + L"\t" + lstProblems.SubItem(item, 1) + L"\t" +
                       lstProblems.SubItem(item, 2));
    return rows;
}

void TCheckForm::btnSwitchOffClick()
{
    if (!Plugins)
        return;
    std::set<const TPlugin*> done;
    for (const TAddinProblem& problem : FProblems) {
        TPlugin* plugin = problem.Plugin;
        // One plugin can have several problems, so done lets it through once: with three rows for
        // it, Enable is called on the first only. Plugins already off, which a rerun can list, are
        // passed over.
        if (!plugin->Enabled || !done.insert(plugin).second)
            continue;
        Plugins->Groups(plugin->GroupType).Enable(plugin, false);
    }
    // Ends the modal loop with the result that ShowCheckDialog reports as true.
    ModalResult = mrOk;
}

void TCheckForm::chkSwitchedOffClick()
{
    if (!FRerun)
        return;
    {
        THourglass hourglass;
        FProblems = FRerun(chkSwitchedOff.Checked());
    }
    FillList();
}

void TCheckForm::btnCopyClick()
{
    std::wstring text;
    for (const std::wstring& line : ShownLines())
        text += line + L"\r\n";
    SetClipboardText(text);
}

bool ShowCheckDialog(TForm* Owner, std::vector<TAddinProblem>& Problems, const TAddinCheckRun& Rerun)
{
    TFormPtr<TCheckForm> form = CreateForm<TCheckForm>(Owner, Problems, Rerun);
    if (!form)
        return false;
    const bool switchedOff = form->ShowModal() == mrOk;
    // Taken after the modal loop, since a rerun in the dialog may have replaced the list; it is
    // copied back on Close too.
    Problems = form->Problems();
    return switchedOff;
}

std::wstring ProblemEntryName(const TAddinProblem& Problem)
{
    return Problem.Plugin ? Problem.Plugin->Caption : std::wstring();
}
