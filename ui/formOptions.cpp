/*
 * Lets the user edit the program's options in a modal dialog and stores them only after OK.
 * FormCreate fills the boxes from Options and the freshly read StartupSettings; a click on a box
 * then ends in OptionsChanged, which enables OK by what Differs finds. ShowOptionsDialog calls
 * Apply once the dialog has closed with mrOk. Options is used without a null test, so it must
 * exist before the dialog opens.
 */
#include "ui/formOptions.h"

#include "settings/unitOptions.h"
#include "startup/unitMessages.h"
#include "startup/unitStartup.h"
#include "toolkit/tkApplication.h"

TOptionsForm::TOptionsForm(TForm* Owner)
    : TForm(Owner, {.Caption = L"Options",
                    .WindowClassName = L"TOptionsForm",
                    .BorderStyle = bsDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 350,
                    .DesignClientHeight = 330})
{
    // The tray icon box is left out here: its own handler first switches the three boxes that
    // depend on it and then calls OptionsChanged itself.
    for (TCheckBox* box : {&chkSplashScreen, &chkMultipleInstances, &chkMonitorRegistry, &chkCloseOnApply,
                           &chkCloseToTray, &chkMinimizeToTray, &chkStartToTray, &chkAssociate, &chkReviewBeforeApply,
                           &chkCheckAddins})
        box->OnClick = [this](TComponent*) { OptionsChanged(); };
    chkShowTrayIcon.OnClick = [this](TComponent*) { chkShowTrayIconClick(); };
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TOptionsForm::FormCreate()
{
    SetSystemFont(Font);
    // What is stored now: another instance may have changed it meanwhile.
    ReadStartupSettings();
    FAssociated = Options->Associated();
    // Any nonzero number counts as on: a stored 2 ticks the box, and it becomes 1 only when Apply
    // rewrites both switches.
    FSplashScreen = StartupSettings.ShowSplashScreen != 0;
    FMultipleInstances = StartupSettings.MultipleInstances != 0;

    chkSplashScreen.SetChecked(FSplashScreen);
    chkMultipleInstances.SetChecked(FMultipleInstances);
    chkMonitorRegistry.SetChecked(Options->MonitorRegistry());
    chkCloseOnApply.SetChecked(Options->CloseOnApply());
    chkShowTrayIcon.SetChecked(Options->ShowTrayIcon());
    chkCloseToTray.SetChecked(Options->CloseToTray());
    chkMinimizeToTray.SetChecked(Options->MinimizeToTray());
    chkStartToTray.SetChecked(Options->StartToTray());
    chkAssociate.SetChecked(FAssociated);
    chkReviewBeforeApply.SetChecked(Options->ReviewBeforeApply());
    chkCheckAddins.SetChecked(Options->CheckAddinsOnLoad());

    // OptionsChanged does nothing until this is set, so filling the boxes leaves OK alone. The
    // call after it sets the enabled state of the tray boxes and, as nothing differs yet, disables
    // OK.
    FCreated = true;
    chkShowTrayIconClick();
}

void TOptionsForm::chkShowTrayIconClick()
{
    // The tray boxes keep their ticks while the icon is off.
    const bool tray = chkShowTrayIcon.Checked();
    // A disabled box is still compared and stored. With the icon off and Close to tray ticked,
    // Apply stores both as they stand, and HidesToTray ignores the second while the icon is off.
    for (TCheckBox* box : {&chkCloseToTray, &chkMinimizeToTray, &chkStartToTray})
        box->SetEnabled(tray);
    OptionsChanged();
}

bool TOptionsForm::Differs() const
{
    // The first three boxes are checked against the copies taken in FormCreate, the rest against
    // Options itself. Ticking a box and clearing it again therefore disables OK.
    return chkAssociate.Checked() != FAssociated || chkSplashScreen.Checked() != FSplashScreen ||
           chkMultipleInstances.Checked() != FMultipleInstances ||
           chkMonitorRegistry.Checked() != Options->MonitorRegistry() ||
           chkCloseOnApply.Checked() != Options->CloseOnApply() ||
           chkShowTrayIcon.Checked() != Options->ShowTrayIcon() ||
           chkCloseToTray.Checked() != Options->CloseToTray() ||
           chkMinimizeToTray.Checked() != Options->MinimizeToTray() ||
           chkStartToTray.Checked() != Options->StartToTray() ||
           chkReviewBeforeApply.Checked() != Options->ReviewBeforeApply() ||
           chkCheckAddins.Checked() != Options->CheckAddinsOnLoad();
}

void TOptionsForm::OptionsChanged()
{
    if (FCreated)
        btnOk.SetEnabled(Differs());
}

void TOptionsForm::Apply()
{
    if (Owner())
        Owner()->Repaint();
    THourglass hourglass;
    Options->SetCloseOnApply(chkCloseOnApply.Checked());
    Options->SetMonitorRegistry(chkMonitorRegistry.Checked());
    Options->SetShowTrayIcon(chkShowTrayIcon.Checked());
    Options->SetCloseToTray(chkCloseToTray.Checked());
    Options->SetMinimizeToTray(chkMinimizeToTray.Checked());
    Options->SetStartToTray(chkStartToTray.Checked());
    Options->SetReviewBeforeApply(chkReviewBeforeApply.Checked());
    Options->SetCheckAddinsOnLoad(chkCheckAddins.Checked());
    // Compared with the copies from opening, so switches the user left alone cause no write.
    if (chkSplashScreen.Checked() != FSplashScreen || chkMultipleInstances.Checked() != FMultipleInstances) {
        // Both switches are written together; they take effect at the next start.
        StartupSettings.ShowSplashScreen = chkSplashScreen.Checked() ? 1 : 0;
        StartupSettings.MultipleInstances = chkMultipleInstances.Checked() ? 1 : 0;
        WriteStartupSettings();
    }
    // A machine-wide registration of this program reads as on, but only an
    // administrator can remove it: said, rather than ticked again next time.
    if (chkAssociate.Checked() != FAssociated && !Options->SetAssociated(chkAssociate.Checked()) &&
        !chkAssociate.Checked())
        ShowMessageBox(L"Plugin list files stay associated with this program: they are registered for all users "
                       L"of this computer, which only an administrator can change.",
                       MB_ICONWARNING);
    // Reached even when the association could not be removed, so the other options are saved all
    // the same.
    Options->Save(false);
}

void ShowOptionsDialog(TForm* Owner)
{
    // The form has to outlive ShowModal because Apply reads its boxes; a form that could not be
    // created counts as a cancel.
    TFormPtr<TOptionsForm> form = CreateForm<TOptionsForm>(Owner);
    if (form && form->ShowModal() == mrOk)
        form->Apply();
}
