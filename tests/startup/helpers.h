#pragma once
// Helpers of the start-up tests: registry keys set up and removed around a
// test, temporary folders, and second processes (this test exe in a helper
// role, or the program itself).
#include <windows.h>

#include <string>
#include <vector>

namespace startuptest {

// Keeps a registry key out of the way for the lifetime of the object: an
// existing key is moved aside and put back afterwards, and whatever the test
// made there is deleted.
class TKeyAside {
public:
    TKeyAside(HKEY root, std::wstring subKey);
    TKeyAside(const TKeyAside&) = delete;
    TKeyAside& operator=(const TKeyAside&) = delete;
    ~TKeyAside();

private:
    HKEY FRoot;
    std::wstring FSubKey;
    std::wstring FBackup;
    bool FMoved = false;
};

// A fresh key below HKEY_CURRENT_USER "Software\VorlaneTests", deleted afterwards.
class TScratchKey {
public:
    TScratchKey();
    TScratchKey(const TScratchKey&) = delete;
    TScratchKey& operator=(const TScratchKey&) = delete;
    ~TScratchKey();
    const std::wstring& Path() const { return FPath; }
    std::wstring Sub(const std::wstring& name) const { return FPath + L"\\" + name; }

private:
    std::wstring FPath;
};

bool KeyExists(HKEY root, const std::wstring& subKey);
void SetString(HKEY root, const std::wstring& subKey, const std::wstring& name,
               const std::wstring& value);
void SetValue(HKEY root, const std::wstring& subKey, const std::wstring& name, DWORD type,
              const void* data, DWORD size);
// The value's type and bytes; false when it does not exist.
bool GetValue(HKEY root, const std::wstring& subKey, const std::wstring& name, DWORD& type,
              std::vector<BYTE>& data);

// A fresh folder below the temporary folder, deleted with all its content.
class TTempFolder {
public:
    TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    ~TTempFolder();
    const std::wstring& Path() const { return FPath; }
    std::wstring File(const std::wstring& name) const { return FPath + L"\\" + name; }

private:
    std::wstring FPath;
};

void WriteTextFile(const std::wstring& fileName, const std::string& content);
std::string ReadTextFile(const std::wstring& fileName);
void MakeFolder(const std::wstring& path);

// The IDE registration of the current user set up for a test: the key
// "Software\Embarcadero\BDS\20.0" with "RootDir" = rootDirValue (nothing
// when empty) and, optionally, a file "Bin\bds.exe" below rootFolder.
class TStudioSetup {
public:
    TStudioSetup();
    ~TStudioSetup();
    TStudioSetup(const TStudioSetup&) = delete;
    TStudioSetup& operator=(const TStudioSetup&) = delete;

    void CreateKey();
    void SetRootDir(const std::wstring& value);
    void CreateBdsExe(const std::wstring& rootFolder);
    void SetPersonalities(const std::vector<std::wstring>& names);
    const std::wstring& Root() const { return FFolder.Path(); }

private:
    TKeyAside FStudioKey;
    TTempFolder FFolder;
};

// Clears the IDE's environment values before and after a test, so that what
// one test set never reaches another.
class TStudioValues {
public:
    TStudioValues();
    ~TStudioValues();
    TStudioValues(const TStudioValues&) = delete;
    TStudioValues& operator=(const TStudioValues&) = delete;
};

// This test exe's own path, and the program's (build/Vorlane.exe).
std::wstring TestExePath();
std::wstring ProgramExePath();

// A started process, ended (if still running) and closed with the object.
class TChildProcess {
public:
    // commandLine is the full command line, program path included.
    TChildProcess(const std::wstring& program, const std::wstring& commandLine);
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess();

    bool Started() const { return FInfo.hProcess != nullptr; }
    DWORD Id() const { return FInfo.dwProcessId; }
    // Waits (pumping this thread's messages) for the end; false on timeout.
    bool WaitForExit(DWORD timeoutMs, DWORD& exitCode);

private:
    PROCESS_INFORMATION FInfo{};
};

// The visible top-level windows of a process.
std::vector<HWND> VisibleTopLevelWindows(DWORD processId);
// Waits (pumping messages) until the process shows a top-level window of the
// class; null on timeout.
HWND WaitForWindow(DWORD processId, const std::wstring& className, DWORD timeoutMs);
// The first main window of that process that carries the window marker (the
// marker is set just after the window is created).
HWND WaitForProgramWindow(DWORD processId, DWORD timeoutMs);
// Pumps this thread's messages for a while (lets other threads' windows run).
void PumpMessages(DWORD ms);

// Quotes an argument for a command line.
std::wstring Quote(const std::wstring& argument);

// The helper roles of this test exe, chosen by its first argument.
// "--helper=mainform REPLY RECORD": a "TMainForm" window with the program's
// window property that answers WM_COPYDATA with REPLY and appends what it got
// to the file RECORD (one line: dwData cbData wParam hasData text).
constexpr const wchar_t* MainFormHelperSwitch = L"--helper=mainform";

} // namespace startuptest
