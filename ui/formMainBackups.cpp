// The main window's part of the safety net: File, Restore Backup and Review
// Changes, and the review that an OK shows first when the option asks.
#include "ui/formMain.h"

#include "backups/formRestore.h"
#include "backups/formReview.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"

void TMainForm::mniFileRestoreClick()
{
    Repaint();
    TRestoreHooks hooks;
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

std::vector<TChangeLine> TMainForm::PendingChanges() const
{
    std::vector<TChangeLine> lines = Plugins ? PendingRegistryChanges(*Plugins) : std::vector<TChangeLine>();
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

bool TMainForm::ReviewBeforeApply()
{
    if (!Options->ReviewBeforeApply())
        return true;
    Repaint();
    return ShowReviewDialog(this, PendingChanges(), true);
}
