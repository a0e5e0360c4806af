// The questions an OK asks before it writes the lists, each of its own:
// the IDE's required packages it would switch off or remove, and the IDE
// that is running (it reads the lists only when it starts); and starting
// the IDE afterwards, which never makes a second one beside a running one.
#include "ui/formMain.h"

#include "plugins/unitLoadChanges.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"

bool TMainForm::ConfirmRequiredPackages(const TRegistryPlan& Plan)
{
    if (!Plugins || !Options)
        return true;
    const std::vector<std::wstring> lost = CompareWithLists(*Plugins, Plan.Start).Lost(
        [](const std::wstring& Name) { return Options->IsRequiredPlugin(Name); });
    if (lost.empty())
        return true;
    return ShowMessageBox(RequiredPackagesWarning(lost) + L" Apply anyway?", MB_YESNO | MB_ICONWARNING) == IDYES;
}

bool TMainForm::AskAboutRunningStudio()
{
    if (!IsStudioRunning())
        return true;
    switch (ShowMessageBox(RunningStudioQuestion, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // As for the tweaks: asked again while one runs; Cancel there stops.
        return !WaitForStudioClosed();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TMainForm::StartStudio(int Tag)
{
    if (Tag != 2 && Tag != 3)
        return;
    // The running IDE comes forward: a second one would load the same
    // packages beside it.
    if (const HWND running = FindWindowW(StudioWindowClass, nullptr)) {
        ForceActivateWindow(running, true);
        return;
    }
    if (Tag == 2)
        RunDelphi();
    else
        RunCBuilder();
}
