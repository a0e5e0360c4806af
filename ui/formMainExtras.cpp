// The IDE tweaks as the main window reaches them.
#include "ui/formMainExtras.h"

#include "extras/formExtras.h"
#include "extras/unitExtras.h"
#include "backups/formReview.h"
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
    MainFormHooks.PendingExtrasLines = [] {
        std::vector<TChangeLine> lines;
        if (!ExtrasLoaded)
            return lines;
        for (const TExtrasFile& file : ExtrasFiles)
            for (int i = file.FirstOption; i < file.FirstOption + file.OptionCount; ++i)
                if (NeedsWrite(ExtraOptions[i]))
                    lines.push_back({ChangeTweak, ExtrasFilePath(ExtrasFileName(file)), ExtraOptions[i].Caption,
                                     ExtraOptions[i].Wanted ? L"on" : L"off"});
        return lines;
    };
}
