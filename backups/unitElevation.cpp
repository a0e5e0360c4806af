#include "backups/unitElevation.h"

#include "backups/unitBackups.h"
#include "backups/unitElevationFolder.h"
#include "common/unitFiles.h"
#include "common/unitHandles.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitDialogs.h"
#include "startup/unitMessages.h"
#include "toolkit/tkApplication.h"

#include <shellapi.h>

#include <algorithm>

TElevationHooks ElevationHooks;

namespace {

// The main window, shown or hidden, so that the consent prompt never
// comes up behind everything; without one the window in front.
HWND ElevationOwner()
{
    const HWND main = ApplicationMainWindow ? ApplicationMainWindow() : nullptr;
    return main && IsWindow(main) ? main : GetActiveWindow();
}

// Waits for the copy with every window of the program disabled, handling
// only what other programs send and the painting: a click on the tray
// icon, a second start's request to come forward or a timer waits in the
// queue until the copy has ended.
void WaitForCopy(HANDLE Process)
{
    const TTaskWindowsDisabler disabled(nullptr);
    const THourglass hourglass;
    while (MsgWaitForMultipleObjects(1, &Process, FALSE, INFINITE, QS_SENDMESSAGE | QS_PAINT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE))
            DispatchMessageW(&message);
    }
}

// Runs the plan through the copy; false with Note set when it did not run
// to the end or its result cannot be read.
bool RunElevated(const TMachinePlan& Plan, TMachineResult& Result, std::wstring& Note)
{
    TElevationFolder folder;
    if (!folder.Create(WriteMachinePlan(Plan))) {
        Note = folder.NoLocalFolder() ? std::wstring(NoLocalFolderNote)
                                      : ElevationFailedNote + SystemErrorText(GetLastError());
        return false;
    }
    const std::wstring program = ElevationHooks.Program.empty() ? OwnFileName() : ElevationHooks.Program;
    const std::wstring parameters =
        std::wstring(MachinePlanSwitch) + L" \"" + folder.PlanFile() + L"\" \"" + folder.ResultFile() + L"\"";
    DWORD error = ERROR_SUCCESS;
    const auto start = ElevationHooks.Start ? ElevationHooks.Start : ShellStartElevated;
    const TOwnedKernelHandle process(start(program, parameters, ElevationOwner(), error));
    if (!process) {
        Note = error == ERROR_CANCELLED ? std::wstring(ElevationDeclinedNote)
                                        : ElevationFailedNote + SystemErrorText(error);
        return false;
    }
    WaitForCopy(process);
    TBytes bytes;
    if (!ReadFileBytes(folder.ResultFile(), bytes, MaxBackupFileSize) || !ReadMachineResult(bytes.data(), bytes.size(), Result) ||
        Result.Status == mrsRefused) {
        Note = NoElevatedResultNote;
        return false;
    }
    if (Result.Status == mrsKeysChanged || Result.Status == mrsCancelled) {
        Note = Result.Status == mrsKeysChanged ? MachineKeysChangedNote : RestoreCancelledNote;
        return false;
    }
    return true;
}

// Whatever is not a move becomes a value deletion, so only steps that passed IsMachineStep may
// come here.
TMachineStep MachineStepOf(const TPlanStep& Step)
{
    if (Step.Action == paMoveKey)
        return {msaMoveKey, Step.Path, L"", L"", Step.TargetPath};
    return {msaDeleteValue, Step.Path, Step.SubKey, Step.Name, L""};
}

// Only denied steps below HKEY_LOCAL_MACHINE qualify, and of these only moves and deletions. A
// deletion with a UserState of 0 or more stays out.
bool IsMachineStep(const TPlanStep& Step)
{
    return Step.Denied && Step.Root == HKEY_LOCAL_MACHINE &&
           (Step.Action == paMoveKey || (Step.Action == paDeleteValue && Step.UserState < 0));
}

int TreeDepth(const TRegTree& Tree)
{
    int deepest = 0;
    for (const TRegTree& sub : Tree.SubKeys)
        deepest = std::max(deepest, TreeDepth(sub));
    return deepest + 1;
}

// The machine's list keys of a snapshot as the copy reads them; Note tells
// why they cannot be: a key holds keys deeper than the reader goes, or
// could not be read whole for another reason.
bool MachineTreesFor(const TListKeys& Keys, std::vector<TBackupTree>& Trees, std::wstring& Note)
{
    if (MachineTreesOf(Keys, Trees))
        return true;
    const bool tooDeep = std::ranges::any_of(Keys.Keys(), [](const TListKey& Key) {
        return Key.Place.Root == HKEY_LOCAL_MACHINE && Key.Tree && TreeDepth(*Key.Tree) > ListKeyMaxDepth;
    });
    Note = tooDeep ? MachineKeysTooDeepNote : MachineKeysChangedNote;
    return false;
}

bool ReadMachineTreesNow(std::vector<TBackupTree>& Trees, std::wstring& Note)
{
    // The machine's keys alone: the user's, the large ones, are not asked.
    std::vector<TListKeyPlace> places = ListKeyPlaces();
    std::erase_if(places, [](const TListKeyPlace& Place) { return Place.Root != HKEY_LOCAL_MACHINE; });
    TListKeys keys;
    keys.Read(places);
    return MachineTreesFor(keys, Trees, Note);
}

// Whether this process's own machine steps (those it may write) work in
// the machine key at Path.
bool WrittenHere(const TRegistryPlan& Plan, const std::wstring& Path)
{
    return std::ranges::any_of(Plan.Steps, [&](const TPlanStep& Step) {
        return Step.Root == HKEY_LOCAL_MACHINE && !Step.Denied &&
               (SameFileName(Step.Path, Path) || SameFileName(Step.TargetPath, Path));
    });
}

// The machine keys as the copy should find them: as the plan found them,
// the keys this process wrote itself (mixed rights) as they are now.
bool MachineTreesAfterOwnSteps(const TRegistryPlan& Plan, std::vector<TBackupTree>& Trees, std::wstring& Note)
{
    if (!MachineTreesFor(Plan.Start, Trees, Note))
        return false;
    if (std::ranges::none_of(Trees, [&](const TBackupTree& Tree) { return WrittenHere(Plan, Tree.Path); }))
        return true;
    std::vector<TBackupTree> now;
    if (!ReadMachineTreesNow(now, Note) || now.size() != Trees.size())
        return false;
    for (std::size_t index = 0; index < Trees.size(); ++index)
        if (WrittenHere(Plan, Trees[index].Path))
            Trees[index] = std::move(now[index]);
    return true;
}

} // namespace

HANDLE ShellStartElevated(const std::wstring& Program, const std::wstring& Parameters, HWND Owner, DWORD& Error)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = Owner;
    info.lpVerb = L"runas";
    info.lpFile = Program.c_str();
    info.lpParameters = Parameters.c_str();
    info.nShow = SW_HIDE;
    if (ShellExecuteExW(&info) && info.hProcess)
        return info.hProcess;
    Error = GetLastError();
    if (Error == ERROR_SUCCESS)
        Error = ERROR_CANCELLED;
    return nullptr;
}

void InstallElevation(TPluginsHooks& Hooks)
{
    Hooks.CarryOutDeniedSteps = CarryOutDeniedStepsElevated;
}

bool HandsStepsToCopy(const TRegistryPlan& Plan)
{
    return Plan.ElevateDenied && std::ranges::any_of(Plan.Steps, IsMachineStep);
}

void CarryOutDeniedStepsElevated(const TRegistryPlan& Plan, TSaveReport& Report)
{
    std::vector<const TPlanStep*> steps;
    TMachinePlan machinePlan;
    for (const TPlanStep& step : Plan.Steps)
        if (IsMachineStep(step)) {
            steps.push_back(&step);
            machinePlan.Steps.push_back(MachineStepOf(step));
        }
    if (steps.empty())
        return;
    std::vector<TBackupTree> trees;
    TMachineResult result;
    std::wstring note;
    bool ran = MachineTreesAfterOwnSteps(Plan, trees, note);
    if (ran) {
        machinePlan.Fingerprint = MachineKeysFingerprint(trees);
        ran = RunElevated(machinePlan, result, note);
    }
    if (!ran) {
        Report.SetNote(note);
        for (const TPlanStep* step : steps)
            Report.Add(step->Affected);
        return;
    }
    for (const std::int32_t index : result.Failed)
        if (index >= 0 && static_cast<std::size_t>(index) < steps.size())
            Report.Add(steps[static_cast<std::size_t>(index)]->Affected);
}

std::vector<std::wstring> RestoreMachineKeysElevated(const TBackup& Backup, std::wstring& Note)
{
    TMachinePlan plan;
    plan.Kind = mpkRestore;
    plan.Restore.Time = Backup.Time;
    plan.Restore.Reason = Backup.Reason;
    std::vector<std::wstring> keys;
    for (const TBackupTree& tree : Backup.Trees)
        if (tree.Root == brtLocalMachine) {
            plan.Restore.Trees.push_back(tree);
            keys.push_back(L"HKEY_LOCAL_MACHINE\\" + tree.Path);
        }
    if (keys.empty())
        return {};
    // The copy writes only while the machine keys are as they are now.
    std::vector<TBackupTree> trees;
    TMachineResult result;
    if (!ReadMachineTreesNow(trees, Note))
        return keys;
    plan.Fingerprint = MachineKeysFingerprint(trees);
    if (!RunElevated(plan, result, Note))
        return keys;
    return result.KeysNotRestored;
}
