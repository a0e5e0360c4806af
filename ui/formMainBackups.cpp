// The main window's part of the safety net: File, Restore Backup and Review
// Changes, and the review that an OK shows first when the option asks.
#include "ui/formMain.h"

#include "backups/formRestore.h"
#include "backups/formReview.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"

void TMainForm::mniFileRestoreClick()
{
    Repaint();
    TRestoreHooks hooks;
    hooks.MayDiscardChanges = [] { return !Plugins || !Plugins->Changed() || ConfirmDiscardChanges(); };
    // As around OK: the restore's own writes are no outside change.
    hooks.BeforeRestore = [] { RunHook(MainFormHooks.StopRegistryMonitor); };
    hooks.AfterRestore = [this] {
        if (Plugins)
            Plugins->RevertToRegistry();
        UpdateCaption();
        UpdateButtons();
        if (Options->MonitorRegistry())
            RunHook(MainFormHooks.StartRegistryMonitor);
    };
    ShowRestoreDialog(this, hooks);
}

std::vector<TChangeLine> TMainForm::PendingChanges(const TRegistryPlan* Plan) const
{
    std::vector<TChangeLine> lines = Plan      ? DescribePlan(*Plan)
                                     : Plugins ? PendingRegistryChanges(*Plugins)
                                               : std::vector<TChangeLine>();
    if (MainFormHooks.PendingExtrasLines) {
        const std::vector<TChangeLine> extras = MainFormHooks.PendingExtrasLines();
        lines.insert(lines.end(), extras.begin(), extras.end());
    }
    return lines;
}

void TMainForm::mniFileReviewClick()
{
    Repaint();
    ShowReviewDialog(this, PendingChanges(), false);
}

bool TMainForm::ReviewBeforeApply(const TRegistryPlan* Plan)
{
    if (!Options->ReviewBeforeApply())
        return true;
    Repaint();
    // The review may stay open for long: the save compares the lists with
    // what the plan was made from before it writes (ConfirmChangedPlan).
    FReviewed = ShowReviewDialog(this, PendingChanges(Plan), true);
    return FReviewed;
}

bool TMainForm::ConfirmChangedPlan(const TRegistryPlan& Old, TRegistryPlan& New)
{
    if (New.DeniedEntries() != Old.DeniedEntries()) {
        New.ElevateDenied = false;
        if (!AskForDeniedSteps(New))
            return false;
    }
    if (!FReviewed || DescribePlan(New) == DescribePlan(Old))
        return true;
    ShowMessageBox(ChangedPlanText, MB_ICONINFORMATION);
    FReviewed = ShowReviewDialog(this, PendingChanges(&New), true);
    return FReviewed;
}
