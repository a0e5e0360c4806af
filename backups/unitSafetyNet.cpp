// The safety net around every write to the IDE's lists: the "As found" and
// "Before OK" backups with the apply record, and at start the question
// about an apply that did not finish.
#include "backups/unitSafetyNet.h"

#include "backups/unitApplyRecord.h"
#include "backups/unitBackups.h"
#include "backups/unitRestore.h"
#include "common/unitUtils.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"

namespace {

// The first write to an environment keeps its lists as they were found.
void KeepAsFound(const TListKeys& Keys)
{
    if (!HasAsFoundBackup(StudioEnvironment))
        MakeBackup(brAsFound, Keys, nullptr);
}

} // namespace

void InstallSafetyNet(TPluginsHooks& Hooks, bool CallerClearsRecord)
{
    Hooks.BeforeRegistryWrite = [](const TListKeys& Keys) {
        KeepAsFound(Keys);
        std::wstring file;
        if (MakeBackup(brBeforeOk, Keys, &file) && WriteApplyRecord({file, StudioEnvironment}))
            return true;
        // Without a backup the user decides: the changes stay pending on No.
        return ShowMessageBox(BackupsFolder() + L"\r\n\r\nThe backup before applying could not be written. "
                                                L"Apply the changes anyway?",
                              MB_YESNO | MB_ICONWARNING) == IDYES;
    };
    Hooks.AfterRegistryWrite = nullptr;
    if (!CallerClearsRecord)
        Hooks.AfterRegistryWrite = [] { ClearApplyRecord(); };
}

bool StartSafetyNet()
{
    // The lists are kept "as found" only once the question about an apply
    // that did not finish is answered, never from its half-done state.
    const TScopeGuard asFound([] {
        if (!HasAsFoundBackup(StudioEnvironment))
            MakeBackup(brAsFound);
    });
    TApplyRecord record;
    if (!ReadApplyRecord(record))
        return false;
    if (ApplyRecordWriterRunning(record)) {
        ShowMessageBox(ApplyInProgressText, MB_ICONINFORMATION);
        return false;
    }
    const bool shown = SameStudioEnvironment(record.Environment, StudioEnvironment);
    const std::wstring question =
        shown ? std::wstring(L"The last apply did not finish. Restore the IDE's plugin lists as they were before it?")
              : L"The last apply to the RAD Studio environment \"" + record.Environment +
                    L"\" did not finish. Restore its plugin lists as they were before it?";
    if (!Confirm(question)) {
        ClearApplyRecord();
        return false;
    }
    TBackup backup;
    if (!LoadBackupFile(record.BackupFile, backup) ||
        !SameStudioEnvironment(BackupEnvironment(backup), record.Environment)) {
        ShowDetailedMessage(record.BackupFile, L"The backup cannot be read", MB_ICONERROR);
        ClearApplyRecord();
        return false;
    }
    // The record stays until the restore is done: a crash meanwhile asks
    // again, and so does the next start when the user would not restore
    // without a backup of the lists as they are now.
    if (!RestoreWithBackup(backup, true))
        return false;
    ClearApplyRecord();
    return shown;
}
