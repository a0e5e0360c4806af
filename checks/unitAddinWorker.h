#pragma once
// The add-in check on a worker thread, so that the window is shown and
// answers while the modules are read: the entries are taken on the
// window's thread, the findings come back as a posted message.
#include "checks/unitAddinCheck.h"

#include <windows.h>

#include <functional>
#include <vector>

// What the worker hands back: the receiver of the message owns it (lParam).
struct TAddinCheckResult {
    std::vector<TAddinProblem> Problems;
};

// Tests hold the worker here to see that the window does not wait for it.
struct TAddinWorkerHooks {
    std::function<void()> BeforeCheck;
};
extern TAddinWorkerHooks AddinWorkerHooks;

// Starts the check of these entries (their records are not handed to the
// worker) and posts Message with a new TAddinCheckResult to Window when
// done; a result the window can no longer receive is freed by the worker.
bool StartAddinCheck(HWND Window, UINT Message, std::vector<TAddinEntry> Entries, TModuleSearch Search);
