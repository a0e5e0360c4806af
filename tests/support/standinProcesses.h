#pragma once
// The processes the tests start: the product built beside them and the
// stand-in IDE's window.
#include <windows.h>

#include <string>

#include "common/unitHandles.h"

namespace testsupport {

// The product, built one folder above the test executables.
std::wstring ProductExePath();

// The stand-in IDE's main window once it shows, or null after Patience ms.
HWND WaitForStudioWindow(DWORD Patience = 30000);
// Asks the stand-in IDE window to close; true when its process ended within
// Patience ms.
bool CloseStudioWindow(HWND Window, DWORD Patience = 30000);

// The stand-in bds.exe of an installation, running as a process of its own
// with its IDE window shown; closed again on destruction.
class TRunningStandinIde {
public:
    explicit TRunningStandinIde(const std::wstring& BinDir);
    ~TRunningStandinIde();
    TRunningStandinIde(const TRunningStandinIde&) = delete;
    TRunningStandinIde& operator=(const TRunningStandinIde&) = delete;
    bool Ok() const { return FWindow != nullptr; }
    HWND Window() const { return FWindow; }

private:
    TOwnedKernelHandle FProcess;
    HWND FWindow = nullptr;
};

} // namespace testsupport
