#pragma once
// The real main window in this process under Xvfb, and the program itself
// (build/Vorlane.exe) as further processes, on a stand-in installation of
// the IDE. The IDE's plugin lists, the program's options and its start-up
// switches are cleared before and after each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "standin/layout.h"
#include "support/studioScratch.h"
#include "support/testOptions.h"
#include "ui/formMain.h"

namespace traytest {

// Long enough for a slow start under Wine; only a hang comes near it.
constexpr DWORD Patience = 30000;

// Handles this thread's messages for a while.
void PumpFor(DWORD Ms);
// Pumps until Done answers true or the patience runs out; answers Done().
template <class TDone>
bool PumpUntil(TDone Done, DWORD Ms = Patience)
{
    const DWORD start = GetTickCount();
    while (!Done()) {
        if (GetTickCount() - start >= Ms)
            return Done();
        PumpFor(10);
    }
    return true;
}

// The program started as a process of its own, ended with the object if
// still running.
class TProgram {
public:
    // Arguments follow the program's quoted path on the command line.
    explicit TProgram(const std::wstring& Arguments = L"");
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    bool Started() const { return FInfo.hProcess != nullptr; }
    DWORD Id() const { return FInfo.dwProcessId; }
    HANDLE Process() const { return FInfo.hProcess; }
    HANDLE MainThread() const { return FInfo.hThread; }
    // Its main window (found by the window marker, shown or not), or null.
    HWND MainWindow() const;
    HWND WaitForMainWindow(bool Visible) const;
    // Its first visible top-level window of the class, or null.
    HWND Window(const wchar_t* ClassName) const;
    HWND WaitForWindow(const wchar_t* ClassName) const;
    // Waits (pumping) for the end; false on time-out.
    bool WaitForExit(DWORD& ExitCode, DWORD Ms = Patience) const;
    // Whether the process still runs.
    bool Running() const;

private:
    PROCESS_INFORMATION FInfo{};
};

// Clicks a button of a box of another process and waits until it is gone.
void AnswerBox(HWND Box, int ButtonId);
// A message box's text (its static 65535) without asking its thread.
std::wstring BoxText(HWND Box);

class TrayFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void Add(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                    const std::wstring& Data);
    void CreateMainForm();
    void DestroyMainForm();
    TMainForm& Form() { return *FForm; }
    // A check box change the way the list view reports a click on it.
    void ToggleByUser(int Item);
    // The options of the next program start (stored now).
    static void StoreOptions();
    // The start-up switches of the next program start (stored now).
    static void StoreStartupSwitches(bool Splash, bool MultipleInstances);
    // A plugin list file with one entry, written by the model.
    std::wstring MakePluginListFile(const std::wstring& Name);
    const std::wstring& Scratch() const { return FScratch; }

private:
    testsupport::TSavedStudioEnvironment FSavedEnvironment;
    std::wstring FScratch;
    std::unique_ptr<standin::Installation> FInstallation;
    std::unique_ptr<testsupport::TTestOptions> FOptions;
    TFormPtr<TMainForm> FForm;
};

} // namespace traytest
