// Times OK in the real program on a stand-in installation of 2,000 entries
// (or --entries N): every entry switched off, as Select All and Disable
// leave them, then OK, from the click until the process has ended, less the
// same with Cancel. Beside it bare_ok.exe makes exactly the registry writes
// and deletes that the program's OK made (found by comparing the lists
// before and after it), less the same run with nothing to write. Rounds
// alternate the order; the first is a warm-up.
//   bench_ok [--entries N] [--runs N] [--real EXE] [--bare EXE]
#include "benchInstallation.h"
#include "benchFigures.h"
#include "benchProcess.h"
#include "benchRegistry.h"
#include "benchTiming.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench;

// ---- Driving the program's window --------------------------------------------

// Sets state bits of every item of another process's list view: the item
// must live in that process's memory.
bool SetEveryItemState(HANDLE Process, HWND ListView, UINT State, UINT Mask)
{
    void* remote = VirtualAllocEx(Process, nullptr, sizeof(LVITEMW), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return false;
    LVITEMW item{};
    item.state = State;
    item.stateMask = Mask;
    DWORD_PTR result = 0;
    const bool ok = WriteProcessMemory(Process, remote, &item, sizeof item, nullptr) &&
                    SendMessageTimeoutW(ListView, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(remote), SMTO_NORMAL,
                                        StartTimeoutMs, &result) &&
                    result;
    VirtualFreeEx(Process, remote, 0, MEM_RELEASE);
    return ok;
}

bool EveryItemUnchecked(HWND ListView, int Rows)
{
    for (int index = 0; index < Rows; ++index) {
        DWORD_PTR state = 0;
        if (!SendMessageTimeoutW(ListView, LVM_GETITEMSTATE, WPARAM(index), LVIS_STATEIMAGEMASK, SMTO_NORMAL,
                                 StartTimeoutMs, &state) ||
            (state & LVIS_STATEIMAGEMASK) != INDEXTOSTATEIMAGEMASK(1))
            return false;
    }
    return true;
}

struct TButtonSearch {
    const wchar_t* Caption;
    HWND Found = nullptr;
};

BOOL CALLBACK FindButton(HWND Child, LPARAM Data)
{
    auto& search = *reinterpret_cast<TButtonSearch*>(Data);
    wchar_t name[32] = {}, text[64] = {};
    GetClassNameW(Child, name, 32);
    GetWindowTextW(Child, text, 64);
    // The caption as it shows: its mnemonic's "&" aside.
    std::wstring shown = text;
    std::erase(shown, L'&');
    if (lstrcmpiW(name, L"Button") == 0 && shown == search.Caption) {
        search.Found = Child;
        return FALSE;
    }
    return TRUE;
}

// A click as the button reports it to its window.
bool Click(HWND Window, const wchar_t* Caption)
{
    TButtonSearch search{Caption};
    EnumChildWindows(Window, FindButton, LPARAM(&search));
    if (!search.Found || !IsWindowEnabled(search.Found))
        return false;
    return PostMessageW(Window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(search.Found), BN_CLICKED),
                        LPARAM(search.Found));
}

struct TBoxSearch {
    DWORD ProcessId;
    HWND Found = nullptr;
};

BOOL CALLBACK FindBox(HWND Window, LPARAM Data)
{
    auto& search = *reinterpret_cast<TBoxSearch*>(Data);
    wchar_t name[16] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(Window, &process);
    if (process == search.ProcessId && IsWindowVisible(Window) && GetClassNameW(Window, name, 16) &&
        std::wcscmp(name, L"#32770") == 0) {
        search.Found = Window;
        return FALSE;
    }
    return TRUE;
}

// Answers Yes to a question box the process shows, if it shows one.
void AnswerYes(DWORD ProcessId)
{
    TBoxSearch search{ProcessId};
    EnumWindows(FindBox, LPARAM(&search));
    if (HWND yes = search.Found ? GetDlgItem(search.Found, IDYES) : nullptr)
        PostMessageW(yes, BM_CLICK, 0, 0);
}

struct TRun {
    bool Ok = false;
    double Ms = 0; // from the click until the process ended
    std::wstring Error;
};

// Starts the program, waits for its full list, switches every entry off,
// clicks Caption and times until the process has ended.
TRun SwitchOffAndClick(const std::wstring& Exe, const std::wstring& Folder, int Rows, const wchar_t* Caption)
{
    TRun run;
    TStarted program(Exe, Folder);
    while (program.Started() && (program.Rows() != Rows || !program.Visible())) {
        if (program.Exited() || program.ElapsedMs() > StartTimeoutMs) {
            run.Error = L"showed no full list";
            return run;
        }
        Sleep(5);
    }
    if (!program.Started()) {
        run.Error = L"could not be started";
        return run;
    }
    WaitForInputIdle(program.Process(), StartTimeoutMs);
    if (!SetEveryItemState(program.Process(), program.ListView(), LVIS_SELECTED, LVIS_SELECTED) ||
        !SetEveryItemState(program.Process(), program.ListView(), INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK) ||
        !EveryItemUnchecked(program.ListView(), Rows)) {
        run.Error = L"did not switch its entries off";
        return run;
    }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(program.Window(), WM_NULL, 0, 0, SMTO_NORMAL, StartTimeoutMs, &ignored);
    const double start = Seconds();
    if (!Click(program.Window(), Caption)) {
        run.Error = std::wstring(L"has no enabled button ") + Caption;
        return run;
    }
    // Both ways the program asks once before it ends (Cancel: the changes
    // that would be lost; OK: the IDE's own packages switched off): Yes.
    while (WaitForSingleObject(program.Process(), 2) == WAIT_TIMEOUT) {
        if ((Seconds() - start) * 1000.0 > StartTimeoutMs) {
            run.Error = L"did not end";
            return run;
        }
        AnswerYes(GetProcessId(program.Process()));
    }
    run.Ms = (Seconds() - start) * 1000.0;
    run.Ok = true;
    return run;
}

// bare_ok.exe over the operations file, from CreateProcess until it ended.
TRun RunBare(const std::wstring& Exe, const std::wstring& Folder, const std::wstring& Arguments)
{
    TRun run;
    TStarted bare(Exe, Folder, Arguments);
    if (!bare.Started() || WaitForSingleObject(bare.Process(), StartTimeoutMs) != WAIT_OBJECT_0) {
        run.Error = L"did not run";
        return run;
    }
    DWORD code = 1;
    GetExitCodeProcess(bare.Process(), &code);
    run.Ms = bare.ElapsedMs();
    run.Ok = code == 0;
    if (!run.Ok)
        run.Error = L"failed (exit code " + std::to_wstring(code) + L")";
    return run;
}

// ---- The rounds ---------------------------------------------------------------------

struct TSetup {
    std::wstring Real, Bare, Folder, Operations;
    int Rows = 0;
    TSnapshot Before; // the lists as laid out
    TSnapshot After;  // ... and as the program's OK left them
};

std::wstring BackupsFolder()
{
    wchar_t local[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local);
    return std::wstring(local) + L"\\D101Vorlane";
}

void DeleteTree(const std::wstring& Folder)
{
    std::wstring from = Folder + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    SHFileOperationW(&operation);
}

// The lists as laid out, written well before the program loads them, as the
// IDE leaves them long before the program starts: keys written within the
// last second are read again at OK (their time stamps could not tell a
// later write).
void LayOutLists(const TSetup& Setup)
{
    RestoreSnapshot(Setup.Before);
    Sleep(1100);
}

// One OK of the program: its result must be the first one's.
TRun TimeOk(TSetup& Setup)
{
    LayOutLists(Setup);
    TRun run = SwitchOffAndClick(Setup.Real, Setup.Folder, Setup.Rows, L"OK");
    const TSnapshot after = TakeSnapshot();
    if (run.Ok && after == Setup.Before) {
        run.Ok = false;
        run.Error = L"OK changed nothing";
    } else if (run.Ok && !Setup.After.empty() && after != Setup.After) {
        run.Ok = false;
        run.Error = L"OK left other lists than the first time";
    }
    if (run.Ok && Setup.After.empty())
        Setup.After = after;
    return run;
}

TRun TimeCancel(TSetup& Setup)
{
    LayOutLists(Setup);
    TRun run = SwitchOffAndClick(Setup.Real, Setup.Folder, Setup.Rows, L"Cancel");
    if (run.Ok && TakeSnapshot() != Setup.Before) {
        run.Ok = false;
        run.Error = L"Cancel changed the lists";
    }
    return run;
}

TRun TimeBare(TSetup& Setup, bool ReadOnly)
{
    RestoreSnapshot(Setup.Before);
    TRun run = RunBare(Setup.Bare, Setup.Folder, L"\"" + Setup.Operations + L"\"" + (ReadOnly ? L" --read-only" : L""));
    if (run.Ok && !ReadOnly && TakeSnapshot() != Setup.After) {
        run.Ok = false;
        run.Error = L"bare_ok left other lists than the program";
    }
    return run;
}

bool Report(const wchar_t* Name, const TRun& Run, int Round)
{
    if (!Run.Ok)
        std::printf(" %3d   %ls: %ls\n", Round, Name, Run.Error.c_str());
    return Run.Ok;
}

bool TimeRounds(TSetup& Setup, int Runs)
{
    std::vector<double> oks, cancels, bares, bareReads, programs, bareWrites, ratios;
    std::printf("\nms from the click (or the start of bare_ok) until the process ended:\n");
    std::printf(" run        OK   Cancel  program  bare: writes  read-only  writes   program/bare\n");
    for (int round = 0; round < Runs; ++round) {
        TRun ok, cancel, bare, bareRead;
        if (round % 2 == 0) {
            ok = TimeOk(Setup);
            cancel = TimeCancel(Setup);
        } else {
            cancel = TimeCancel(Setup);
            ok = TimeOk(Setup);
        }
        if (ok.Ok) {
            if (Setup.Operations.empty()) {
                Setup.Operations = Setup.Folder + L"\\bare-ok-operations.txt";
                const std::vector<TRegOperation> operations = Difference(Setup.Before, Setup.After);
                std::printf("     OK changed %zu values and keys; bare_ok makes the same changes.\n",
                            operations.size());
                if (!WriteOperations(Setup.Operations, operations))
                    return false;
            }
            bareRead = TimeBare(Setup, true);
            bare = TimeBare(Setup, false);
        }
        bool complete = Report(L"OK", ok, round) & Report(L"Cancel", cancel, round);
        complete = complete && Report(L"bare_ok", bare, round) & Report(L"bare_ok --read-only", bareRead, round);
        if (!complete)
            continue;
        const double program = ok.Ms - cancel.Ms;
        const double writes = bare.Ms - bareRead.Ms;
        const double ratio = program / writes;
        const bool warmUp = round == 0;
        std::printf(" %3d %9.1f %8.1f %8.1f %13.1f %10.1f %7.1f %14.2f%ls\n", round, ok.Ms, cancel.Ms, program,
                    bare.Ms, bareRead.Ms, writes, ratio, warmUp ? L"  (warm-up, not counted)" : L"");
        std::fflush(stdout);
        if (warmUp)
            continue;
        oks.push_back(ok.Ms);
        cancels.push_back(cancel.Ms);
        programs.push_back(program);
        bareWrites.push_back(writes);
        ratios.push_back(ratio);
    }
    if (ratios.empty()) {
        std::printf("\nNo complete round.\n");
        return false;
    }
    std::printf("\nOK of %d entries, all switched off, medians of %zu rounds:\n", Setup.Rows, ratios.size());
    std::printf("  program: OK until the end %.1f ms, Cancel until the end %.1f ms: OK takes %.1f ms\n", Median(oks),
                Median(cancels), Median(programs));
    std::printf("  bare_ok: the same writes and deletes take %.1f ms\n", Median(bareWrites));
    std::printf("  OK program/bare: median of the rounds' ratios %.2f (ratio of the medians %.2f)\n", Median(ratios),
                Median(programs) / Median(bareWrites));
    RecordFigure(L"OK, program/bare", Median(ratios), L"%.2f (goal: 1.0 at most)");
    return true;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const int entries = EntriesArgument(argc, argv);
    const int runs = std::max(2, _wtoi(Argument(argc, argv, L"--runs", L"8").c_str()));
    const std::wstring folder = ModuleFolder();
    TSetup setup;
    setup.Real = FullPath(Argument(argc, argv, L"--real", folder + L"\\..\\Vorlane.exe"));
    setup.Bare = FullPath(Argument(argc, argv, L"--bare", folder + L"\\bare_ok.exe"));
    if (!ReadyToStart({setup.Real, setup.Bare}))
        return 1;
    const auto installation = LayOutInstallation(entries);
    if (!installation)
        return 1;
    ForgetProgramSettings();
    DeleteTree(BackupsFolder());
    setup.Folder = BenchFolder();
    setup.Rows = installation->Get().Entries;
    setup.Before = TakeSnapshot();
    std::printf("The lists hold %d values.\n", [&] {
        int count = 0;
        for (const TSnapPlace& place : setup.Before)
            count += CountValues(place.Key);
        return count;
    }());
    // The first start fills the description cache and makes the "As found" backup.
    const TRun first = SwitchOffAndClick(setup.Real, setup.Folder, setup.Rows, L"Cancel");
    const bool ok = Report(L"first start", first, 0) && TimeRounds(setup, runs);
    std::fflush(stdout);
    RestoreSnapshot(setup.Before);
    ForgetProgramSettings();
    DeleteTree(BackupsFolder());
    return ok ? 0 : 1;
}
