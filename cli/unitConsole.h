#pragma once
// Standard output and standard error for a program built for the GUI
// subsystem, which Windows starts without a console: the handles it was
// given when its caller redirected them, else the console of the process
// that started it, attached on first use. Text goes to a console as UTF-16
// and to a file or pipe as UTF-8.
#include <windows.h>

#include <string>

#include "common/unitHandles.h"

class TConsoleStream {
public:
    // StandardHandle: STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
    explicit TConsoleStream(DWORD StandardHandle);
    TConsoleStream(const TConsoleStream&) = delete;
    TConsoleStream& operator=(const TConsoleStream&) = delete;

    // False when there is nowhere to write or the write failed.
    bool Write(const std::wstring& Text);

private:
    HANDLE Target();

    DWORD FStandardHandle;
    bool FResolved = false;
    HANDLE FHandle = nullptr;
    // The parent's console, opened here when no handle was inherited.
    TOwnedFile FConsole;
};

// Whether a handle leads somewhere: a file, a pipe or a console.
bool IsUsableHandle(HANDLE Handle);
// The text as UTF-8 bytes.
std::string Utf8Text(const std::wstring& Text);
