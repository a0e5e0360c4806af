/*
 * Wraps two system controls: a link text that reports its clicks and a static control that shows
 * an icon. The constructors pass the settings on or store them, and CreateParams then picks the
 * window class. What needs a window, such as the icon, is sent from HandleCreated or by a later
 * SetIcon.
 */
#include "toolkit/tkLinkLabel.h"

#include <commctrl.h>

#include "common/unitUtils.h"

TLinkLabel::TLinkLabel(TWinControl* Parent, const TLinkLabelArgs& Args)
    : TControl(Parent, {.Caption = Args.Caption,
                        .Bounds = Args.Bounds,
                        .Tag = Args.Tag,
                        .Visible = Args.Visible,
                        .Enabled = Args.Enabled,
                        .TabStop = Args.TabStop})
{
    Hint = Args.Hint;
}

void TLinkLabel::CreateParams(TControlParams& Params)
{
    // The link class is registered only on request.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LINK_CLASS};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
    Params.ClassName = WC_LINK;
}

bool TLinkLabel::HandleNotify(NMHDR& Header, LRESULT& Result)
{
    // Enter on a focused link arrives as NM_RETURN, a mouse click as NM_CLICK; both raise the same
    // event. Other codes return false with Result untouched.
    if (Header.code != NM_CLICK && Header.code != NM_RETURN)
        return false;
    if (OnLinkClick)
        OnLinkClick(this);
    Result = 0;
    return true;
}

TImage::TImage(TWinControl* Parent, const TImageArgs& Args)
    : TControl(Parent, {.Bounds = Args.Bounds, .Tag = Args.Tag, .Visible = Args.Visible, .TabStop = false}),
      FCursor(Args.Cursor)
{
    Hint = Args.Hint;
}

void TImage::CreateParams(TControlParams& Params)
{
    // SS_NOTIFY: the image takes the mouse (for its cursor and hint) instead
    // of letting it through to the form.
    Params.ClassName = L"STATIC";
    Params.Style = SS_ICON | SS_CENTERIMAGE | SS_REALSIZEIMAGE | SS_NOTIFY;
}

void TImage::HandleCreated()
{
    if (FIcon)
        SendMessageW(FHandle, STM_SETICON, reinterpret_cast<WPARAM>(FIcon), 0);
}

void TImage::SetIcon(HICON Icon)
{
    // Kept even without a window, so that HandleCreated can send an icon that was set early.
    FIcon = Icon;
    if (FHandle)
        SendMessageW(FHandle, STM_SETICON, reinterpret_cast<WPARAM>(Icon), 0);
}

LRESULT TImage::ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // The program-wide cursor (the hourglass) comes first.
    if (Msg == WM_SETCURSOR && FCursor && LOWORD(lParam) == HTCLIENT && !ScreenCursor()) {
        // TRUE ends the message here; the default handling would put the class cursor back.
        SetCursor(LoadCursorW(nullptr, FCursor));
        return TRUE;
    }
    return DefaultProc(Msg, wParam, lParam);
}
