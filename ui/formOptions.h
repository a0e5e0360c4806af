#pragma once
// The options dialog: the behaviour switches, the start-up switches (which
// take effect at the next start) and the ".vorpl" association. OK is enabled
// only while a box differs from what the dialog showed when it opened.
#include "toolkit/tkForms.h"

class TOptionsForm : public TForm {
public:
    explicit TOptionsForm(TForm* Owner);

    TCheckBox chkSplashScreen{this, {.Caption = L"Show &splash screen", .Bounds = {10, 10, 330, 17}}};
    TCheckBox chkMultipleInstances{this, {.Caption = L"Allow &multiple instances", .Bounds = {10, 33, 330, 17}}};
    TCheckBox chkMonitorRegistry{this, {.Caption = L"Monitor &registry changes", .Bounds = {10, 64, 330, 17}}};
    TCheckBox chkCloseOnApply{this, {.Caption = L"Close on &apply", .Bounds = {10, 87, 330, 17}}};
    TCheckBox chkShowTrayIcon{this, {.Caption = L"Show tray &icon", .Bounds = {10, 118, 330, 17}}};
    TCheckBox chkCloseToTray{this, {.Caption = L"&Close to tray", .Bounds = {28, 141, 312, 17}}};
    TCheckBox chkMinimizeToTray{this, {.Caption = L"Mi&nimize to tray", .Bounds = {28, 164, 312, 17}}};
    TCheckBox chkStartToTray{this, {.Caption = L"Minimize to tray on s&tartup", .Bounds = {28, 187, 312, 17}}};
    TCheckBox chkAssociate{this, {.Caption = L"Ass&ociate with .vorpl files", .Bounds = {10, 218, 330, 17}}};
    TCheckBox chkReviewBeforeApply{this,
                                   {.Caption = L"Re&view changes before applying", .Bounds = {10, 241, 330, 17}}};
    TCheckBox chkCheckAddins{this,
                             {.Caption = L"Chec&k add-ins when the list loads", .Bounds = {10, 264, 330, 17}}};
    TButton btnOk{this, {.Caption = L"OK", .Bounds = {184, 295, 75, 25}, .Default = true, .ModalResult = mrOk}};
    TButton btnCancel{this,
                      {.Caption = L"Cancel", .Bounds = {265, 295, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

    // Stores the dialog's state: the options, the start-up switches when
    // they changed, the association when it changed; then saves the options.
    void Apply();

private:
    void FormCreate();
    void chkShowTrayIconClick();
    void OptionsChanged();
    bool Differs() const;

    bool FCreated = false;
    bool FAssociated = false;
    bool FSplashScreen = false;
    bool FMultipleInstances = false;
};

// Shows the options dialog over Owner (the main window); applies it on OK.
void ShowOptionsDialog(TForm* Owner);
