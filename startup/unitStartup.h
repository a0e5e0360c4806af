#pragma once
// The first logic of a start: the instance marker, the plugin list file named
// on the command line, the two start-up switches and the hand-over of the
// start to a running instance.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/unitHandles.h"
#include "common/unitIdentity.h"

// The start-up switches, stored unchanged as the 8-byte REG_BINARY value
// "Startup" under HKEY_CURRENT_USER "Software\D101Vorlane". Kept outside the
// options because they are needed before the options exist.
struct TStartupSettings {
    uint32_t ShowSplashScreen = 0;  // non-zero: show the splash screen at start
    uint32_t MultipleInstances = 0; // non-zero: never hand a start over
};
static_assert(sizeof(TStartupSettings) == 8, "stored byte for byte");

// The program-wide record (the options read and set it in memory).
extern TStartupSettings StartupSettings;

// True when no other instance was running at start; fixed for the run.
extern bool FirstInstance;

// The plugin list file named on the command line: points into
// CmdLineFileBuffer, or is null when none was named.
constexpr int CmdLineFileBufferLength = 261; // 259 characters, the zero, one spare
extern wchar_t CmdLineFileBuffer[CmdLineFileBufferLength];
extern const wchar_t* CmdLineFile;

inline constexpr const wchar_t* StartupValueName = L"Startup";
// The instance marker: a named 4-byte paging-file mapping that exists as long
// as any instance runs.
inline constexpr const wchar_t* InstanceMarkerName = L"{1301A5D8-FA29-41BA-8DE9-D68914DD4E01}";
// The window marker: the main window's class and its property (value 1).
inline constexpr const wchar_t* MainFormClassName = L"TMainForm";
inline constexpr const wchar_t* ProgramWindowProperty = L"D10.3 Vorlane";

void ReadStartupSettings();
void WriteStartupSettings();

// The window marker test: class "TMainForm" and the property present.
bool IsProgramWindow(HWND window);

// How long a running instance may take to answer the hand-over request
// before the start goes on without it.
inline constexpr UINT HandOverTimeoutMs = 3000;

// A running main window's replies to the hand-over request: declined (the
// start goes on with a window of its own, as for another IDE environment),
// taken over (the running window shows or opens the file), or refused for
// now (it is still starting or a dialog of it is open: a window of its own
// would show the same lists, so the start ends with a message).
inline constexpr LRESULT HandOverDeclined = 0;
inline constexpr LRESULT HandOverTaken = 1;
inline constexpr LRESULT HandOverRefused = 2;

enum class THandOverResult { Declined, Taken, Refused };

// Sends the hand-over request (WM_COPYDATA with the command-line file) to
// every running main window until one takes it or refuses it. A window that
// does not answer within TimeoutMs (or is hung) counts as declining.
THandOverResult OfferToInstance(UINT TimeoutMs = HandOverTimeoutMs);
// True when a running window took the start over.
bool HandOverToInstance(UINT TimeoutMs = HandOverTimeoutMs);

// What the start says when a running window refused its file for now.
std::wstring HandOverRefusedText();
// The command-line file made absolute here, for a window that runs in
// another current folder; left as typed when it cannot be.
void ExpandCmdLineFile();

// Takes the first argument after the program's own name that begins with
// neither '-' nor '/' as CmdLineFile (cut to 259 characters); none otherwise.
void ParseCmdLineFile(const wchar_t* commandLine);
void ParseCmdLineFile(const std::vector<std::wstring>& Arguments);

// Owns the instance marker's handle for the whole run.
class TInstanceMarker : public TOwnedKernelHandle {
public:
    // Creates (or opens) the marker; false when that failed. Sets
    // FirstInstance from whether it already existed.
    bool Create();
};

// The start-up check: marker, command line (file and "-r<Name>"
// environment), switches, hand-over. Answers
// false when the program must end at once with exit code 0 (the marker could
// not be created, or a running instance took the start over). Arguments:
// the command line's, split by the caller; without them the process's own.
bool StartupCheck(TInstanceMarker& marker, const std::vector<std::wstring>& Arguments);
bool StartupCheck(TInstanceMarker& marker);
