// The bases of the toolkit's windows: TWinControl, shared with the forms,
// and TControl, which creates a control's window at the form's DPI and
// subclasses it so that its messages reach the object.
#include "toolkit/tkControls.h"

#include "toolkit/tkForms.h"

#include <unordered_map>

namespace {

// The toolkit's control of each window it made. Kept in the process, not
// as a window property: it is looked up on every message, and a property
// look-up can cost a round trip to the window server.
std::unordered_map<HWND, TControl*>& ControlOfWindow()
{
    // Built on the first call, so the map exists however early a control asks for it.
    static std::unordered_map<HWND, TControl*> controls;
    return controls;
}

TControl* ControlOf(HWND Wnd)
{
    const auto found = ControlOfWindow().find(Wnd);
    return found == ControlOfWindow().end() ? nullptr : found->second;
}

TForm* FormOf(TWinControl* parent)
{
    // A control already knows its form, so a control nested in a group box gets the same form as
    // the box. A null parent fails both casts and gives null.
    if (auto* control = dynamic_cast<TControl*>(parent))
        return control->ParentForm();
    return dynamic_cast<TForm*>(parent);
}

bool IsChildWindow(HWND wnd)
{
    return (GetWindowLongW(wnd, GWL_STYLE) & WS_CHILD) != 0;
}

} // namespace

TShiftState KeyboardShiftState()
{
    TShiftState shift = 0;
    // GetKeyState sets the high bit while the key is down, which makes the result negative; the
    // low bit is only the toggle state.
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

// --- TWinControl ---------------------------------------------------------

bool TWinControl::Visible() const
{
    // Reads the window's own style bit. IsWindowVisible would also be false while the form is
    // hidden, and KeepWindowState would then save a visible control as hidden.
    if (FHandle)
        return (GetWindowLongW(FHandle, GWL_STYLE) & WS_VISIBLE) != 0;
    return FVisible;
}

void TWinControl::SetVisible(bool Value)
{
    if (FHandle)
        ShowWindow(FHandle, Value ? SW_SHOWNA : SW_HIDE);
    else
        FVisible = Value;
}

bool TWinControl::Enabled() const
{
    return FHandle ? IsWindowEnabled(FHandle) != FALSE : FEnabled;
}

void TWinControl::SetEnabled(bool Value)
{
    if (FHandle)
        EnableWindow(FHandle, Value);
    else
        FEnabled = Value;
}

std::wstring TWinControl::Caption() const
{
    if (!FHandle)
        return FCaption;
    // One extra character makes room for the terminating null, and the resize drops it again: "OK"
    // has length 2, gets a buffer of 3 and ends with 2.
    std::wstring text(size_t(GetWindowTextLengthW(FHandle)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(FHandle, text.data(), int(text.size()))));
    return text;
}

void TWinControl::SetCaption(const std::wstring& Value)
{
    if (FHandle)
        SetWindowTextW(FHandle, Value.c_str());
    else
        FCaption = Value;
}

RECT TWinControl::BoundsRect() const
{
    if (!FHandle)
        return FBounds;
    RECT rect{};
    GetWindowRect(FHandle, &rect);
    // GetWindowRect answers in screen coordinates, so a child's two corners are mapped into its
    // parent's client area. A top-level window is left alone, as GetParent may return its owner.
    if (IsChildWindow(FHandle))
        MapWindowPoints(nullptr, GetParent(FHandle), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int TWinControl::Width() const
{
    RECT rect = BoundsRect();
    return rect.right - rect.left;
}

int TWinControl::Height() const
{
    RECT rect = BoundsRect();
    return rect.bottom - rect.top;
}

void TWinControl::SetBounds(int X, int Y, int W, int H)
{
    if (FHandle)
        SetWindowPos(FHandle, nullptr, X, Y, W, H, SWP_NOZORDER | SWP_NOACTIVATE);
    else
        FBounds = {X, Y, X + W, Y + H};
}

int TWinControl::ClientWidth() const
{
    RECT rect{};
    if (FHandle)
        GetClientRect(FHandle, &rect);
    return rect.right;
}

int TWinControl::ClientHeight() const
{
    RECT rect{};
    if (FHandle)
        GetClientRect(FHandle, &rect);
    return rect.bottom;
}

void TWinControl::SetFocus()
{
    if (FHandle)
        ::SetFocus(FHandle);
}

bool TWinControl::Focused() const
{
    // Without the handle test, a control with no window would count as focused whenever GetFocus
    // returns null.
    return FHandle && GetFocus() == FHandle;
}

void TWinControl::Invalidate(bool Erase)
{
    if (FHandle)
        InvalidateRect(FHandle, nullptr, Erase);
}

void TWinControl::Update()
{
    if (FHandle)
        UpdateWindow(FHandle);
}

void TWinControl::Repaint()
{
    if (FHandle)
        RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT TWinControl::Perform(UINT Msg, WPARAM wParam, LPARAM lParam) const
{
    return FHandle ? SendMessageW(FHandle, Msg, wParam, lParam) : 0;
}

void TWinControl::KeepWindowState()
{
    if (!FHandle)
        return;
    // The getters still read from the window here because FHandle is set, so this has to run
    // before the window is destroyed.
    FVisible = Visible();
    FEnabled = Enabled();
    FCaption = Caption();
    FBounds = BoundsRect();
}

// --- TControl ------------------------------------------------------------

LRESULT CALLBACK ControlWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TControl* control = ControlOf(wnd);
    if (!control)
        return DefWindowProcW(wnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // Copied first because the final call below still needs it after the field is cleared. The
        // map entry goes as well, since Windows can reuse the handle value for another window.
        WNDPROC original = control->FOriginalProc;
        ControlOfWindow().erase(wnd);
        SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        control->FHandle = nullptr;
        control->FOriginalProc = nullptr;
        return CallWindowProcW(original, wnd, msg, wParam, lParam);
    }
    return control->ControlProc(msg, wParam, lParam);
}

TControl::TControl(TWinControl* Parent, const TControlArgs& Args)
    : PopupMenu(Args.PopupMenu), FParent(Parent), FForm(FormOf(Parent)), FTabStop(Args.TabStop)
{
    Tag = Args.Tag;
    FVisible = Args.Visible;
    FEnabled = Args.Enabled;
    FCaption = Args.Caption;
    // All-zero bounds leave FHasDesignBounds false, and PlaceAtDpi then does not move the control.
    if (!Args.Bounds.Empty())
        SetDesignBounds(Args.Bounds.Left, Args.Bounds.Top, Args.Bounds.Width, Args.Bounds.Height);
    FId = FForm ? FForm->AddControl(this) : 0;
}

TControl::~TControl()
{
    // The derived parts are already destroyed here, so virtual calls made while the window goes
    // away reach TControl's own versions.
    DestroyHandle();
    if (FForm)
        FForm->RemoveControl(this);
}

void TControl::SetDesignBounds(int X, int Y, int W, int H)
{
    FHasDesignBounds = true;
    FDesign = {X, Y, X + W, Y + H};
    if (FHandle)
        PlaceAtDpi();
}

RECT TControl::DesignRect() const
{
    RECT rect = FDesign;
    // Adds up the offsets of the enclosing controls. A child at (5, 5) sized 80 x 25 in a box at
    // (10, 20) gives (15, 25, 95, 50). The form is not a TControl, so the recursion ends there.
    auto* parent = dynamic_cast<TControl*>(FParent);
    if (parent && parent->FHasDesignBounds) {
        RECT origin = parent->DesignRect();
        OffsetRect(&rect, origin.left, origin.top);
    }
    return rect;
}

void TControl::PlaceAtDpi()
{
    if (!FHasDesignBounds || !FForm)
        return;
    RECT rect = DesignRect();
    int left = FForm->Scale(rect.left), top = FForm->Scale(rect.top);
    int width = FForm->Scale(rect.right - rect.left), height = FForm->Scale(rect.bottom - rect.top);
    if (Anchors != akTopLeft && FParent == FForm) {
        const SIZE growth = FForm->DesignGrowth();
        if (Anchors & akRight)
            (Anchors & akLeft ? width : left) += growth.cx;
        if (Anchors & akBottom)
            (Anchors & akTop ? height : top) += growth.cy;
    }
    SetBounds(left, top, width, height);
}

std::wstring TControl::HintAt(POINT) const
{
    return Hint;
}

bool TControl::CreateHandle()
{
    if (FHandle)
        return true;
    // The form's window is the parent of the control's window and must exist first.
    if (!FForm || !FForm->HandleAllocated())
        return false;
    TControlParams params;
    CreateParams(params);
    DWORD style = params.Style | WS_CHILD | WS_CLIPSIBLINGS;
    if (FVisible)
        style |= WS_VISIBLE;
    if (!FEnabled)
        style |= WS_DISABLED;
    if (FTabStop)
        style |= WS_TABSTOP;
    RECT bounds = FBounds;
    // Design bounds take precedence over FBounds, which is used as plain pixels only when there
    // are none.
    if (FHasDesignBounds) {
        RECT design = DesignRect();
        bounds = {FForm->Scale(design.left), FForm->Scale(design.top), FForm->Scale(design.right),
                  FForm->Scale(design.bottom)};
    }
    // The parent window is the form even when FParent is a group box, which is why DesignRect
    // works in the form's client coordinates. For a child window the menu argument carries the
    // control id.
    HWND wnd = CreateWindowExW(params.ExStyle, params.ClassName.c_str(), FCaption.c_str(), style, bounds.left,
                               bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                               FForm->Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(FId)),
                               GetModuleHandleW(nullptr), nullptr);
    if (!wnd)
        return false;
    FHandle = wnd;
    // The map entry must exist before the procedure is replaced: ControlWndProc sends messages of
    // unknown windows to DefWindowProcW, bypassing the window class's own procedure.
    ControlOfWindow()[wnd] = this;
    FOriginalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWndProc)));
    SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(FForm->Font.Handle()), FALSE);
    // The font is set before this call, and FontChanged follows it, so an override of FontChanged
    // can rely on what HandleCreated has set up.
    HandleCreated();
    FontChanged(FForm->Font.Handle());
    return true;
}

void TControl::DestroyHandle()
{
    if (!FHandle)
        return;
    // Virtual, so a control with more state than the shared fields can save it while its window
    // still exists.
    KeepWindowState();
    DestroyWindow(FHandle); // WM_NCDESTROY clears FHandle
}

bool TControl::HandleCommand(WORD) { return false; }
bool TControl::HandleNotify(NMHDR&, LRESULT&) { return false; }
bool TControl::HandleColor(HDC, LRESULT&) { return false; }
void TControl::FontChanged(HFONT) {}
void TControl::DpiChanged(UINT, UINT) {}

POINT TControl::PopupPoint() const
{
    POINT point{0, 0};
    ClientToScreen(FHandle, &point);
    return point;
}

LRESULT TControl::ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return DefaultProc(Msg, wParam, lParam);
}

LRESULT TControl::DefaultProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // The saved procedure may be a special handle rather than a plain address, so it must go
    // through CallWindowProcW and not be called directly.
    return CallWindowProcW(FOriginalProc, FHandle, Msg, wParam, lParam);
}

TControl* FindControl(HWND Wnd)
{
    // A window created inside a control has no map entry of its own, so the search climbs to the
    // control around it. It stops at the first window that is not a child, since GetParent could
    // go on from there to the owner, which is a different form.
    for (HWND wnd = Wnd; wnd; wnd = GetParent(wnd)) {
        if (TControl* control = ControlOf(wnd))
            return control;
        if (!IsChildWindow(wnd))
            break;
    }
    return nullptr;
}
