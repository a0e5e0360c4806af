// The notification area icon's menu: show or hide the window, reopen a
// recent file, the external tools, and Exit, which ends the program even
// when closing only hides the window.
#include "ui/formMain.h"

#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"

namespace {

// A submenu with nothing in it is disabled and keeps one empty item, so that
// it still shows as a (disabled) submenu.
void EnableByChildren(TMenuItem& Parent)
{
    Parent.Enabled = Parent.Count() > 0;
    if (!Parent.Enabled)
        Parent.Add(L"");
}

} // namespace

void TMainForm::CreateTrayMenu()
{
    mniTrayShow = mnuTray.Add(L"");
    mniTrayShow->OnClick = [this](TComponent*) { mniTrayShowClick(); };
    mnuTray.Add(L"-");
    mniTrayReopen = mnuTray.Add(L"&Reopen");
    mnuTray.Add(L"-");
    mniTrayTools = mnuTray.Add(L"&Tools");
    mnuTray.Add(L"-");
    mniTrayExit = mnuTray.Add(L"E&xit");
    mniTrayExit->OnClick = [this](TComponent*) { mniTrayExitClick(); };
    mnuTray.OnPopup = [this](TComponent*) { mnuTrayPopup(); };
}

void TMainForm::mnuTrayPopup()
{
    const bool visible = HandleAllocated() && IsWindowVisible(Handle());
    mniTrayShow->Caption = visible ? L"&Hide D10.3 Vorlane" : L"&Show D10.3 Vorlane";
    mniTrayShow->Default = !visible;
    BuildReopenMenu(*mniTrayReopen, [this](TComponent* Sender) { mniTrayReopenItemClick(Sender); });
    EnableByChildren(*mniTrayReopen);
    BuildToolsMenu(*mniTrayTools);
    EnableByChildren(*mniTrayTools);
}

void TMainForm::mniTrayShowClick()
{
    if (IsWindowVisible(Handle()))
        Hide();
    else
        ActivateMainWindow(true);
}

void TMainForm::mniTrayReopenItemClick(TComponent* Sender)
{
    mniFileReopenItemClick(Sender);
    ActivateMainWindow(true);
}

void TMainForm::mniTrayExitClick()
{
    // Asked here: the close that follows goes ahead whatever the window shows.
    if (!MayDiscardChanges(true))
        return;
    FShutdown = true;
    Close();
}
