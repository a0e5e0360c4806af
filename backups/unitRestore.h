#pragma once
// Restoring a backup of the IDE's plugin lists, byte for byte.
#include "backups/unitBackupFormat.h"
#include "startup/unitRegistry.h"

#include <string>
#include <vector>

// Writes every backed-up key back to exactly its backed-up values: values
// and sub-keys the backup does not hold go, keys it did not find are deleted.
// Answers the keys that could not be written (full names); everything else
// is restored all the same.
std::vector<std::wstring> RestoreBackup(const TBackup& Backup);
// Whether two backups hold the same keys with the same values and sub-keys,
// in whatever order the registry lists them.
bool SameListContents(const TBackup& Left, const TBackup& Right);
// Whether a key's value holds what the backup kept of it (its type and
// bytes; the names are matched by the caller).
bool SameData(const TBackupValue& Wanted, const TRegRawValue& Current);
// The one message naming those keys.
void ShowKeysNotRestored(const std::vector<std::wstring>& Keys);
// A restore as the user starts one: a "Before restore" backup first (when
// it cannot be written the user decides whether to go on), an apply record
// naming it while the keys are written (unless one is kept already, as
// during a recovery), then the restore and its message. False when the
// user declined and nothing was written.
bool RestoreWithBackup(const TBackup& Backup, bool KeepApplyRecord = false);
