// A form's life: its window procedure and window class, creating the window
// and its controls' windows, the font they share, and destroying them.
#include "toolkit/tkForms.h"

#include <algorithm>
#include <set>

#include "toolkit/tkApplication.h"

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

TFormSizeStore FormSizeStore;

TForm::TForm(TForm* Owner, const TFormArgs& Args)
    : KeyPreview(Args.KeyPreview), FOwner(Owner), FWindowClassName(Args.WindowClassName),
      FBorderStyle(Args.BorderStyle), FPosition(Args.Position), FDesignClientWidth(Args.DesignClientWidth),
      FDesignClientHeight(Args.DesignClientHeight), FMenu(Args.Menu), FRememberSize(Args.RememberSize),
      FDpi(GetSystemDpi())
{
    FVisible = false;
    FCaption = Args.Caption;
    SetSystemFont(Font);
    Font.SetDpi(FDpi);
    Font.OnChange = [this] { ApplyFont(); };
    Application.AddForm(this);
    // Made first, so its window is the first and lies under all the others.
    if (FBorderStyle == bsSizeableDialog)
        FGrip = std::make_unique<TSizeGrip>(this);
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
    } else if (FBorderStyle == bsSizeableDialog) {
        // A dialog's caption without an icon, and a frame to drag.
        Params.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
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
    if (FBorderStyle == bsSizeableDialog)
        SetUpSizeableDialog();
    if (OnCreate)
        OnCreate(this);
    return true;
}

void TForm::BeforeDestruction()
{
    StoreSize();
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

// ---- Sizeable dialogs ------------------------------------------------------------

SIZE TForm::DesignGrowth() const
{
    if (!FHandle || FDesignClientWidth <= 0 || FDesignClientHeight <= 0)
        return {0, 0};
    return {std::max(0, ClientWidth() - Scale(FDesignClientWidth)),
            std::max(0, ClientHeight() - Scale(FDesignClientHeight))};
}

void TForm::SetUpSizeableDialog()
{
    // Never smaller than designed: every control keeps its room.
    RECT window{};
    GetWindowRect(FHandle, &window);
    MinWidth = window.right - window.left;
    MinHeight = window.bottom - window.top;
    SIZE stored{};
    if (FRememberSize && FormSizeStore.Read && FormSizeStore.Read(FWindowClassName, stored) && stored.cx > 0
        && stored.cy > 0)
        SetClientSize(std::max(Scale(int(stored.cx)), ClientWidth()), std::max(Scale(int(stored.cy)), ClientHeight()));
    LayOutAnchored();
}

void TForm::LayOutAnchored()
{
    for (TControl* control : FControls)
        if (control->Anchors != akTopLeft && control->HandleAllocated())
            control->PlaceAtDpi();
    if (FGrip)
        FGrip->PlaceInCorner();
}

void TForm::StoreSize()
{
    if (!FRememberSize || !FShown || !FHandle || !FormSizeStore.Write || IsIconic(FHandle))
        return;
    FormSizeStore.Write(FWindowClassName, {MulDiv(ClientWidth(), 96, int(FDpi)), MulDiv(ClientHeight(), 96, int(FDpi))});
}
