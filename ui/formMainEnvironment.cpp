// The IDE environment the window shows: the View menu's Environment
// submenu, switching to another environment's lists, and the question the
// OK buttons ask before a save in another environment than the default
// changes the machine's lists, which all environments share.
#include "ui/formMain.h"

#include "common/unitText.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"

namespace {

std::wstring EnvironmentCaption(const std::wstring& Environment)
{
    if (IsDefaultStudioEnvironment(Environment))
        return L"&Default (" + std::wstring(DefaultStudioEnvironment) + L")";
    return MenuCaption(Environment);
}

} // namespace

std::wstring SharedMachineListsText(const std::wstring& Environment)
{
    return SharedMachineListsNote(Environment) + L"\r\n\r\nContinue?";
}

bool ConfirmDiscardChanges()
{
    return Confirm(DiscardChangesQuestion);
}

void TMainForm::CreateEnvironmentMenu()
{
    mniView->Add(L"-");
    mniViewEnvironment = mniView->Add(L"En&vironment");
    BuildEnvironmentMenu();
}

void TMainForm::BuildEnvironmentMenu()
{
    FEnvironments = FindStudioEnvironments();
    mniViewEnvironment->Clear();
    for (std::size_t index = 0; index < FEnvironments.size(); ++index) {
        TMenuItem* item = mniViewEnvironment->Add(EnvironmentCaption(FEnvironments[index]), static_cast<int>(index));
        item->RadioItem = true;
        item->Checked = SameFileName(FEnvironments[index], StudioEnvironment);
        item->OnClick = [this](TComponent* Sender) { mniViewEnvironmentItemClick(Sender); };
    }
}

void TMainForm::mniViewEnvironmentItemClick(TComponent* Sender)
{
    if (Sender->Tag < 0 || static_cast<std::size_t>(Sender->Tag) >= FEnvironments.size())
        return;
    SwitchEnvironment(FEnvironments[static_cast<std::size_t>(Sender->Tag)]);
}

bool TMainForm::SwitchEnvironment(const std::wstring& Environment)
{
    if (SameFileName(Environment, StudioEnvironment))
        return true;
    if (Plugins && Plugins->Changed() && !ConfirmDiscardChanges())
        return false;
    // The watch is of the lists shown: it starts again on the new ones.
    RunHook(MainFormHooks.StopRegistryMonitor);
    StudioEnvironment = Environment;
    Repaint();
    if (Plugins)
        Plugins->RevertToRegistry();
    UpdateCaption();
    if (Options && Options->MonitorRegistry())
        RunHook(MainFormHooks.StartRegistryMonitor);
    return true;
}

bool TMainForm::ConfirmSharedMachineLists(const TRegistryPlan& Plan)
{
    if (IsDefaultStudioEnvironment() || !Plan.ParksMachineLists())
        return true;
    return Confirm(SharedMachineListsText(StudioEnvironment));
}
