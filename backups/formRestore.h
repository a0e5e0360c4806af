#pragma once
// The "Restore Backup" dialog: the backups, newest first, with their date,
// reason and number of entries; "Restore" puts the selected one back after
// asking, "Close" leaves. Backups of other environments are listed with
// their environment's name and restored from that environment.
#include "backups/unitBackups.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <functional>
#include <vector>

// What the main window does around a restore: pause its registry monitor
// before, load the lists anew and start the monitor again after.
struct TRestoreHooks {
    // Whether changes not applied would be lost (the one question then
    // says so). Empty: there are none.
    std::function<bool()> ChangesPending;
    std::function<void()> BeforeRestore;
    std::function<void()> AfterRestore;
};

class TRestoreForm : public TForm {
public:
    TRestoreForm(TForm* Owner, TRestoreHooks Hooks);

    TListView lstBackups{this, {.Bounds = {10, 10, 420, 240}}};
    // What the last restore did, beside the buttons.
    TLabel lblResult{this, {.Bounds = {10, 266, 0, 0}, .ShowAccelChar = false}};
    TButton btnRestore{this, {.Caption = L"&Restore", .Bounds = {274, 260, 75, 25}, .Default = true}};
    TButton btnClose{this,
                     {.Caption = L"Close", .Bounds = {355, 260, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

    // The files shown, in list order.
    const std::vector<TBackupEntry>& Entries() const { return FEntries; }
    // Fills the list from the folder again.
    void FillList();
    void btnRestoreClick();
    // Whether a restore ran while the dialog was open, and what it says.
    bool Restored() const { return FRestored; }
    const std::wstring& ResultText() const { return FResultText; }

private:
    void FormCreate();
    void UpdateButtons();
    static bool Restorable(const TBackupEntry& Entry);

    TRestoreHooks FHooks;
    std::vector<TBackupEntry> FEntries;
    bool FRestored = false;
    std::wstring FResultText;
};

// The question before a restore: one, also when changes would be lost.
std::wstring RestoreQuestion(const std::wstring& Date, bool ChangesPending);
// What the dialog and the main window say after a restore.
std::wstring RestoredText(const std::wstring& Date);

// Shows the dialog over Owner; true when something was restored (Result:
// what the last restore said).
bool ShowRestoreDialog(TForm* Owner, const TRestoreHooks& Hooks, std::wstring* Result = nullptr);
