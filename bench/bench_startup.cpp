// Times the whole start of the program, from CreateProcess until its list
// view holds every entry and its window is shown, on a stand-in installation
// of 2,000 entries (or --entries N), beside bare_start.exe, a bare program
// that does only the unavoidable part of that start. Both are started the
// same way, alternately, 13 rounds (or --runs N); the first is a warm-up.
//   bench_startup [--entries N] [--runs N] [--real EXE] [--bare EXE]
// Without --real and --bare the programs are looked for beside this one
// (bare_start.exe) and in its parent folder (Vorlane.exe).
#include "benchInstallation.h"
#include "benchTiming.h"
#include "common/unitHandles.h"

#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;

// The program's own settings key and where it parks the machine's lists.
constexpr const wchar_t* ProgramKey = L"Software\\D101Vorlane";
constexpr const wchar_t* ProgramWindowClass = L"TMainForm";

constexpr DWORD StartTimeoutMs = 60000;
constexpr DWORD CloseTimeoutMs = 10000;

// ---- Finding the window ------------------------------------------------------

struct TFound {
    HWND Window = nullptr;
    HWND ListView = nullptr;
};

BOOL CALLBACK FindListView(HWND Child, LPARAM Data)
{
    wchar_t name[64];
    if (GetClassNameW(Child, name, int(std::size(name))) > 0 && std::wcscmp(name, WC_LISTVIEWW) == 0) {
        reinterpret_cast<TFound*>(Data)->ListView = Child;
        return FALSE;
    }
    return TRUE;
}

// The top-level window that holds a list view (at any depth). Only the
// started process's main thread is asked: a walk over every top-level
// window of the desktop every millisecond would load the Wine server that
// the program's own registry reads go through.
BOOL CALLBACK FindProcessWindow(HWND Window, LPARAM Data)
{
    auto& found = *reinterpret_cast<TFound*>(Data);
    EnumChildWindows(Window, FindListView, Data);
    if (!found.ListView)
        return TRUE;
    found.Window = Window;
    return FALSE;
}

// ---- One run -------------------------------------------------------------------

// A started program: its process, and its window once found.
class TStarted {
public:
    // Starts Exe in Folder with its own path as the whole command line.
    TStarted(const std::wstring& Exe, const std::wstring& Folder)
    {
        std::wstring commandLine = L"\"" + Exe + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        FStart = Seconds();
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(),
                            &startup, &process))
            return;
        FProcess.Reset(process.hProcess);
        CloseHandle(process.hThread);
        FThreadId = process.dwThreadId;
    }
    // Never leaves the program running.
    ~TStarted() { Close(); }
    TStarted(const TStarted&) = delete;
    TStarted& operator=(const TStarted&) = delete;

    bool Started() const { return FProcess.Get() != nullptr; }
    HANDLE Process() const { return FProcess.Get(); }
    bool Exited() const { return WaitForSingleObject(FProcess.Get(), 0) == WAIT_OBJECT_0; }
    double ElapsedMs() const { return (Seconds() - FStart) * 1000.0; }
    bool Visible() const { return FFound.Window && IsWindowVisible(FFound.Window); }

    // The list view's item count; -1 while there is no list view yet.
    int Rows()
    {
        if (!FFound.ListView)
            EnumThreadWindows(FThreadId, FindProcessWindow, reinterpret_cast<LPARAM>(&FFound));
        if (!FFound.ListView)
            return -1;
        // Answered once the program's thread takes messages again.
        DWORD_PTR count = 0;
        if (!SendMessageTimeoutW(FFound.ListView, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, StartTimeoutMs, &count))
            return -1;
        return int(count);
    }

    // Posts WM_CLOSE and waits; ends the process when it does not go. False
    // when it had to be ended.
    bool Close()
    {
        if (!FProcess.Get() || Exited())
            return true;
        if (FFound.Window)
            PostMessageW(FFound.Window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(FProcess.Get(), CloseTimeoutMs) == WAIT_OBJECT_0)
            return true;
        TerminateProcess(FProcess.Get(), 1);
        WaitForSingleObject(FProcess.Get(), CloseTimeoutMs);
        return false;
    }

private:
    TOwnedKernelHandle FProcess;
    TFound FFound;
    DWORD FThreadId = 0;
    double FStart = 0;
};

struct TRun {
    bool Ok = false;
    double FullMs = 0;  // the list view first answered the full count
    double ShownMs = 0; // ... and its window was visible
    int Rows = 0;       // the last count read
    std::wstring Error;
};

// From CreateProcess until the list view holds ExpectedRows items and its
// window is visible, polled every millisecond or so; then closes the program.
TRun StartAndTime(const std::wstring& Exe, const std::wstring& Folder, int ExpectedRows)
{
    TRun run;
    TStarted program(Exe, Folder);
    if (!program.Started()) {
        run.Error = L"could not be started";
        return run;
    }
    bool full = false;
    while (!run.Ok) {
        if (program.Exited()) {
            run.Error = L"ended before its list was full";
            return run;
        }
        if (program.ElapsedMs() > StartTimeoutMs) {
            run.Error = L"did not fill its list in time";
            break;
        }
        run.Rows = std::max(run.Rows, program.Rows());
        if (!full && run.Rows == ExpectedRows) {
            full = true;
            run.FullMs = program.ElapsedMs();
        }
        if (full && program.Visible()) {
            run.ShownMs = program.ElapsedMs();
            run.Ok = true;
        } else {
            Sleep(1);
        }
    }
    if (!program.Close()) {
        run.Ok = false;
        if (run.Error.empty())
            run.Error = L"did not end on WM_CLOSE";
    }
    return run;
}

// The count the program settles on: its window shown, its message queue
// idle, and the count unchanged for a while.
int SettledRows(const std::wstring& Exe, const std::wstring& Folder, std::wstring& Error)
{
    TStarted program(Exe, Folder);
    if (!program.Started()) {
        Error = L"could not be started";
        return -1;
    }
    // Rows() finds the window first.
    while (program.Rows() < 0 || !program.Visible()) {
        if (program.Exited() || program.ElapsedMs() > StartTimeoutMs) {
            Error = L"showed no list";
            return -1;
        }
        Sleep(5);
    }
    WaitForInputIdle(program.Process(), StartTimeoutMs);
    int rows = program.Rows();
    for (int unchanged = 0; unchanged < 10 && program.ElapsedMs() < StartTimeoutMs;) {
        Sleep(50);
        const int now = program.Rows();
        unchanged = now == rows ? unchanged + 1 : 0;
        rows = now;
    }
    if (!program.Close())
        Error = L"did not end on WM_CLOSE";
    return rows;
}

// ---- Set-up ------------------------------------------------------------------------

std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    PathRemoveFileSpecW(path);
    return path;
}

std::wstring FullPath(const std::wstring& Path)
{
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(Path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? full : Path;
}

std::wstring Argument(int argc, wchar_t* argv[], const wchar_t* Name, const std::wstring& Default)
{
    for (int index = 1; index + 1 < argc; ++index)
        if (std::wcscmp(argv[index], Name) == 0)
            return argv[index + 1];
    return Default;
}

// The program starts from its defaults (no splash screen, no hand-over)
// and with nothing parked.
void ForgetProgramSettings()
{
    SHDeleteKeyW(HKEY_CURRENT_USER, ProgramKey);
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, ProgramKey);
}

bool ProgramCacheStored()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    const bool stored = RegQueryValueExW(key, L"Cache", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0;
    RegCloseKey(key);
    return stored;
}

// The program's first start fills its description cache, which it stores on
// closing; the count it settles on must be the layout's, which every timed
// run waits for.
bool CheckProgramRows(const std::wstring& Exe, const std::wstring& Folder, int ExpectedRows)
{
    const double start = Seconds();
    std::wstring error;
    const int rows = SettledRows(Exe, Folder, error);
    if (!error.empty()) {
        std::printf("The program's first start failed: %ls.\n", error.c_str());
        return false;
    }
    if (!ProgramCacheStored()) {
        std::printf("The program did not store its description cache on closing.\n");
        return false;
    }
    std::printf("First start (fills the description cache), until closed: %.0f ms; it shows %d rows for %d "
                "entries.\n",
                (Seconds() - start) * 1000.0, rows, ExpectedRows);
    if (rows != ExpectedRows)
        std::printf("The bare program shows one row per entry: the two cannot be timed to the same count.\n");
    return rows == ExpectedRows;
}

// Starts the programs alternately, the order swapped every round so that
// neither always runs in the other's wake. False when no round completed.
bool TimeBoth(const std::wstring& Real, const std::wstring& Bare, const std::wstring& Folder, int ExpectedRows,
              int Runs)
{
    std::vector<double> realTimes, bareTimes, ratios;
    int failures = 0;
    const auto time = [&](const std::wstring& Exe) { return StartAndTime(Exe, Folder, ExpectedRows); };
    std::printf("\nms from CreateProcess until the list view holds all %d rows (full) and is shown:\n", ExpectedRows);
    std::printf(" run   program: full    shown    bare: full    shown   program/bare\n");
    for (int round = 0; round < Runs; ++round) {
        TRun realRun, bareRun;
        if (round % 2 == 0) {
            bareRun = time(Bare);
            realRun = time(Real);
        } else {
            realRun = time(Real);
            bareRun = time(Bare);
        }
        const bool warmUp = round == 0;
        for (const TRun* run : {&realRun, &bareRun})
            if (!run->Ok) {
                ++failures;
                std::printf(" %3d   %ls: %ls (%d rows)\n", round, run == &realRun ? L"program" : L"bare",
                            run->Error.c_str(), run->Rows);
            }
        if (!realRun.Ok || !bareRun.Ok)
            continue;
        const double ratio = realRun.ShownMs / bareRun.ShownMs;
        std::printf(" %3d %14.1f %8.1f %11.1f %8.1f %14.2f%ls\n", round, realRun.FullMs, realRun.ShownMs,
                    bareRun.FullMs, bareRun.ShownMs, ratio, warmUp ? L"  (warm-up, not counted)" : L"");
        std::fflush(stdout);
        if (warmUp)
            continue;
        realTimes.push_back(realRun.ShownMs);
        bareTimes.push_back(bareRun.ShownMs);
        ratios.push_back(ratio);
    }
    if (ratios.empty()) {
        std::printf("\nNo complete run.\n");
        return false;
    }
    const double realMedian = Median(realTimes);
    const double bareMedian = Median(bareTimes);
    std::printf("\nWhole start until the list shows all %d rows, medians of %zu runs (fastest in brackets):\n",
                ExpectedRows, ratios.size());
    std::printf("  program (warm description cache): %8.1f ms (%.1f)\n", realMedian,
                *std::min_element(realTimes.begin(), realTimes.end()));
    std::printf("  bare program:                     %8.1f ms (%.1f)\n", bareMedian,
                *std::min_element(bareTimes.begin(), bareTimes.end()));
    std::printf("  program/bare: median of the runs' ratios %.2f (ratio of the medians %.2f)\n", Median(ratios),
                realMedian / bareMedian);
    if (failures)
        std::printf("  %d start(s) failed and are left out.\n", failures);
    return true;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const int entries = bench::EntriesArgument(argc, argv);
    const int runs = std::max(2, _wtoi(Argument(argc, argv, L"--runs", L"13").c_str()));
    const std::wstring folder = ModuleFolder();
    const std::wstring real = FullPath(Argument(argc, argv, L"--real", folder + L"\\..\\Vorlane.exe"));
    const std::wstring bare = FullPath(Argument(argc, argv, L"--bare", folder + L"\\bare_start.exe"));
    for (const std::wstring& exe : {real, bare})
        if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::printf("Not found: %ls\n", exe.c_str());
            return 1;
        }
    if (FindWindowW(ProgramWindowClass, nullptr)) {
        std::printf("The program is already running in this prefix; close it first.\n");
        return 1;
    }

    const auto installation = bench::LayOutInstallation(entries);
    if (!installation)
        return 1;
    const int expectedRows = installation->Get().Entries;
    ForgetProgramSettings();
    // Both start in the same folder with the same command line: their own path only.
    const std::wstring startFolder = bench::BenchFolder();
    const bool ok =
        CheckProgramRows(real, startFolder, expectedRows) && TimeBoth(real, bare, startFolder, expectedRows, runs);
    std::fflush(stdout);
    ForgetProgramSettings();
    return ok ? 0 : 1;
}
