// Where the time of OK goes: the plugin model on a stand-in installation of
// 2,000 entries (or --entries N), every entry switched off as Select All
// and Disable leave them, and each part of its save timed on its own:
// planning (with bringing the model's snapshot of the list keys up to
// date), the backup (taken from that snapshot, the file's bytes, writing
// and flushing the file, pruning the folder), the apply record, the writes
// and the commit. Then the whole save with its safety net, as OK runs it.
// The lists are laid out well before the model loads them, as the IDE
// leaves them long before the program starts.
#include "backups/unitBackups.h"
#include "backups/unitSafetyNet.h"
#include "benchInstallation.h"
#include "benchListForm.h"
#include "benchRegistry.h"
#include "benchTiming.h"
#include "common/unitUtils.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <windows.h>

#include <shlwapi.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;

constexpr int Rounds = 11;

double Milliseconds(const std::function<void()>& Work)
{
    const double start = Seconds();
    Work();
    return (Seconds() - start) * 1000.0;
}

// The parts of one save, in the order OK runs them.
struct TParts {
    explicit TParts(const wchar_t* AName) : Name(AName) {}
    const wchar_t* Name;
    std::vector<double> Ms;
};

// The lists as laid out, loaded and every entry switched off. Keys written
// within the last second are read again at the save (their time stamps
// could not tell a later write), which a real start never meets.
void SwitchEverythingOff(TPlugins& Model, const bench::TSnapshot& Before)
{
    bench::RestoreSnapshot(Before);
    Sleep(1100);
    Model.RevertToRegistry();
    Model.SelectAll();
    Model.EnableSelection(false);
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const int entries = bench::EntriesArgument(argc, argv);
    InitUtils();
    const auto installation = bench::LayOutInstallation(entries);
    if (!installation)
        return 1;
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\D101Vorlane");
    InitStudio();
    BackupsFolderOverride = bench::BenchFolder() + L"\\Backups";
    const bench::TSnapshot before = bench::TakeSnapshot();

    auto programOptions = std::make_unique<TOptions>();
    programOptions->Hooks.AddToRecentDocuments = nullptr;
    Options = programOptions.get();
    Application.Initialize();
    auto form = CreateForm<bench::TListForm>();
    if (!form) {
        std::printf("The list view could not be created.\n");
        return 1;
    }
    auto model = std::make_unique<TPlugins>(form->lstPlugins);
    Plugins = model.get();
    model->Load(nullptr);

    TParts refresh{L"(of which: bringing the snapshot up to date)"};
    TParts plan{L"planning (snapshot brought up to date)"}, capture{L"backup: taken from the snapshot"},
        bytes{L"backup: the file's bytes"},
        file{L"backup: writing and flushing the file"}, prune{L"backup: pruning the folder"},
        record{L"the apply record (written and cleared)"}, writes{L"the writes"}, commit{L"the commit"},
        bare{L"the same changes made bare, in this process"};
    std::vector<double> whole;
    std::size_t steps = 0;
    for (int round = 0; round < Rounds; ++round) {
        SwitchEverythingOff(*model, before);
        TRegistryPlan registryPlan;
        {
            TListKeys copy = model->ListKeys();
            refresh.Ms.push_back(Milliseconds([&] { copy.Refresh(); }));
        }
        plan.Ms.push_back(Milliseconds([&] { registryPlan = model->PlanSave(); }));
        steps = registryPlan.Steps.size();
        TBackup backup;
        capture.Ms.push_back(Milliseconds([&] { BackupOfListKeys(model->ListKeys(), brBeforeOk, backup); }));
        bytes.Ms.push_back(Milliseconds([&] { WriteBackup(backup); }));
        std::wstring name;
        file.Ms.push_back(Milliseconds([&] { SaveBackupFile(backup, name); }) - bytes.Ms.back());
        prune.Ms.push_back(Milliseconds([] { PruneBackups(); }));
        record.Ms.push_back(Milliseconds([&] { WriteApplyRecord({name, StudioEnvironment}); }));
        const double execute = Milliseconds([&] { model->ExecutePlan(registryPlan); });
        const bench::TSnapshot saved = bench::TakeSnapshot();
        record.Ms.back() += Milliseconds([] { ClearApplyRecord(); });
        // The commit alone, on the same state again.
        SwitchEverythingOff(*model, before);
        commit.Ms.push_back(Milliseconds([&] {
            for (TPluginGroupType type : AllPluginGroupTypes)
                model->Groups(type).CommitChanges();
        }));
        writes.Ms.push_back(execute - commit.Ms.back());

        // The yardstick: exactly the changes the save made, nothing else.
        const std::vector<bench::TRegOperation> operations = bench::Difference(before, saved);
        bench::RestoreSnapshot(before);
        bare.Ms.push_back(Milliseconds([&] { bench::ApplyOperations(operations); }));

        SwitchEverythingOff(*model, before);
        InstallSafetyNet(model->Hooks);
        whole.push_back(Milliseconds([&] { model->SaveToRegistry(); }));
        model->Hooks.BeforeRegistryWrite = nullptr;
        model->Hooks.AfterRegistryWrite = nullptr;
    }

    std::printf("\nOK's save of %d entries, all switched off (%zu planned steps); medians of %d rounds:\n",
                model->Count(), steps, Rounds);
    double sum = 0;
    std::printf("  %-42ls %8.1f ms\n", refresh.Name, Median(refresh.Ms));
    for (const TParts* part : {&plan, &capture, &bytes, &file, &prune, &record, &writes, &commit}) {
        sum += Median(part->Ms);
        std::printf("  %-42ls %8.1f ms\n", part->Name, Median(part->Ms));
    }
    std::printf("  %-42ls %8.1f ms\n", L"sum of the parts", sum);
    std::printf("  %-42ls %8.1f ms\n", L"the whole save with its safety net", Median(whole));
    std::printf("  %-42ls %8.1f ms\n", bare.Name, Median(bare.Ms));
    std::fflush(stdout);

    Plugins = nullptr;
    model.reset();
    form.reset();
    Options = nullptr;
    programOptions.reset();
    bench::RestoreSnapshot(before);
    SHDeleteKeyW(HKEY_CURRENT_USER, L"Software\\D101Vorlane");
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\D101Vorlane");
    return 0;
}
