#include "support/standinProcesses.h"

#include <shlwapi.h>

#include "common/unitHandles.h"

namespace testsupport {

std::wstring ProductExePath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    PathRemoveFileSpecW(path); // build\tests
    PathRemoveFileSpecW(path); // build
    return std::wstring(path) + L"\\Vorlane.exe";
}

HWND WaitForStudioWindow(DWORD Patience)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < Patience; Sleep(20))
        if (HWND window = FindWindowW(L"TAppBuilder", nullptr))
            return window;
    return nullptr;
}

bool CloseStudioWindow(HWND Window, DWORD Patience)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(Window, &processId);
    const TOwnedKernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    PostMessageW(Window, WM_CLOSE, 0, 0);
    return process && WaitForSingleObject(process, Patience) == WAIT_OBJECT_0;
}

TRunningStandinIde::TRunningStandinIde(const std::wstring& BinDir)
{
    std::wstring commandLine = L"\"" + BinDir + L"\\bds.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, BinDir.c_str(), &startup,
                        &info))
        return;
    FProcess.Reset(info.hProcess);
    TOwnedKernelHandle thread(info.hThread);
    FWindow = WaitForStudioWindow();
}

TRunningStandinIde::~TRunningStandinIde()
{
    if (FWindow)
        CloseStudioWindow(FWindow);
}

} // namespace testsupport
