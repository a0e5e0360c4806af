// The side of the copy running as administrator: what it reads from the
// user's side (the paths it is given, the plan) is checked before use.
#include "backups/unitElevation.h"

#include "backups/formReview.h"
#include "backups/unitBackups.h"
#include "backups/unitRestore.h"
#include "backups/unitElevationFolder.h"
#include "common/unitText.h"
#include "toolkit/tkApplication.h"

#include <algorithm>

namespace {

// The machine's keys a plan may touch, by list: the IDE's and its parking place.
std::vector<std::pair<std::wstring, std::wstring>> MachineListKeys()
{
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    const std::vector<TListKeyPlace> places = ListKeyPlaces();
    // The places come in threes: the user's key, the IDE's machine key, its parking key. Nine
    // places give the pairs 1 and 2, 4 and 5, 7 and 8. The bound leaves out an incomplete group,
    // and a change of order in ListKeyPlaces must be followed here.
    for (std::size_t index = 0; index + 2 < places.size(); index += 3)
        keys.emplace_back(places[index + 1].Path, places[index + 2].Path);
    return keys;
}

bool StepInBounds(const TMachineStep& Step, const std::vector<std::pair<std::wstring, std::wstring>>& Keys)
{
    const auto same = [](const std::wstring& Left, const std::wstring& Right) {
        return Left.size() == Right.size() && LowerText(Left) == LowerText(Right);
    };
    // Both paths must come from the same pair: an IDE key may move only to its own parking place,
    // not to that of another list. Sub-key and name must be empty because the key moves as a
    // whole.
    if (Step.Action == msaMoveKey)
        return Step.SubKey.empty() && Step.Name.empty() &&
               std::ranges::any_of(Keys, [&](const auto& key) {
                   return same(Step.Path, key.first) && same(Step.TargetPath, key.second);
               });
    // A parking key's value, or one of a personality's key right below it.
    return Step.TargetPath.empty() && Step.SubKey.find_first_of(L"\\/") == std::wstring::npos &&
           std::ranges::any_of(Keys, [&](const auto& key) { return same(Step.Path, key.second); });
}

bool RestoreInBounds(const TBackup& Backup, const std::vector<std::pair<std::wstring, std::wstring>>& Keys)
{
    std::vector<std::wstring> seen;
    for (const TBackupTree& tree : Backup.Trees) {
        const std::wstring path = LowerText(tree.Path);
        const bool known = std::ranges::any_of(Keys, [&](const auto& key) {
            return path == LowerText(key.first) || path == LowerText(key.second);
        });
        // A path named twice is refused whatever its case, since two trees for one key would leave
        // the outcome to their order.
        if (tree.Root != brtLocalMachine || !known || std::ranges::find(seen, path) != seen.end())
            return false;
        seen.push_back(path);
    }
    return true;
}

// ---- What a restore writes ---------------------------------------------------------

std::wstring ValueText(const TBackupValue& Value)
{
    return RegValueText({TSharedText(Value.Name), Value.Type, std::vector<BYTE>(Value.Data.begin(), Value.Data.end())});
}

// The lines of one key put back as Wanted over Current (null: not there).
void DescribeKey(const std::wstring& Key, const TBackupKey& Wanted, const TRegTree* Current,
                 std::vector<TChangeLine>& Lines)
{
    // A key that is not there gets a line of its own, and then one for each wanted value, as there
    // is nothing to compare with.
    if (!Current)
        Lines.push_back({ChangeCreateKey, Key, L"", L""});
    const auto currentValue = [Current](const std::wstring& Name) -> const TRegRawValue* {
        if (!Current)
            return nullptr;
        const auto found =
            std::ranges::find_if(Current->Values, [&](const TRegRawValue& Value) { return Value.Name == Name; });
        return found == Current->Values.end() ? nullptr : &*found;
    };
    // Equal values give no line. With A and B wanted, and B (the same) and C present, the lines
    // are a write of A and a delete of C.
    for (const TBackupValue& value : Wanted.Values)
        if (const TRegRawValue* current = currentValue(value.Name); !current || !SameData(value, *current))
            Lines.push_back({ChangeWrite, Key, value.Name, ValueText(value)});
    if (Current) {
        for (const TRegRawValue& value : Current->Values)
            if (std::ranges::none_of(Wanted.Values, [&](const TBackupValue& Kept) { return Kept.Name == value.Name; }))
                Lines.push_back({ChangeDelete, Key, value.Name.str(), L""});
        // One line stands for the whole sub-key; what is below it is not listed.
        for (const TRegTree& sub : Current->SubKeys)
            if (std::ranges::none_of(Wanted.SubKeys, [&](const TBackupKey& Kept) { return Kept.Name == sub.Name; }))
                Lines.push_back({ChangeDeleteKey, Key + L"\\" + sub.Name, L"", L""});
    }
    // A sub-key not there now is passed on as null, so the deeper call lists it as created.
    for (const TBackupKey& sub : Wanted.SubKeys) {
        const TRegTree* current = nullptr;
        if (Current)
            if (const auto found = std::ranges::find(Current->SubKeys, sub.Name, &TRegTree::Name);
                found != Current->SubKeys.end())
                current = &*found;
        DescribeKey(Key + L"\\" + sub.Name, sub, current, Lines);
    }
}

// What restoring the machine keys will write, key by key, as review lines.
std::vector<TChangeLine> DescribeRestore(const TBackup& Backup)
{
    std::vector<TChangeLine> lines;
    for (const TBackupTree& tree : Backup.Trees) {
        const TListKey current = ReadListKey({HKEY_LOCAL_MACHINE, tree.Path});
        const std::wstring key = L"HKEY_LOCAL_MACHINE\\" + tree.Path;
        if (tree.Exists)
            DescribeKey(key, tree.Contents, current.Tree.get(), lines);
        else if (current.Exists)
            lines.push_back({ChangeDeleteKey, key, L"", L""});
    }
    return lines;
}

// ---- Carrying it out ---------------------------------------------------------------

TMachineResult CarryOutSteps(const TMachinePlan& Plan)
{
    TMachineResult result;
    result.Status = mrsCarriedOut;
    // A failed step does not stop the later ones. Its index goes into the result, while the status
    // stays mrsCarriedOut.
    for (std::size_t index = 0; index < Plan.Steps.size(); ++index) {
        const TMachineStep& machineStep = Plan.Steps[index];
        TPlanStep step;
        // Every action but msaMoveKey counts as deleting a value, here as in StepInBounds. A new
        // action needs its own branch in both.
        step.Action = machineStep.Action == msaMoveKey ? paMoveKey : paDeleteValue;
        // Set here and not taken from the plan, so a step can only reach the machine's keys.
        step.Root = HKEY_LOCAL_MACHINE;
        step.Path = machineStep.Path;
        step.SubKey = machineStep.SubKey;
        step.Name = machineStep.Name;
        step.TargetPath = machineStep.TargetPath;
        if (!CarryOutMachineStep(step))
            result.Failed.push_back(static_cast<std::int32_t>(index));
    }
    return result;
}

// A restore writes whatever the plan carries into keys every user's IDE
// loads: the user sees it in the copy's own window first.
TMachineResult CarryOutRestore(const TMachinePlan& Plan)
{
    TMachineResult result;
    const std::vector<TChangeLine> lines = DescribeRestore(Plan.Restore);
    // Without a change to show, the user is not asked. A refusal returns before RestoreBackup, so
    // nothing has been written by then.
    if (!lines.empty()) {
        Application.Initialize();
        if (!ShowMachineRestoreDialog(lines)) {
            result.Status = mrsCancelled;
            return result;
        }
    }
    result.Status = mrsCarriedOut;
    result.KeysNotRestored = RestoreBackup(Plan.Restore);
    return result;
}

TMachineResult CarryOut(const TMachinePlan& Plan)
{
    std::vector<TBackupTree> trees;
    // The plan was made for the keys as they were then. They are read again just before writing,
    // and if they differ or cannot be read, nothing is touched.
    if (!ReadMachineTrees(trees) || MachineKeysFingerprint(trees) != Plan.Fingerprint) {
        TMachineResult result;
        result.Status = mrsKeysChanged;
        return result;
    }
    return Plan.Kind == mpkRestore ? CarryOutRestore(Plan) : CarryOutSteps(Plan);
}

} // namespace

// Must hold before CarryOut, which does not look at the paths again. One step or tree out of
// bounds refuses the whole plan.
bool MachinePlanInBounds(const TMachinePlan& Plan)
{
    const auto keys = MachineListKeys();
    if (Plan.Kind == mpkRestore)
        return RestoreInBounds(Plan.Restore, keys);
    return std::ranges::all_of(Plan.Steps, [&](const TMachineStep& step) { return StepInBounds(step, keys); });
}

int RunMachinePlanFile(const std::wstring& PlanFile, const std::wstring& ResultFile)
{
    TCallerFolder folder;
    if (!folder.Open(PlanFile, ResultFile))
        return 2;
    // Created before the plan is read, so that no key is changed when the outcome could not be
    // reported.
    const TOwnedFile resultFile = folder.CreateResult();
    if (!resultFile)
        return 2;
    TBytes bytes;
    TMachinePlan plan;
    TMachineResult result;
    // Each test guards the next, and CarryOut comes last. If one fails, the result is written as
    // it was initialised.
    if (folder.ReadPlan(bytes) && ReadMachinePlan(bytes.data(), bytes.size(), plan) && MachinePlanInBounds(plan))
        result = CarryOut(plan);
    const TBytes written = WriteMachineResult(result);
    WriteWholeFile(resultFile, written.data(), static_cast<DWORD>(written.size()));
    FlushFileBuffers(resultFile);
    if (result.Status != mrsCarriedOut)
        return 2;
    // The exit code is 2 when the plan was not carried out, 1 when it was but something failed, 0
    // when all went well. If the second of three steps fails, Failed holds 1 (its index) and the
    // code is 1.
    return result.Failed.empty() && result.KeysNotRestored.empty() ? 0 : 1;
}
