// The IDE tweaks as the main window reaches them.
#include "ui/formMainExtras.h"

#include "extras/formExtras.h"
#include "settings/unitOptions.h"
#include "ui/formMain.h"

void InstallExtrasHooks()
{
    MainFormHooks.ShowExtras = [] { return MainForm && ShowExtras(MainForm); };
    MainFormHooks.ExtrasPending = [] { return ExtrasPending(); };
    MainFormHooks.ApplyExtras = [] {
        // As the OK sequence decides whether the window stays after applying.
        const bool staysOpen =
            !Options || !Options->CloseOnApply() || (MainForm && MainForm->HidesToTray(Options->CloseToTray()));
        ApplyExtras(staysOpen);
    };
}
