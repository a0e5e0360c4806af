#pragma once
// Where the served IDE (registry version "20.0") is installed and which of
// its personalities are present, the platform predicates, the two start
// gates, and starting or waiting for the IDE. The environment values are
// written once during start-up and read-only afterwards (tests may set them).
#include <windows.h>

#include <string>

#include "common/unitUtils.h"

extern std::wstring StudioRootDir;   // without trailing delimiter; empty when not installed
extern std::wstring StudioBinDir;    // StudioRootDir + "\Bin"
extern std::wstring StudioBinPath;   // StudioBinDir + "\"
extern std::wstring StudioCommonDir; // common documents + "\RAD Studio\20.0"
extern bool DelphiPersonality;
extern bool CBuilderPersonality;

// The IDE's own registry key below HKEY_CURRENT_USER / HKEY_LOCAL_MACHINE.
inline constexpr const wchar_t* StudioKey = L"Software\\Embarcadero\\BDS\\20.0";
inline constexpr const wchar_t* StudioVersion = L"20.0";
inline constexpr const wchar_t* StudioExeName = L"bds.exe";
// The IDE main window's class, by which a running IDE is recognised.
inline constexpr const wchar_t* StudioWindowClass = L"TAppBuilder";


// Reads "RootDir" and checks for "Bin\bds.exe" below it; fills StudioRootDir.
bool LoadStudioRootDir();
// Fills DelphiPersonality and CBuilderPersonality from "Personalities".
void LoadPersonalities();
// The studio unit's initialisation: clears the values, then LoadStudioRootDir
// and, when found, LoadPersonalities and the derived paths.
void InitStudio();
// The studio unit's finalisation: clears the values.
void DoneStudio();

// The start gates: each shows its own message when it answers false.
bool CheckWindowsVersion();
bool CheckStudioInstalled();

// IDE launching.
bool IsStudioRunning();
// True when the user cancelled while an IDE still runs; false when none runs
// (any more).
bool WaitForStudioClosed();
void RunStudio(const std::wstring& Personality);
void RunDelphi();
void RunCBuilder();
