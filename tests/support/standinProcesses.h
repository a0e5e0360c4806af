#pragma once
// The processes the tests start: the product built beside them and the
// stand-in IDE's window.
#include <windows.h>

#include <string>
#include <vector>

#include "common/unitHandles.h"

namespace testsupport {

// The product, built one folder above the test executables.
std::wstring ProductExePath();

// The stand-in IDE's main window once it shows, or null after Patience ms.
HWND WaitForStudioWindow(DWORD Patience = 30000);
// Asks the stand-in IDE window to close; true when its process ended within
// Patience ms.
bool CloseStudioWindow(HWND Window, DWORD Patience = 30000);

// A shown top-level window of another process by its class, or null after
// Patience ms.
HWND WaitForProcessWindow(DWORD ProcessId, const std::wstring& ClassName, DWORD Patience = 30000);
// The rows of a list view of another process of the same pointer size
// (read through memory in that process), the columns joined by tabs.
std::vector<std::wstring> ListViewRows(HWND ListView, int Columns);
// Clicks the button of this caption (as shown, without the mnemonic's "&")
// below a window; false when there is none.
bool ClickButton(HWND Window, const std::wstring& Caption);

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
