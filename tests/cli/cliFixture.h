#pragma once
// The program's commands run as a script runs them: the real exe started
// as a child process with its standard output and error redirected to
// files, on a stand-in installation in a scratch folder with a second
// environment ("Client") beside the default one. The IDE's lists of both
// hives, the program's parking keys and the environment are cleared before
// and after each test.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/sharedTextPrint.h"
#include "common/unitIdentity.h"
#include "standin/layout.h"

inline const std::wstring ClientEnvironment = L"Client";

struct TRun {
    DWORD ExitCode = 0xFFFFFFFF;
    std::wstring Out;
    std::wstring Err;
};

// Every value below a key, its sub-keys included, as "sub\key|name" -> data.
using TKeyDump = std::map<std::wstring, std::wstring>;

class CliTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs build\Vorlane.exe with the arguments (after its own name).
    TRun Run(const std::wstring& Arguments) { return RunProgram(ProductPath(), Arguments); }
    // The same through the console companion beside it, build\Vorlane.com.
    TRun RunConsole(const std::wstring& Arguments) { return RunProgram(ConsolePath(), Arguments); }

    // An entry of the default environment's user list, the machine's list,
    // or the Client environment's user list.
    static void AddUser(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                        const std::wstring& Data);
    static void AddMachine(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                           const std::wstring& Data);
    static void AddClient(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                          const std::wstring& Data);

    // The six user lists of an environment (key path below HKCU).
    static TKeyDump UserLists(const std::wstring& EnvironmentKey);
    static TKeyDump DefaultLists() { return UserLists(L"Software\\Embarcadero\\BDS\\20.0"); }
    static TKeyDump ClientLists() { return UserLists(standin::EnvironmentKeyPath(ClientEnvironment)); }
    // The machine's six lists where the IDE reads them, and where this
    // program parks them (key path below HKLM).
    static TKeyDump MachineLists() { return ListsBelow(HKEY_LOCAL_MACHINE, standin::StudioKeyPath); }
    static TKeyDump ParkedLists() { return ListsBelow(HKEY_LOCAL_MACHINE, VorlaneKey); }

    const std::wstring& Scratch() const { return FScratch; }
    const standin::Installation& Installation() const { return *FInstallation; }

    static std::wstring ProductPath();
    static std::wstring ConsolePath();
    // Runs a program (a copy of the product elsewhere) as Run does.
    TRun RunProgram(const std::wstring& Program, const std::wstring& Arguments);
    // Called with each program's process once it started, before the wait
    // for its end (to answer its window).
    std::function<void(HANDLE Process)> WhileRunning;

private:
    static TKeyDump ListsBelow(HKEY Root, const std::wstring& Path);

    std::wstring FScratch;
    std::unique_ptr<standin::Installation> FInstallation;
};

// Lines without their CR LF; a last line without a break counts too.
std::vector<std::wstring> Lines(const std::wstring& Text);
std::wstring ReadUtf8File(const std::wstring& Path);
