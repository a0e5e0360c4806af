#pragma once
// The "Review Changes" dialog: one line per value that OK would write, move
// or delete, per key it would create or delete, per package file it would
// delete and per pending IDE tweak. It writes nothing. Opened from the File
// menu it only shows ("Close"); before an OK it asks ("Apply", "Cancel").
#include "plugins/unitPlugins.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <vector>

// The change text of a pending IDE tweak's line.
inline constexpr const wchar_t* ChangeTweak = L"Tweak";

// What saving the model would do now, as review lines (none when nothing
// changed).
std::vector<TChangeLine> PendingRegistryChanges(const TPlugins& Plugins);

class TReviewForm : public TForm {
public:
    TReviewForm(TForm* Owner, std::vector<TChangeLine> Lines, bool Applying);

    TListView lstChanges{this, {.Bounds = {10, 10, 620, 300}}};
    TButton btnApply{this, {.Caption = L"Apply", .Bounds = {474, 320, 75, 25}, .Default = true, .ModalResult = mrOk}};
    TButton btnCancel{this,
                      {.Caption = L"Cancel", .Bounds = {555, 320, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

    const std::vector<TChangeLine>& Lines() const { return FLines; }
    // The list's rows as shown, the columns joined by tabs.
    std::vector<std::wstring> ShownLines() const;

private:
    void FormCreate();

    std::vector<TChangeLine> FLines;
    bool FApplying;
};

// Shows the lines over Owner. Applying: with "Apply" and "Cancel", true on
// Apply; otherwise with "Close" alone, always false.
bool ShowReviewDialog(TForm* Owner, const std::vector<TChangeLine>& Lines, bool Applying);

// The window of the copy running as administrator before it restores
// machine keys: what it will write to which key, with "Restore" and
// "Cancel"; true on Restore.
inline constexpr const wchar_t* MachineRestoreCaption = L"Restore Machine-Wide Keys";
bool ShowMachineRestoreDialog(const std::vector<TChangeLine>& Lines);
