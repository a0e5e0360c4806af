#pragma once
// The safety net for the IDE's plugin lists: backups of every key that holds
// them (the six lists of the user and of the machine with their personality
// sub-keys, and the program's parked machine lists), kept as files in a
// folder of the program's own; restoring one byte for byte; and the record
// of an apply in progress, so that a start after a crash in the middle of a
// save can put the lists back.
#include "backups/unitBackupFormat.h"
#include "plugins/unitPlugins.h"

#include <windows.h>

#include <string>
#include <vector>

// How many backups are kept besides the "As found" ones, which stay.
inline constexpr int KeptBackups = 30;
inline constexpr const wchar_t* BackupExtension = L".vorbak";

// "<local application data>\D101Vorlane\Backups", or this folder when set.
extern std::wstring BackupsFolderOverride;
std::wstring BackupsFolder();

// The keys a backup holds, in a fixed order: for each group and state the
// user's and the machine's key of the IDE and the program's parking key.
struct TBackupPlace {
    TBackupRoot Root;
    std::wstring Path;
};
std::vector<TBackupPlace> BackupPlaces();
HKEY BackupRootKey(TBackupRoot Root);

// A backup of the list keys as read; false when one exists but could not
// be read whole.
bool BackupOfListKeys(const TListKeys& Keys, TBackupReason Reason, TBackup& Backup);
// Reads every backed-up key now; false when one exists but cannot be read whole.
bool CaptureBackup(TBackupReason Reason, TBackup& Backup);
// Writes a new backup file (whole or not at all) and answers its path.
bool SaveBackupFile(const TBackup& Backup, std::wstring& FileName);
// Capture (or take the keys as read), save, then prune the folder;
// FileName gets the new file.
bool MakeBackup(TBackupReason Reason, std::wstring* FileName = nullptr);
bool MakeBackup(TBackupReason Reason, const TListKeys& Keys, std::wstring* FileName);
// A whole, undamaged backup of exactly our keys; false for anything else.
bool LoadBackupFile(const std::wstring& FileName, TBackup& Backup);

// One file of the folder, readable or not.
struct TBackupEntry {
    std::wstring FileName;
    bool Readable = false;
    TBackup Backup;
};
// Newest first.
std::vector<TBackupEntry> ListBackups();
// Deletes all but the newest KeptBackups files; "As found" files stay.
void PruneBackups();

// Writes every backed-up key back to exactly its backed-up values: values
// and sub-keys the backup does not hold go, keys it did not find are deleted.
// Answers the keys that could not be written (full names); everything else
// is restored all the same.
std::vector<std::wstring> RestoreBackup(const TBackup& Backup);
// The one message naming those keys.
void ShowKeysNotRestored(const std::vector<std::wstring>& Keys);
// A "Before restore" backup, then the restore and its message.
void RestoreWithBackup(const TBackup& Backup);

// The date of a backup as the user reads it (local time, user's format).
std::wstring BackupDateText(std::uint64_t Time);

// The record of an apply in progress: the backup made just before it.
bool WriteApplyRecord(const std::wstring& BackupFile);
bool ReadApplyRecord(std::wstring& BackupFile);
void ClearApplyRecord();

// Fills the model's save hooks: a "Before OK" backup and the apply record
// before the first write (when the backup fails the user decides whether
// to go on), the record cleared after the last.
void InstallSafetyNet(TPluginsHooks& Hooks);
// At start, before the lists are loaded: the "As found" backup on an
// installation that has none, then the question about an apply that did
// not finish. True when the lists were restored.
bool StartSafetyNet();
