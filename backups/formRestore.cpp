/*
 * Lists the backups in a dialog and puts the chosen one back after a single question. The list is
 * filled when the form is created and again after a restore was tried; a fill replaces FEntries
 * and adds the rows in its order, so a row's number is also the index of its backup. The selection
 * decides whether the button is enabled. Button and double click lead to the same method, which
 * checks the row, asks, calls the hooks around the restore and fills the list again.
 */
#include "backups/formRestore.h"
#include "backups/unitRestore.h"

#include "common/unitPaths.h"
#include "startup/unitMessages.h"
#include "toolkit/tkApplication.h"

#include <optional>
#include <utility>

TRestoreForm::TRestoreForm(TForm* Owner, TRestoreHooks Hooks)
    : TForm(Owner, {.Caption = L"Restore Backup",
                    .WindowClassName = L"TRestoreForm",
                    .BorderStyle = bsSizeableDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 440,
                    .DesignClientHeight = 295,
                    .RememberSize = true}),
      FHooks(std::move(Hooks))
{
    lstBackups.RowSelect = true;
    lstBackups.HideSelection = false;
    lstBackups.AddColumn(L"Date", 190);
    lstBackups.AddColumn(L"Reason", 130);
    lstBackups.AddColumn(L"Entries", 70);
    lstBackups.EmptyText = L"There are no backups";
    lstBackups.Anchors = akAll;
    lblResult.Anchors = akLeft | akBottom;
    btnRestore.Anchors = akRight | akBottom;
    btnClose.Anchors = akRight | akBottom;
    lstBackups.OnSelectItem = [this](TListView*, int, bool) { UpdateButtons(); };
    // A double click gets here even while the button is disabled, so btnRestoreClick checks the
    // row itself.
    lstBackups.OnDblClick = [this](TComponent*) { btnRestoreClick(); };
    btnRestore.OnClick = [this](TComponent*) { btnRestoreClick(); };
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TRestoreForm::FormCreate()
{
    SetSystemFont(Font);
    FillList();
}

void TRestoreForm::FillList()
{
    FEntries = ListBackups();
    lstBackups.BeginUpdate();
    lstBackups.Clear();
    for (const TBackupEntry& entry : FEntries) {
        // A damaged file is shown, so that it is not silently missing, but
        // it can never be restored.
        const std::wstring date = entry.Readable ? BackupDateText(entry.Backup.Time) : BareFileName(entry.FileName);
        const int item = lstBackups.AddItem(date, nullptr);
        std::wstring reason = entry.Readable ? BackupReasonText(entry.Backup.Reason) : L"Unreadable";
        if (entry.OtherEnvironment)
            reason += L" (" + entry.Environment + L")";
        lstBackups.SetSubItem(item, 1, reason);
        lstBackups.SetSubItem(item, 2, entry.Readable ? std::to_wstring(entry.Backup.EntryCount()) : L"");
    }
    lstBackups.EndUpdate();
    if (!FEntries.empty()) {
        lstBackups.SetSelected(0, true);
        lstBackups.SetItemFocused(0);
    }
    // An empty list selects nothing above, so the button is set here too and not only from
    // OnSelectItem.
    UpdateButtons();
}

void TRestoreForm::UpdateButtons()
{
    const int item = lstBackups.NextSelected();
    // With nothing selected the number is negative; testing it first keeps it from being cast to a
    // huge index.
    btnRestore.SetEnabled(item >= 0 && Restorable(FEntries[static_cast<std::size_t>(item)]));
}

bool TRestoreForm::Restorable(const TBackupEntry& Entry)
{
    // Another environment's lists are restored where the user sees them.
    return Entry.Readable && !Entry.OtherEnvironment;
}

void TRestoreForm::btnRestoreClick()
{
    const int item = lstBackups.NextSelected();
    if (item < 0 || !Restorable(FEntries[static_cast<std::size_t>(item)]))
        return;
    // Backup and date are copied out before FillList replaces FEntries; the date is still needed
    // after that.
    const TBackup backup = FEntries[static_cast<std::size_t>(item)].Backup;
    const std::wstring date = BackupDateText(backup.Time);
    if (!Confirm(RestoreQuestion(date, FHooks.ChangesPending && FHooks.ChangesPending())))
        return;
    std::optional<THourglass> hourglass(std::in_place);
    // The monitor is paused: the restore's own writes are no outside change.
    if (FHooks.BeforeRestore)
        FHooks.BeforeRestore();
    const bool restored = RestoreWithBackup(backup);
    // One success stays noted: when a second restore fails, this remains true and the text of the
    // first one stays.
    FRestored = restored || FRestored;
    // Called after a failed restore as well, since BeforeRestore has run by then either way.
    if (FHooks.AfterRestore)
        FHooks.AfterRestore();
    FillList();
    if (restored) {
        // Said where the user looks; the keys a restore could not write it has named already.
        FResultText = RestoredText(date);
        lblResult.SetCaption(FResultText);
    }
}

std::wstring RestoreQuestion(const std::wstring& Date, bool ChangesPending)
{
    std::wstring question = L"Restore the IDE's plugin lists as they were on " + Date + L"?";
    if (ChangesPending)
        question += L"\r\n\r\nThe changes you have not applied will be lost.";
    return question;
}

std::wstring RestoredText(const std::wstring& Date)
{
    return L"Restored the plugin lists as they were on " + Date + L".";
}

bool ShowRestoreDialog(TForm* Owner, const TRestoreHooks& Hooks, std::wstring* Result)
{
    TFormPtr<TRestoreForm> form = CreateForm<TRestoreForm>(Owner, Hooks);
    if (!form)
        return false;
    form->ShowModal();
    // Empty when no restore succeeded; left untouched when the form could not be made.
    if (Result)
        *Result = form->ResultText();
    return form->Restored();
}
