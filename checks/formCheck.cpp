#include "checks/formCheck.h"

#include "plugins/unitPlugins.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkDialogs.h"

#include <cwctype>
#include <set>
#include <utility>

namespace {

// Columns: the entry, (its state), the problem, the details, the file.
constexpr int StateColumn = 1;

} // namespace

TCheckForm::TCheckForm(TForm* Owner, std::vector<TAddinProblem> Problems, TAddinCheckRun Rerun)
    : TForm(Owner, {.Caption = L"Check Add-ins",
                    .WindowClassName = L"TCheckForm",
                    .BorderStyle = bsSizeableDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 640,
                    .DesignClientHeight = 355,
                    .RememberSize = true}),
      FProblems(std::move(Problems)), FRerun(std::move(Rerun))
{
    lstProblems.RowSelect = true;
    lstProblems.HideSelection = false;
    lstProblems.MultiSelect = true;
    // Room for all of them with the state column too.
    lstProblems.AddColumn(L"Plugin", 150);
    lstProblems.AddColumn(L"Problem", 120);
    lstProblems.AddColumn(L"Details", 180);
    lstProblems.AddColumn(L"File", 120).PathEllipsis = true;
    lstProblems.EmptyText = NoProblemsText;
    lstProblems.Anchors = akAll;
    btnSwitchOff.Anchors = akLeft | akBottom;
    chkSwitchedOff.Anchors = akLeft | akBottom;
    btnCopy.Anchors = akRight | akBottom;
    btnClose.Anchors = akRight | akBottom;
    chkSwitchedOff.SetEnabled(static_cast<bool>(FRerun));
    chkSwitchedOff.OnClick = [this](TComponent*) { chkSwitchedOffClick(); };
    btnSwitchOff.OnClick = [this](TComponent*) { btnSwitchOffClick(); };
    btnCopy.OnClick = [this](TComponent*) { btnCopyClick(); };
    lstProblems.OnKeyDown = [this](TComponent*, WORD& Key, TShiftState Shift) { lstProblemsKeyDown(Key, Shift); };
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TCheckForm::FormCreate()
{
    SetSystemFont(Font);
    FillList();
}

void TCheckForm::ShowStateColumn(bool Show)
{
    if (Show == FStateShown)
        return;
    FStateShown = Show;
    if (Show)
        lstProblems.InsertColumnAt(StateColumn, L"State", 45);
    else
        lstProblems.DeleteColumn(StateColumn);
}

void TCheckForm::FillList()
{
    btnSwitchOff.SetEnabled(!FProblems.empty());
    btnCopy.SetEnabled(!FProblems.empty());
    lstProblems.BeginUpdate();
    lstProblems.Clear();
    // The state tells the switched-off entries apart once they are listed too.
    ShowStateColumn(chkSwitchedOff.Checked());
    const int problem = FStateShown ? 2 : 1;
    for (const TAddinProblem& found : FProblems) {
        const int item = lstProblems.AddItem(ProblemEntryName(found), nullptr);
        if (FStateShown)
            lstProblems.SetSubItem(item, StateColumn, found.Plugin && !found.Plugin->Enabled ? L"off" : L"on");
        lstProblems.SetSubItem(item, problem, found.Problem);
        lstProblems.SetSubItem(item, problem + 1, DetailsSentence(found.Details));
        lstProblems.SetSubItem(item, problem + 2, found.Path);
    }
    lstProblems.EndUpdate();
}

std::vector<std::wstring> TCheckForm::ShownLines() const
{
    std::vector<std::wstring> rows;
    const int columns = static_cast<int>(lstProblems.Columns.size());
    for (int item = 0; item < lstProblems.Count(); ++item) {
        std::wstring row = lstProblems.ItemCaption(item);
        for (int column = 1; column < columns; ++column)
            row += L"\t" + lstProblems.SubItem(item, column);
        rows.push_back(std::move(row));
    }
    return rows;
}

void TCheckForm::btnSwitchOffClick()
{
    if (!Plugins)
        return;
    FSwitchedOff = SwitchOffFailing(*Plugins, FProblems);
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

void TCheckForm::lstProblemsKeyDown(WORD& Key, TShiftState Shift)
{
    if (Shift == ssCtrl && Key == 'C') {
        btnCopyClick();
        Key = 0;
    } else if (Shift == ssCtrl && Key == 'A') {
        lstProblems.SelectAll();
        Key = 0;
    }
}

int SwitchOffFailing(TPlugins& Plugins, const std::vector<TAddinProblem>& Problems)
{
    int count = 0;
    {
        TPlugins::TUpdate update(Plugins);
        std::set<const TPlugin*> done;
        for (const TAddinProblem& problem : Problems) {
            TPlugin* plugin = problem.Plugin;
            if (!plugin || !plugin->Enabled || !done.insert(plugin).second)
                continue;
            Plugins.Groups(plugin->GroupType).Enable(plugin, false);
            // The list shows what OK will write.
            if (const int item = Plugins.FindListItem(plugin); item >= 0)
                Plugins.ListView().SetChecked(item, false);
            ++count;
        }
        Plugins.UpdateHeaders();
    }
    return count;
}

int ShowCheckDialog(TForm* Owner, std::vector<TAddinProblem>& Problems, const TAddinCheckRun& Rerun)
{
    TFormPtr<TCheckForm> form = CreateForm<TCheckForm>(Owner, Problems, Rerun);
    if (!form)
        return 0;
    const int switchedOff = form->ShowModal() == mrOk ? form->SwitchedOff() : 0;
    Problems = form->Problems();
    return switchedOff;
}

std::wstring ProblemEntryName(const TAddinProblem& Problem)
{
    return Problem.Plugin ? Problem.Plugin->Caption.str() : std::wstring();
}

std::wstring DetailsSentence(const std::wstring& Details)
{
    std::wstring sentence = Details;
    while (!sentence.empty() && sentence.back() == L' ')
        sentence.pop_back();
    if (sentence.empty())
        return sentence;
    sentence[0] = static_cast<wchar_t>(std::towupper(sentence[0]));
    if (sentence.back() != L'.' && sentence.back() != L'!' && sentence.back() != L'?')
        sentence += L'.';
    return sentence;
}
