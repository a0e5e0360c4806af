// Times the whole start of the program, from CreateProcess until its list
// view holds every entry and its window is shown, on a stand-in installation
// of 2,000 entries (or --entries N), beside bare_start.exe, a bare program
// that does only the unavoidable part of that start: listing each folder
// once (the yardstick), and asking for each file ("/each-file"). All are
// started the same way, in turn, 13 rounds (or --runs N); the first is a
// warm-up.
//   bench_startup [--entries N] [--runs N] [--real EXE] [--bare EXE]
// Without --real and --bare the programs are looked for beside this one
// (bare_start.exe) and in its parent folder (Vorlane.exe).
#include "benchInstallation.h"
#include "benchFigures.h"
#include "benchProcess.h"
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

using namespace bench;

struct TRun {
    bool Ok = false;
    double FullMs = 0;  // the list view first answered the full count
    double ShownMs = 0; // ... and its window was visible
    int Rows = 0;       // the last count read
    std::wstring Error;
};

// From CreateProcess until the list view holds ExpectedRows items and its
// window is visible, polled every millisecond or so; then closes the program.
TRun StartAndTime(const std::wstring& Exe, const std::wstring& Arguments, const std::wstring& Folder,
                  int ExpectedRows)
{
    TRun run;
    TStarted program(Exe, Folder, Arguments);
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

// Starts the three alternately, the order turned every round so that none
// always runs in another's wake. False when no round completed.
bool TimeAll(const std::wstring& Real, const std::wstring& Bare, const std::wstring& Folder, int ExpectedRows,
              int Runs)
{
    struct TContender {
        const wchar_t* Name;
        std::wstring Exe;
        std::wstring Arguments;
        TRun Run;
        std::vector<double> Times;
    };
    TContender contenders[] = {{L"program", Real, L"", {}, {}},
                               {L"bare", Bare, L"", {}, {}},
                               {L"bare, each file", Bare, L"/each-file", {}, {}}};
    TContender& program = contenders[0];
    TContender& bare = contenders[1];
    TContender& eachFile = contenders[2];
    std::vector<double> ratios, eachFileRatios;
    int failures = 0;
    std::printf("\nms from CreateProcess until the list view holds all %d rows and is shown (full, shown):\n",
                ExpectedRows);
    std::printf(" run   program: full   shown   bare: full   shown   each file: full   shown   program/bare\n");
    for (int round = 0; round < Runs; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            TContender& contender = contenders[(round + turn) % 3];
            contender.Run = StartAndTime(contender.Exe, contender.Arguments, Folder, ExpectedRows);
        }
        const bool warmUp = round == 0;
        bool complete = true;
        for (TContender& contender : contenders)
            if (!contender.Run.Ok) {
                ++failures;
                complete = false;
                std::printf(" %3d   %ls: %ls (%d rows)\n", round, contender.Name, contender.Run.Error.c_str(),
                            contender.Run.Rows);
            }
        if (!complete)
            continue;
        const double ratio = program.Run.ShownMs / bare.Run.ShownMs;
        std::printf(" %3d %14.1f %7.1f %11.1f %7.1f %16.1f %7.1f %14.2f%ls\n", round, program.Run.FullMs,
                    program.Run.ShownMs, bare.Run.FullMs, bare.Run.ShownMs, eachFile.Run.FullMs,
                    eachFile.Run.ShownMs, ratio, warmUp ? L"  (warm-up, not counted)" : L"");
        std::fflush(stdout);
        if (warmUp)
            continue;
        for (TContender& contender : contenders)
            contender.Times.push_back(contender.Run.ShownMs);
        ratios.push_back(ratio);
        eachFileRatios.push_back(program.Run.ShownMs / eachFile.Run.ShownMs);
    }
    if (ratios.empty()) {
        std::printf("\nNo complete run.\n");
        return false;
    }
    std::printf("\nWhole start until the list shows all %d rows, medians of %zu runs (fastest in brackets):\n",
                ExpectedRows, ratios.size());
    for (const TContender& contender : contenders)
        std::printf("  %-34ls %8.1f ms (%.1f)\n",
                    (std::wstring(contender.Name) + (&contender == &program ? L" (warm description cache):" : L":"))
                        .c_str(),
                    Median(contender.Times), *std::min_element(contender.Times.begin(), contender.Times.end()));
    std::printf("  program/bare (each folder listed once): median of the runs' ratios %.2f (goal: 1.05 at most)\n",
                Median(ratios));
    std::printf("  program/bare asking for each file:      median of the runs' ratios %.2f\n", Median(eachFileRatios));
    if (failures)
        std::printf("  %d start(s) failed and are left out.\n", failures);
    RecordFigure(L"warm start, program/bare", Median(ratios), L"%.2f (goal: 1.05 at most)");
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
    if (!ReadyToStart({real, bare}))
        return 1;

    const auto installation = bench::LayOutInstallation(entries);
    if (!installation)
        return 1;
    const int expectedRows = installation->Get().Entries;
    ForgetProgramSettings();
    // Both start in the same folder with the same command line: their own path only.
    const std::wstring startFolder = bench::BenchFolder();
    const bool ok =
        CheckProgramRows(real, startFolder, expectedRows) && TimeAll(real, bare, startFolder, expectedRows, runs);
    std::fflush(stdout);
    ForgetProgramSettings();
    return ok ? 0 : 1;
}
