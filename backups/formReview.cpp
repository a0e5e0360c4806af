#include "backups/formReview.h"

#include "startup/unitMessages.h"

#include <utility>

std::vector<TChangeLine> PendingRegistryChanges(const TPlugins& Plugins)
{
    if (!Plugins.Changed())
        return {};
    return DescribePlan(Plugins.PlanSave());
}

TReviewForm::TReviewForm(TForm* Owner, std::vector<TChangeLine> Lines, bool Applying)
    : TForm(Owner, {.Caption = L"Review Changes",
                    .WindowClassName = L"TReviewForm",
                    .BorderStyle = bsDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 640,
                    .DesignClientHeight = 355}),
      FLines(std::move(Lines)), FApplying(Applying)
{
    lstChanges.RowSelect = true;
    lstChanges.HideSelection = false;
    lstChanges.AddColumn(L"Change", 80);
    lstChanges.AddColumn(L"Key", 300);
    lstChanges.AddColumn(L"Value", 130);
    lstChanges.AddColumn(L"To", 100);
    lstChanges.EmptyText = L"There are no changes to apply";
    if (!FApplying) {
        // Only shown: one button that closes.
        btnApply.SetVisible(false);
        btnCancel.SetCaption(L"Close");
    }
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TReviewForm::FormCreate()
{
    SetSystemFont(Font);
    lstChanges.BeginUpdate();
    for (const TChangeLine& line : FLines) {
        const int item = lstChanges.AddItem(line.Change, nullptr);
        lstChanges.SetSubItem(item, 1, line.Key);
        lstChanges.SetSubItem(item, 2, line.Value);
        lstChanges.SetSubItem(item, 3, line.To);
    }
    lstChanges.EndUpdate();
}

std::vector<std::wstring> TReviewForm::ShownLines() const
{
    std::vector<std::wstring> rows;
    for (int item = 0; item < lstChanges.Count(); ++item)
        rows.push_back(lstChanges.ItemCaption(item) + L"\t" + lstChanges.SubItem(item, 1) + L"\t" +
                       lstChanges.SubItem(item, 2) + L"\t" + lstChanges.SubItem(item, 3));
    return rows;
}

bool ShowReviewDialog(TForm* Owner, const std::vector<TChangeLine>& Lines, bool Applying)
{
    TFormPtr<TReviewForm> form = CreateForm<TReviewForm>(Owner, Lines, Applying);
    if (!form)
        return false;
    return form->ShowModal() == mrOk && Applying;
}

bool ShowMachineRestoreDialog(const std::vector<TChangeLine>& Lines)
{
    TFormPtr<TReviewForm> form = CreateForm<TReviewForm>(nullptr, Lines, true);
    if (!form)
        return false;
    form->SetCaption(MachineRestoreCaption);
    form->btnApply.SetCaption(L"Restore");
    return form->ShowModal() == mrOk;
}
