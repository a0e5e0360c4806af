#include "cli/unitConsole.h"

#include <climits>

namespace {

// A program of the GUI subsystem has no console of its own; the one of the
// process that started it (a command prompt) is borrowed once for both streams.
bool AttachParentConsole()
{
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE ||
                                 GetLastError() == ERROR_ACCESS_DENIED; // already attached
    return attached;
}

bool IsConsole(HANDLE Handle)
{
    DWORD mode = 0;
    return GetConsoleMode(Handle, &mode) != FALSE;
}

} // namespace

bool IsUsableHandle(HANDLE Handle)
{
    return Handle && Handle != INVALID_HANDLE_VALUE && GetFileType(Handle) != FILE_TYPE_UNKNOWN;
}

std::string Utf8Text(const std::wstring& Text)
{
    if (Text.empty() || Text.size() > INT_MAX / 4)
        return {};
    const int length = static_cast<int>(Text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

TConsoleStream::TConsoleStream(DWORD StandardHandle) : FStandardHandle(StandardHandle) {}

HANDLE TConsoleStream::Target()
{
    if (FResolved)
        return FHandle;
    FResolved = true;
    // Redirected by the caller (a script, a test): those handles win.
    if (HANDLE inherited = GetStdHandle(FStandardHandle); IsUsableHandle(inherited)) {
        FHandle = inherited;
        return FHandle;
    }
    if (!AttachParentConsole())
        return nullptr;
    FConsole.Reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
    FHandle = FConsole ? FConsole.Get() : nullptr;
    return FHandle;
}

bool TConsoleStream::Write(const std::wstring& Text)
{
    HANDLE target = Target();
    if (!target)
        return false;
    if (Text.empty())
        return true;
    if (IsConsole(target)) {
        DWORD written = 0;
        return WriteConsoleW(target, Text.c_str(), static_cast<DWORD>(Text.size()), &written, nullptr) != FALSE;
    }
    const std::string bytes = Utf8Text(Text);
    DWORD written = 0;
    return WriteFile(target, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE &&
           written == bytes.size();
}
