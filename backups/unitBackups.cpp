/*
 * Turns the registry's list keys into dated backup files, reads such files back and thins out
 * their folder. MakeBackup runs the whole way: the keys are read, BackupOfListKeys copies them
 * into a TBackup, SaveBackupFile writes it under a name made of its time and reason, and
 * PruneBackups deletes what is too old. On the way back, LoadBackupFile lets through only files
 * whose keys belong to one environment. The name tells the reason but not the environment, so
 * pruning and the search for an "As found" backup need the head of a file, which pruning takes
 * from the index where it can.
 */
#include "backups/unitBackups.h"

#include "backups/unitBackupIndex.h"
#include "backups/unitElevation.h"
#include "common/unitFiles.h"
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
// Part of the file format in effect: PruneBackups and HasAsFoundBackup know these backups by this
// text in the name alone. With another text, the files already in a folder would lose their
// exemption from pruning.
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

// Copies a key with everything below it. The name of the top key stays empty; each level names its
// children. The reference to a child holds during the recursion, because the deeper call adds only
// to the child's own list and not to the one the child is in.
void CopyTree(const TRegTree& Tree, TBackupKey& Contents)
{
    Contents.Values.reserve(Tree.Values.size());
    for (const TRegRawValue& value : Tree.Values)
        Contents.Values.push_back({value.Name.str(), value.Type, TBytes(value.Data.begin(), value.Data.end())});
    Contents.SubKeys.reserve(Tree.SubKeys.size());
    for (const TRegTree& sub : Tree.SubKeys) {
        TBackupKey& child = Contents.SubKeys.emplace_back();
        child.Name = sub.Name;
        CopyTree(sub, child);
    }
}

bool IsOwnBackup(const TBackup& Backup)
{
    // A file may only name the keys a backup of one environment holds:
    // restoring it must never reach anywhere else.
    const std::wstring environment = BackupEnvironment(Backup);
    if (environment.empty())
        return false;
    // The environment comes from the file's own first user key, and every tree must then match a
    // place of that environment in root and path. One tree of a second environment is enough to
    // refuse the file, and so is a known path under the wrong root.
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
    // FindFirstFileW also fails when nothing matches, so a missing folder and an empty one both
    // give an empty list.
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
    // The time in a name has a fixed width, so text order is time order. Of two backups of the
    // same millisecond, the one with "-2" after the time comes first, as a hyphen sorts above the
    // space before the reason.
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
    // A short file fills only part of the buffer, so the count really read is passed on and not
    // the buffer's size.
    if (!file || !ReadFile(file, bytes, sizeof bytes, &read, nullptr) || !ReadBackupHead(bytes, read, head))
        return false;
    // The head holds just the first key, so this finds an environment only when that key is a
    // user's one. BackupPlaces puts the user's key first in each group; another order there would
    // make heads unreadable here.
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
    // File times count steps of 100 nanoseconds, ten million to the second, so a minute is
    // 600,000,000. The margin spares the partial file that another copy may be writing at this
    // moment.
    constexpr std::uint64_t OneMinute = 60ULL * 10000000ULL;
    for (const WIN32_FIND_DATAW& file : FolderFiles(L"*.partial"))
        if (FileTimeValue(now) > FileTimeValue(file.ftLastWriteTime) + OneMinute)
            DeleteFileW((BackupsFolder() + L"\\" + file.cFileName).c_str());
}

// Pads with zeros on the left: 7 gives "07", and 45 with three digits gives "045". A longer number
// is left whole; the size is compared first because the subtraction is unsigned and would wrap
// round.
std::wstring TwoDigits(int Value, int Digits = 2)
{
    std::wstring text = std::to_wstring(Value);
    return std::wstring(text.size() < static_cast<std::size_t>(Digits) ? Digits - text.size() : 0, L'0') + text;
}

} // namespace

std::wstring BackupsFolder()
{
    // Tested at each call, ahead of the remembered folder, so the override can be set or changed
    // at any time.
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
    // The first user key decides. That is enough for a head, which has one tree, while IsOwnBackup
    // checks the other trees of a whole file.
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
    // One unreadable key refuses the whole backup: a restore deletes what a backup does not list,
    // so a gap would later cost the user real entries.
    if (!Keys.Readable())
        return false;
    TBackup backup;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    backup.Time = FileTimeValue(now);
    backup.Reason = Reason;
    for (const TListKey& key : Keys.Keys()) {
        TBackupTree& tree = backup.Trees.emplace_back();
        tree.Root = key.Place.Root == HKEY_CURRENT_USER ? brtCurrentUser : brtLocalMachine;
        tree.Path = key.Place.Path;
        // A key that was not there is recorded too, without contents. That lets a restore tell a
        // key to be removed from one to be put back empty.
        tree.Exists = key.Exists;
        if (key.Exists)
            CopyTree(*key.Tree, tree.Contents);
    }
    Backup = std::move(backup);
    return true;
}

namespace {

// Shared by MachineTreesOf and ReadMachineTrees, so that a tree comes out alike from a snapshot
// and from a fresh read.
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
    // Gathered aside, so that Trees keeps its old contents when a later key cannot be read.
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
    // The name is made from the backup's own time and not from the clock now, so name and contents
    // agree. A time of 9:07:05 and 45 milliseconds ends the stem with "-090705-045".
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
    // The first try has no number, the following ones "-2" to "-99" between time and reason.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::wstring name =
            stem + (attempt == 1 ? L"" : L"-" + std::to_wstring(attempt)) + ReasonTag(Backup.Reason) + BackupExtension;
        // MOVEFILE_REPLACE_EXISTING is left out on purpose: the move must fail on a name already
        // taken, so that an earlier backup is not overwritten. That failure is what leads to the
        // next number.
        if (MoveFileExW(partial.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
            FileName = name;
            return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
        }
        // Any other error would meet the next name as well, so the loop ends and the partial file
        // is removed.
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
    // Only after the new file is in place: a failed save deletes no older backup. The new name is
    // passed along so that pruning spares it, and what pruning manages does not change the answer.
    PruneBackups(name);
    if (FileName)
        *FileName = name;
    return true;
}

bool LoadBackupFile(const std::wstring& FileName, TBackup& Backup)
{
    // What a file can make the reader allocate is bounded by its size
    // (MaxBackupFileSize): every count is checked against the bytes left.
    TBytes bytes;
    TBackup backup;
    // The order matters: IsOwnBackup looks at the trees only once the size and the format have
    // held. Backup is left as it was on failure.
    if (!ReadFileBytes(FileName, bytes, MaxBackupFileSize) || !ReadBackup(bytes.data(), bytes.size(), backup) ||
        !IsOwnBackup(backup))
        return false;
    Backup = std::move(backup);
    return true;
}

std::vector<TBackupEntry> ListBackups()
{
    std::vector<TBackupEntry> entries;
    const std::wstring folder = BackupsFolder();
    for (const std::wstring& name : BackupFileNames()) {
        // An unreadable file gets its entry too, with Readable false and no environment, so the
        // list shows that it is there.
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
    // Taken out before the counting, so that "As found" backups neither use up the places of the
    // others nor get deleted.
    std::erase_if(files, [](const WIN32_FIND_DATAW& File) { return IsAsFoundName(File.cFileName); });
    // No environment can have more than it keeps: nothing to read.
    if (files.size() <= static_cast<std::size_t>(KeptBackups))
        return;
    const std::wstring folder = BackupsFolder();
    TBackupIndex index;
    index.Load(folder);
    std::unordered_map<std::wstring, std::vector<TBackupHead>> byEnvironment;
    // Grouped by the lower-case environment, so that two spellings of one environment share one
    // allowance.
    for (TBackupHead& head : HeadsOf(files, index))
        byEnvironment[LowerText(head.Environment)].push_back(std::move(head));
    const std::wstring keep = BareFileName(Keep);
    for (auto& [environment, heads] : byEnvironment) {
        std::stable_sort(heads.begin(), heads.end(),
                         [](const TBackupHead& Left, const TBackupHead& Right) { return Left.Time > Right.Time; });
        // With 32 backups of one environment, positions 30 and 31 are deleted, the two oldest.
        // Keep is spared by name even if its time sorts it that far back, as after the clock was
        // set back; one more than KeptBackups then stays. A file that could not be deleted is not
        // forgotten, so its head need not be read again.
        for (std::size_t at = KeptBackups; at < heads.size(); ++at)
            if (!SameFileName(heads[at].Name, keep) && DeleteFileW((folder + L"\\" + heads[at].Name).c_str()))
                index.Forget(heads[at].Name);
    }
    // The answer is not needed: without a saved index, the next pruning just reads more heads.
    index.Save(folder);
}

bool HasAsFoundBackup(const std::wstring& Environment)
{
    // Asked at every OK: the file found last time is looked for first, with
    // no listing of the folder and no reading.
    static std::unordered_map<std::wstring, std::wstring> found; // folder \n environment -> file
    // The folder is part of the lookup key because BackupsFolderOverride may change while the
    // program runs.
    const std::wstring folder = BackupsFolder();
    const std::wstring known = LowerText(folder) + L"\n" + LowerText(Environment);
    // A remembered file counts only while it exists; once it is deleted, the search below runs
    // again. A "no" is not remembered, so a backup made later is found.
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

std::wstring BackupDateText(std::uint64_t Time)
{
    const FILETIME utc{static_cast<DWORD>(Time), static_cast<DWORD>(Time >> 32)};
    FILETIME local{};
    SYSTEMTIME time{};
    // A time that cannot be converted gives an empty text, not a wrong date.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time))
        return L"";
    // Zeroed, so that a part that fails to format is simply empty.
    wchar_t date[128] = {};
    wchar_t clock[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 128);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, 128);
    return std::wstring(date) + L" " + clock;
}
