#pragma once
// The two plugin name list dialogs (required and favourite plugins): twins
// that edit one list as plain text, one name a line. OK is enabled while the
// text differs from the list at opening, Default while it differs from the
// list's defaults; both comparisons are exact.
#include <string>

#include "toolkit/tkForms.h"

class TPluginNamesForm : public TForm {
public:
    TMemo edtPlugins{this, {.Bounds = {10, 10, 280, 245}}};
    TButton btnDefault{this, {.Caption = L"&Default", .Bounds = {10, 265, 75, 25}}};
    TButton btnOk{this, {.Caption = L"OK", .Bounds = {134, 265, 75, 25}, .Default = true, .ModalResult = mrOk}};
    TButton btnCancel{this,
                      {.Caption = L"Cancel", .Bounds = {215, 265, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

protected:
    // Current: the list's text now; Default: its default text.
    TPluginNamesForm(TForm* Owner, const std::wstring& Caption, const std::wstring& WindowClassName,
                     std::wstring Current, std::wstring Default);

private:
    void FormCreate();
    void SetPluginsText(const std::wstring& Text);
    void edtPluginsChange();
    void btnDefaultClick();
    void edtPluginsKeyDown(WORD& Key, TShiftState Shift);

    std::wstring FDefault;
    std::wstring FCurrent;
};

class TRequiredForm : public TPluginNamesForm {
public:
    explicit TRequiredForm(TForm* Owner);
};

// Shows the required plugins dialog over Owner (the main window); on OK
// stores the text as the required list. True when it closed with OK.
bool ShowRequiredDialog(TForm* Owner);
