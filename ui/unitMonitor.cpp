#include "ui/unitMonitor.h"

#include <atomic>

#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"
#include "ui/formMain.h"

TRegistryMonitor* RegistryMonitor = nullptr;

struct TRegistryWatch {
    TOwnedKernelHandle Event;
    // Written by the main thread only: the worker reports nothing once it is false.
    std::atomic<bool> Active{true};
    // Written by the worker only: it has seen a change and ended its wait.
    std::atomic<bool> Changed{false};
    HWND Window = nullptr;
    HKEY Root = nullptr;
    std::vector<std::wstring> Keys;
    std::function<void()> BeforeWatch;
};

namespace {

// Owns the program's monitor; RegistryMonitor is its view for the window.
std::unique_ptr<TRegistryMonitor> OwnedMonitor;

DWORD WINAPI MonitorThreadProc(LPVOID Parameter)
{
    // The worker's own reference: the watch lives as long as this thread needs it.
    const std::unique_ptr<std::shared_ptr<TRegistryWatch>> reference(
        static_cast<std::shared_ptr<TRegistryWatch>*>(Parameter));
    TRegistryWatch& watch = **reference;

    std::vector<TRegKey> keys;
    for (const std::wstring& name : watch.Keys) {
        TRegKey key;
        // A key that does not exist yet is not watched.
        if (RegOpenKeyNotify(watch.Root, name, key))
            keys.push_back(std::move(key));
    }
    if (keys.empty())
        return 0;
    if (watch.BeforeWatch)
        watch.BeforeWatch();
    bool registered = false;
    for (const TRegKey& key : keys)
        registered = RegNotifyChange(key, watch.Event) || registered;
    // Registering resets the event: a Stop that signalled it before would be
    // lost, so a worker that registered after Stop ends here instead of waiting.
    const bool changed =
        registered && watch.Active && WaitForSingleObject(watch.Event, INFINITE) == WAIT_OBJECT_0;
    keys.clear();
    if (changed && watch.Active) {
        watch.Changed = true;
        PostMessageW(watch.Window, WM_REGISTRYCHANGE, 0, 0);
    }
    return 0;
}

} // namespace

std::vector<std::wstring> WatchedRegistryKeys()
{
    const std::wstring base = StudioUserKey() + L"\\";
    std::vector<std::wstring> keys;
    for (const wchar_t* list : StudioListKeyNames)
        keys.push_back(base + list);
    return keys;
}

TRegistryMonitor::TRegistryMonitor(HWND Window, TRegistryMonitorArgs Args)
    : FWindow(Window), FArgs(std::move(Args))
{
}

TRegistryMonitor::~TRegistryMonitor()
{
    Stop();
}

void TRegistryMonitor::Start()
{
    Stop();
    FActive = true;
    auto watch = std::make_shared<TRegistryWatch>();
    watch->Window = FWindow;
    watch->Root = FArgs.Root;
    watch->Keys = FArgs.Keys.empty() ? WatchedRegistryKeys() : FArgs.Keys;
    watch->BeforeWatch = FArgs.BeforeWatch;
    // Manual reset: the registry and Stop both signal it, and it stays signalled.
    watch->Event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    FWatch = watch;
    if (!watch->Event)
        return;
    auto* reference = new std::shared_ptr<TRegistryWatch>(watch);
    FThread.Reset(CreateThread(nullptr, 0, MonitorThreadProc, reference, 0, nullptr));
    if (!FThread)
        delete reference;
}

void TRegistryMonitor::Stop()
{
    if (!FActive)
        return;
    FActive = false;
    if (FWatch) {
        // Cleared before the event wakes the worker, so that it reports nothing.
        FWatch->Active = false;
        if (FThread && !FWatch->Changed) {
            SetEvent(FWatch->Event);
            WaitForSingleObject(FThread, FArgs.StopTimeoutMs);
        }
    }
    // A worker that did not end in time keeps its own reference to the watch.
    FThread.Reset();
    FWatch.reset();
}

HANDLE TRegistryMonitor::Event() const
{
    return FWatch ? FWatch->Event.Get() : nullptr;
}

bool TRegistryMonitor::WorkerRunning() const
{
    return FThread && WaitForSingleObject(FThread, 0) == WAIT_TIMEOUT;
}

void InstallRegistryMonitor()
{
    // Chained after what is installed already, so the window's other
    // objects keep their order.
    MainFormHooks.CreateObjects = [previous = MainFormHooks.CreateObjects] {
        RunHook(previous);
        OwnedMonitor = std::make_unique<TRegistryMonitor>(MainForm ? MainForm->Handle() : nullptr);
        RegistryMonitor = OwnedMonitor.get();
    };
    MainFormHooks.FreeObjects = [previous = MainFormHooks.FreeObjects] {
        RunHook(previous);
        RegistryMonitor = nullptr;
        OwnedMonitor.reset();
    };
    MainFormHooks.StartRegistryMonitor = [] {
        if (RegistryMonitor)
            RegistryMonitor->Start();
    };
    MainFormHooks.StopRegistryMonitor = [] {
        if (RegistryMonitor)
            RegistryMonitor->Stop();
    };
}
