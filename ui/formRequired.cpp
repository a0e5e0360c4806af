#include "ui/formRequired.h"

#include "settings/unitOptions.h"

TPluginNamesForm::TPluginNamesForm(TForm* Owner, const std::wstring& Caption, const std::wstring& WindowClassName,
                                   std::wstring Current, std::wstring Default)
    : TForm(Owner, {.Caption = Caption,
                    .WindowClassName = WindowClassName,
                    .BorderStyle = bsSizeableDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 300,
                    .DesignClientHeight = 300,
                    .RememberSize = true}),
      FDefault(std::move(Default)), FCurrent(std::move(Current))
{
    edtPlugins.Anchors = akAll;
    btnDefault.Anchors = akLeft | akBottom;
    btnOk.Anchors = akRight | akBottom;
    btnCancel.Anchors = akRight | akBottom;
    btnDefault.OnClick = [this](TComponent*) { btnDefaultClick(); };
    edtPlugins.OnKeyDown = [this](TComponent*, WORD& Key, TShiftState Shift) { edtPluginsKeyDown(Key, Shift); };
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TPluginNamesForm::FormCreate()
{
    SetSystemFont(Font);
    edtPlugins.SetMargins(2, 2);
    SetPluginsText(FCurrent);
    btnOk.SetEnabled(false);
    btnDefault.SetEnabled(FCurrent != FDefault);
    // Only now: filling the memo is no change of the user's.
    edtPlugins.OnChange = [this](TComponent*) { edtPluginsChange(); };
}

void TPluginNamesForm::SetPluginsText(const std::wstring& Text)
{
    edtPlugins.SetText(Text);
    edtPlugins.MoveCaretToEnd();
}

void TPluginNamesForm::edtPluginsChange()
{
    // Both buttons are judged afresh on each change: with A as the list and B as the default,
    // typing B enables OK and disables Default.
    const std::wstring text = edtPlugins.Text();
    btnOk.SetEnabled(text != FCurrent);
    btnDefault.SetEnabled(text != FDefault);
}

void TPluginNamesForm::btnDefaultClick()
{
    // One repaint for the whole new text rather than one per line.
    edtPlugins.Perform(WM_SETREDRAW, FALSE);
    edtPlugins.SetFocus();
    SetPluginsText(FDefault);
    // Turning drawing back on does not repaint what changed meanwhile, hence the Invalidate that
    // follows.
    edtPlugins.Perform(WM_SETREDRAW, TRUE);
    edtPlugins.Invalidate(true);
}

void TPluginNamesForm::edtPluginsKeyDown(WORD& Key, TShiftState Shift)
{
    // Shift must match exactly in both branches, so Escape or A with further modifier keys is left
    // untouched.
    if (Key == VK_ESCAPE && Shift == 0) {
        Key = 0;
        ModalResult = mrCancel;
    } else if (Key == 'A' && Shift == ssCtrl) {
        // Not every edit control of the supported systems knows Ctrl+A.
        Key = 0;
        edtPlugins.SelectAll();
    }
}

// Options is read while the base is being constructed, so it must exist before the form does.
TRequiredForm::TRequiredForm(TForm* Owner)
    : TPluginNamesForm(Owner, L"Required Plugins", L"TRequiredForm", Options->RequiredPlugins(),
                       Options->DefaultRequiredPlugins())
{
}

bool ShowRequiredDialog(TForm* Owner)
{
    TFormPtr<TRequiredForm> form = CreateForm<TRequiredForm>(Owner);
    if (!form || form->ShowModal() != mrOk)
        return false;
    if (Owner)
        Owner->Repaint();
    // The text is taken as typed, and before the form is freed at the end of this function.
    Options->SetRequiredPlugins(form->edtPlugins.Text());
    return true;
}
