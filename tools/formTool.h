#pragma once
// The dialog that adds or edits one external tool: a separator switch, the
// title, the command with a file picker, the working directory with a
// folder picker, the parameters, and a Test button that starts what is
// typed without adding it to the list.
#include "toolkit/tkForms.h"
#include "tools/unitToolsList.h"

#include <shlwapi.h>

// The shell's auto-complete for edit boxes; a test may put a recorder here.
using TAutoCompleteCall = HRESULT(WINAPI*)(HWND Edit, DWORD Flags);
extern TAutoCompleteCall AutoCompleteCall;

class TToolForm : public TForm {
public:
    explicit TToolForm(TForm* Owner);

    TCheckBox shkSeparator{this, {.Caption = L"&Separator", .Bounds = {12, 12, 200, 17}}};
    TLabel lblCaption{this, {.Caption = L"&Title:", .Bounds = {12, 41, 0, 0}}};
    TEdit edtCaption{this, {.Bounds = {12, 58, 376, 21}, .MaxLength = 100}};
    TLabel lblCommand{this, {.Caption = L"&Command:", .Bounds = {12, 89, 0, 0}}};
    TEdit edtCommand{this, {.Bounds = {12, 106, 295, 21}, .MaxLength = 260}};
    TButton btnCommand{this, {.Caption = L"&Browse...", .Bounds = {313, 104, 75, 25}}};
    TLabel lblDirectory{this, {.Caption = L"&Working directory:", .Bounds = {12, 137, 0, 0}}};
    TEdit edtDirectory{this, {.Bounds = {12, 154, 295, 21}, .MaxLength = 260}};
    TButton btnDirectory{this, {.Caption = L"B&rowse...", .Bounds = {313, 152, 75, 25}}};
    TLabel lblParameters{this, {.Caption = L"&Parameters:", .Bounds = {12, 185, 0, 0}}};
    TEdit edtParameters{this, {.Bounds = {12, 202, 376, 21}, .MaxLength = 260}};
    TButton btnTest{this, {.Caption = L"T&est", .Bounds = {12, 284, 75, 25}}};
    TButton btnOk{this, {.Caption = L"OK", .Bounds = {232, 284, 75, 25}, .Default = true, .ModalResult = mrOk}};
    TButton btnCancel{this,
                      {.Caption = L"Cancel", .Bounds = {313, 284, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

    bool EditMode() const { return FEditMode; }
    // The dialog's entry from what is typed (texts trimmed; a separator
    // keeps its texts empty).
    TToolData ToolData() const;

    // Prepares the dialog for a new entry (caption "Add Tool").
    void PrepareAdd();
    // Prepares it for an existing entry (caption "Edit Tool"): the separator
    // switch is fixed, the edits hold Data's texts.
    void PrepareEdit(const TToolData& Data);

private:
    void FormCreate();
    void FormKeyDown(WORD& Key, TShiftState Shift);
    void edtCaptionChange();
    void shkSeparatorClick();
    void btnCommandClick();
    void btnDirectoryClick();
    void btnTestClick();

    bool FEditMode = false;
};

// The texts of the dialog are taken without leading and trailing blanks and
// control characters.
std::wstring TrimText(const std::wstring& Text);

// Shows the dialog for a new entry; on OK fills Data and answers true.
bool AddTool(TForm& Owner, TToolData& Data);
// Shows the dialog for Data; on OK copies the four texts back, answers true.
bool EditTool(TForm& Owner, TToolData& Data);
