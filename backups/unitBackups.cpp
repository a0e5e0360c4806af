#include "backups/unitBackups.h"

#include "backups/unitBackupIndex.h"
#include "backups/unitElevation.h"
#include "common/unitHandles.h"
#include "common/unitIdentity.h"
#include "common/unitPaths.h"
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

// A restore in two passes, so that no entry is in neither list meanwhile or
// afterwards: first every backed-up value is written back (where it is not
// there already), then what the backup does not hold goes, except a value
// of the same name as one whose write failed (an entry moves between the
// lists by its name): it stays where it is, and its key is named.
class TRestore {
public:
    explicit TRestore(std::vector<std::wstring>& Failures) : FFailures(Failures) {}
    void Write(HKEY Parent, const std::wstring& SubKey, const TBackupKey& Wanted, const std::wstring& FullName);
    void Remove(HKEY Parent, const std::wstring& SubKey, const TBackupKey& Wanted, const std::wstring& FullName);
    // A key the backup did not find goes, unless it holds such a value.
    void RemoveAbsent(HKEY Root, const std::wstring& Path, const std::wstring& FullName);

private:
    void Fail(const std::wstring& FullName)
    {
        if (std::ranges::find(FFailures, FullName) == FFailures.end())
            FFailures.push_back(FullName);
    }
    void NotLanded(const TBackupKey& Wanted);
    bool HoldsNotLanded(const TRegTree& Tree) const;

    std::vector<std::wstring>& FFailures;
    std::unordered_set<std::wstring> FNotLanded; // lower-cased value names
};

void TRestore::NotLanded(const TBackupKey& Wanted)
{
    for (const TBackupValue& value : Wanted.Values)
        FNotLanded.insert(LowerText(value.Name));
    for (const TBackupKey& sub : Wanted.SubKeys)
        NotLanded(sub);
}

bool TRestore::HoldsNotLanded(const TRegTree& Tree) const
{
    return std::ranges::any_of(Tree.Values, [this](const TRegRawValue& V) { return FNotLanded.contains(LowerText(V.Name)); }) ||
           std::ranges::any_of(Tree.SubKeys, [this](const TRegTree& Sub) { return HoldsNotLanded(Sub); });
}

void TRestore::Write(HKEY Parent, const std::wstring& SubKey, const TBackupKey& Wanted, const std::wstring& FullName)
{
    TRegKey read;
    const TRegOpenResult opened = RegOpenKeyReadResult(Parent, SubKey, read);
    std::vector<TRegRawValue> current;
    // A key that cannot be read is not known to differ: it fails.
    if (opened == rorFailed || (opened == rorOpened && !RegRawValues(read, current))) {
        Fail(FullName);
        NotLanded(Wanted);
        return;
    }
    std::unordered_map<std::wstring, const TRegRawValue*> currentByName;
    for (const TRegRawValue& value : current)
        currentByName.emplace(value.Name, &value);
    const auto isCurrent = [&currentByName](const TBackupValue& Value) {
        const auto found = currentByName.find(Value.Name);
        return found != currentByName.end() && SameValue(*found->second, Value);
    };
    const bool differs = opened == rorNotFound || !std::ranges::all_of(Wanted.Values, isCurrent);
    // Only a key that differs is opened for writing: an unchanged machine
    // key restores without the rights to write it.
    TRegKey write;
    HKEY self = read;
    if (differs && !RegCreateKeyWrite(Parent, SubKey, write)) {
        Fail(FullName);
        NotLanded(Wanted);
        return;
    }
    if (differs) {
        self = write;
        for (const TBackupValue& value : Wanted.Values) {
            if (isCurrent(value))
                continue;
            // A name spelt otherwise than in the backup goes first, so that
            // the backed-up spelling comes back with its value.
            const auto other = std::ranges::find_if(current, [&](const TRegRawValue& V) {
                return V.Name != value.Name && SameFileName(V.Name, value.Name);
            });
            if (other != current.end())
                RegRemoveValue(write, other->Name);
            if (!RegWriteRaw(write, value.Name, value.Type, std::vector<BYTE>(value.Data.begin(), value.Data.end()))) {
                Fail(FullName);
                FNotLanded.insert(LowerText(value.Name));
            }
        }
    }
    for (const TBackupKey& sub : Wanted.SubKeys)
        Write(self, sub.Name, sub, FullName + L"\\" + sub.Name);
}

void TRestore::Remove(HKEY Parent, const std::wstring& SubKey, const TBackupKey& Wanted, const std::wstring& FullName)
{
    TRegKey read;
    if (RegOpenKeyReadResult(Parent, SubKey, read) != rorOpened)
        return; // failed in the first pass, or gone since
    TRegTree tree;
    if (!RegReadTree(std::move(read), tree, ListKeyMaxDepth)) {
        Fail(FullName);
        return;
    }
    std::unordered_set<std::wstring> backedUpValues;
    std::unordered_map<std::wstring, const TBackupKey*> backedUpSubKeys; // lower-cased
    for (const TBackupValue& value : Wanted.Values)
        backedUpValues.insert(value.Name);
    for (const TBackupKey& key : Wanted.SubKeys)
        backedUpSubKeys.emplace(LowerText(key.Name), &key);
    std::vector<std::wstring> values;
    std::vector<const TRegTree*> subKeys;   // not backed up: they go
    std::vector<const TBackupKey*> respelt; // backed up under another spelling: made again
    for (const TRegRawValue& value : tree.Values)
        if (!backedUpValues.contains(value.Name))
            values.push_back(value.Name);
    for (const TRegTree& sub : tree.SubKeys) {
        const auto backedUp = backedUpSubKeys.find(LowerText(sub.Name));
        if (backedUp == backedUpSubKeys.end())
            subKeys.push_back(&sub);
        else if (backedUp->second->Name != sub.Name)
            respelt.push_back(backedUp->second);
    }
    if (!values.empty() || !subKeys.empty() || !respelt.empty()) {
        TRegKey write;
        if (!RegOpenKeyWrite(Parent, SubKey, write)) {
            Fail(FullName);
        } else {
            for (const std::wstring& name : values)
                if (FNotLanded.contains(LowerText(name)) || !RegRemoveValue(write, name))
                    Fail(FullName);
            for (const TRegTree* sub : subKeys)
                if (HoldsNotLanded(*sub) || !RegDeleteKeyTree(write, sub->Name))
                    Fail(FullName);
            // A key name's spelling changes only by making the key again;
            // the first pass wrote its values, so they are known to take.
            for (const TBackupKey* sub : respelt) {
                if (!RegDeleteKeyTree(write, sub->Name)) {
                    Fail(FullName + L"\\" + sub->Name);
                    continue;
                }
                Write(write, sub->Name, *sub, FullName + L"\\" + sub->Name);
            }
        }
    }
    TRegKey self;
    if (!RegOpenKeyRead(Parent, SubKey, self))
        return;
    for (const TBackupKey& sub : Wanted.SubKeys)
        if (std::ranges::find(respelt, &sub) == respelt.end())
            Remove(self, sub.Name, sub, FullName + L"\\" + sub.Name);
}

void TRestore::RemoveAbsent(HKEY Root, const std::wstring& Path, const std::wstring& FullName)
{
    TRegKey probe;
    if (RegOpenKeyReadResult(Root, Path, probe) != rorOpened)
        return;
    TRegTree tree;
    if (!RegReadTree(std::move(probe), tree, ListKeyMaxDepth)) {
        Fail(FullName);
        return;
    }
    if (!HoldsNotLanded(tree)) {
        if (!RegDeleteKeyTree(Root, Path))
            Fail(FullName);
        return;
    }
    // Everything goes but what has no other copy yet.
    Fail(FullName);
    Remove(Root, Path, TBackupKey{}, FullName);
}

bool IsOwnBackup(const TBackup& Backup)
{
    // A file may only name the keys a backup of one environment holds:
    // restoring it must never reach anywhere else.
    const std::wstring environment = BackupEnvironment(Backup);
    if (environment.empty())
        return false;
    const std::vector<TBackupPlace> places = BackupPlaces(environment);
    return std::all_of(Backup.Trees.begin(), Backup.Trees.end(), [&places](const TBackupTree& tree) {
        return std::any_of(places.begin(), places.end(), [&tree](const TBackupPlace& place) {
            return place.Root == tree.Root && SameFileName(place.Path, tree.Path);
        });
    });
}

// The files of the folder matching Pattern, by name.
std::vector<WIN32_FIND_DATAW> FolderFiles(const std::wstring& Pattern)
{
    std::vector<WIN32_FIND_DATAW> files;
    const std::wstring folder = BackupsFolder();
    if (folder.empty())
        return files;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((folder + L"\\" + Pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

// The backup files of the folder by name, newest first (the names start
// with their UTC time).
std::vector<std::wstring> BackupFileNames()
{
    std::vector<std::wstring> names;
    for (const WIN32_FIND_DATAW& file : FolderFiles(std::wstring(L"*") + BackupExtension))
        names.push_back(file.cFileName);
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

bool IsAsFoundName(const std::wstring& Name)
{
    return Name.find(std::wstring(AsFoundTag) + BackupExtension) != std::wstring::npos;
}

// One open and one read: what pruning needs of a file the index has not met.
bool ReadHeadOf(const std::wstring& Name, TBackupHead& Head)
{
    TOwnedFile file(CreateFileW((BackupsFolder() + L"\\" + Name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::uint8_t bytes[BackupHeadSize];
    DWORD read = 0;
    TBackup head;
    if (!file || !ReadFile(file, bytes, sizeof bytes, &read, nullptr) || !ReadBackupHead(bytes, read, head))
        return false;
    Head = {Name, head.Time, BackupEnvironment(head)};
    return !Head.Environment.empty();
}

// The heads of these files, from the index where it knows them; the index
// learns the others.
std::vector<TBackupHead> HeadsOf(const std::vector<WIN32_FIND_DATAW>& Files, TBackupIndex& Index)
{
    std::vector<TBackupHead> heads;
    for (const WIN32_FIND_DATAW& file : Files) {
        if (const TBackupHead* known = Index.Use(file)) {
            heads.push_back(*known);
            continue;
        }
        TBackupHead head;
        // A file that does not say whose it is stays: it is not ours to judge.
        if (ReadHeadOf(file.cFileName, head)) {
            Index.Put(file, head);
            heads.push_back(std::move(head));
        }
    }
    return heads;
}

// A partial file this old belongs to no backup being written.
void RemoveLeftoverPartials()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& Time) {
        return (static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
    };
    constexpr std::uint64_t OneMinute = 60ULL * 10000000ULL;
    for (const WIN32_FIND_DATAW& file : FolderFiles(L"*.partial"))
        if (ticks(now) > ticks(file.ftLastWriteTime) + OneMinute)
            DeleteFileW((BackupsFolder() + L"\\" + file.cFileName).c_str());
}

std::wstring TwoDigits(int Value, int Digits = 2)
{
    std::wstring text = std::to_wstring(Value);
    return std::wstring(text.size() < static_cast<std::size_t>(Digits) ? Digits - text.size() : 0, L'0') + text;
}

} // namespace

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
    // More than the IDE's lists ever take, with room: a file this big is not ours.
    if (!file || !GetFileSizeEx(file, &size) || size.QuadPart > static_cast<LONGLONG>(MaxBackupFileSize))
        return false;
    Bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    return Bytes.empty() || (ReadFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &read, nullptr) &&
                             read == Bytes.size());
}


std::wstring BackupsFolder()
{
    if (!BackupsFolderOverride.empty())
        return BackupsFolderOverride;
    // No local application data folder: no backups rather than a folder
    // at the root of a drive. Asked once: the shell's answer is slow and
    // pruning needs it for every file.
    static const std::wstring folder = [] {
        const std::wstring local = GetSpecialFolder(CSIDL_LOCAL_APPDATA);
        return local.empty() ? std::wstring() : local + BackupsSubFolder;
    }();
    return folder;
}

std::vector<TBackupPlace> BackupPlaces()
{
    return BackupPlaces(StudioEnvironment);
}

std::vector<TBackupPlace> BackupPlaces(const std::wstring& Environment)
{
    std::vector<TBackupPlace> places;
    for (const TListKeyPlace& place : ListKeyPlaces(Environment))
        places.push_back({place.Root == HKEY_CURRENT_USER ? brtCurrentUser : brtLocalMachine, place.Path});
    return places;
}

std::wstring BackupEnvironment(const TBackup& Backup)
{
    for (const TBackupTree& tree : Backup.Trees)
        if (tree.Root == brtCurrentUser)
            return StudioEnvironmentOfKey(tree.Path);
    return {};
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

namespace {

bool AddMachineTree(const TListKey& Key, std::vector<TBackupTree>& Trees)
{
    if (!Key.Readable)
        return false;
    TBackupTree& tree = Trees.emplace_back();
    tree.Root = brtLocalMachine;
    tree.Path = Key.Place.Path;
    tree.Exists = Key.Exists;
    if (Key.Exists)
        CopyTree(*Key.Tree, tree.Contents);
    return true;
}

} // namespace

bool MachineTreesOf(const TListKeys& Keys, std::vector<TBackupTree>& Trees)
{
    std::vector<TBackupTree> trees;
    for (const TListKey& key : Keys.Keys())
        if (key.Place.Root == HKEY_LOCAL_MACHINE && !AddMachineTree(key, trees))
            return false;
    Trees = std::move(trees);
    return true;
}

bool ReadMachineTrees(std::vector<TBackupTree>& Trees)
{
    std::vector<TBackupTree> trees;
    for (const TListKeyPlace& place : ListKeyPlaces())
        if (place.Root == HKEY_LOCAL_MACHINE && !AddMachineTree(ReadListKey(place), trees))
            return false;
    Trees = std::move(trees);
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
    // One that could not be read back is no backup.
    if (bytes.size() > MaxBackupFileSize)
        return false;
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
            return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    DeleteFileW(partial.c_str());
    return false;
}

bool MakeBackup(TBackupReason Reason, std::wstring* FileName, const std::wstring& Environment)
{
    TListKeys keys;
    keys.Read(Environment.empty() ? StudioEnvironment : Environment);
    return MakeBackup(Reason, keys, FileName);
}

bool MakeBackup(TBackupReason Reason, const TListKeys& Keys, std::wstring* FileName)
{
    TBackup backup;
    std::wstring name;
    if (!BackupOfListKeys(Keys, Reason, backup) || !SaveBackupFile(backup, name))
        return false;
    PruneBackups(name);
    if (FileName)
        *FileName = name;
    return true;
}

bool LoadBackupFile(const std::wstring& FileName, TBackup& Backup)
{
    try {
        TBytes bytes;
        TBackup backup;
        if (!ReadFileBytes(FileName, bytes) || !ReadBackup(bytes.data(), bytes.size(), backup) ||
            !IsOwnBackup(backup))
            return false;
        Backup = std::move(backup);
        return true;
    } catch (const std::bad_alloc&) {
        // No room for it: as unreadable as a damaged one, and the program goes on.
        return false;
    }
}

std::vector<TBackupEntry> ListBackups()
{
    std::vector<TBackupEntry> entries;
    const std::wstring folder = BackupsFolder();
    for (const std::wstring& name : BackupFileNames()) {
        TBackupEntry& entry = entries.emplace_back();
        entry.FileName = folder + L"\\" + name;
        entry.Readable = LoadBackupFile(entry.FileName, entry.Backup);
        if (entry.Readable) {
            entry.Environment = BackupEnvironment(entry.Backup);
            entry.OtherEnvironment = !SameStudioEnvironment(entry.Environment, StudioEnvironment);
        }
    }
    return entries;
}

void PruneBackups(const std::wstring& Keep)
{
    RemoveLeftoverPartials();
    std::vector<WIN32_FIND_DATAW> files = FolderFiles(std::wstring(L"*") + BackupExtension);
    std::erase_if(files, [](const WIN32_FIND_DATAW& File) { return IsAsFoundName(File.cFileName); });
    // No environment can have more than it keeps: nothing to read.
    if (files.size() <= static_cast<std::size_t>(KeptBackups))
        return;
    const std::wstring folder = BackupsFolder();
    TBackupIndex index;
    index.Load(folder);
    std::unordered_map<std::wstring, std::vector<TBackupHead>> byEnvironment;
    for (TBackupHead& head : HeadsOf(files, index))
        byEnvironment[LowerText(head.Environment)].push_back(std::move(head));
    const std::wstring keep = BareFileName(Keep);
    for (auto& [environment, heads] : byEnvironment) {
        std::stable_sort(heads.begin(), heads.end(),
                         [](const TBackupHead& Left, const TBackupHead& Right) { return Left.Time > Right.Time; });
        for (std::size_t at = KeptBackups; at < heads.size(); ++at)
            if (!SameFileName(heads[at].Name, keep) && DeleteFileW((folder + L"\\" + heads[at].Name).c_str()))
                index.Forget(heads[at].Name);
    }
    index.Save(folder);
}

bool HasAsFoundBackup(const std::wstring& Environment)
{
    // Asked at every OK: the file found last time is looked for first, with
    // no listing of the folder and no reading.
    static std::unordered_map<std::wstring, std::wstring> found; // folder \n environment -> file
    const std::wstring folder = BackupsFolder();
    const std::wstring known = LowerText(folder) + L"\n" + LowerText(Environment);
    if (const auto last = found.find(known);
        last != found.end() && GetFileAttributesW(last->second.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    for (const WIN32_FIND_DATAW& file : FolderFiles(std::wstring(L"*") + AsFoundTag + BackupExtension)) {
        TBackupHead head;
        if (ReadHeadOf(file.cFileName, head) && SameStudioEnvironment(head.Environment, Environment)) {
            found[known] = folder + L"\\" + file.cFileName;
            return true;
        }
    }
    return false;
}

std::vector<std::wstring> RestoreBackup(const TBackup& Backup)
{
    std::vector<std::wstring> failures;
    TRestore restore(failures);
    const auto fullName = [](const TBackupTree& Tree) {
        return (Tree.Root == brtCurrentUser ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") + Tree.Path;
    };
    for (const TBackupTree& tree : Backup.Trees)
        if (tree.Exists)
            restore.Write(BackupRootKey(tree.Root), tree.Path, tree.Contents, fullName(tree));
    for (const TBackupTree& tree : Backup.Trees) {
        if (tree.Exists)
            restore.Remove(BackupRootKey(tree.Root), tree.Path, tree.Contents, fullName(tree));
        else
            restore.RemoveAbsent(BackupRootKey(tree.Root), tree.Path, fullName(tree));
    }
    return failures;
}

namespace {

bool SameKey(const TBackupKey& Left, const TBackupKey& Right)
{
    if (Left.Values.size() != Right.Values.size() || Left.SubKeys.size() != Right.SubKeys.size())
        return false;
    std::unordered_map<std::wstring, const TBackupValue*> values;
    for (const TBackupValue& value : Left.Values)
        values.emplace(LowerText(value.Name), &value);
    for (const TBackupValue& value : Right.Values) {
        const auto found = values.find(LowerText(value.Name));
        if (found == values.end() || !(*found->second == value))
            return false;
    }
    std::unordered_map<std::wstring, const TBackupKey*> subKeys;
    for (const TBackupKey& sub : Left.SubKeys)
        subKeys.emplace(LowerText(sub.Name), &sub);
    return std::all_of(Right.SubKeys.begin(), Right.SubKeys.end(), [&subKeys](const TBackupKey& sub) {
        const auto found = subKeys.find(LowerText(sub.Name));
        return found != subKeys.end() && found->second->Name == sub.Name && SameKey(*found->second, sub);
    });
}

} // namespace

bool SameListContents(const TBackup& Left, const TBackup& Right)
{
    return std::equal(Left.Trees.begin(), Left.Trees.end(), Right.Trees.begin(), Right.Trees.end(),
                      [](const TBackupTree& left, const TBackupTree& right) {
                          return left.Root == right.Root && SameFileName(left.Path, right.Path) &&
                                 left.Exists == right.Exists && SameKey(left.Contents, right.Contents);
                      });
}

void ShowKeysNotRestored(const std::vector<std::wstring>& Keys)
{
    ShowDetailedMessage(JoinLines(Keys),
                        Keys.size() == 1 ? L"This key could not be written; everything else has been restored"
                                         : L"These keys could not be written; everything else has been restored",
                        MB_ICONWARNING);
}

namespace {

// The machine's keys that could not be written, list keys or keys below
// them (a personality's), are offered to a copy of the program running as
// administrator, which restores their list keys whole; answers the keys
// still not restored.
std::vector<std::wstring> OfferMachineRestore(const TBackup& Backup, const std::vector<std::wstring>& Failures)
{
    TBackup machine;
    machine.Time = Backup.Time;
    machine.Reason = Backup.Reason;
    std::vector<std::wstring> left;
    std::vector<std::wstring> machineKeys;
    for (const std::wstring& failure : Failures) {
        const auto tree = std::ranges::find_if(Backup.Trees, [&](const TBackupTree& Tree) {
            const std::wstring key = L"HKEY_LOCAL_MACHINE\\" + Tree.Path;
            return Tree.Root == brtLocalMachine &&
                   (SameFileName(failure, key) || SameFileName(failure.substr(0, key.size() + 1), key + L"\\"));
        });
        if (tree == Backup.Trees.end()) {
            left.push_back(failure);
            continue;
        }
        if (std::ranges::none_of(machine.Trees, [&](const TBackupTree& Tree) { return Tree.Path == tree->Path; }))
            machine.Trees.push_back(*tree);
        machineKeys.push_back(failure);
    }
    if (machine.Trees.empty() ||
        ShowMessageBox(MachineRestoreQuestion + JoinLines(machineKeys) + L"\r\n\r\nRestore them as administrator?",
                       MB_YESNO | MB_ICONWARNING) != IDYES)
        return Failures;
    std::wstring note;
    const std::vector<std::wstring> notRestored = RestoreMachineKeysElevated(machine, note);
    if (!note.empty())
        ShowMessageBox(note, MB_ICONWARNING);
    // Not tried: the keys that failed, as named before.
    const std::vector<std::wstring>& still = note.empty() ? notRestored : machineKeys;
    left.insert(left.end(), still.begin(), still.end());
    return left;
}

} // namespace

bool RestoreWithBackup(const TBackup& Backup, bool KeepApplyRecord)
{
    const std::wstring environment = BackupEnvironment(Backup);
    std::wstring before;
    if (!MakeBackup(brBeforeRestore, &before, environment) &&
        ShowMessageBox(BackupsFolder() + L"\r\n\r\nThe backup before restoring could not be written. "
                                         L"Restore anyway?",
                       MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    // A crash in the middle is offered for recovery, as one during an OK.
    if (!KeepApplyRecord && !before.empty())
        WriteApplyRecord({before, environment});
    std::vector<std::wstring> failures = RestoreBackup(Backup);
    if (!failures.empty())
        failures = OfferMachineRestore(Backup, failures);
    if (!KeepApplyRecord)
        ClearApplyRecord();
    if (!failures.empty())
        ShowKeysNotRestored(failures);
    return true;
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
