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
    if (!ShowReviewDialog(this, PendingReview(Plan), true))
        return false;
    // The review may have stayed open for long: a plan made from lists that
    // changed meanwhile is never carried out.
    if (!Plan || !Plugins)
        return true;
    TListKeys now;
    now.Read();
    if (now.SameContents(Plan->Start))
        return true;
    if (ShowMessageBox(L"The IDE's plugin lists were changed outside this program while the review was open, "
                       L"so nothing was applied.\r\n\r\nLoad them again? The changes you have not applied "
                       L"will be lost.",
                       MB_YESNO | MB_ICONWARNING) == IDYES)
        Plugins->RevertToRegistry();
    return false;
}
