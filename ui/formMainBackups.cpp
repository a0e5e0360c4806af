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
    hooks.ChangesPending = [] { return Plugins && Plugins->Changed(); };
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
    std::wstring result;
    if (ShowRestoreDialog(this, hooks, &result) && !result.empty())
        ShowNotice(result);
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

TReview TMainForm::PendingReview(const TRegistryPlan* Plan) const
{
    // The lines first: without a plan, planning reads the lists anew.
    std::vector<TChangeLine> lines = PendingChanges(Plan);
    if (!Plugins)
        return {{}, std::move(lines)};
    return ReviewOf(*Plugins, Plan ? Plan->Start : Plugins->ListKeys(), std::move(lines));
}

void TMainForm::mniFileReviewClick()
{
    Repaint();
    ShowReviewDialog(this, PendingReview(), false);
}

bool TMainForm::ReviewBeforeApply(const TRegistryPlan* Plan)
{
    if (!Options->ReviewBeforeApply())
        return true;
    Repaint();
    // The review may stay open for long: the save compares the lists with
    // what the plan was made from before it writes (ConfirmChangedPlan).
    FReviewed = ShowReviewDialog(this, PendingReview(Plan), true);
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
    FReviewed = ShowReviewDialog(this, PendingReview(&New), true);
    return FReviewed;
}
