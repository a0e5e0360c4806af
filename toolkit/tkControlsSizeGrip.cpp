// The size grip in a resizable form's lower right corner.
#include "toolkit/tkControls.h"

#include "toolkit/tkForms.h"

TSizeGrip::TSizeGrip(TWinControl* Parent) : TControl(Parent, {.TabStop = false}) {}

void TSizeGrip::CreateParams(TControlParams& Params)
{
    Params.ClassName = L"SCROLLBAR";
    Params.Style = SBS_SIZEGRIP | WS_CLIPCHILDREN;
}

void TSizeGrip::HandleCreated()
{
    PlaceInCorner();
}

int TSizeGrip::Size() const
{
    // As wide as a vertical scroll bar at the form's DPI, or at the system's while there is no
    // form.
    return GetSystemMetricForDpi(SM_CXVSCROLL, ParentForm() ? ParentForm()->Dpi() : GetSystemDpi());
}

void TSizeGrip::PlaceInCorner()
{
    if (!FHandle || !ParentForm())
        return;
    const int size = Size();
    // In a client area of 400 x 300 a grip of 17 pixels lands at 383, 283. HWND_BOTTOM keeps it
    // under its sibling controls.
    SetWindowPos(FHandle, HWND_BOTTOM, ParentForm()->ClientWidth() - size, ParentForm()->ClientHeight() - size, size,
                 size, SWP_NOACTIVATE);
}

void TSizeGrip::FollowFormState()
{
    if (!FHandle || !ParentForm())
        return;
    const bool maximized = IsZoomed(ParentForm()->Handle()) != FALSE;
    // The grip should be hidden exactly while the form is maximized; when the two already agree,
    // nothing is sent.
    if (maximized == !Visible())
        return;
    SetWindowPos(FHandle, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (maximized ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
}
