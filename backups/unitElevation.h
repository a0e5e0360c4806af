#pragma once
// The machine's plugin lists for a user without administrator rights: the
// steps below HKEY_LOCAL_MACHINE that this program may not write are
// handed, as a plan file, to a copy of the program started as
// administrator, which carries them out and nothing else (it never writes
// below HKEY_CURRENT_USER, which may be another account's when another
// administrator elevates) and leaves its result in a file beside the plan.
// Both files live in a folder of their own that only the user (and the
// administrators) may open, and go afterwards (backups/unitElevationFolder.h).
// A restore's plan is shown in the copy's own window before it writes.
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
inline constexpr const wchar_t* MachineKeysTooDeepNote =
    L"A machine-wide list key holds keys nested deeper than this program reads: the changes to machine-wide "
    L"entries were not applied.";
inline constexpr const wchar_t* RestoreCancelledNote =
    L"The restore as administrator was cancelled: the machine-wide keys were not restored.";
inline constexpr const wchar_t* NoElevatedResultNote =
    L"The program running as administrator did not report back: the changes to machine-wide entries may not "
    L"have been applied.";
// The text for a start that failed for another reason: the system's text follows.
inline constexpr const wchar_t* ElevationFailedNote =
    L"The program could not be started as administrator: ";
inline constexpr const wchar_t* NoLocalFolderNote =
    L"The program could not be started as administrator: this user has no local application data folder for "
    L"its plan.";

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
    // the user declined). Owner: the window the consent prompt belongs to.
    std::function<HANDLE(const std::wstring& Program, const std::wstring& Parameters, HWND Owner, DWORD& Error)>
        Start;
};
extern TElevationHooks ElevationHooks;
HANDLE ShellStartElevated(const std::wstring& Program, const std::wstring& Parameters, HWND Owner, DWORD& Error);

// Fills the save hook that carries out a plan's denied steps as administrator.
void InstallElevation(TPluginsHooks& Hooks);
// Carries out the plan's denied steps through the copy and waits for it:
// the consent prompt belongs to the main window, the program's windows are
// disabled and nothing but their painting is handled until the copy has
// ended (the hourglass shown). The copy checks the machine keys against
// the state after this process's own machine steps. The entries of the
// steps that did not land go into the report, with a note when none was tried.
void CarryOutDeniedStepsElevated(const TRegistryPlan& Plan, TSaveReport& Report);
// Whether a plan hands steps to the copy: it has steps this process may not
// write, and the caller let it.
bool HandsStepsToCopy(const TRegistryPlan& Plan);
// Restores the machine's keys of a backup through the copy: answers the
// keys not restored (full names); Note tells why when none was tried.
std::vector<std::wstring> RestoreMachineKeysElevated(const TBackup& Backup, std::wstring& Note);

// The copy's side (backups/unitElevatedCopy.cpp): works only in the
// calling user's own Elevation folder, creates the result there new, reads
// the plan, checks that it only touches the machine's list keys and that
// they still hold what the plan was made from, shows a restore in its own
// window ("Restore", "Cancel") before writing it, carries the plan out and
// writes the result. Answers the exit code: 0 every step landed, 1 some did
// not, 2 nothing was done (and without its folder or with a result file
// already there, no result is written).
int RunMachinePlanFile(const std::wstring& PlanFile, const std::wstring& ResultFile);

// Whether a plan only touches the machine's list keys: keys moved from the
// IDE's place to their own parking place, values deleted from a parking
// key or one personality below it, backups of the machine's list keys.
bool MachinePlanInBounds(const TMachinePlan& Plan);
