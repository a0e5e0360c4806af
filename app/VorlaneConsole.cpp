// Vorlane.com, the console companion: cmd.exe and PowerShell pick it before
// Vorlane.exe when one types "Vorlane /list", and, unlike the GUI program,
// wait for it. It starts the Vorlane.exe beside it with the same arguments
// (after its own name, so that the usage names Vorlane.com) and its own
// standard handles, waits, and ends with its exit code. Plain Win32 only:
// it stays small and starts wherever the program does.
#include <windows.h>

#include "common/unitSystemDlls.h"

namespace {

// Exit code when the program cannot be started at all.
constexpr DWORD NotStarted = 1;
// The longest command line Windows passes on.
constexpr DWORD MaxCommandLine = 32768;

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
bool ProgramBeside(wchar_t* Path, DWORD Size)
{
    const DWORD length = GetModuleFileNameW(nullptr, Path, Size);
    if (length == 0 || length >= Size - 4)
        return false;
    wchar_t* dot = nullptr;
    for (wchar_t* p = Path; *p; ++p)
        if (*p == L'.')
            dot = p;
        else if (*p == L'\\')
            dot = nullptr;
    lstrcpyW(dot ? dot : Path + length, L".exe");
    return true;
}

void WriteError(const wchar_t* Program)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    const wchar_t* parts[] = {L"Cannot start ", Program, L".\r\n"};
    for (const wchar_t* part : parts)
        if (!WriteConsoleW(error, part, lstrlenW(part), &written, nullptr))
            for (const wchar_t* c = part; *c; ++c) {
                // A redirected stream gets the text as bytes; a path is rarely beyond ASCII.
                const char byte = *c < 128 ? static_cast<char>(*c) : '?';
                WriteFile(error, &byte, 1, &written, nullptr);
            }
}

} // namespace

int wmain()
{
    RestrictDllSearchToSystemFolder();
    static wchar_t program[MAX_PATH + 8];
    static wchar_t commandLine[MaxCommandLine + MAX_PATH + 8];
    if (!ProgramBeside(program, MAX_PATH + 4)) {
        WriteError(L"Vorlane.exe");
        return NotStarted;
    }
    const wchar_t* tail = ArgumentsTail(GetCommandLineW());
    if (lstrlenW(tail) >= static_cast<int>(MaxCommandLine)) {
        WriteError(program);
        return NotStarted;
    }
    // Its own name first: the program names itself as it was started.
    static wchar_t self[MAX_PATH + 8];
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH))
        lstrcpyW(self, program);
    lstrcpyW(commandLine, L"\"");
    lstrcatW(commandLine, self);
    lstrcatW(commandLine, L"\"");
    lstrcatW(commandLine, tail);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WriteError(program);
        return NotStarted;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = NotStarted;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}
