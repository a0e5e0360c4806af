// A version.dll as someone would plant it beside the program: it answers
// the functions the program used to import, wrongly, and writes each file
// it is asked about as a line into a file beside itself
// ("version.dll.asked"). Built without the system's declarations of them
// (WIN32_LEAN_AND_MEAN leaves out winver.h), exported under their plain names.
#include <windows.h>

#include <string>

namespace {

HINSTANCE Self = nullptr;

void NoteAsked(LPCWSTR FileName)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(Self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !FileName)
        return;
    const std::wstring log = std::wstring(path, length) + L".asked";
    const HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::wstring line = std::wstring(FileName) + L"\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID)
{
    if (Reason == DLL_PROCESS_ATTACH)
        Self = Instance;
    return TRUE;
}

__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR FileName, LPDWORD)
{
    NoteAsked(FileName);
    return 0;
}

__declspec(dllexport) BOOL WINAPI GetFileVersionInfoW(LPCWSTR FileName, DWORD, DWORD, LPVOID)
{
    NoteAsked(FileName);
    return FALSE;
}

__declspec(dllexport) BOOL WINAPI VerQueryValueW(LPCVOID, LPCWSTR, LPVOID*, PUINT)
{
    return FALSE;
}

} // extern "C"
