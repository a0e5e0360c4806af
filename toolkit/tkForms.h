#pragma once
// Forms: top-level windows with their controls, menu, font and DPI.
//
// Life of a form: construct it (its settings come as creation arguments,
// TForm(Owner, {...}); its controls are members made from theirs), then
// CreateForm<T>() creates the window and its controls, gives them the form's
// font and runs OnCreate; Show or ShowModal; finally the TFormPtr frees it,
// which runs OnDestroy while the window and every member still exist, then
// destroys the window.
//
// Sizes in the forms' code are pixels at 96 DPI, passed through Scale().
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/tkControls.h"
#include "toolkit/tkMenus.h"

enum TPosition { poDesigned, poDefaultPosOnly, poScreenCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
// bsSizeableDialog: a dialog whose frame can be dragged; it is never
// smaller than its design size and carries a size grip.
enum TBorderStyle { bsSizeable, bsDialog, bsSizeableDialog };

// Where forms that remember their size keep it: client sizes at 96 DPI by
// window class name. Filled by the program; empty hooks keep nothing.
struct TFormSizeStore {
    std::function<bool(const std::wstring& Name, SIZE& Size)> Read;
    std::function<void(const std::wstring& Name, SIZE Size)> Write;
};
extern TFormSizeStore FormSizeStore;

struct TCreateParams {
    std::wstring WinClassName;
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr; // the owner window
};

// What a form is made from.
struct TFormArgs {
    std::wstring Caption{};
    std::wstring WindowClassName = L"TForm";
    TBorderStyle BorderStyle = bsSizeable;
    TPosition Position = poScreenCenter;
    int DesignClientWidth = 0; // at 96 DPI; 0 keeps the default size
    int DesignClientHeight = 0;
    // The menu bar (not owned).
    TMainMenu* Menu = nullptr;
    // The form sees key presses before its controls.
    bool KeyPreview = false;
    // The client size the user gave it comes back the next time (through
    // FormSizeStore, under the window class name).
    bool RememberSize = false;
};

class TForm : public TWinControl {
public:
    explicit TForm(TForm* Owner = nullptr, const TFormArgs& Args = {});
    ~TForm() override;

    TPosition Position() const { return FPosition; }
    TMainMenu* Menu() const { return FMenu; }

    // The form sees key presses before its controls.
    bool KeyPreview;
    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);
    // Smallest window size in pixels (0: no limit).
    int MinWidth = 0;
    int MinHeight = 0;
    TFont Font;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnResize;
    TNotifyEvent OnDestroy;
    // After a DPI change: fonts and design bounds are already rescaled.
    TNotifyEvent OnDpiChanged;
    std::function<void(TComponent* Sender, bool& CanClose)> OnCloseQuery;
    std::function<void(TComponent* Sender, TCloseAction& Action)> OnClose;
    TKeyEvent OnKeyDown;

    TForm* Owner() const { return FOwner; }
    UINT Dpi() const { return FDpi; }
    // A length given at 96 DPI in this window's pixels.
    int Scale(int Pixels) const { return ScaleValue(Pixels, FDpi); }
    // How much larger than its design size the client area is now (pixels);
    // the anchored controls follow by as much.
    SIZE DesignGrowth() const;
    void SetClientSize(int W, int H);

    // Creates the window and the controls, then runs OnCreate.
    bool AfterConstruction();
    // Runs OnDestroy, then destroys the window.
    void BeforeDestruction();

    void Show();
    void Hide();
    void SetVisible(bool Value) override;
    // Asks OnCloseQuery and OnClose; hides, ends the program (the main
    // form) or, for a modal form, ends ShowModal with mrCancel.
    void Close();
    // Shows the form with the other windows of the program disabled until
    // ModalResult is set; returns it.
    TModalResult ShowModal();
    TModalResult ModalResult = mrNone;
    bool IsModal() const { return FModal; }
    void BringToFront();

    // Shortcut keys of the main menu and of the focused control's popup
    // menu; runs the item. True when a shortcut was found.
    bool IsShortCut(WORD Key, TShiftState Shift);
    // Key handling of the message loop: shortcuts, KeyPreview, the focused
    // control's OnKeyDown. True when the key was consumed.
    bool HandleKeyDown(MSG& Msg);

    const std::vector<TControl*>& Controls() const { return FControls; }
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    // Registration of controls (done by TControl).
    int AddControl(TControl* Control);
    void RemoveControl(TControl* Control);

    // The form whose window this is (its user data), or null for any other
    // window, another process's included.
    static TForm* FromHandle(HWND Wnd);

protected:
    // Takes effect when the form is first shown (poDefaultPosOnly: only
    // before the window is created).
    void SetPosition(TPosition Value) { FPosition = Value; }
    virtual void CreateParams(TCreateParams& Params);
    // Creates the window and then the controls' windows.
    virtual bool CreateWnd();
    virtual void DestroyWindowHandle();
    // Messages not handled here go to DefWindowProc.
    virtual LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandler(UINT Msg, WPARAM wParam, LPARAM lParam);

private:
    void PutGroupBoxesUnderTheirControls();
    friend LRESULT CALLBACK FormWndProc(HWND, UINT, WPARAM, LPARAM);
    // Sizeable dialogs: the smallest size, the remembered one, and the
    // anchored controls and grip placed for the present size.
    void SetUpSizeableDialog();
    void LayOutAnchored();
    void StoreSize();

    bool RegisterWindowClass(const TCreateParams& Params);
    void ApplyFont();
    void PlaceOnFirstShow();
    void DpiChanged(UINT Dpi, const RECT* Suggested);
    bool HandleCommandMessage(WPARAM wParam, LPARAM lParam);
    bool ContextMenu(HWND Wnd, LPARAM lParam);
    void CloseModal();

    TForm* FOwner;
    std::wstring FWindowClassName;
    TBorderStyle FBorderStyle;
    TPosition FPosition;
    int FDesignClientWidth;
    int FDesignClientHeight;
    TMainMenu* FMenu;
    bool FRememberSize;
    std::unique_ptr<TSizeGrip> FGrip;
    UINT FDpi;
    bool FCreating = false;
    bool FShown = false;
    bool FModal = false;
    TWindowState FWindowState = wsNormal;
    HWND FFocusedControl = nullptr;
    std::vector<TControl*> FControls;
    int FNextId = 100;
};

// Frees a form the way forms are freed: OnDestroy first, then the window.
struct TFormDeleter {
    void operator()(TForm* Form) const
    {
        if (!Form)
            return;
        Form->BeforeDestruction();
        delete Form;
    }
};
template <class T>
using TFormPtr = std::unique_ptr<T, TFormDeleter>;

// Constructs a form, creates its window and runs OnCreate. Null on failure.
template <class T, class... TArgs>
TFormPtr<T> CreateForm(TArgs&&... Args)
{
    TFormPtr<T> form(new T(std::forward<TArgs>(Args)...));
    if (!form->AfterConstruction())
        form.reset();
    return form;
}
