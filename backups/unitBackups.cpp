#include "backups/unitBackups.h"

#include "common/unitHandles.h"
#include "common/unitIdentity.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitMessages.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <unordered_map>
#include <unordered_set>

std::wstring BackupsFolderOverride;

namespace {

constexpr const wchar_t* ApplyValueName = L"Apply";
constexpr const wchar_t* BackupsSubFolder = L"\\D101Vorlane\\Backups";
constexpr const wchar_t* AsFoundTag = L" AsFound";

// The reason as the file name carries it, so that pruning needs no reading.
const wchar_t* ReasonTag(TBackupReason Reason)
{
    switch (Reason) {
    case brAsFound:
        return AsFoundTag;
    case brBeforeOk:
        return L" BeforeOK";
    case brBeforeRestore:
        return L" BeforeRestore";
    }
    return L"";
}

void CopyTree(const TRegTree& Tree, TBackupKey& Contents)
{
    Contents.Values.reserve(Tree.Values.size());
    for (const TRegRawValue& value : Tree.Values)
        Contents.Values.push_back({value.Name, value.Type, TBytes(value.Data.begin(), value.Data.end())});
    Contents.SubKeys.reserve(Tree.SubKeys.size());
    for (const TRegTree& sub : Tree.SubKeys) {
        TBackupKey& child = Contents.SubKeys.emplace_back();
        child.Name = sub.Name;
        CopyTree(sub, child);
    }
}

bool SameValue(const TRegRawValue& Current, const TBackupValue& Wanted)
{
    return Current.Name == Wanted.Name && Current.Type == Wanted.Type &&
           std::equal(Current.Data.begin(), Current.Data.end(), Wanted.Data.begin(), Wanted.Data.end());
}

// Puts one key (below Parent) back as Wanted; the keys that could not be
// written are added to Failures by their full names. Names are looked up in
// sets, so a key of thousands of values restores in one pass.
void RestoreKey(HKEY Parent, const std::wstring& SubKey, const TBackupKey& Wanted, const std::wstring& FullName,
                std::vector<std::wstring>& Failures)
{
    TRegKey read;
    const bool exists = RegOpenKeyRead(Parent, SubKey, read);
    std::vector<TRegRawValue> current;
    std::vector<std::wstring> subKeys;
    if (exists) {
        RegRawValues(read, current);
        subKeys = RegSubKeyNames(read);
    }
    std::unordered_set<std::wstring> backedUpValues, backedUpSubKeys;
    for (const TBackupValue& value : Wanted.Values)
        backedUpValues.insert(value.Name);
    for (const TBackupKey& key : Wanted.SubKeys)
        backedUpSubKeys.insert(key.Name);
    std::unordered_map<std::wstring, const TRegRawValue*> currentByName;
    for (const TRegRawValue& value : current)
        currentByName.emplace(value.Name, &value);
    const auto inBackup = [&backedUpValues](const std::wstring& Name) { return backedUpValues.contains(Name); };
    const auto isCurrent = [&currentByName](const TBackupValue& Value) {
        const auto found = currentByName.find(Value.Name);
        return found != currentByName.end() && SameValue(*found->second, Value);
    };
    const auto subInBackup = [&backedUpSubKeys](const std::wstring& Name) { return backedUpSubKeys.contains(Name); };
    bool differs = !exists;
    for (const TRegRawValue& value : current)
        differs = differs || !inBackup(value.Name);
    for (const TBackupValue& value : Wanted.Values)
        differs = differs || !isCurrent(value);
    for (const std::wstring& name : subKeys)
        differs = differs || !subInBackup(name);

    // Only a key that differs is opened for writing: an unchanged machine
    // key restores without the rights to write it.
    TRegKey write;
    HKEY self = read;
    if (differs && !RegCreateKeyWrite(Parent, SubKey, write)) {
        Failures.push_back(FullName);
        // Its sub-keys may still be writable.
        if (!exists)
            return;
    } else if (differs) {
        self = write;
        bool failed = false;
        // A name spelt otherwise than in the backup goes first, so that the
        // backed-up spelling comes back with its value.
        for (const TRegRawValue& value : current)
            if (!inBackup(value.Name))
                failed = !RegRemoveValue(write, value.Name) || failed;
        for (const TBackupValue& value : Wanted.Values)
            if (!isCurrent(value))
                failed = !RegWriteRaw(write, value.Name, value.Type, std::vector<BYTE>(value.Data.begin(), value.Data.end())) ||
                         failed;
        for (const std::wstring& name : subKeys)
            if (!subInBackup(name))
                failed = !RegDeleteKeyTree(write, name) || failed;
        if (failed)
            Failures.push_back(FullName);
    }
    for (const TBackupKey& sub : Wanted.SubKeys)
        RestoreKey(self, sub.Name, sub, FullName + L"\\" + sub.Name, Failures);
}

bool IsOwnBackup(const TBackup& Backup)
{
    // A file may only name the keys a backup holds: restoring it must never
    // reach anywhere else.
    const std::vector<TBackupPlace> places = BackupPlaces();
    return std::all_of(Backup.Trees.begin(), Backup.Trees.end(), [&places](const TBackupTree& tree) {
        return std::any_of(places.begin(), places.end(), [&tree](const TBackupPlace& place) {
            return place.Root == tree.Root && place.Path == tree.Path;
        });
    });
}

// The backup files of the folder by name, newest first (the names start
// with their UTC time).
std::vector<std::wstring> BackupFileNames()
{
    std::vector<std::wstring> names;
    const std::wstring folder = BackupsFolder();
    if (folder.empty())
        return names;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((folder + L"\\*" + BackupExtension).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

bool IsAsFoundName(const std::wstring& Name)
{
    return Name.find(std::wstring(AsFoundTag) + BackupExtension) != std::wstring::npos;
}

bool CreateFolders(const std::wstring& Folder)
{
    return SHCreateDirectoryExW(nullptr, Folder.c_str(), nullptr) == ERROR_SUCCESS ||
           GetFileAttributesW(Folder.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteFileBytes(const std::wstring& FileName, const TBytes& Bytes)
{
    TOwnedFile file(CreateFileW(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return WriteFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr) &&
           written == Bytes.size() && FlushFileBuffers(file);
}

bool ReadFileBytes(const std::wstring& FileName, TBytes& Bytes)
{
    TOwnedFile file(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // Far more than the IDE's lists ever take: a file this big is not ours.
    constexpr LONGLONG MaxBackupSize = 256LL * 1024 * 1024;
    if (!file || !GetFileSizeEx(file, &size) || size.QuadPart > MaxBackupSize)
        return false;
    Bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    return Bytes.empty() || (ReadFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &read, nullptr) &&
                             read == Bytes.size());
}

std::wstring TwoDigits(int Value, int Digits = 2)
{
    std::wstring text = std::to_wstring(Value);
    return std::wstring(text.size() < static_cast<std::size_t>(Digits) ? Digits - text.size() : 0, L'0') + text;
}

} // namespace

std::wstring BackupsFolder()
{
    if (!BackupsFolderOverride.empty())
        return BackupsFolderOverride;
    // No local application data folder: no backups rather than a folder
    // at the root of a drive.
    const std::wstring local = GetSpecialFolder(CSIDL_LOCAL_APPDATA);
    return local.empty() ? std::wstring() : local + BackupsSubFolder;
}

std::vector<TBackupPlace> BackupPlaces()
{
    std::vector<TBackupPlace> places;
    for (const TListKeyPlace& place : ListKeyPlaces())
        places.push_back({place.Root == HKEY_CURRENT_USER ? brtCurrentUser : brtLocalMachine, place.Path});
    return places;
}

HKEY BackupRootKey(TBackupRoot Root)
{
    return Root == brtCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

bool BackupOfListKeys(const TListKeys& Keys, TBackupReason Reason, TBackup& Backup)
{
    if (!Keys.Readable())
        return false;
    TBackup backup;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    backup.Time = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    backup.Reason = Reason;
    for (const TListKey& key : Keys.Keys()) {
        TBackupTree& tree = backup.Trees.emplace_back();
        tree.Root = key.Place.Root == HKEY_CURRENT_USER ? brtCurrentUser : brtLocalMachine;
        tree.Path = key.Place.Path;
        tree.Exists = key.Exists;
        if (key.Exists)
            CopyTree(*key.Tree, tree.Contents);
    }
    Backup = std::move(backup);
    return true;
}

bool CaptureBackup(TBackupReason Reason, TBackup& Backup)
{
    TListKeys keys;
    keys.Read();
    return BackupOfListKeys(keys, Reason, Backup);
}

bool SaveBackupFile(const TBackup& Backup, std::wstring& FileName)
{
    const std::wstring folder = BackupsFolder();
    if (folder.empty() || !CreateFolders(folder))
        return false;
    FILETIME time{static_cast<DWORD>(Backup.Time), static_cast<DWORD>(Backup.Time >> 32)};
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&time, &utc);
    const std::wstring stem = folder + L"\\" + TwoDigits(utc.wYear, 4) + TwoDigits(utc.wMonth) + TwoDigits(utc.wDay) +
                              L"-" + TwoDigits(utc.wHour) + TwoDigits(utc.wMinute) + TwoDigits(utc.wSecond) + L"-" +
                              TwoDigits(utc.wMilliseconds, 3);
    const TBytes bytes = WriteBackup(Backup);
    // Written aside and renamed when whole: a crash leaves no half file
    // among the backups.
    const std::wstring partial = stem + L".partial";
    DeleteFileW(partial.c_str());
    if (!WriteFileBytes(partial, bytes)) {
        DeleteFileW(partial.c_str());
        return false;
    }
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::wstring name =
            stem + (attempt == 1 ? L"" : L"-" + std::to_wstring(attempt)) + ReasonTag(Backup.Reason) + BackupExtension;
        if (MoveFileExW(partial.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
            FileName = name;
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    DeleteFileW(partial.c_str());
    return false;
}

bool MakeBackup(TBackupReason Reason, std::wstring* FileName)
{
    TListKeys keys;
    keys.Read();
    return MakeBackup(Reason, keys, FileName);
}

bool MakeBackup(TBackupReason Reason, const TListKeys& Keys, std::wstring* FileName)
{
    TBackup backup;
    std::wstring name;
    if (!BackupOfListKeys(Keys, Reason, backup) || !SaveBackupFile(backup, name))
        return false;
    PruneBackups();
    if (FileName)
        *FileName = name;
    return true;
}

bool LoadBackupFile(const std::wstring& FileName, TBackup& Backup)
{
    TBytes bytes;
    TBackup backup;
    if (!ReadFileBytes(FileName, bytes) || !ReadBackup(bytes.data(), bytes.size(), backup) || !IsOwnBackup(backup))
        return false;
    Backup = std::move(backup);
    return true;
}

std::vector<TBackupEntry> ListBackups()
{
    std::vector<TBackupEntry> entries;
    const std::wstring folder = BackupsFolder();
    for (const std::wstring& name : BackupFileNames()) {
        TBackupEntry& entry = entries.emplace_back();
        entry.FileName = folder + L"\\" + name;
        entry.Readable = LoadBackupFile(entry.FileName, entry.Backup);
    }
    return entries;
}

void PruneBackups()
{
    const std::wstring folder = BackupsFolder();
    int kept = 0;
    for (const std::wstring& name : BackupFileNames()) {
        if (IsAsFoundName(name))
            continue;
        if (++kept > KeptBackups)
            DeleteFileW((folder + L"\\" + name).c_str());
    }
}

std::vector<std::wstring> RestoreBackup(const TBackup& Backup)
{
    std::vector<std::wstring> failures;
    for (const TBackupTree& tree : Backup.Trees) {
        const HKEY root = BackupRootKey(tree.Root);
        const std::wstring fullName =
            (tree.Root == brtCurrentUser ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") + tree.Path;
        if (tree.Exists) {
            RestoreKey(root, tree.Path, tree.Contents, fullName, failures);
            continue;
        }
        TRegKey probe;
        if (!RegOpenKeyRead(root, tree.Path, probe))
            continue;
        probe.Close();
        if (!RegDeleteKeyTree(root, tree.Path))
            failures.push_back(fullName);
    }
    return failures;
}

void ShowKeysNotRestored(const std::vector<std::wstring>& Keys)
{
    ShowDetailedMessage(JoinLines(Keys),
                        Keys.size() == 1 ? L"This key could not be written; everything else has been restored"
                                         : L"These keys could not be written; everything else has been restored",
                        MB_ICONWARNING);
}

void RestoreWithBackup(const TBackup& Backup)
{
    MakeBackup(brBeforeRestore);
    const std::vector<std::wstring> failures = RestoreBackup(Backup);
    if (!failures.empty())
        ShowKeysNotRestored(failures);
}

std::wstring BackupDateText(std::uint64_t Time)
{
    const FILETIME utc{static_cast<DWORD>(Time), static_cast<DWORD>(Time >> 32)};
    FILETIME local{};
    SYSTEMTIME time{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time))
        return L"";
    wchar_t date[128] = {};
    wchar_t clock[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 128);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, 128);
    return std::wstring(date) + L" " + clock;
}

bool WriteApplyRecord(const std::wstring& BackupFile)
{
    TRegKey key;
    if (!CreateSettingsKey(key))
        return false;
    SaveCheckedValue(key, ApplyValueName, [&BackupFile](TMemoryStream& Stream) { WriteStreamString(Stream, BackupFile); });
    return true;
}

bool ReadApplyRecord(std::wstring& BackupFile)
{
    TRegKey key;
    std::wstring file;
    if (!OpenSettingsKey(key) ||
        !LoadCheckedValue(key, ApplyValueName, [&file](TMemoryStream& Stream) { return ReadStreamString(Stream, file); }))
        return false;
    BackupFile = file;
    return true;
}

void ClearApplyRecord()
{
    TRegKey key;
    if (CreateSettingsKey(key))
        RegRemoveValue(key, ApplyValueName);
}

void InstallSafetyNet(TPluginsHooks& Hooks)
{
    Hooks.BeforeRegistryWrite = [](const TListKeys& Keys) {
        std::wstring file;
        if (MakeBackup(brBeforeOk, Keys, &file)) {
            WriteApplyRecord(file);
            return true;
        }
        // Without a backup the user decides: the changes stay pending on No.
        return ShowMessageBox(BackupsFolder() + L"\r\n\r\nThe backup before applying could not be written. "
                                                L"Apply the changes anyway?",
                              MB_YESNO | MB_ICONWARNING) == IDYES;
    };
    Hooks.AfterRegistryWrite = [] { ClearApplyRecord(); };
}

bool StartSafetyNet()
{
    const std::vector<std::wstring> names = BackupFileNames();
    if (std::none_of(names.begin(), names.end(), IsAsFoundName))
        MakeBackup(brAsFound);

    std::wstring file;
    if (!ReadApplyRecord(file))
        return false;
    if (!Confirm(L"The last apply did not finish. Restore the IDE's plugin lists as they were before it?")) {
        ClearApplyRecord();
        return false;
    }
    TBackup backup;
    if (!LoadBackupFile(file, backup)) {
        ShowDetailedMessage(file, L"The backup cannot be read", MB_ICONERROR);
        ClearApplyRecord();
        return false;
    }
    RestoreWithBackup(backup);
    ClearApplyRecord();
    return true;
}
