// Vorlane.com, the console companion: cmd.exe and PowerShell pick it before
// Vorlane.exe when one types "Vorlane /list", and, unlike the GUI program,
// wait for it. It starts the Vorlane.exe beside it with the same arguments
// and its own standard handles, waits, and ends with its exit code.
#include <windows.h>

#include <string>

namespace {

// Exit code when the program cannot be started at all.
constexpr DWORD NotStarted = 1;

// The command line after the program's own name, as typed: the program
// splits its arguments by the same rules, so nothing is re-quoted here.
const wchar_t* ArgumentsTail(const wchar_t* CommandLine)
{
    const wchar_t* p = CommandLine;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p)
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    return p;
}

// Vorlane.exe in this program's own folder, by its full path: never one
// found in the current folder or on PATH.
std::wstring ProgramBeside()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t dot = path.find_last_of(L".\\");
    if (dot != std::wstring::npos && path[dot] == L'.')
        path.erase(dot);
    return path + L".exe";
}

void WriteError(const std::wstring& Text)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (!WriteConsoleW(error, Text.c_str(), static_cast<DWORD>(Text.size()), &written, nullptr)) {
        const std::string bytes(Text.begin(), Text.end());
        WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

} // namespace

int wmain()
{
    const std::wstring program = ProgramBeside();
    std::wstring commandLine = L"\"" + program + L"\"" + ArgumentsTail(GetCommandLineW());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (program.empty() || !CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                           nullptr, &startup, &process)) {
        WriteError(L"Cannot start " + program + L" (error " + std::to_wstring(GetLastError()) + L").\r\n");
        return NotStarted;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = NotStarted;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}
