#pragma once
// Windows wrapped as objects: the common base of forms and controls, and
// the standard controls (buttons, check boxes, labels, edits, group boxes,
// the size grip). Each control is made from a struct of creation arguments
// with defaults, e.g. TButton(this, {.Caption = L"OK", .Bounds = {...}}); the
// form creates the window from them. Caption, Visible, Enabled and Checked
// are the window's own once it exists: read from it and written to it; the
// object holds them only until the window is created and after it is gone.
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/tkClasses.h"
#include "toolkit/tkGraphics.h"

class TForm;
class TPopupMenu;

// A window wrapped by the toolkit: a form or a control.
class TWinControl : public TComponent {
public:
    HWND Handle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != nullptr; }

    bool Visible() const;
    virtual void SetVisible(bool Value);
    bool Enabled() const;
    void SetEnabled(bool Value);
    std::wstring Caption() const;
    void SetCaption(const std::wstring& Value);

    // Bounds in the parent's client coordinates (a form: screen), in pixels.
    RECT BoundsRect() const;
    int Left() const { return BoundsRect().left; }
    int Top() const { return BoundsRect().top; }
    int Width() const;
    int Height() const;
    void SetBounds(int X, int Y, int W, int H);
    int ClientWidth() const;
    int ClientHeight() const;

    void SetFocus();
    bool Focused() const;
    // Marks the window for repainting (Erase: background too).
    void Invalidate(bool Erase = false);
    // Paints what is marked at once.
    void Update();
    // Invalidate and paint now, children included.
    void Repaint();
    LRESULT Perform(UINT Msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Takes the window's state into the fields before the toolkit destroys
    // the window, so that the object answers as the window did.
    virtual void KeepWindowState();

protected:
    HWND FHandle = nullptr;
    // Only while there is no window.
    bool FVisible = true;
    bool FEnabled = true;
    std::wstring FCaption;
    RECT FBounds{};
};

// Where a control sits: pixels at 96 DPI relative to its parent. The form
// places it scaled to its DPI, now and after every DPI change. All zero: not
// placed by design (SetBounds places it).
struct TDesignBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool Empty() const { return Left == 0 && Top == 0 && Width == 0 && Height == 0; }
};

// What every control is made from. Each kind of control has its own struct
// with the fields that fit it and its own settings; these are the fields
// they share, in the same order.
struct TControlArgs {
    std::wstring Caption{};
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    bool Enabled = true;
    bool TabStop = true;
    TPopupMenu* PopupMenu = nullptr;
};

// The shared fields of a control's own arguments; an edit's text is its
// caption, and a control without a TabStop field is never a tab stop.
template <class TArgs>
TControlArgs SharedControlArgs(const TArgs& Args)
{
    TControlArgs shared{.Bounds = Args.Bounds, .Tag = Args.Tag, .Visible = Args.Visible, .Enabled = Args.Enabled};
    if constexpr (requires { Args.Text; })
        shared.Caption = Args.Text;
    else
        shared.Caption = Args.Caption;
    if constexpr (requires { Args.TabStop; })
        shared.TabStop = Args.TabStop;
    else
        shared.TabStop = false;
    return shared;
}

// The edges of its form that a control keeps its distance to as the form
// grows beyond its design size (a set of these flags).
using TAnchors = unsigned;
inline constexpr TAnchors akLeft = 1;
inline constexpr TAnchors akTop = 2;
inline constexpr TAnchors akRight = 4;
inline constexpr TAnchors akBottom = 8;
inline constexpr TAnchors akTopLeft = akLeft | akTop;
inline constexpr TAnchors akAll = akLeft | akTop | akRight | akBottom;

// A child window of a form. Its parent is the form or a group box (whose
// children still are the form's windows, placed relative to the box).
class TControl : public TWinControl {
public:
    TControl(TWinControl* Parent, const TControlArgs& Args);
    ~TControl() override;

    TForm* ParentForm() const { return FForm; }
    TWinControl* Parent() const { return FParent; }
    int ControlId() const { return FId; }

    // Bounds in pixels at 96 DPI relative to the parent; the form places
    // the control scaled to its DPI, now and after every DPI change.
    void SetDesignBounds(int X, int Y, int W, int H);
    bool HasDesignBounds() const { return FHasDesignBounds; }
    RECT DesignRect() const; // in the form's client area

    TPopupMenu* PopupMenu = nullptr;
    // Shown in the application's hint window while the mouse rests on the
    // control; empty: none.
    std::wstring Hint;
    // The hint for a point of the client area (a control whose parts say
    // different things); the default is Hint wherever the mouse rests.
    virtual std::wstring HintAt(POINT Client) const;
    // Which edges of the form the control follows when the form is larger
    // than its design size; only for controls placed on the form itself by
    // design bounds. Before the form is resized.
    TAnchors Anchors = akTopLeft;
    TKeyEvent OnKeyDown;
    // MousePos in client coordinates, or (-1, -1) from the keyboard.
    std::function<void(TComponent* Sender, POINT MousePos, bool& Handled)> OnContextPopup;

    // Creates the window; the form does this for the controls it has when
    // its own window is created. Later controls call it themselves.
    bool CreateHandle();
    void DestroyHandle();

    // Message routing from the form.
    virtual bool HandleCommand(WORD Code);
    virtual bool HandleNotify(NMHDR& Header, LRESULT& Result);
    // WM_CTLCOLOR*: colours of a static or button control.
    virtual bool HandleColor(HDC DC, LRESULT& Result);
    // Where a context menu opened by the keyboard appears (screen).
    virtual POINT PopupPoint() const;
    // The form's font changed (the control already has it).
    virtual void FontChanged(HFONT Font);
    // The form's DPI changed; design bounds are applied afterwards.
    virtual void DpiChanged(UINT OldDpi, UINT NewDpi);
    // Places the control by its design bounds at the form's DPI.
    virtual void PlaceAtDpi();

protected:
    struct TControlParams {
        std::wstring ClassName;
        DWORD Style = 0;
        DWORD ExStyle = 0;
    };
    virtual void CreateParams(TControlParams& Params) = 0;
    // Runs once the window exists: settings that need it.
    virtual void HandleCreated() {}
    // The subclassed window procedure; the default calls the original one.
    virtual LRESULT ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT Msg, WPARAM wParam, LPARAM lParam);

private:
    friend LRESULT CALLBACK ControlWndProc(HWND, UINT, WPARAM, LPARAM);

    TWinControl* FParent;
    TForm* FForm;
    int FId;
    bool FTabStop;
    WNDPROC FOriginalProc = nullptr;
    bool FHasDesignBounds = false;
    RECT FDesign{};
};

// The control that wraps a window (or one of its ancestors), or null.
TControl* FindControl(HWND Wnd);

struct TButtonArgs {
    std::wstring Caption{};
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    bool Enabled = true;
    bool TabStop = true;
    // Enter presses the default button, Escape the cancel button.
    bool Default = false;
    bool Cancel = false;
    // A click closes a modal form with this result.
    TModalResult ModalResult = mrNone;
};

class TButton : public TControl {
public:
    TButton(TWinControl* Parent, const TButtonArgs& Args);

    // Enter presses the default button, Escape the cancel button.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel = false;
    // A click closes a modal form with this result.
    TModalResult ModalResult = mrNone;
    TNotifyEvent OnClick;
    void Click();
    // An image beside or instead of the caption (common controls 6).
    void SetImages(HIMAGELIST Images, UINT Align = BUTTON_IMAGELIST_ALIGN_CENTER);
    // The shield that says a click asks for administrator rights (Vista's
    // common controls; elsewhere only remembered).
    void SetShield(bool Value);
    bool Shield() const { return FShield; }

    bool HandleCommand(WORD Code) override;

protected:
    void CreateParams(TControlParams& Params) override;
    void HandleCreated() override;

private:
    bool FDefault;
    bool FShield = false;
    HIMAGELIST FImages = nullptr;
    UINT FImageAlign = BUTTON_IMAGELIST_ALIGN_CENTER;
};

struct TCheckBoxArgs {
    std::wstring Caption{};
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    bool Enabled = true;
    bool TabStop = true;
    bool Checked = false;
};

class TCheckBox : public TControl {
public:
    TCheckBox(TWinControl* Parent, const TCheckBoxArgs& Args);

    bool Checked() const;
    // Does not raise OnClick; only the user's clicks do.
    void SetChecked(bool Value);
    TNotifyEvent OnClick;

    bool HandleCommand(WORD Code) override;
    void KeepWindowState() override;

protected:
    void CreateParams(TControlParams& Params) override;
    void HandleCreated() override;

private:
    bool FChecked; // only while there is no window
};

struct TLabelArgs {
    std::wstring Caption{};
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    bool Enabled = true;
    // Sizes itself to its text in its font.
    bool AutoSize = true;
    // "&" marks an accelerator unless this is off.
    bool ShowAccelChar = true;
    TColor FontColor = clWindowText;
};

class TLabel : public TControl {
public:
    TLabel(TWinControl* Parent, const TLabelArgs& Args);

    void SetFontColor(TColor Color);
    void AdjustSize();

    bool HandleColor(HDC DC, LRESULT& Result) override;
    void FontChanged(HFONT Font) override;
    void PlaceAtDpi() override;

protected:
    void CreateParams(TControlParams& Params) override;
    void HandleCreated() override;
    LRESULT ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool FAutoSize;
    bool FShowAccelChar;
    TColor FFontColor;
};

// Single-line (TEdit) and multi-line (TMemo) edit boxes.
class TCustomEdit : public TControl {
public:
    std::wstring Text() const { return Caption(); }
    // Raises OnChange, for single- and multi-line boxes alike.
    void SetText(const std::wstring& Value);
    TNotifyEvent OnChange;
    void SelectAll();
    void SetSelection(int Start, int End);

    bool HandleCommand(WORD Code) override;

protected:
    // MaxLength 0: no limit beyond the control's own.
    TCustomEdit(TWinControl* Parent, const TControlArgs& Args, int MaxLength);
    void HandleCreated() override;

private:
    int FMaxLength;
};

struct TEditArgs {
    std::wstring Text{};
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    bool Enabled = true;
    bool TabStop = true;
    int MaxLength = 0; // 0: no limit beyond the control's own
};

class TEdit : public TCustomEdit {
public:
    TEdit(TWinControl* Parent, const TEditArgs& Args);

protected:
    void CreateParams(TControlParams& Params) override;
};

struct TMemoArgs {
    std::wstring Text{};
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    bool Enabled = true;
    bool TabStop = true;
    int MaxLength = 0; // 0: no limit beyond the control's own
    bool ScrollBarVertical = true;
};

class TMemo : public TCustomEdit {
public:
    TMemo(TWinControl* Parent, const TMemoArgs& Args);
    // Inner margins left and right in pixels (EM_SETMARGINS).
    void SetMargins(int Left, int Right);
    // Caret after the last character, scrolled to the end.
    void MoveCaretToEnd();

protected:
    void CreateParams(TControlParams& Params) override;

private:
    bool FScrollBarVertical;
};

struct TGroupBoxArgs {
    std::wstring Caption{};
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    bool Enabled = true;
};

class TGroupBox : public TControl {
public:
    TGroupBox(TWinControl* Parent, const TGroupBoxArgs& Args);

protected:
    void CreateParams(TControlParams& Params) override;
    LRESULT ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;
};

// A status bar of parts placed by its form (it neither places nor sizes
// itself); the last part reaches to the bar's right end.
class TStatusBar : public TControl {
public:
    explicit TStatusBar(TWinControl* Parent);

    // The parts' widths in pixels; the last one takes the rest.
    void SetParts(const std::vector<int>& Widths);
    int PartCount() const { return static_cast<int>(FTexts.size()); }
    void SetPartText(int Part, const std::wstring& Text);
    const std::wstring& PartText(int Part) const;
    // The height that shows the form's font whole.
    int PreferredHeight() const;

protected:
    void CreateParams(TControlParams& Params) override;
    void HandleCreated() override;

private:
    void ApplyParts();

    std::vector<int> FWidths;
    std::vector<std::wstring> FTexts;
};

// The size grip drawn in a resizable form's lower right corner. It lies at
// the bottom of the Z order, under the controls it may overlap, and is
// hidden while the form is maximised, when there is no frame to drag.
class TSizeGrip : public TControl {
public:
    explicit TSizeGrip(TWinControl* Parent);

    // The grip's side at the form's DPI: a scroll bar's width.
    int Size() const;
    // Into the form's lower right corner, at the bottom of the Z order.
    void PlaceInCorner();
    // Hides the grip when the form has become maximised, shows it when the
    // form has left that state; nothing while the state is unchanged.
    void FollowFormState();

protected:
    void CreateParams(TControlParams& Params) override;
    void HandleCreated() override;
};
