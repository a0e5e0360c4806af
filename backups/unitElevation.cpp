/*
 * Hands the machine-wide steps of a save or a restore to a second copy of the program running as
 * administrator, and reads back what that copy could not do. On the asking side both entry points
 * build a TMachinePlan and go through RunElevated, which writes the plan file, starts the copy,
 * waits for it and reads the result file. In the copy, RunMachinePlanFile opens the result file,
 * checks the plan's bounds and only then lets CarryOut touch the registry. Failed steps travel as
 * indexes into the plan, so both sides depend on its step order.
 */
#include "backups/unitElevation.h"

#include "backups/unitBackups.h"
#include "common/unitHandles.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitMessages.h"
#include "toolkit/tkApplication.h"

#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

TElevationHooks ElevationHooks;

namespace {

constexpr const wchar_t* ElevationSubFolder = L"\\D101Vorlane\\Elevation";

// The account the program runs as, in the security descriptors' notation.
std::wstring CurrentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const TOwnedKernelHandle owned(token);
    DWORD size = 0;
    // This call is meant to fail: it only delivers the size the buffer needs, and size stays 0
    // when not even that worked.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    wchar_t* text = nullptr;
    // User.Sid points into buffer, so the buffer has to live until the text is made.
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

// A new folder that the user, the administrators and the system may open,
// nobody else, whatever the parent allows: no other user can put a plan of
// their own in front of the copy running as administrator.
bool CreatePrivateFolder(const std::wstring& Folder)
{
    const std::wstring sid = CurrentUserSid();
    if (sid.empty())
        return false;
    // P shuts out what the parent folder would pass down, and OICI hands these three entries on to
    // the files made inside, so the plan and the result need no descriptor of their own.
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + sid + L")(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool created = CreateDirectoryW(Folder.c_str(), &attributes) != FALSE;
    LocalFree(descriptor);
    return created;
}

// The plan, its result and their folder, gone with the object.
class TPlanFiles {
public:
    bool Create(const TBytes& Plan)
    {
        const std::wstring base = GetSpecialFolder(CSIDL_LOCAL_APPDATA) + ElevationSubFolder;
        if (!CreateFolders(base))
            return false;
        // The folder has to be new, since an existing one keeps the rights it already has. A taken
        // name only moves the attempt number on: after 4120-981234-0 comes 4120-981234-1, if the
        // tick count has not moved.
        for (int attempt = 0; attempt < 100 && FFolder.empty(); ++attempt) {
            const std::wstring folder = base + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                        std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(attempt);
            if (CreatePrivateFolder(folder))
                FFolder = folder;
            else if (GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
        }
        // The empty result file is made here because the copy opens only a file that exists. If
        // the copy ends without writing, the empty file fails to parse and counts as no result.
        return !FFolder.empty() && WriteFileBytes(PlanFile(), Plan) && WriteFileBytes(ResultFile(), {});
    }
    ~TPlanFiles()
    {
        // Without a folder the two names would be "\plan.vormp" and "\result.vormp", in the root
        // of the current drive.
        if (FFolder.empty())
            return;
        // Both files go first: RemoveDirectoryW removes only an empty folder.
        DeleteFileW(PlanFile().c_str());
        DeleteFileW(ResultFile().c_str());
        RemoveDirectoryW(FFolder.c_str());
    }
    std::wstring PlanFile() const { return FFolder + L"\\plan.vormp"; }
    std::wstring ResultFile() const { return FFolder + L"\\result.vormp"; }

private:
    std::wstring FFolder;
};

// Waits for the copy with the window that asked for it disabled, so that
// nothing is started twice, while its paint messages are still served.
void WaitForCopy(HANDLE Process)
{
    const HWND owner = GetActiveWindow();
    // EnableWindow answers whether the window was disabled before, so FALSE means that this call
    // disabled it. A window that was already disabled is left that way at the end.
    const bool disabled = owner && EnableWindow(owner, FALSE) == FALSE;
    {
        THourglass hourglass;
        // WAIT_OBJECT_0 + 1 means that messages have arrived; the end of the process, or a failed
        // wait, leaves the loop.
        while (MsgWaitForMultipleObjects(1, &Process, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            MSG message;
            // The queue is emptied on each round, because the wait wakes for new input only and
            // not for messages it has already reported.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
    if (disabled)
        EnableWindow(owner, TRUE);
}

// Runs the plan through the copy; false with Note set when it did not run
// to the end or its result cannot be read.
bool RunElevated(const TMachinePlan& Plan, TMachineResult& Result, std::wstring& Note)
{
    // Lives until this function returns, so the files stay while the copy runs and its result is
    // read, and are deleted on every way out.
    TPlanFiles files;
    if (!files.Create(WriteMachinePlan(Plan))) {
        Note = ElevationFailedNote + SystemErrorText(GetLastError());
        return false;
    }
    const std::wstring program = ElevationHooks.Program.empty() ? OwnFileName() : ElevationHooks.Program;
    // Both paths are quoted because a profile folder may contain spaces; a Windows file name
    // cannot contain a quote itself.
    const std::wstring parameters =
        std::wstring(MachinePlanSwitch) + L" \"" + files.PlanFile() + L"\" \"" + files.ResultFile() + L"\"";
    DWORD error = ERROR_SUCCESS;
    const auto start = ElevationHooks.Start ? ElevationHooks.Start : ShellStartElevated;
    const TOwnedKernelHandle process(start(program, parameters, error));
    if (!process) {
        Note = error == ERROR_CANCELLED ? std::wstring(ElevationDeclinedNote)
                                        : ElevationFailedNote + SystemErrorText(error);
        return false;
    }
    WaitForCopy(process);
    TBytes bytes;
    // A refused plan gets the same note as an unreadable result: neither tells which steps landed.
    if (!ReadFileBytes(files.ResultFile(), bytes) || !ReadMachineResult(bytes.data(), bytes.size(), Result) ||
        Result.Status == mrsRefused) {
        Note = NoElevatedResultNote;
        return false;
    }
    if (Result.Status == mrsKeysChanged) {
        Note = MachineKeysChangedNote;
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

// ---- The copy's side -------------------------------------------------------------

// The machine's keys a plan may touch, by list: the IDE's and its parking place.
std::vector<std::pair<std::wstring, std::wstring>> MachineListKeys()
{
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    const std::vector<TListKeyPlace> places = ListKeyPlaces();
    // The places come in threes, of which the second and third make a pair. With nine places the
    // index takes 0, 3 and 6 and gives three pairs; an incomplete group at the end is passed over.
    for (std::size_t index = 0; index + 2 < places.size(); index += 3)
        keys.emplace_back(places[index + 1].Path, places[index + 2].Path);
    return keys;
}

bool StepInBounds(const TMachineStep& Step, const std::vector<std::pair<std::wstring, std::wstring>>& Keys)
{
    const auto same = [](const std::wstring& Left, const std::wstring& Right) {
        return Left.size() == Right.size() && LowerText(Left) == LowerText(Right);
    };
    // Source and target must come from the same pair: moving one list's key to another list's
    // parking place is refused, though both keys are known. A move must also leave the fields it
    // does not use empty.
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
        // A key may appear once only, whatever its letter case. A backup without trees passes, as
        // there is nothing in it to write.
        if (tree.Root != brtLocalMachine || !known || std::ranges::find(seen, path) != seen.end())
            return false;
        seen.push_back(path);
    }
    return true;
}

// The result file the first program made: written only when it is a plain
// file of its own (no link to another file that a user could have put there).
TOwnedFile OpenResultFile(const std::wstring& FileName)
{
    // Share mode 0 keeps others from opening the file while the copy works.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, which lets the
    // attribute test below see it.
    TOwnedFile file(CreateFileW(FileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !GetFileInformationByHandle(file, &information) || information.nNumberOfLinks != 1 ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return TOwnedFile();
    return file;
}

TMachineResult CarryOut(const TMachinePlan& Plan)
{
    TMachineResult result;
    result.Status = mrsCarriedOut;
    if (Plan.Kind == mpkRestore) {
        result.KeysNotRestored = RestoreBackup(Plan.Restore);
        return result;
    }
    std::vector<TBackupTree> trees;
    // The keys are read afresh and compared before the first step, so a change made while the
    // administrator prompt was open stops the whole plan. A restore has no such test, as it
    // returned above.
    if (!ReadMachineTrees(trees) || MachineKeysFingerprint(trees) != Plan.Fingerprint) {
        result.Status = mrsKeysChanged;
        return result;
    }
    for (std::size_t index = 0; index < Plan.Steps.size(); ++index) {
        const TMachineStep& machineStep = Plan.Steps[index];
        TPlanStep step;
        step.Action = machineStep.Action == msaMoveKey ? paMoveKey : paDeleteValue;
        step.Root = HKEY_LOCAL_MACHINE;
        step.Path = machineStep.Path;
        step.SubKey = machineStep.SubKey;
        step.Name = machineStep.Name;
        step.TargetPath = machineStep.TargetPath;
        // A failed step does not stop the ones after it; its position in the plan is what the
        // asking program uses to find the entries concerned.
        if (!CarryOutMachineStep(step))
            result.Failed.push_back(static_cast<std::int32_t>(index));
    }
    return result;
}

} // namespace

HANDLE ShellStartElevated(const std::wstring& Program, const std::wstring& Parameters, DWORD& Error)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS delivers the process handle, which the caller then owns and must
    // close; SEE_MASK_FLAG_NO_UI leaves the error message to the caller's note.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = GetActiveWindow();
    info.lpVerb = L"runas";
    info.lpFile = Program.c_str();
    info.lpParameters = Parameters.c_str();
    info.nShow = SW_HIDE;
    if (ShellExecuteExW(&info) && info.hProcess)
        return info.hProcess;
    Error = GetLastError();
    // A start that gives neither a process nor an error counts as declined; otherwise the note
    // would end with the system's text for success.
    if (Error == ERROR_SUCCESS)
        Error = ERROR_CANCELLED;
    return nullptr;
}

void InstallElevation(TPluginsHooks& Hooks)
{
    Hooks.CarryOutDeniedSteps = CarryOutDeniedStepsElevated;
}

void CarryOutDeniedStepsElevated(const TRegistryPlan& Plan, TSaveReport& Report)
{
    // Runs parallel to machinePlan.Steps: both grow together, so index 2 in the result's Failed
    // list means steps[2] here.
    std::vector<const TPlanStep*> steps;
    TMachinePlan machinePlan;
    for (const TPlanStep& step : Plan.Steps)
        if (IsMachineStep(step)) {
            steps.push_back(&step);
            machinePlan.Steps.push_back(MachineStepOf(step));
        }
    if (steps.empty())
        return;
    // The copy works only on the machine's keys as this plan found them.
    std::vector<TBackupTree> trees;
    TMachineResult result;
    // This note stands when the starting keys cannot be gathered; RunElevated replaces it whenever
    // it answers false.
    std::wstring note = MachineKeysChangedNote;
    bool ran = MachineTreesOf(Plan.Start, trees);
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
    // Only machine trees are copied in, since ReadRestore refuses a whole plan that holds a tree
    // of another root.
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
    TMachineResult result;
    // Without a usable result no key can be counted as restored, so all of them are reported.
    if (!RunElevated(plan, result, Note))
        return keys;
    return result.KeysNotRestored;
}

// A step plan passes only when all its steps do; one step out of bounds refuses the whole plan
// before anything is written.
bool MachinePlanInBounds(const TMachinePlan& Plan)
{
    const auto keys = MachineListKeys();
    if (Plan.Kind == mpkRestore)
        return RestoreInBounds(Plan.Restore, keys);
    return std::ranges::all_of(Plan.Steps, [&](const TMachineStep& step) { return StepInBounds(step, keys); });
}

int RunMachinePlanFile(const std::wstring& PlanFile, const std::wstring& ResultFile)
{
    // Opened before the plan is even read, so that nothing in the registry changes when the
    // outcome could not be reported.
    TOwnedFile resultFile = OpenResultFile(ResultFile);
    if (!resultFile)
        return 2;
    TBytes bytes;
    TMachinePlan plan;
    // Starts as mrsRefused, so a plan that fails to read, parse or stay in bounds is reported as
    // refused without a branch of its own.
    TMachineResult result;
    if (ReadFileBytes(PlanFile, bytes) && ReadMachinePlan(bytes.data(), bytes.size(), plan) &&
        MachinePlanInBounds(plan))
        result = CarryOut(plan);
    const TBytes written = WriteMachineResult(result);
    WriteWholeFile(resultFile, written.data(), static_cast<DWORD>(written.size()));
    FlushFileBuffers(resultFile);
    if (result.Status != mrsCarriedOut)
        return 2;
    return result.Failed.empty() && result.KeysNotRestored.empty() ? 0 : 1;
}
