#pragma once
// The machine's plugin lists for a user without administrator rights: the
// steps below HKEY_LOCAL_MACHINE that this program may not write are
// handed, as a plan file, to a copy of the program started as
// administrator, which carries them out and nothing else (it never writes
// below HKEY_CURRENT_USER, which may be another account's when another
// administrator elevates) and leaves its result in a file beside the plan.
// Both files live in a folder of their own that only the user (and the
// administrators) may open, and go afterwards.
#include "backups/unitBackupFormat.h"
#include "backups/unitMachinePlanFormat.h"
#include "plugins/unitPlugins.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The switch the copy is started with: "/machineplan <plan> <result>".
inline constexpr const wchar_t* MachinePlanSwitch = L"/machineplan";

// The notes a save report starts with when the copy did not do the work.
inline constexpr const wchar_t* ElevationDeclinedNote =
    L"Administrator rights were not given: the changes to machine-wide entries were not applied.";
inline constexpr const wchar_t* MachineKeysChangedNote =
    L"The machine-wide lists were changed by someone else meanwhile: the changes to machine-wide entries were "
    L"not applied.";
inline constexpr const wchar_t* NoElevatedResultNote =
    L"The program running as administrator did not report back: the changes to machine-wide entries may not "
    L"have been applied.";
// The text for a start that failed for another reason: the system's text follows.
inline constexpr const wchar_t* ElevationFailedNote =
    L"The program could not be started as administrator: ";

// Asked when a restore could not write machine keys; their names, a line
// each, and the question follow.
inline constexpr const wchar_t* MachineRestoreQuestion =
    L"These machine-wide keys can only be written with administrator rights:\r\n";

// The start of the copy: the shell's "runas" by default; tests name the
// program (the test process is not it) or let the start fail.
struct TElevationHooks {
    // Empty: this program's own file.
    std::wstring Program;
    // The process to wait for, or null with Error set (ERROR_CANCELLED when
    // the user declined).
    std::function<HANDLE(const std::wstring& Program, const std::wstring& Parameters, DWORD& Error)> Start;
};
extern TElevationHooks ElevationHooks;
HANDLE ShellStartElevated(const std::wstring& Program, const std::wstring& Parameters, DWORD& Error);

// Fills the save hook that carries out a plan's denied steps as administrator.
void InstallElevation(TPluginsHooks& Hooks);
// Carries out the plan's denied steps through the copy and waits for it
// (the active window disabled, the hourglass shown); the entries of the
// steps that did not land go into the report, with a note when none was tried.
void CarryOutDeniedStepsElevated(const TRegistryPlan& Plan, TSaveReport& Report);
// Restores the machine's keys of a backup through the copy: answers the
// keys not restored (full names); Note tells why when none was tried.
std::vector<std::wstring> RestoreMachineKeysElevated(const TBackup& Backup, std::wstring& Note);

// The copy's side: reads the plan, checks that it only touches the
// machine's list keys and that they still hold what the plan was made
// from, carries it out and writes the result. Answers the exit code: 0
// every step landed, 1 some did not, 2 nothing was done.
int RunMachinePlanFile(const std::wstring& PlanFile, const std::wstring& ResultFile);

// Whether a plan only touches the machine's list keys: keys moved from the
// IDE's place to their own parking place, values deleted from a parking
// key or one personality below it, backups of the machine's list keys.
bool MachinePlanInBounds(const TMachinePlan& Plan);
