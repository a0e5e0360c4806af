#pragma once
// The registry monitor: a worker thread that waits for a change of the IDE's
// plugin lists under the current user's key and tells the main window with
// WM_REGISTRYCHANGE. One report per watch: the worker ends after it, and the
// window starts a new watch once the user has answered.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/unitHandles.h"

// An outside change of the plugin keys, posted by the worker (both parameters 0).
inline constexpr UINT WM_REGISTRYCHANGE = WM_USER + 0x7C;

// The six watched keys below HKEY_CURRENT_USER, each with its sub-tree: the
// user's lists of the shown environment.
std::vector<std::wstring> WatchedRegistryKeys();

// What a monitor watches and how long Stop waits for its worker.
struct TRegistryMonitorArgs {
    HKEY Root = HKEY_CURRENT_USER;
    // Empty: WatchedRegistryKeys, taken anew at each Start, so that a watch
    // follows the environment shown.
    std::vector<std::wstring> Keys;
    DWORD StopTimeoutMs = 5000;
    // Runs on the worker after it opened its keys, before it registers the
    // watch (a test holds a worker here).
    std::function<void()> BeforeWatch;
};

// What one watch shares with its worker. The worker holds its own
// reference, so a worker that outlives Stop (or the monitor) still finds
// its event open and its flags in place.
struct TRegistryWatch;

class TRegistryMonitor {
public:
    // Window receives the reports.
    explicit TRegistryMonitor(HWND Window, TRegistryMonitorArgs Args = {});
    ~TRegistryMonitor();
    TRegistryMonitor(const TRegistryMonitor&) = delete;
    TRegistryMonitor& operator=(const TRegistryMonitor&) = delete;

    // Begins a new watch (a running one is stopped first).
    void Start();
    // Ends the watch; returns when the worker has ended or after the stop
    // time-out. Never reports a change itself.
    void Stop();

    bool Active() const { return FActive; }
    // The watch's event, or null.
    HANDLE Event() const;
    // Whether this watch's worker thread still runs.
    bool WorkerRunning() const;

private:
    HWND FWindow;
    TRegistryMonitorArgs FArgs;
    bool FActive = false;
    std::shared_ptr<TRegistryWatch> FWatch;
    TOwnedKernelHandle FThread;
};

// The program's monitor while the main window exists, else null.
extern TRegistryMonitor* RegistryMonitor;

// Fills the main window's monitor hooks: the monitor is created and freed
// with the window's other objects and started and stopped through them.
void InstallRegistryMonitor();
