#pragma once
// The safety net for the IDE's plugin lists: backups of every key that holds
// them (the six lists of the user and of the machine with their personality
// sub-keys, and the program's parked machine lists), kept as files in a
// folder of the program's own; restoring one byte for byte; and the record
// of an apply in progress, so that a start after a crash in the middle of a
// save can put the lists back.
#include "backups/unitApplyRecord.h"
#include "backups/unitBackupFormat.h"
#include "plugins/unitPlugins.h"

#include <windows.h>

#include <string>
#include <vector>

// How many backups are kept besides the "As found" ones, which stay.
inline constexpr int KeptBackups = 30;
inline constexpr const wchar_t* BackupExtension = L".vorbak";

// The folder and its parents, made where missing; true when it is there.
bool CreateFolders(const std::wstring& Folder);
// A new file with exactly these bytes, flushed; false when it exists.
bool WriteFileBytes(const std::wstring& FileName, const TBytes& Bytes);
// A whole file of at most MaxBackupFileSize bytes.
bool ReadFileBytes(const std::wstring& FileName, TBytes& Bytes);

// "<local application data>\D101Vorlane\Backups", or this folder when set.
extern std::wstring BackupsFolderOverride;
std::wstring BackupsFolder();

// The keys a backup holds, in a fixed order: for each group and state the
// user's key of the environment (the shown one unless named) and the
// machine's key of the IDE and the program's parking key.
struct TBackupPlace {
    TBackupRoot Root;
    std::wstring Path;
};
std::vector<TBackupPlace> BackupPlaces();
std::vector<TBackupPlace> BackupPlaces(const std::wstring& Environment);
HKEY BackupRootKey(TBackupRoot Root);
// The environment whose user keys a backup (or a backup's head) holds;
// empty when it names none.
std::wstring BackupEnvironment(const TBackup& Backup);

// A backup of the list keys as read; false when one exists but could not
// be read whole.
bool BackupOfListKeys(const TListKeys& Keys, TBackupReason Reason, TBackup& Backup);
// The machine's keys of a snapshot (the IDE's and the parking ones), as a
// backup holds them; false when one could not be read whole.
bool MachineTreesOf(const TListKeys& Keys, std::vector<TBackupTree>& Trees);
// The same keys read now, and nothing below HKEY_CURRENT_USER.
bool ReadMachineTrees(std::vector<TBackupTree>& Trees);
// Reads every backed-up key of the shown environment now; false when one
// exists but cannot be read whole.
bool CaptureBackup(TBackupReason Reason, TBackup& Backup);
// Writes a new backup file (whole or not at all, and there when true) and
// answers its path.
bool SaveBackupFile(const TBackup& Backup, std::wstring& FileName);
// Capture (or take the keys as read), save, then prune the folder;
// FileName gets the new file. Without keys, those of the environment named
// (the shown one when empty) are read.
bool MakeBackup(TBackupReason Reason, std::wstring* FileName = nullptr, const std::wstring& Environment = {});
bool MakeBackup(TBackupReason Reason, const TListKeys& Keys, std::wstring* FileName);
// A whole, undamaged backup of exactly one environment's keys; false for
// anything else.
bool LoadBackupFile(const std::wstring& FileName, TBackup& Backup);

// One file of the folder, readable or not.
struct TBackupEntry {
    std::wstring FileName;
    bool Readable = false;
    TBackup Backup;
    std::wstring Environment; // of a readable one
    // Of an environment other than the shown one: restorable after
    // switching to it.
    bool OtherEnvironment = false;
};
// Newest first.
std::vector<TBackupEntry> ListBackups();
// Keeps the newest KeptBackups of each environment by the time inside each
// file, the "As found" ones and Keep (the one just made); deletes the
// others and the partial files that a crash left.
void PruneBackups(const std::wstring& Keep = {});
// Whether the folder holds the "As found" backup of this environment.
bool HasAsFoundBackup(const std::wstring& Environment);

// Writes every backed-up key back to exactly its backed-up values: values
// and sub-keys the backup does not hold go, keys it did not find are deleted.
// Answers the keys that could not be written (full names); everything else
// is restored all the same.
std::vector<std::wstring> RestoreBackup(const TBackup& Backup);
// Whether two backups hold the same keys with the same values and sub-keys,
// in whatever order the registry lists them.
bool SameListContents(const TBackup& Left, const TBackup& Right);
// The one message naming those keys.
void ShowKeysNotRestored(const std::vector<std::wstring>& Keys);
// A restore as the user starts one: a "Before restore" backup first (when
// it cannot be written the user decides whether to go on), an apply record
// naming it while the keys are written (unless one is kept already, as
// during a recovery), then the restore and its message. False when the
// user declined and nothing was written.
bool RestoreWithBackup(const TBackup& Backup, bool KeepApplyRecord = false);

// The date of a backup as the user reads it (local time, user's format).
std::wstring BackupDateText(std::uint64_t Time);

// Fills the model's save hooks: the environment's "As found" backup the
// first time it is written, a "Before OK" backup and the apply record
// before the first write (when the backup fails the user decides whether
// to go on), the record cleared after the last unless the caller clears it
// itself (after taking back a save that failed).
void InstallSafetyNet(TPluginsHooks& Hooks, bool CallerClearsRecord = false);
// At start, before the lists are loaded: the "As found" backup of the shown
// environment when it has none, then the question about an apply that did
// not finish, in whichever environment. True when lists were restored.
bool StartSafetyNet();
