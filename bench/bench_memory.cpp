// What an entry costs in memory. First the whole program from outside: the
// working set of Vorlane.exe once its list shows every entry, with 2,000
// entries (or --entries N) less the same with 10, per entry; the median of
// several starts of each. Then where the model's share goes, in-process,
// counted by this program's own operator new: the snapshot of the list keys
// kept for OK, the description cache, the model's records, the list view.
//   bench_memory [--entries N] [--runs N] [--real EXE]
#include "benchInstallation.h"
#include "benchListForm.h"
#include "benchFigures.h"
#include "benchProcess.h"
#include "benchTiming.h"
#include "common/unitUtils.h"
#include "plugins/unitListKeys.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"
#include "ui/formMain.h"

#include <windows.h>

#include <psapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

// ---- Counting what operator new hands out --------------------------------------

namespace {

std::atomic<long long> LiveBytes{0};
std::atomic<long long> LiveBlocks{0};
std::atomic<long long> PeakBytes{0};

// Each block carries its size ahead of what the caller gets, aligned as
// operator new must be.
constexpr std::size_t HeaderSize = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                     : sizeof(std::size_t);

void* CountedAllocate(std::size_t Size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(Size + HeaderSize));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = Size;
    const long long live = LiveBytes += static_cast<long long>(Size);
    ++LiveBlocks;
    for (long long peak = PeakBytes; live > peak && !PeakBytes.compare_exchange_weak(peak, live);) {
    }
    return block + HeaderSize;
}

void CountedFree(void* Pointer) noexcept
{
    if (!Pointer)
        return;
    auto* block = static_cast<unsigned char*>(Pointer) - HeaderSize;
    LiveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
    --LiveBlocks;
    std::free(block);
}

} // namespace

void* operator new(std::size_t Size) { return CountedAllocate(Size); }
void* operator new[](std::size_t Size) { return CountedAllocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    try {
        return CountedAllocate(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return operator new(Size, Tag); }
void operator delete(void* Pointer) noexcept { CountedFree(Pointer); }
void operator delete[](void* Pointer) noexcept { CountedFree(Pointer); }
void operator delete(void* Pointer, std::size_t) noexcept { CountedFree(Pointer); }
void operator delete[](void* Pointer, std::size_t) noexcept { CountedFree(Pointer); }

namespace {

using namespace bench;

constexpr int SmallEntries = 10;

// ---- The whole program ---------------------------------------------------------

struct TMemory {
    double WorkingSet = 0; // bytes
};

bool ReadMemory(HANDLE Process, TMemory& Memory)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(Process, &counters, sizeof counters))
        return false;
    Memory.WorkingSet = double(counters.WorkingSetSize);
    return true;
}

// Starts the program, waits until its list holds ExpectedRows and it is idle
// with the count unchanged for a while, reads its memory and closes it.
bool MeasureStart(const std::wstring& Exe, const std::wstring& Folder, int ExpectedRows, TMemory& Memory)
{
    TStarted program(Exe, Folder);
    if (!program.Started())
        return false;
    while (program.Rows() != ExpectedRows || !program.Visible()) {
        if (program.Exited() || program.ElapsedMs() > StartTimeoutMs)
            return false;
        Sleep(5);
    }
    WaitForInputIdle(program.Process(), StartTimeoutMs);
    Sleep(300); // whatever the start left for idle time (the cache, the tray) is done
    const bool read = program.Rows() == ExpectedRows && ReadMemory(program.Process(), Memory);
    return program.Close() && read;
}

struct TMedians {
    double WorkingSet = 0;
    int Rows = 0;
};

// The medians of Runs warm starts on an installation of Entries, after a
// first start that fills the description cache.
bool MeasureInstallation(const std::wstring& Exe, int Entries, int Runs, TMedians& Medians)
{
    const auto installation = LayOutInstallation(Entries);
    if (!installation)
        return false;
    ForgetProgramSettings();
    Medians.Rows = installation->Get().Entries;
    std::vector<double> workingSets;
    for (int run = 0; run <= Runs; ++run) {
        TMemory memory;
        if (!MeasureStart(Exe, BenchFolder(), Medians.Rows, memory)) {
            std::printf("  a start on %d entries failed or did not show them all.\n", Medians.Rows);
            continue;
        }
        if (run == 0)
            continue; // the cold start fills the cache
        workingSets.push_back(memory.WorkingSet);
    }
    ForgetProgramSettings();
    if (workingSets.empty())
        return false;
    Medians.WorkingSet = Median(workingSets);
    return true;
}

bool MeasureProgram(const std::wstring& Exe, int Entries, int Runs)
{
    TMedians small, large;
    if (!MeasureInstallation(Exe, SmallEntries, Runs, small) || !MeasureInstallation(Exe, Entries, Runs, large))
        return false;
    const double entries = double(large.Rows - small.Rows);
    std::printf("\nThe program's memory once its list shows every entry, medians of %d warm starts:\n", Runs);
    std::printf("  %5d entries: working set %8.0f KB\n", small.Rows, small.WorkingSet / 1024);
    std::printf("  %5d entries: working set %8.0f KB\n", large.Rows, large.WorkingSet / 1024);
    const double perEntry = (large.WorkingSet - small.WorkingSet) / entries;
    std::printf("  per entry: %.0f bytes (%.2f KB; goal: 1 KB at most)\n", perEntry, perEntry / 1024);
    RecordFigure(L"memory per entry", perEntry, L"%.0f bytes (goal: 1024 at most)");
    std::fflush(stdout);
    return true;
}

// ---- The split, in-process -----------------------------------------------------

double WorkingSetBytes()
{
    TMemory memory;
    return ReadMemory(GetCurrentProcess(), memory) ? memory.WorkingSet : 0;
}

void PrintShare(const wchar_t* What, long long Bytes, long long Blocks, int Entries)
{
    std::printf("  %-44ls %9.1f KB  %6.0f bytes/entry  %5.1f blocks/entry\n", What, double(Bytes) / 1024,
                double(Bytes) / Entries, double(Blocks) / Entries);
}

// A list view's own share: as many items as entries, grouped, with their
// texts asked for (as the main window's are), measured as the working set
// they add.
void MeasureListView(int Entries)
{
    auto form = CreateForm<bench::TListForm>();
    if (!form)
        return;
    form->lstPlugins.OnGetText = [](TListView*, int, int) { return std::wstring(L"text"); };
    form->lstPlugins.Columns[1].PathEllipsis = true;
    const double before = WorkingSetBytes();
    const long long bytes = LiveBytes;
    for (int group = 0; group < 3; ++group)
        form->lstPlugins.InsertGroup(group, L"Group", group, true);
    // As the program fills it: the file name column gets no sub-item.
    for (int index = 0; index < Entries; ++index)
        form->lstPlugins.AddItem(L"", nullptr, index % 2 == 0, index % 3);
    std::printf("  %-44ls %9.1f KB  %6.0f bytes/entry (the working set it added; %.0f of them asked of operator "
                "new)\n",
                L"the list view's items alone", (WorkingSetBytes() - before) / 1024, (WorkingSetBytes() - before) / Entries,
                double(LiveBytes - bytes) / Entries);
}

// The main window as the program makes it at its start, shown and idle:
// what it holds then and the most it held on the way.
void MeasureMainWindow(int Entries)
{
    const long long bytes = LiveBytes, blocks = LiveBlocks;
    PeakBytes = bytes;
    auto form = CreateForm<TMainForm>();
    if (!form || !Plugins) {
        std::printf("  the main window could not be created.\n");
        return;
    }
    form->Show();
    Application.ProcessMessages();
    PrintShare(L"the main window once shown (all of the above)", LiveBytes - bytes, LiveBlocks - blocks, Entries);
    std::printf("  %-44ls %9.1f KB  %6.0f bytes/entry\n", L"the most it held on the way", double(PeakBytes - bytes) / 1024,
                double(PeakBytes - bytes) / Entries);
}

bool MeasureSplit(int Entries)
{
    const auto installation = LayOutInstallation(Entries);
    if (!installation)
        return false;
    ForgetProgramSettings();
    InitStudio();
    InitializeApplication();
    {
        // A first start fills the description cache, as the program's first start.
        auto first = CreateForm<TMainForm>();
        if (!first || !Plugins)
            return false;
    }
    Application.ProcessMessages();
    auto form = CreateForm<bench::TListForm>();
    if (!form)
        return false;
    const int entries = installation->Get().Entries;

    long long bytes = LiveBytes, blocks = LiveBlocks;
    long long snapshotBytes = 0, snapshotBlocks = 0;
    {
        TListKeys keys;
        keys.Read();
        snapshotBytes = LiveBytes - bytes;
        snapshotBlocks = LiveBlocks - blocks;
    }
    bytes = LiveBytes, blocks = LiveBlocks;
    const double workingSetBefore = WorkingSetBytes();
    long long cacheBytes = 0, cacheBlocks = 0, modelBytes = 0, modelBlocks = 0;
    double workingSetGrowth = 0;
    {
        TPlugins model(form->lstPlugins);
        Plugins = &model;
        cacheBytes = LiveBytes - bytes, cacheBlocks = LiveBlocks - blocks;
        model.Load(nullptr);
        modelBytes = LiveBytes - bytes, modelBlocks = LiveBlocks - blocks;
        workingSetGrowth = WorkingSetBytes() - workingSetBefore;
        Plugins = nullptr;
    }
    form.reset();

    std::printf("\nWhere it goes, in-process, on %d entries (bytes asked of operator new, live after the load):\n",
                entries);
    PrintShare(L"snapshot of the list keys (kept for OK)", snapshotBytes, snapshotBlocks, entries);
    // Its records lie in the system's pages, given back once the load is done.
    PrintShare(L"description cache (during the load only)", cacheBytes, cacheBlocks, entries);
    PrintShare(L"records, index and the rest of the model", modelBytes - cacheBytes - snapshotBytes,
               modelBlocks - cacheBlocks - snapshotBlocks, entries);
    PrintShare(L"the model in all", modelBytes, modelBlocks, entries);
    std::printf("  the working set the model's load added (the heap's own overhead and the list view's items "
                "included): %.0f bytes/entry\n",
                workingSetGrowth / entries);
    MeasureListView(entries);
    MeasureMainWindow(entries);
    std::fflush(stdout);
    ForgetProgramSettings();
    return true;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const int entries = std::max(SmallEntries + 1, EntriesArgument(argc, argv));
    const int runs = std::max(1, _wtoi(Argument(argc, argv, L"--runs", L"5").c_str()));
    const std::wstring real = FullPath(Argument(argc, argv, L"--real", ModuleFolder() + L"\\..\\Vorlane.exe"));
    if (!ReadyToStart({real}))
        return 1;
    const bool ok = MeasureProgram(real, entries, runs) && MeasureSplit(entries);
    std::fflush(stdout);
    return ok ? 0 : 1;
}
