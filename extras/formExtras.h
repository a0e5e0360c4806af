#pragma once
// The Extras dialog, which records which IDE tweaks the user wants, and the
// applying of the pending tweaks by the main window's OK. Closing the dialog
// with OK changes nothing on disk: the choices become pending.
#include <array>
#include <string>
#include <vector>

#include "toolkit/tkForms.h"

// A group box that paints its own inside: the form clips its children, so
// nothing else would paint it.
class TExtrasForm : public TForm {
public:
    explicit TExtrasForm(TForm* Owner);

    TLabel lblVersions{this, {.Caption = L"Versions supported: RTM", .Bounds = {10, 10, 0, 0}}};
    TGroupBox gbxCommon{this, {.Caption = L" Common ", .Bounds = {10, 36, 410, 232}}};
    TGroupBox gbxStartup{&gbxCommon, {.Caption = L" Startup ", .Bounds = {12, 21, 386, 77}}};
    TCheckBox chkOption1{&gbxStartup, {.Caption = L"Don't show &splash screen", .Bounds = {12, 22, 320, 17}}};
    TCheckBox chkOption4{&gbxStartup,
                         {.Caption = L"Don't load additional .&NET crap (disables refactor!)",
                          .Bounds = {12, 44, 320, 17}}};
    TGroupBox gbxGarbage{&gbxCommon, {.Caption = L" Garbage ", .Bounds = {12, 104, 386, 116}}};
    TCheckBox chkOption2{&gbxGarbage, {.Caption = L"Don't create .&local files", .Bounds = {12, 22, 320, 17}}};
    TCheckBox chkOption9{&gbxGarbage, {.Caption = L"Don't create .&identcache files", .Bounds = {12, 45, 320, 17}}};
    TCheckBox chkOption3{&gbxGarbage, {.Caption = L"Don't create .~&bpl files", .Bounds = {12, 68, 320, 17}}};
    TCheckBox chkOption8{&gbxGarbage, {.Caption = L"Don't create .s&tat files", .Bounds = {12, 91, 320, 17}}};
    TGroupBox gbxDelphi{this, {.Caption = L" Delphi Win32", .Bounds = {10, 277, 410, 72}}};
    TCheckBox chkOption5{&gbxDelphi,
                         {.Caption = L"Don't link DVCLAL resource in &GUI mode", .Bounds = {12, 22, 320, 17}}};
    TCheckBox chkOption6{&gbxDelphi,
                         {.Caption = L"Don't link DVCLAL resource in co&mmand-line mode", .Bounds = {12, 45, 350, 17}}};
    TGroupBox gbxBuilder{this, {.Caption = L" C++Builder Win32", .Bounds = {10, 358, 410, 49}}};
    TCheckBox chkOption7{&gbxBuilder, {.Caption = L"Don't link &DVCLAL resource", .Bounds = {12, 22, 320, 17}}};
    // Why the greyed tweaks cannot be applied; shown, and the dialog made
    // taller, only when one cannot.
    TLabel lblUnavailable{this, {.Bounds = {10, 416, 410, 13}, .Visible = false, .AutoSize = false,
                                 .ShowAccelChar = false}};
    TButton btnOk{this, {.Caption = L"OK", .Bounds = {262, 422, 75, 25}, .Default = true, .ModalResult = mrOk}};
    TButton btnCancel{
        this, {.Caption = L"Cancel", .Bounds = {345, 422, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

    // The check boxes in catalogue order, each tied to the tweak record of
    // the same index.
    std::array<TCheckBox*, 9> CheckBoxes();

    // Records to check boxes.
    void SetOptions();
    // Check boxes to records.
    void UpdateOptions();
    // Every check box's click: OK only while a box differs from its record.
    void OptionChanged();

private:
    void FormCreate();
    // Says why each greyed tweak cannot be applied: its hint and the text
    // under the groups.
    void ShowUnavailableReasons();
};

// Opens the dialog over Owner; true when it was closed with OK.
bool ShowExtras(TForm* Owner);
// Whether any tweak waits to be written.
bool ExtrasPending();

// What one apply left unwritten.
struct TExtrasApplyResult {
    // Full paths of the files not fully written, in catalogue order.
    std::vector<std::wstring> FilesNotChanged;
};

// Writes every pending tweak. WindowStaysOpen: the main window stays open
// after applying, so each problem is shown as it happens and the first one
// ends the apply; otherwise every file is tried and one box names the
// files that were not fully written before the window closes. A file found
// changed since it was read is read again.
TExtrasApplyResult ApplyExtras(bool WindowStaysOpen);
