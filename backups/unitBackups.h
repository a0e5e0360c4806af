#pragma once
// Backups of every key that holds the IDE's plugin lists (the six lists of
// the user and of the machine with their personality sub-keys, and the
// program's parked machine lists), kept as files in a folder of the
// program's own. Restoring them is in unitRestore.h, the net around every
// write (and the record of an apply in progress) in unitSafetyNet.h.
#include "backups/unitApplyRecord.h"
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

// The date of a backup as the user reads it (local time, user's format).
std::wstring BackupDateText(std::uint64_t Time);
