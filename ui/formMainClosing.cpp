// The main window's end: the close that only hides it while the tray icon
// is shown, its own keys (Ctrl+F goes to the filter, Escape empties the
// filter or else closes), and the destruction that frees what it created.
#include "ui/formMain.h"

#include "plugins/unitLoadChanges.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "tools/unitTools.h"

void TMainForm::FormClose(TCloseAction& Action)
{
    if (FShutdown || !Options)
        return;
    // Closing to the tray only hides; unapplied changes stay.
    if (HidesToTray(Options->CloseToTray())) {
        Action = caNone;
        Hide();
        return;
    }
    // A window already hidden closes after an OK: nothing is left to ask about.
    if (IsWindowVisible(Handle()) && !MayDiscardChanges(true))
        Action = caNone;
}

bool TMainForm::MayDiscardChanges(bool TweaksToo)
{
    // A plugin list file that holds what the registry holds loses nothing.
    const bool lists = Plugins && Plugins->Changed() && !CompareWithLists(*Plugins, Plugins->ListKeys()).Empty();
    const bool pending = lists || (TweaksToo && HasPendingExtras());
    return !pending || ConfirmDiscardChanges();
}

void TMainForm::FormDestroy()
{
    DeleteTrayIcon();
    if (Plugins == FPlugins.get())
        Plugins = nullptr;
    FPlugins.reset();
    if (FExternalTools) {
        // Written while the list still exists, only when it changed.
        FExternalTools->Save();
        ExternalTools = nullptr;
        FExternalTools.reset();
    }
    if (FOptions) {
        // Its destruction stores the window's size and the column width.
        FOptions.reset();
        Options = nullptr;
    } else if (Options) {
        Options->Save(true);
        Options->Hooks.MainWindow = nullptr;
        Options->Hooks.DescriptionColumnWidth = nullptr;
        Options->Hooks.ShowTrayIcon = nullptr;
        Options->Hooks.MonitorRegistry = nullptr;
    }
    RunHook(MainFormHooks.FreeObjects);
}

void TMainForm::FormKeyDown(WORD& Key, TShiftState Shift)
{
    if (Key == 'F' && Shift == ssCtrl) {
        Key = 0;
        FocusFilter();
    } else if (Key == VK_ESCAPE && Shift == 0) {
        Key = 0;
        // A narrowed list comes back whole first: the user is mid-search,
        // and closing might drop changes not yet applied.
        if (!edtFilter.Text().empty())
            ClearFilter();
        else
            Close();
    }
}
