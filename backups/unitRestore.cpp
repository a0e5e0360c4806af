// Restoring a backup: every backed-up key written back to exactly its
// values, the machine's keys handed to the copy running as administrator
// where this process may not write them, and the restore as the user starts
// one.
#include "backups/unitRestore.h"

#include "backups/unitApplyRecord.h"
#include "backups/unitBackups.h"
#include "backups/unitElevation.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitMessages.h"
#include "startup/unitRegistry.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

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
    std::unordered_map<std::wstring, const TRegRawValue*> currentByName, currentByLowerName;
    for (const TRegRawValue& value : current) {
        currentByName.emplace(value.Name, &value);
        currentByLowerName.emplace(LowerText(value.Name), &value);
    }
    const auto isCurrent = [&currentByName](const TBackupValue& Value) {
        const auto found = currentByName.find(Value.Name);
        return found != currentByName.end() && SameData(Value, *found->second);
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
            if (const auto other = currentByLowerName.find(LowerText(value.Name));
                other != currentByLowerName.end() && other->second->Name != value.Name)
                RegRemoveValue(write, other->second->Name.str());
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
        if (std::wstring name = value.Name.str(); !backedUpValues.contains(name))
            values.push_back(std::move(name));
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

} // namespace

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

bool SameData(const TBackupValue& Wanted, const TRegRawValue& Current)
{
    return Wanted.Type == Current.Type &&
           std::equal(Wanted.Data.begin(), Wanted.Data.end(), Current.Data.begin(), Current.Data.end());
}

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
