// The Extras dialog and the applying of pending tweaks.
#include "extras/formExtras.h"

#include "common/unitText.h"
#include "extras/unitExtras.h"
#include "startup/unitMessages.h"

TExtrasForm::TExtrasForm(TForm* Owner)
    : TForm(Owner, {.Caption = L"Extras",
                    .WindowClassName = L"TExtrasForm",
                    .BorderStyle = bsDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 430,
                    .DesignClientHeight = 457})
{
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TExtrasForm::FormCreate()
{
    SetSystemFont(Font);
    lblVersions.SetFontColor(clBtnShadow);
}

std::array<TCheckBox*, 9> TExtrasForm::CheckBoxes()
{
    // The numbering of the boxes is neither the screen's nor the catalogue's order.
    return {&chkOption1, &chkOption2, &chkOption8, &chkOption3, &chkOption4,
            &chkOption5, &chkOption6, &chkOption7, &chkOption9};
}

void TExtrasForm::SetOptions()
{
    const std::array<TCheckBox*, 9> boxes = CheckBoxes();
    for (int i = 0; i < ExtraOptionCount; ++i) {
        const TExtraOption& option = ExtraOptions[i];
        boxes[i]->SetEnabled(option.Build != 0);
        boxes[i]->SetChecked(option.Build != 0 && option.Wanted);
        // Only now: filling the boxes raises no click.
        boxes[i]->OnClick = [this](TComponent*) { OptionChanged(); };
    }
    OptionChanged();
}

void TExtrasForm::UpdateOptions()
{
    const std::array<TCheckBox*, 9> boxes = CheckBoxes();
    for (int i = 0; i < ExtraOptionCount; ++i)
        ExtraOptions[i].Wanted = boxes[i]->Enabled() && boxes[i]->Checked();
}

void TExtrasForm::OptionChanged()
{
    const std::array<TCheckBox*, 9> boxes = CheckBoxes();
    bool changed = false;
    for (int i = 0; i < ExtraOptionCount; ++i)
        changed = changed || boxes[i]->Checked() != ExtraOptions[i].Wanted;
    btnOk.SetEnabled(changed);
}

bool ShowExtras(TForm* Owner)
{
    LoadExtras();
    TFormPtr<TExtrasForm> form = CreateForm<TExtrasForm>(Owner);
    if (!form)
        return false;
    form->SetOptions();
    if (form->ShowModal() != mrOk)
        return false;
    form->UpdateOptions();
    return true;
}

bool ExtrasPending()
{
    if (!ExtrasLoaded)
        return false;
    for (const TExtraOption& option : ExtraOptions)
        if (NeedsWrite(option))
            return true;
    return false;
}

namespace {

bool FilePending(const TExtrasFile& File)
{
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i)
        if (NeedsWrite(ExtraOptions[i]))
            return true;
    return false;
}

// How writing one file went; Details says why it failed.
struct TFileOutcome {
    bool Written = false;
    std::wstring Details;
};

TFileOutcome WriteExtrasFile(const TExtrasFile& File)
{
    TFileOutcome outcome;
    // The version is read through the path, which the file opened without
    // sharing would refuse; size and bytes are checked through the handle.
    const std::wstring version = FileVersionText(File.FileName);
    TOwnedFile handle;
    if (!OpenExtrasFile(File.FileName, efmWrite, handle)) {
        outcome.Details = SystemErrorText(GetLastError());
        return outcome;
    }
    if (!ExtrasFileUnchanged(File, handle, version)) {
        outcome.Details = L"The file has changed since it was read; none of its tweaks was written";
        return outcome;
    }
    std::wstring notWritten;
    DWORD error = ERROR_SUCCESS;
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i) {
        if (WriteOption(handle, ExtraOptions[i]))
            continue;
        error = GetLastError();
        notWritten += (notWritten.empty() ? L"\"" : L", \"") + std::wstring(ExtraOptions[i].Caption) + L"\"";
    }
    outcome.Written = notWritten.empty();
    if (!outcome.Written)
        outcome.Details = L"Not changed: " + notWritten + L".\r\n" + SystemErrorText(error);
    return outcome;
}

void ShowFilesNotChanged(const std::vector<std::wstring>& Paths)
{
    ShowDetailedMessage(JoinLines(Paths),
                        Paths.size() == 1 ? L"The IDE tweaks of this file were not changed"
                                          : L"The IDE tweaks of these files were not changed",
                        MB_ICONERROR);
}

} // namespace

TExtrasApplyResult ApplyExtras(bool WindowStaysOpen)
{
    TExtrasApplyResult result;
    if (!ExtrasLoaded)
        return result;
    for (const TExtrasFile& file : ExtrasFiles) {
        if (!FilePending(file))
            continue;
        const TFileOutcome outcome = WriteExtrasFile(file);
        if (outcome.Written)
            continue;
        const std::wstring path = ExtrasFilePath(file.FileName);
        result.FilesNotChanged.push_back(path);
        if (WindowStaysOpen) {
            // One problem at a time; what is left stays pending for the next OK.
            ShowDetailedMessage(path, outcome.Details, MB_ICONERROR);
            return result;
        }
    }
    if (!WindowStaysOpen && !result.FilesNotChanged.empty())
        ShowFilesNotChanged(result.FilesNotChanged);
    return result;
}
