#include "support/standinProcesses.h"

#include <commctrl.h>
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
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to zero.
    for (DWORD start = GetTickCount(); GetTickCount() - start < Patience; Sleep(20))
        if (HWND window = FindWindowW(L"TAppBuilder", nullptr))
            return window;
    return nullptr;
}

bool CloseStudioWindow(HWND Window, DWORD Patience)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(Window, &processId);
    // Opened before the close request, because the process could be gone by the time its id is
    // looked up.
    const TOwnedKernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    PostMessageW(Window, WM_CLOSE, 0, 0);
    return process && WaitForSingleObject(process, Patience) == WAIT_OBJECT_0;
}

namespace {

// A window of a process by its class, or a button by its caption.
struct TWindowSearch {
    DWORD ProcessId = 0;
    std::wstring Text;
    HWND Found = nullptr;
};

BOOL CALLBACK FindProcessWindow(HWND Window, LPARAM Data)
{
    auto* search = reinterpret_cast<TWindowSearch*>(Data);
    DWORD processId = 0;
    GetWindowThreadProcessId(Window, &processId);
    wchar_t name[256] = {};
    GetClassNameW(Window, name, 256);
    if (processId != search->ProcessId || !IsWindowVisible(Window) || search->Text != name)
        return TRUE;
    search->Found = Window;
    return FALSE;
}

BOOL CALLBACK FindButton(HWND Window, LPARAM Data)
{
    auto* search = reinterpret_cast<TWindowSearch*>(Data);
    wchar_t name[256] = {};
    wchar_t text[256] = {};
    GetClassNameW(Window, name, 256);
    GetWindowTextW(Window, text, 256);
    // Compared as shown: a mnemonic's "&" is not part of the caption read.
    std::wstring shown(text);
    std::erase(shown, L'&');
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, -1, L"Button", -1) != CSTR_EQUAL ||
        search->Text != shown)
        return TRUE;
    search->Found = Window;
    return FALSE;
}

} // namespace

HWND WaitForProcessWindow(DWORD ProcessId, const std::wstring& ClassName, DWORD Patience)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < Patience; Sleep(20)) {
        TWindowSearch search{ProcessId, ClassName};
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (search.Found)
            return search.Found;
    }
    return nullptr;
}

std::vector<std::wstring> ListViewRows(HWND ListView, int Columns)
{
    std::vector<std::wstring> rows;
    DWORD processId = 0;
    GetWindowThreadProcessId(ListView, &processId);
    const TOwnedKernelHandle process(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    constexpr int TextLength = 1024;
    const std::size_t size = sizeof(LVITEMW) + TextLength * sizeof(wchar_t);
    void* remote = process ? VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE) : nullptr;
    if (!remote)
        return rows;
    auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<BYTE*>(remote) + sizeof(LVITEMW));
    const int count = static_cast<int>(SendMessageW(ListView, LVM_GETITEMCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        std::wstring row;
        for (int column = 0; column < Columns; ++column) {
            LVITEMW request{};
            request.iSubItem = column;
            request.pszText = remoteText;
            request.cchTextMax = TextLength;
            wchar_t text[TextLength] = {};
            SIZE_T moved = 0;
            WriteProcessMemory(process, remote, &request, sizeof request, &moved);
            SendMessageW(ListView, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(remote));
            ReadProcessMemory(process, remoteText, text, sizeof text - sizeof(wchar_t), &moved);
            row += (column ? L"\t" : L"") + std::wstring(text);
        }
        rows.push_back(row);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return rows;
}

bool ClickButton(HWND Window, const std::wstring& Caption)
{
    TWindowSearch search{0, Caption};
    EnumChildWindows(Window, FindButton, reinterpret_cast<LPARAM>(&search));
    return search.Found && PostMessageW(search.Found, BM_CLICK, 0, 0);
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
