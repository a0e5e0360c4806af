#include "checks/formAddAddins.h"

#include "toolkit/tkApplication.h"

#include <algorithm>
#include <utility>

std::wstring AddinFileGroupText(const TAddinFile& File)
{
    return File.State == TAddinFileState::Refused ? NotAddedText : PluginGroupName(File.Group);
}

std::wstring AddinFileFindingsText(const TAddinFile& File)
{
    switch (File.State) {
    case TAddinFileState::Listed:
        return AlreadyListedText;
    case TAddinFileState::Refused:
        // The reason alone: the file's line says already that it is not added.
        return File.Findings.empty() ? std::wstring() : File.Findings.front().Details;
    case TAddinFileState::Addable:
        break;
    }
    return File.Findings.empty() ? NothingFoundText : FindingsText(File);
}

TAddAddinsForm::TAddAddinsForm(TForm* Owner, std::vector<TAddinFile>& Files, TAddinFilesRecheck Recheck)
    : TForm(Owner, {.Caption = L"Add Add-ins",
                    .WindowClassName = L"TAddAddinsForm",
                    .BorderStyle = bsSizeableDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 740,
                    .DesignClientHeight = 355,
                    .RememberSize = true}),
      FFiles(Files), FRecheck(std::move(Recheck))
{
    lstFiles.Checkboxes = true;
    lstFiles.RowSelect = true;
    lstFiles.HideSelection = false;
    lstFiles.AddColumn(L"File Name", 220).PathEllipsis = true;
    lstFiles.AddColumn(L"Group", 130);
    lstFiles.AddColumn(L"Description", 150);
    lstFiles.AddColumn(L"Findings", 400);
    lstFiles.OnSelectItem = [this](TListView*, int, bool) { UpdateButtons(); };
    // The whole path and every finding, one a line, where the columns cut them off.
    lstFiles.OnGetInfoTip = [this](TListView*, int Item) {
        const auto* file = static_cast<const TAddinFile*>(lstFiles.Data(Item));
        if (!file)
            return std::wstring();
        const bool findings = file->State == TAddinFileState::Addable && !file->Findings.empty();
        return file->Path + L"\r\n" + (findings ? FindingsText(*file, L"\r\n") : AddinFileFindingsText(*file));
    };
    lstFiles.Anchors = akAll;
    btnMove.Anchors = akLeft | akBottom;
    btnAdd.Anchors = akRight | akBottom;
    btnCancel.Anchors = akRight | akBottom;
    btnMove.OnClick = [this](TComponent*) { btnMoveClick(); };
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TAddAddinsForm::FormCreate()
{
    SetSystemFont(Font);
    FillList();
    // Set only now: the list's own first check marks are no user's click.
    lstFiles.OnItemChecked = [this](TListView*, int Item) { lstFilesItemChecked(Item); };
    if (lstFiles.Count() > 0) {
        lstFiles.SetSelected(0, true);
        lstFiles.SetItemFocused(0);
    }
    UpdateButtons();
}

void TAddAddinsForm::FillList()
{
    lstFiles.BeginUpdate();
    lstFiles.Clear();
    for (TAddinFile& file : FFiles) {
        // Files with problems, and those that cannot be added, start unchecked.
        const bool clean = file.State == TAddinFileState::Addable && file.Findings.empty();
        ShowLine(lstFiles.AddItem(file.Path, &file, clean));
    }
    lstFiles.EndUpdate();
}

void TAddAddinsForm::ShowLine(int Item)
{
    const auto* file = static_cast<const TAddinFile*>(lstFiles.Data(Item));
    if (!file)
        return;
    lstFiles.SetSubItem(Item, 1, AddinFileGroupText(*file));
    lstFiles.SetSubItem(Item, 2, file->Caption);
    lstFiles.SetSubItem(Item, 3, AddinFileFindingsText(*file));
}

void TAddAddinsForm::lstFilesItemChecked(int Item)
{
    const auto* file = static_cast<const TAddinFile*>(lstFiles.Data(Item));
    if (file && file->State != TAddinFileState::Addable && lstFiles.Checked(Item)) {
        // Nothing to add: the mark goes again, without coming back here.
        const auto handler = std::exchange(lstFiles.OnItemChecked, nullptr);
        lstFiles.SetChecked(Item, false);
        lstFiles.OnItemChecked = handler;
    }
    UpdateButtons();
}

TAddinFile* TAddAddinsForm::SelectedPackage() const
{
    const int item = lstFiles.NextSelected();
    auto* file = item < 0 ? nullptr : static_cast<TAddinFile*>(lstFiles.Data(item));
    return file && file->State == TAddinFileState::Addable && file->Group != pgtExpert ? file : nullptr;
}

void TAddAddinsForm::UpdateButtons()
{
    const TAddinFile* package = SelectedPackage();
    btnMove.SetEnabled(package != nullptr);
    btnMove.SetCaption(package && package->Group == pgtIDE ? MoveToDesignText : MoveToIdeText);
    btnAdd.SetEnabled(!Chosen().empty());
}

void TAddAddinsForm::btnMoveClick()
{
    TAddinFile* package = SelectedPackage();
    if (!package)
        return;
    package->Group = package->Group == pgtIDE ? pgtDesign : pgtIDE;
    // Another group loads at another time: every file's context changes.
    if (FRecheck) {
        THourglass hourglass;
        FRecheck(FFiles);
    }
    lstFiles.BeginUpdate();
    for (int item = 0; item < lstFiles.Count(); ++item)
        ShowLine(item);
    lstFiles.EndUpdate();
    UpdateButtons();
}

std::vector<std::wstring> TAddAddinsForm::ShownLines() const
{
    std::vector<std::wstring> rows;
    for (int item = 0; item < lstFiles.Count(); ++item)
        rows.push_back(std::wstring(lstFiles.Checked(item) ? L"[x]" : L"[ ]") + L"\t" + lstFiles.ItemCaption(item) +
                       L"\t" + lstFiles.SubItem(item, 1) + L"\t" + lstFiles.SubItem(item, 2) + L"\t" +
                       lstFiles.SubItem(item, 3));
    return rows;
}

std::vector<const TAddinFile*> TAddAddinsForm::Chosen() const
{
    std::vector<const TAddinFile*> chosen;
    for (int item = 0; item < lstFiles.Count(); ++item) {
        const auto* file = static_cast<const TAddinFile*>(lstFiles.Data(item));
        if (file && file->State == TAddinFileState::Addable && lstFiles.Checked(item))
            chosen.push_back(file);
    }
    return chosen;
}

std::vector<const TAddinFile*> ShowAddAddinsDialog(TForm* Owner, std::vector<TAddinFile>& Files,
                                                   const TAddinFilesRecheck& Recheck)
{
    TFormPtr<TAddAddinsForm> form = CreateForm<TAddAddinsForm>(Owner, Files, Recheck);
    if (!form || form->ShowModal() != mrOk)
        return {};
    return form->Chosen();
}
