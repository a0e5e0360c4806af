/*
 * Sets up the surroundings a start-up test needs and takes them down again in destructors, so a
 * failed test also cleans up. It lets the test exe play a second process: a static initialiser
 * looks at the command line before the tests start and, for the helper switch, runs a message
 * window until the process ends. That window writes each WM_COPYDATA it receives to a file, which
 * the testing process can read back. The waiting functions poll and pump messages in between, so
 * windows of the calling thread stay responsive.
 */
#include "helpers.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>

#include "support/standinProcesses.h"
#include "support/boxAnswer.h"
#include "support/studioScratch.h"
#include "startup/unitRegistry.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"

namespace startuptest {

namespace {

// The process id keeps apart test runs at the same time, the counter keeps apart names within one
// run, and the tick count helps when a process id comes round again. Process 4120 asking first for
// "aside" at tick 98765 gets "aside4120_1_98765".
std::wstring UniqueName(const wchar_t* prefix)
{
    static LONG counter = 0;
    wchar_t name[96];
    swprintf(name, 96, L"%ls%lu_%ld_%lu", prefix, GetCurrentProcessId(),
             InterlockedIncrement(&counter), GetTickCount());
    return name;
}

std::string ToUtf8(const std::wstring& text)
{
    // The first call only measures. The length is passed explicitly, so no terminator is counted
    // and the string ends exactly with the text; empty text gives size 0 and an empty result.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(),
                        size, nullptr, nullptr);
    return result;
}

// --- helper roles -----------------------------------------------------------

struct THelperState {
    LRESULT Reply = 0;
    std::wstring Record;
};
// Must stay above HelperRole: statics of one source file are initialised from top to bottom, and
// RunHelperRole already stores into this object during that phase. It is global because the window
// procedure has no parameter of its own for it.
THelperState HelperState;

LRESULT CALLBACK HelperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::wstring text;
        if (data->lpData) {
            auto* chars = static_cast<const wchar_t*>(data->lpData);
            // cbData counts bytes, so 10 bytes allow at most 5 characters. The loop also stops at
            // a terminator, but does not rely on the sender having included one.
            size_t limit = data->cbData / sizeof(wchar_t);
            for (size_t i = 0; i < limit && chars[i]; ++i)
                text += chars[i];
        }
        char head[96];
        // The text L"abcd" sent with its terminator, dwData 1 and wParam 0 is recorded as "1 10 0
        // 1|abcd".
        snprintf(head, sizeof(head), "%lu %lu %lu %d|", static_cast<unsigned long>(data->dwData),
                 static_cast<unsigned long>(data->cbData), static_cast<unsigned long>(wParam),
                 data->lpData ? 1 : 0);
        std::string line = head + ToUtf8(text) + "\n";
        // Opened for appending and closed again for each message, so the line is in the file
        // before the sender's SendMessage returns. Binary mode keeps the line end a single byte.
        FILE* file = _wfopen(HelperState.Record.c_str(), L"ab");
        if (file) {
            fwrite(line.data(), 1, line.size(), file);
            fclose(file);
        }
        return HelperState.Reply;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

[[noreturn]] void RunMainFormHelper(int count, wchar_t** arguments)
{
    // Program path, switch, reply and record file make four arguments.
    if (count < 4)
        ExitProcess(2);
    // Both are stored before the window exists, since the window procedure reads them as soon as a
    // message arrives.
    HelperState.Reply = _wtoi(arguments[2]);
    HelperState.Record = arguments[3];
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HelperWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = MainFormClassName;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, MainFormClassName, L"helper", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                  100, nullptr, nullptr, windowClass.hInstance, nullptr);
    // The value only has to differ from null, which is what GetPropW returns for a property that
    // is not there.
    SetPropW(window, ProgramWindowProperty, reinterpret_cast<HANDLE>(1));
    MSG message;
    // Zero means WM_QUIT, posted when the window is destroyed, and -1 means an error; both end the
    // loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    ExitProcess(0);
}

// Runs before the tests: this exe in one of its helper roles never returns.
bool RunHelperRole()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments && count > 1 && lstrcmpW(arguments[1], MainFormHelperSwitch) == 0)
        RunMainFormHelper(count, arguments);
    // The whole argument array is one block, freed in one call; LocalFree accepts null if the
    // parsing failed.
    LocalFree(arguments);
    return false;
}

// The variable exists for its initialiser, which runs before main. In a helper role that
// initialiser ends the process, so no test runs there.
[[maybe_unused]] const bool HelperRole = RunHelperRole();

// Carries the search conditions into the EnumWindows callback and the matches back out. An empty
// ClassName matches every class.
struct TFindWindow {
    DWORD ProcessId;
    std::wstring ClassName;
    bool VisibleOnly;
    std::vector<HWND> Found;
};

// Returns TRUE for matches too, because FALSE would stop the enumeration at the first one.
BOOL CALLBACK FindWindowsProc(HWND window, LPARAM data)
{
    auto* find = reinterpret_cast<TFindWindow*>(data);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != find->ProcessId || (find->VisibleOnly && !IsWindowVisible(window)))
        return TRUE;
    if (find->ClassName.empty() || find->ClassName == testsupport::ClassName(window))
        find->Found.push_back(window);
    return TRUE;
}

} // namespace

TKeyAside::TKeyAside(HKEY root, std::wstring subKey) : FRoot(root), FSubKey(std::move(subKey))
{
    if (KeyExists(FRoot, FSubKey)) {
        // The backup goes below HKEY_CURRENT_USER whatever the root is. With no key to begin with,
        // FMoved stays false and the destructor only deletes.
        FBackup = L"Software\\VorlaneTests\\" + UniqueName(L"aside");
        FMoved = RegMoveKey(FRoot, FSubKey, HKEY_CURRENT_USER, FBackup);
    }
}

TKeyAside::~TKeyAside()
{
    // The test's own key has to go first, so that the place is free when the original moves back.
    RegDeleteKeyTree(FRoot, FSubKey);
    if (FMoved)
        RegMoveKey(HKEY_CURRENT_USER, FBackup, FRoot, FSubKey);
}

TScratchKey::TScratchKey() : FPath(L"Software\\VorlaneTests\\" + UniqueName(L"scratch")) {}

TScratchKey::~TScratchKey()
{
    RegDeleteKeyTree(HKEY_CURRENT_USER, FPath);
}

bool KeyExists(HKEY root, const std::wstring& subKey)
{
    TRegKey key;
    // A key counts as existing when it can be opened for reading.
    return RegOpenKeyRead(root, subKey, key);
}

void SetValue(HKEY root, const std::wstring& subKey, const std::wstring& name, DWORD type,
              const void* data, DWORD size)
{
    TRegKey key;
    if (RegCreateKeyWrite(root, subKey, key))
        RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

void SetString(HKEY root, const std::wstring& subKey, const std::wstring& name,
               const std::wstring& value)
{
    SetValue(root, subKey, name, REG_SZ, value.c_str(),
             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool GetValue(HKEY root, const std::wstring& subKey, const std::wstring& name, DWORD& type,
              std::vector<BYTE>& data)
{
    TRegKey key;
    if (!RegOpenKeyRead(root, subKey, key))
        return false;
    DWORD size = 0;
    // Without a buffer this call yields the type and size only; the second call then fills a
    // buffer of exactly that size.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data.resize(size);
    return RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size) ==
           ERROR_SUCCESS;
}

TTempFolder::TTempFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns a path that ends in a backslash, so none is added.
    FPath = std::wstring(temp) + UniqueName(L"vorlane");
    CreateDirectoryW(FPath.c_str(), nullptr);
}

TTempFolder::~TTempFolder()
{
    testsupport::RemoveTree(FPath);
}

void WriteTextFile(const std::wstring& fileName, const std::string& content)
{
    FILE* file = _wfopen(fileName.c_str(), L"wb");
    // A file that cannot be opened, for example because its folder is missing, is passed over
    // silently; an existing one is replaced.
    if (!file)
        return;
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

std::string ReadTextFile(const std::wstring& fileName)
{
    std::string content;
    FILE* file = _wfopen(fileName.c_str(), L"rb");
    // A missing file reads the same as an empty one.
    if (!file)
        return content;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0)
        content.append(buffer, read);
    fclose(file);
    return content;
}

void MakeFolder(const std::wstring& path)
{
    // Creates missing parent folders as well.
    SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
}

TStudioSetup::TStudioSetup() : FStudioKey(HKEY_CURRENT_USER, StudioKey) {}

// Members go in reverse order: first the folder is deleted, then the user's own key is put back.
TStudioSetup::~TStudioSetup() = default;

void TStudioSetup::CreateKey()
{
    TRegKey key;
    RegCreateKeyWrite(HKEY_CURRENT_USER, StudioKey, key);
}

void TStudioSetup::SetRootDir(const std::wstring& value)
{
    SetString(HKEY_CURRENT_USER, StudioKey, L"RootDir", value);
}

void TStudioSetup::CreateBdsExe(const std::wstring& rootFolder)
{
    MakeFolder(rootFolder + L"\\Bin");
    // An empty file is enough to be found by name; it cannot be run.
    WriteTextFile(rootFolder + L"\\Bin\\bds.exe", "");
}

void TStudioSetup::SetPersonalities(const std::vector<std::wstring>& names)
{
    std::wstring key = std::wstring(StudioKey) + L"\\Personalities";
    TRegKey created;
    // Created up front so that the key is there even when the list of names is empty.
    RegCreateKeyWrite(HKEY_CURRENT_USER, key, created);
    for (const std::wstring& name : names)
        SetString(HKEY_CURRENT_USER, key, name, L"");
}

TStudioValues::TStudioValues()
{
    DoneStudio();
}

TStudioValues::~TStudioValues()
{
    DoneStudio();
}

std::wstring TestExePath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring ProgramExePath()
{
    return testsupport::ProductExePath();
}

TChildProcess::TChildProcess(const std::wstring& program, const std::wstring& commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into the command line, so it gets a copy it can change.
    std::wstring line = commandLine;
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &FInfo))
        FInfo = PROCESS_INFORMATION{};
}

TChildProcess::~TChildProcess()
{
    if (!FInfo.hProcess)
        return;
    // A wait of zero just asks whether the process still runs. Termination finishes later than the
    // call, hence the second wait, limited to five seconds.
    if (WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(FInfo.hProcess, 1);
        WaitForSingleObject(FInfo.hProcess, 5000);
    }
    CloseHandle(FInfo.hThread);
    CloseHandle(FInfo.hProcess);
}

bool TChildProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode)
{
    if (!FInfo.hProcess)
        return false;
    DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 4294967290 to 10 is 16
        // ms. Each round waits only for what is left, so after 1200 of 5000 ms it is 3800. A
        // timeout of zero returns false without looking at the process.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        DWORD result = MsgWaitForMultipleObjects(1, &FInfo.hProcess, FALSE, timeoutMs - elapsed,
                                                 QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            break;
        // Reached when messages woke the wait. They are handled here and the loop waits on;
        // exitCode is left alone until the process has ended.
        PumpMessages(0);
    }
    return GetExitCodeProcess(FInfo.hProcess, &exitCode) != FALSE;
}

std::vector<HWND> VisibleTopLevelWindows(DWORD processId)
{
    TFindWindow find{processId, L"", true, {}};
    EnumWindows(FindWindowsProc, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

HWND WaitForWindow(DWORD processId, const std::wstring& className, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    do {
        // Hidden windows count too. The search runs before the time check, so even a timeout of
        // zero looks once.
        TFindWindow find{processId, className, false, {}};
        EnumWindows(FindWindowsProc, reinterpret_cast<LPARAM>(&find));
        if (!find.Found.empty())
            return find.Found.front();
        PumpMessages(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

HWND WaitForProgramWindow(DWORD processId, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    do {
        TFindWindow find{processId, MainFormClassName, false, {}};
        EnumWindows(FindWindowsProc, reinterpret_cast<LPARAM>(&find));
        // A window of the right class may not carry its marker yet. It is passed over and looked
        // at again in the next round.
        for (HWND window : find.Found)
            if (IsProgramWindow(window))
                return window;
        PumpMessages(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

void PumpMessages(DWORD ms)
{
    DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Waits up to 10 ms or until input arrives, which avoids a busy loop. With ms at 0 this is
        // skipped and the queue is emptied just once.
        if (ms)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

std::wstring Quote(const std::wstring& argument)
{
    return L"\"" + argument + L"\"";
}

} // namespace startuptest
