// Times the plugin model's start-up load on a stand-in installation of
// 2,000 entries (or --entries N), cold (empty description cache) and warm,
// beside a bare loop that does the same registry enumeration and file
// look-ups and nothing else; then the add-in check of the same entries,
// cold (no stored findings) and warm, beside the loads.
#include "benchInstallation.h"
#include "benchListForm.h"
#include "checks/unitAddinCheck.h"
#include "benchTiming.h"
#include "common/unitUtils.h"
#include "plugins/unitMacros.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;

// Each figure printed is the median of this many runs, so both numbers must be at least 1 for
// there to be anything to take a median of.
constexpr int ColdRuns = 3;
constexpr int WarmRuns = 5;

// Work runs to its end between the two clock readings and returns nothing, so callers hand results
// out through captured references.
double Milliseconds(const std::function<void()>& Work)
{
    const double start = Seconds();
    Work();
    return (Seconds() - start) * 1000.0;
}

// A key that can't be opened or a value that isn't there is passed over: either way there is
// nothing to delete.
void DeleteSettingsValue(const wchar_t* Name)
{
    TRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyName, 0, KEY_SET_VALUE, key.Put()) == ERROR_SUCCESS)
        RegDeleteValueW(key, Name);
}

// Call it before a model is created and with none alive, since a model reads this value at its
// creation and writes it back at its end.
void DeleteCacheValue()
{
    DeleteSettingsValue(L"Cache");
}

// ---- The bare loop: the same keys, values and file look-ups ----------------

struct TBareCounts {
    // Values whose name and data could both be read, whether or not their file exists.
    int Values = 0;
    int FilesFound = 0;
};

// Sizes the name and data buffers once per key from its longest entries, then reads each value
// into them. A key that can't be queried adds nothing to Counts.
void BareValues(HKEY Key, bool Expert, TBareCounts& Counts)
{
    DWORD count = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(Key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The longest name is reported in characters without its closing null, hence one more.
    std::vector<wchar_t> name(longestName + 1);
    // The longest data is reported in bytes: 52 bytes give 27 characters, of which the query may
    // fill 26, so the last stays zero and ends the string.
    std::vector<wchar_t> data(longestData / 2 + 1);
    for (DWORD index = 0; index < count; ++index) {
        // Both sizes are overwritten by the calls below and must be set anew for each value;
        // otherwise a short name would leave too little room for a longer one after it.
        DWORD nameLength = DWORD(name.size());
        DWORD size = longestData;
        if (RegEnumValueW(Key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            RegQueryValueExW(Key, name.data(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) !=
                ERROR_SUCCESS)
            continue;
        ++Counts.Values;
        // Experts keep their file in the value's data, packages in the value's name.
        std::wstring file = Expert ? std::wstring(data.data()) : std::wstring(name.data(), nameLength);
        // Looks the file up in its directory without opening it.
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(ExpandMacros(file).c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            ++Counts.FilesFound;
        }
    }
}

// Reads the key's own values and those of its direct subkeys, no deeper. A key that doesn't exist
// counts as empty.
void BareKey(HKEY Root, const std::wstring& Path, bool Expert, TBareCounts& Counts)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root, Path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    BareValues(key, Expert, Counts);
    // Room for the longest key name the registry allows, 255 characters, and its null.
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            BareValues(sub, Expert, Counts);
            RegCloseKey(sub);
        }
    }
    RegCloseKey(key);
}

// Visits 18 keys: three groups in two states, each once under the current user and twice under the
// local machine.
TBareCounts BareLoop()
{
    // The order of the rows matters: the loop below takes row 2 for the experts, whose files are
    // read from the data.
    const wchar_t* lists[3][2] = {{L"Disabled IDE Packages", L"Known IDE Packages"},
                                  {L"Disabled Packages", L"Known Packages"},
                                  {L"Disabled Experts", L"Experts"}};
    const std::wstring studio = L"Software\\Embarcadero\\BDS\\20.0\\";
    const std::wstring parking = L"Software\\D101Vorlane\\";
    TBareCounts counts;
    for (int group = 0; group < 3; ++group) {
        const bool expert = group == 2;
        for (int state = 0; state < 2; ++state)
            BareKey(HKEY_CURRENT_USER, studio + lists[group][state], expert, counts);
        for (int state = 0; state < 2; ++state) {
            BareKey(HKEY_LOCAL_MACHINE, studio + lists[group][state], expert, counts);
            BareKey(HKEY_LOCAL_MACHINE, parking + lists[group][state], expert, counts);
        }
    }
    return counts;
}

// ---- The model -------------------------------------------------------------

struct TModelRun {
    double CreateMs = 0; // the model with its description cache read from the settings
    double LoadMs = 0;   // Load: the registry, the cache, sorting and the list view
    int Entries = 0;
    int FileOpens = 0;
};

// Takes one model through its whole life. Because its end fills the cache, the next run is warm
// unless the cache value is deleted in between.
TModelRun ModelRun(TListView& ListView)
{
    TModelRun run;
    std::unique_ptr<TPlugins> plugins;
    run.CreateMs = Milliseconds([&] { plugins = std::make_unique<TPlugins>(ListView); });
    // Set once the model exists and cleared before it is destroyed, so the global never points to
    // a dead model.
    Plugins = plugins.get();
    // The counter runs on through the process, so a run's share is a difference: from 40 to 52
    // makes 12. Reads during the model's creation are not included.
    const int opens = PackageFileOpenCount();
    run.LoadMs = Milliseconds([&] { plugins->Load(nullptr); });
    run.FileOpens = PackageFileOpenCount() - opens;
    run.Entries = plugins->Count();
    Plugins = nullptr;
    plugins.reset(); // writes the cache back
    return run;
}

struct TCheckRun {
    double Ms = 0;
    int FilesRead = 0;
    std::size_t Problems = 0;
};

// The check of a loaded model's entries, with the findings stored between runs.
TCheckRun CheckRun(const TPlugins& Model)
{
    // The checker lives inside the timed function, so its creation and destruction count towards
    // Ms too.
    TCheckRun run;
    run.Ms = Milliseconds([&] {
        TAddinCheck check(TModuleSearch::OfStudio(), true);
        run.Problems = check.Check(Model).size();
        run.FilesRead = check.FilesRead();
    });
    return run;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const int entries = bench::EntriesArgument(argc, argv);
    InitUtils();
    const auto installation = bench::LayOutInstallation(entries);
    if (!installation)
        return 1;
    // The bare loop reads lists under this key as well, so leftovers would add to its counts and
    // time.
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\D101Vorlane");
    InitStudio();

    auto programOptions = std::make_unique<TOptions>();
    programOptions->Hooks.AddToRecentDocuments = nullptr;
    programOptions->Save(false); // as after the first save of a run: the cache may be trusted
    Options = programOptions.get();
    Application.Initialize();
    auto form = CreateForm<bench::TListForm>();
    if (!form) {
        std::printf("The list view could not be created.\n");
        return 1;
    }
    TListView& listView = form->lstPlugins;

    std::vector<double> coldLoads;
    TModelRun cold;
    for (int run = 0; run < ColdRuns; ++run) {
        // Needed before each run, as the run before it wrote the cache back.
        DeleteCacheValue();
        cold = ModelRun(listView);
        coldLoads.push_back(cold.LoadMs);
    }
    std::vector<double> warmLoads, warmCreates, bareLoops;
    TModelRun warm;
    TBareCounts bare;
    // The last cold run left a full cache, so even the first of these is warm.
    for (int run = 0; run < WarmRuns; ++run) {
        warm = ModelRun(listView);
        warmLoads.push_back(warm.LoadMs);
        warmCreates.push_back(warm.CreateMs);
        // Taken in turn with the model's runs, so that a passing load on the machine touches both
        // series alike.
        bareLoops.push_back(Milliseconds([&] { bare = BareLoop(); }));
    }

    std::printf("\nPlugin model load, %d registry entries (%d shown after duplicates); medians of %d cold and %d warm "
                "runs:\n",
                installation->Get().Entries, warm.Entries, ColdRuns, WarmRuns);
    std::printf("  cold (empty description cache): %8.1f ms  (%d package file reads)\n", Median(coldLoads),
                cold.FileOpens);
    std::printf("  warm (cache up to date):        %8.1f ms  (%d package file reads; cache read %.1f ms)\n",
                Median(warmLoads), warm.FileOpens, Median(warmCreates));
    std::printf("  bare loop (same keys, values and file look-ups): %8.1f ms  (%d values, %d files found)\n",
                Median(bareLoops), bare.Values, bare.FilesFound);
    std::fflush(stdout);

    std::vector<double> coldChecks, warmChecks;
    TCheckRun coldCheck, warmCheck;
    {
        // One model serves all the checks. Its load stays outside their times.
        auto model = std::make_unique<TPlugins>(listView);
        Plugins = model.get();
        model->Load(nullptr);
        for (int run = 0; run < ColdRuns; ++run) {
            // Deleted before each cold check only; the warm loop below leaves the value in place.
            DeleteSettingsValue(L"AddinCache");
            coldCheck = CheckRun(*model);
            coldChecks.push_back(coldCheck.Ms);
        }
        for (int run = 0; run < WarmRuns; ++run) {
            warmCheck = CheckRun(*model);
            warmChecks.push_back(warmCheck.Ms);
        }
        // The model is destroyed at the end of this block, so the global has to let go of it
        // first.
        Plugins = nullptr;
    }
    std::printf("\nAdd-in check of the same entries (%zu problems found); medians of %d cold and %d warm runs:\n",
                warmCheck.Problems, ColdRuns, WarmRuns);
    // Medians are divided here: a check of 300 ms beside a load of 200 ms shows 1.50.
    std::printf("  cold (no stored findings): %8.1f ms  (%d files read)  %.2f x the cold load (goal: 2 at most)\n",
                Median(coldChecks), coldCheck.FilesRead, Median(coldChecks) / Median(coldLoads));
    std::printf("  warm (findings stored):    %8.1f ms  (%d files read)  %.2f x the warm load (goal: 1 at most)\n",
                Median(warmChecks), warmCheck.FilesRead, Median(warmChecks) / Median(warmLoads));
    std::fflush(stdout);
    DeleteSettingsValue(L"AddinCache");

    form.reset();
    // The global only borrows the options, so it is cleared before they are destroyed.
    Options = nullptr;
    programOptions.reset();
    // Comes after the last model is gone, since that model's end would write the value again.
    DeleteCacheValue();
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\D101Vorlane");
    return 0;
}
