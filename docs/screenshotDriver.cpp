// Shows the windows of the README's pictures for scripts/screenshot.sh to
// capture: the real main window on the screenshot prefix's stand-in
// installation with two entries switched off (so that the status bar has
// changes to count), and over it, when asked, Review Changes or Check
// Add-ins with the switched-off add-ins included. Not part of the product;
// it runs until the script ends it.
//   screenshot_driver.exe main | review | check
#include "checks/formCheck.h"
#include "common/unitUtils.h"
#include "plugins/unitPlugins.h"
#include "startup/unitProgram.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"
#include "ui/formMain.h"

#include <windows.h>

#include <string>

namespace {

// The user's own add-ins, not the IDE's: the ones a user switches off.
void SwitchOffTwoAddins(TMainForm& Form)
{
    Plugins->SelectNone();
    int chosen = 0;
    for (int item = 0; item < Form.lstPlugins.Count() && chosen < 2; ++item) {
        const PPlugin plugin = Plugins->ItemPlugin(item);
        if (plugin && plugin->Enabled && !plugin->Default && plugin->GroupType == pgtDesign) {
            Plugins->SetItemSelected(item, true);
            ++chosen;
        }
    }
    Plugins->EnableSelection(false);
    Plugins->SelectNone();
}

// Once Check Add-ins shows: its switched-off add-ins too, with their state.
void CALLBACK IncludeSwitchedOff(HWND, UINT, UINT_PTR Timer, DWORD)
{
    for (TForm* form : Application.Forms())
        if (auto* check = dynamic_cast<TCheckForm*>(form); check && check->HandleAllocated()) {
            KillTimer(nullptr, Timer);
            check->chkSwitchedOff.SetChecked(true);
            check->chkSwitchedOffClick();
            return;
        }
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const std::wstring shown = argc > 1 ? argv[1] : L"main";
    // Out of the pictures: a hint would show where the mouse rests.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    InstallMainWindowSteps();
    InitUtils();
    InitStudio();
    TOleApartment ole;
    ProgramSteps.InstallHintWindow();
    ProgramSteps.InitializeApplication();
    TFormPtr<TMainForm> form = CreateForm<TMainForm>();
    if (!form)
        return 1;
    Application.MainForm = form.get();
    form->Show();
    while (!form->Created())
        Application.ProcessMessages();
    SwitchOffTwoAddins(*form);
    if (shown == L"review") {
        form->mniFileReview->Click();
    } else if (shown == L"check") {
        SetTimer(nullptr, 0, 200, IncludeSwitchedOff);
        form->mniToolsCheckAddins->Click();
    }
    return Application.Run();
}
