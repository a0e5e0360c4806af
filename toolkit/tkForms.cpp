#include "toolkit/tkForms.h"

#include <windowsx.h>

#include <algorithm>
#include <set>

#include "toolkit/tkApplication.h"

namespace {

// The work area of the monitor that holds (or is nearest to) a window.
RECT WorkAreaOf(HWND wnd)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

RECT CenteredIn(const RECT& area, int width, int height)
{
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    return {x, y, x + width, y + height};
}

// Keeps a window on the work area where it fits.
RECT ClampTo(const RECT& area, RECT rect)
{
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    int x = std::max(area.left, std::min(rect.left, area.right - width));
    int y = std::max(area.top, std::min(rect.top, area.bottom - height));
    return {x, y, x + width, y + height};
}

// Disables the thread's other visible, enabled top-level windows while a
// modal form is shown; returns them for re-enabling.
struct TDisableContext {
    HWND Keep;
    std::vector<HWND> Disabled;
};

BOOL CALLBACK DisableWindowProc(HWND wnd, LPARAM param)
{
    auto* context = reinterpret_cast<TDisableContext*>(param);
    if (wnd != context->Keep && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
        EnableWindow(wnd, FALSE);
        context->Disabled.push_back(wnd);
    }
    return TRUE;
}

} // namespace

LRESULT CALLBACK FormWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TForm* form;
    if (msg == WM_NCCREATE) {
        form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        form->FHandle = wnd;
    } else {
        form = reinterpret_cast<TForm*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
    if (!form)
        return DefWindowProcW(wnd, msg, wParam, lParam);
    LRESULT result = form->WndProc(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        form->FHandle = nullptr;
    }
    return result;
}

TForm::TForm(TForm* Owner, const TFormArgs& Args)
    : KeyPreview(Args.KeyPreview), FOwner(Owner), FWindowClassName(Args.WindowClassName),
      FBorderStyle(Args.BorderStyle), FPosition(Args.Position), FDesignClientWidth(Args.DesignClientWidth),
      FDesignClientHeight(Args.DesignClientHeight), FMenu(Args.Menu), FDpi(GetSystemDpi())
{
    FVisible = false;
    FCaption = Args.Caption;
    SetSystemFont(Font);
    Font.SetDpi(FDpi);
    Font.OnChange = [this] { ApplyFont(); };
    Application.AddForm(this);
}

TForm::~TForm()
{
    if (FHandle)
        TForm::DestroyWindowHandle();
    Application.RemoveForm(this);
}

TForm* TForm::FromHandle(HWND Wnd)
{
    // The user data is the form's only in windows of the forms' own window
    // procedure in this process; any other window may use it differently.
    DWORD process = 0;
    if (!Wnd || !GetWindowThreadProcessId(Wnd, &process) || process != GetCurrentProcessId())
        return nullptr;
    if (reinterpret_cast<WNDPROC>(GetClassLongPtrW(Wnd, GCLP_WNDPROC)) != &FormWndProc)
        return nullptr;
    return reinterpret_cast<TForm*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

int TForm::AddControl(TControl* Control)
{
    FControls.push_back(Control);
    return FNextId++;
}

void TForm::RemoveControl(TControl* Control)
{
    std::erase(FControls, Control);
}

void TForm::CreateParams(TCreateParams& Params)
{
    Params.WinClassName = FWindowClassName;
    Params.Caption = FCaption;
    if (FBorderStyle == bsDialog) {
        Params.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | DS_MODALFRAME;
        Params.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    } else {
        Params.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
        Params.ExStyle = WS_EX_CONTROLPARENT;
    }
    bool defaultPosition = FPosition == poDefaultPosOnly && FBorderStyle == bsSizeable;
    Params.X = defaultPosition ? CW_USEDEFAULT : 0;
    Params.Y = defaultPosition ? CW_USEDEFAULT : 0;
    Params.Width = Scale(400);
    Params.Height = Scale(300);
    // Made at its client size, menu bar included, at once: each later resize
    // of a top-level window is a round of messages and a trip to the window
    // system. Another DPI or a wrapped menu bar is put right after creation.
    if (FDesignClientWidth > 0 && FDesignClientHeight > 0) {
        RECT window{0, 0, Scale(FDesignClientWidth), Scale(FDesignClientHeight)};
        if (AdjustWindowRectEx(&window, Params.Style, FMenu != nullptr, Params.ExStyle)) {
            Params.Width = window.right - window.left;
            Params.Height = window.bottom - window.top;
        }
    }
    Params.WndParent = FOwner ? FOwner->Handle() : nullptr;
}

bool TForm::RegisterWindowClass(const TCreateParams& Params)
{
    static std::set<std::wstring> registered;
    if (registered.contains(Params.WinClassName))
        return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &FormWndProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = Application.Icon ? Application.Icon : LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hIconSm = Application.SmallIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = Params.WinClassName.c_str();
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    registered.insert(Params.WinClassName);
    return true;
}

bool TForm::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    if (!RegisterWindowClass(params))
        return false;
    // The menu bar comes with the window rather than resizing it afterwards.
    if (FMenu)
        FMenu->RebuildHandle();
    CreateWindowExW(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style, params.X,
                    params.Y, params.Width, params.Height, params.WndParent, FMenu ? FMenu->Handle() : nullptr,
                    GetModuleHandleW(nullptr), this);
    if (!FHandle)
        return false;
    FDpi = GetWindowDpi(FHandle);
    Font.SetDpi(FDpi);
    if (FDesignClientWidth > 0 && FDesignClientHeight > 0)
        SetClientSize(Scale(FDesignClientWidth), Scale(FDesignClientHeight));
    for (TControl* control : std::vector<TControl*>(FControls))
        control->CreateHandle();
    PutGroupBoxesUnderTheirControls();
    return true;
}

void TForm::PutGroupBoxesUnderTheirControls()
{
    // The controls in a box are the form's windows too, and each control
    // clips the siblings above it: a box must lie under what it holds, an
    // outer box under the inner ones. An outer box is made before the boxes
    // inside it, so the last box made goes to the bottom first. The order of
    // the other controls, the tab order, stays.
    for (auto control = FControls.rbegin(); control != FControls.rend(); ++control)
        if (dynamic_cast<TGroupBox*>(*control) && (*control)->HandleAllocated())
            SetWindowPos((*control)->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::DestroyWindowHandle()
{
    if (!FHandle)
        return;
    // The menu belongs to its TMainMenu, not to the window.
    if (GetMenu(FHandle))
        SetMenu(FHandle, nullptr);
    // The controls' windows go with the form's; each keeps its state first.
    for (TControl* control : FControls)
        control->KeepWindowState();
    KeepWindowState();
    DestroyWindow(FHandle);
}

bool TForm::AfterConstruction()
{
    FCreating = true;
    bool created = CreateWnd();
    FCreating = false;
    if (!created)
        return false;
    if (OnCreate)
        OnCreate(this);
    return true;
}

void TForm::BeforeDestruction()
{
    if (OnDestroy)
        OnDestroy(this);
    if (FHandle)
        DestroyWindowHandle();
}

void TForm::ApplyFont()
{
    for (TControl* control : FControls)
        if (control->HandleAllocated()) {
            SendMessageW(control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), TRUE);
            control->FontChanged(Font.Handle());
        }
}

void TForm::SetClientSize(int W, int H)
{
    if (!FHandle) {
        return;
    }
    // Twice at most: a menu bar may wrap at the old width.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT window{}, client{};
        GetWindowRect(FHandle, &window);
        GetClientRect(FHandle, &client);
        int dx = W - client.right, dy = H - client.bottom;
        if (!dx && !dy)
            break;
        SetWindowPos(FHandle, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

TWindowState TForm::WindowState() const
{
    if (!FHandle || !IsWindowVisible(FHandle))
        return FWindowState;
    if (IsZoomed(FHandle))
        return wsMaximized;
    return IsIconic(FHandle) ? wsMinimized : wsNormal;
}

void TForm::SetWindowState(TWindowState Value)
{
    FWindowState = Value;
    if (FHandle && IsWindowVisible(FHandle))
        ShowWindow(FHandle, Value == wsMaximized ? SW_MAXIMIZE : Value == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TForm::PlaceOnFirstShow()
{
    if (FShown)
        return;
    FShown = true;
    RECT window{};
    GetWindowRect(FHandle, &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    RECT target;
    if (FPosition == poOwnerFormCenter && FOwner && FOwner->HandleAllocated() && IsWindowVisible(FOwner->Handle())
        && !IsIconic(FOwner->Handle())) {
        RECT owner{};
        GetWindowRect(FOwner->Handle(), &owner);
        target = ClampTo(WorkAreaOf(FOwner->Handle()), CenteredIn(owner, width, height));
    } else if (FPosition == poScreenCenter || FPosition == poOwnerFormCenter) {
        target = CenteredIn(WorkAreaOf(FOwner ? FOwner->Handle() : FHandle), width, height);
    } else {
        return;
    }
    SetWindowPos(FHandle, nullptr, target.left, target.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show()
{
    if (!FHandle)
        return;
    FVisible = true;
    PlaceOnFirstShow();
    if (IsWindowVisible(FHandle))
        return;
    ShowWindow(FHandle, FWindowState == wsMaximized   ? SW_SHOWMAXIMIZED
                        : FWindowState == wsMinimized ? SW_SHOWMINIMIZED
                                                      : SW_SHOWNORMAL);
}

void TForm::Hide()
{
    FVisible = false;
    if (FHandle)
        ShowWindow(FHandle, SW_HIDE);
}

void TForm::SetVisible(bool Value)
{
    Value ? Show() : Hide();
}

void TForm::BringToFront()
{
    if (FHandle)
        SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TForm::Close()
{
    if (FModal) {
        ModalResult = mrCancel; // the modal loop asks OnCloseQuery and OnClose
        return;
    }
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    TCloseAction action = Application.MainForm == this ? caFree : caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        ShowWindow(FHandle, SW_MINIMIZE);
        break;
    case caFree:
        if (Application.MainForm == this)
            Application.Terminate();
        else
            Hide(); // the owner of the object frees it
        break;
    case caNone:
        break;
    }
}

void TForm::CloseModal()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    TCloseAction action = canClose ? caHide : caNone;
    if (canClose && OnClose)
        OnClose(this, action);
    if (action == caNone)
        ModalResult = mrNone;
}

TModalResult TForm::ShowModal()
{
    if (!FHandle || FModal || IsWindowVisible(FHandle))
        return mrCancel;
    HWND active = GetActiveWindow();
    ModalResult = mrNone;
    FModal = true;
    Application.ModalStarted();
    TDisableContext disable{FHandle, {}};
    EnumThreadWindows(GetCurrentThreadId(), &DisableWindowProc, reinterpret_cast<LPARAM>(&disable));
    Show();
    MSG msg{};
    for (;;) {
        if (ModalResult != mrNone) {
            CloseModal();
            if (ModalResult != mrNone)
                break;
        }
        if (!FHandle || !IsWindowVisible(FHandle)) {
            ModalResult = mrCancel;
            break;
        }
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(int(msg.wParam)); // for the outer loop
            ModalResult = mrCancel;
            break;
        }
        Application.ProcessMessage(msg);
    }
    // Enable the others before hiding, so that activation returns to them.
    for (HWND wnd : disable.Disabled)
        if (IsWindow(wnd))
            EnableWindow(wnd, TRUE);
    if (active && IsWindow(active) && active != FHandle)
        SetActiveWindow(active);
    Hide();
    FModal = false;
    Application.ModalFinished();
    return ModalResult;
}

TButton* TForm::DefaultButton() const
{
    for (TControl* control : FControls)
        if (auto* button = dynamic_cast<TButton*>(control); button && button->Default())
            return button;
    return nullptr;
}

TButton* TForm::CancelButton() const
{
    for (TControl* control : FControls)
        if (auto* button = dynamic_cast<TButton*>(control); button && button->Cancel)
            return button;
    return nullptr;
}

bool TForm::IsShortCut(WORD Key, TShiftState Shift)
{
    if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU)
        return false;
    TShortCut shortCut = ::ShortCut(Key, Shift);
    TControl* focused = FindControl(GetFocus());
    TMenuItem* menus[] = {FMenu, focused && focused->ParentForm() == this ? focused->PopupMenu : nullptr};
    for (TMenuItem* menu : menus) {
        TMenuItem* item = menu ? menu->FindShortCut(shortCut) : nullptr;
        if (!item)
            continue;
        // The parents prepare their children's states, as when they open.
        std::vector<TMenuItem*> parents;
        for (TMenuItem* parent = item->Parent(); parent; parent = parent->Parent())
            parents.insert(parents.begin(), parent);
        for (TMenuItem* parent : parents)
            parent->DoPopup();
        if (!item->Enabled)
            return false;
        item->Click();
        return true;
    }
    return false;
}

bool TForm::HandleKeyDown(MSG& Msg)
{
    WORD key = WORD(Msg.wParam);
    TShiftState shift = KeyboardShiftState();
    if (IsShortCut(key, shift))
        return true;
    if (KeyPreview && OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (!key)
            return true;
    }
    TControl* control = FindControl(Msg.hwnd);
    if (control && control->ParentForm() == this && control->OnKeyDown) {
        control->OnKeyDown(control, key, shift);
        if (!key)
            return true;
    }
    Msg.wParam = key;
    return false;
}

bool TForm::HandleCommandMessage(WPARAM wParam, LPARAM lParam)
{
    WORD id = LOWORD(wParam), code = HIWORD(wParam);
    auto* from = reinterpret_cast<HWND>(lParam);
    if (from) {
        TControl* control = FindControl(from);
        if (control && control->ParentForm() == this && control->HandleCommand(code))
            return true;
    } else if (code == 0 && TMenuItem::DispatchCommand(id)) {
        return true;
    }
    // Enter and Escape from the dialog manager.
    if (id == IDOK || id == IDCANCEL) {
        TButton* button = id == IDOK ? DefaultButton() : CancelButton();
        if (button && button->Enabled() && button->Visible())
            button->Click();
        return true;
    }
    return false;
}

bool TForm::ContextMenu(HWND Wnd, LPARAM lParam)
{
    TControl* control = FindControl(Wnd);
    if (!control || control->ParentForm() != this)
        return false;
    bool keyboard = lParam == -1;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT mouse{-1, -1};
    if (!keyboard) {
        mouse = screen;
        ScreenToClient(control->Handle(), &mouse);
    }
    bool handled = false;
    if (control->OnContextPopup)
        control->OnContextPopup(control, mouse, handled);
    if (handled)
        return true;
    if (!control->PopupMenu)
        return false;
    if (keyboard)
        screen = control->PopupPoint();
    control->PopupMenu->PopupAt(FHandle, screen.x, screen.y);
    return true;
}

void TForm::DpiChanged(UINT Dpi, const RECT* Suggested)
{
    UINT old = FDpi;
    FDpi = Dpi;
    Font.SetDpi(Dpi);
    for (TControl* control : FControls) {
        control->DpiChanged(old, Dpi);
        control->PlaceAtDpi();
    }
    if (Suggested)
        SetWindowPos(FHandle, nullptr, Suggested->left, Suggested->top, Suggested->right - Suggested->left,
                     Suggested->bottom - Suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    else if (OnResize)
        OnResize(this);
    if (OnDpiChanged)
        OnDpiChanged(this);
}

LRESULT TForm::DefaultHandler(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(FHandle, Msg, wParam, lParam);
}

LRESULT TForm::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_COMMAND:
        if (HandleCommandMessage(wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY: {
        auto& header = *reinterpret_cast<NMHDR*>(lParam);
        TControl* control = FindControl(header.hwndFrom);
        LRESULT result = 0;
        if (control && control->ParentForm() == this && control->HandleNotify(header, result))
            return result;
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        TControl* control = FindControl(reinterpret_cast<HWND>(lParam));
        LRESULT result = 0;
        if (control && control->HandleColor(reinterpret_cast<HDC>(wParam), result))
            return result;
        break;
    }
    case WM_CONTEXTMENU:
        if (ContextMenu(reinterpret_cast<HWND>(wParam), lParam))
            return 0;
        break;
    case WM_INITMENUPOPUP:
        if (TMenuItem::InitMenuPopup(reinterpret_cast<HMENU>(wParam)))
            return 0;
        break;
    case WM_ENTERMENULOOP:
        Application.MenuLoopEntered();
        break;
    case WM_EXITMENULOOP:
        Application.MenuLoopLeft();
        break;
    case WM_SIZE:
        if (!FCreating && OnResize)
            OnResize(this);
        return 0;
    case WM_SHOWWINDOW:
        if (wParam && !FCreating && OnShow)
            OnShow(this);
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_GETMINMAXINFO: {
        auto& info = *reinterpret_cast<MINMAXINFO*>(lParam);
        info.ptMinTrackSize.x = std::max<LONG>(info.ptMinTrackSize.x, MinWidth);
        info.ptMinTrackSize.y = std::max<LONG>(info.ptMinTrackSize.y, MinHeight);
        return 0;
    }
    case WM_DPICHANGED:
        DpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SETCURSOR:
        if (HCURSOR cursor = ScreenCursor()) {
            SetCursor(cursor);
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(FHandle, focus))
                FFocusedControl = focus;
        } else {
            Application.FormActivated(this);
            if (!HIWORD(wParam)) {
                HWND focus = FFocusedControl && IsWindow(FFocusedControl) && IsChild(FHandle, FFocusedControl)
                                 ? FFocusedControl
                                 : GetNextDlgTabItem(FHandle, nullptr, FALSE);
                if (focus) {
                    ::SetFocus(focus);
                    return 0;
                }
            }
        }
        break;
    case DM_GETDEFID:
        if (TButton* button = DefaultButton())
            return MAKELRESULT(button->ControlId(), DC_HASDEFID);
        return 0;
    }
    return DefaultHandler(Msg, wParam, lParam);
}
