// Edit boxes: the single-line TEdit and the multi-line TMemo on their shared
// base, which raises OnChange for both alike.
#include "toolkit/tkControls.h"

TCustomEdit::TCustomEdit(TWinControl* Parent, const TControlArgs& Args, int MaxLength)
    : TControl(Parent, Args), FMaxLength(MaxLength)
{
}

void TCustomEdit::HandleCreated()
{
    // Zero or less leaves the system's own limit in place. The limit holds for typing and pasting,
    // not for text set from code.
    if (FMaxLength > 0)
        SendMessageW(FHandle, EM_SETLIMITTEXT, WPARAM(FMaxLength), 0);
}

// A single-line edit reports the new text as EN_CHANGE, which HandleCommand turns into OnChange;
// raising it here as well would call the handler twice, hence the style test.
void TCustomEdit::SetText(const std::wstring& Value)
{
    SetCaption(Value);
    // A multi-line edit sends no EN_CHANGE for WM_SETTEXT; forms expect one.
    if (FHandle && (GetWindowLongW(FHandle, GWL_STYLE) & ES_MULTILINE) && OnChange)
        OnChange(this);
}

void TCustomEdit::SelectAll()
{
    SetSelection(0, -1);
}

void TCustomEdit::SetSelection(int Start, int End)
{
    // Without a window the request is dropped, not kept for later.
    if (FHandle)
        SendMessageW(FHandle, EM_SETSEL, WPARAM(Start), LPARAM(End));
}

bool TCustomEdit::HandleCommand(WORD Code)
{
    if (Code != EN_CHANGE)
        return false;
    if (OnChange)
        OnChange(this);
    return true;
}

TEdit::TEdit(TWinControl* Parent, const TEditArgs& Args)
    : TCustomEdit(Parent,
                  SharedControlArgs(Args),
                  Args.MaxLength)
{
}

void TEdit::CreateParams(TControlParams& Params)
{
    Params.ClassName = L"EDIT";
    Params.Style = ES_LEFT | ES_AUTOHSCROLL;
    Params.ExStyle = WS_EX_CLIENTEDGE;
}

TMemo::TMemo(TWinControl* Parent, const TMemoArgs& Args)
    : TCustomEdit(Parent,
                  SharedControlArgs(Args),
                  Args.MaxLength),
      FScrollBarVertical(Args.ScrollBarVertical)
{
}

void TMemo::CreateParams(TControlParams& Params)
{
    Params.ClassName = L"EDIT";
    // ES_WANTRETURN lets Enter start a new line in a dialog instead of pressing the default
    // button. Without ES_AUTOHSCROLL long lines wrap at the edge of the box.
    Params.Style = ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | (FScrollBarVertical ? WS_VSCROLL : 0);
    Params.ExStyle = WS_EX_CLIENTEDGE;
}

void TMemo::SetMargins(int Left, int Right)
{
    // The widths are in pixels and are not stored, so a newly created window needs this call
    // again.
    if (FHandle)
        SendMessageW(FHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(Left, Right));
}

void TMemo::MoveCaretToEnd()
{
    if (!FHandle)
        return;
    int length = GetWindowTextLengthW(FHandle);
    // Equal start and end select nothing and put the caret behind the last character. EM_SETSEL
    // does not scroll, so EM_SCROLLCARET has to follow.
    SendMessageW(FHandle, EM_SETSEL, WPARAM(length), LPARAM(length));
    SendMessageW(FHandle, EM_SCROLLCARET, 0, 0);
}
