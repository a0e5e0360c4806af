// Push buttons and check boxes: both are the system's BUTTON class, and a
// click reaches them as BN_CLICKED.
#include "toolkit/tkControls.h"

#include "toolkit/tkForms.h"

// --- TButton ---------------------------------------------------------------

TButton::TButton(TWinControl* Parent, const TButtonArgs& Args)
    : TControl(Parent, SharedControlArgs(Args)),
      Cancel(Args.Cancel), ModalResult(Args.ModalResult), FDefault(Args.Default)
{
}

void TButton::CreateParams(TControlParams& Params)
{
    Params.ClassName = L"BUTTON";
    Params.Style = FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

// SetImages and SetShield may be called before the window exists and then only store their values;
// this sends them on once there is a window, including one created anew.
void TButton::HandleCreated()
{
    if (FImages)
        SetImages(FImages, FImageAlign);
    if (FShield)
        SendMessageW(FHandle, BCM_SETSHIELD, 0, TRUE);
}

void TButton::SetShield(bool Value)
{
    if (FShield == Value)
        return;
    FShield = Value;
    if (FHandle)
        SendMessageW(FHandle, BCM_SETSHIELD, 0, Value ? TRUE : FALSE);
}

void TButton::SetDefault(bool Value)
{
    // Stored with or without a window: CreateParams picks the style from it, so the choice carries
    // over to the next window.
    FDefault = Value;
    if (FHandle)
        SendMessageW(FHandle, BM_SETSTYLE, Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click()
{
    // The form gets its result before OnClick runs, so a handler can still replace it, for
    // instance with mrNone.
    if (ModalResult != mrNone && ParentForm())
        ParentForm()->ModalResult = ModalResult;
    if (OnClick)
        OnClick(this);
}

void TButton::SetImages(HIMAGELIST Images, UINT Align)
{
    FImages = Images;
    FImageAlign = Align;
    if (!FHandle)
        return;
    BUTTON_IMAGELIST list{Images, {0, 0, 0, 0}, Align};
    SendMessageW(FHandle, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
    Invalidate();
}

bool TButton::HandleCommand(WORD Code)
{
    if (Code != BN_CLICKED)
        return false;
    Click();
    return true;
}

// --- TCheckBox -------------------------------------------------------------

TCheckBox::TCheckBox(TWinControl* Parent, const TCheckBoxArgs& Args)
    : TControl(Parent, SharedControlArgs(Args)),
      FChecked(Args.Checked)
{
}

void TCheckBox::CreateParams(TControlParams& Params)
{
    Params.ClassName = L"BUTTON";
    Params.Style = BS_AUTOCHECKBOX;
}

void TCheckBox::HandleCreated()
{
    SendMessageW(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::Checked() const
{
    // While a window exists it alone holds the current state, because BS_AUTOCHECKBOX toggles the
    // mark without touching FChecked.
    return FHandle ? SendMessageW(FHandle, BM_GETCHECK, 0, 0) == BST_CHECKED : FChecked;
}

void TCheckBox::SetChecked(bool Value)
{
    // BM_SETCHECK sends no BN_CLICKED, so setting the state from code does not raise OnClick.
    if (FHandle)
        SendMessageW(FHandle, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
    else
        FChecked = Value;
}

void TCheckBox::KeepWindowState()
{
    // Must run before the window is destroyed: the last state is copied into FChecked, from which
    // HandleCreated marks the next window.
    if (FHandle)
        FChecked = Checked();
    TControl::KeepWindowState();
}

bool TCheckBox::HandleCommand(WORD Code)
{
    if (Code != BN_CLICKED)
        return false;
    // The box has already toggled by now, so a handler that calls Checked() gets the new state.
    if (OnClick)
        OnClick(this);
    return true;
}
