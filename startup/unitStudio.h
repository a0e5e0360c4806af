#pragma once
// Where the served IDE (registry version "20.0") is installed and which of
// its personalities are present, the platform predicates, the two start
// gates, and starting or waiting for the IDE. The environment values are
// written once during start-up and read-only afterwards (tests may set them).
#include <windows.h>

#include <string>
#include <vector>

#include "common/unitUtils.h"

extern std::wstring StudioRootDir;   // without trailing delimiter; empty when not installed
extern std::wstring StudioBinDir;    // StudioRootDir + "\Bin"
extern std::wstring StudioBinPath;   // StudioBinDir + "\"
extern std::wstring StudioCommonDir; // common documents + "\RAD Studio\20.0"
extern bool DelphiPersonality;
extern bool CBuilderPersonality;

// The IDE's own registry key below HKEY_CURRENT_USER / HKEY_LOCAL_MACHINE:
// its installation data and the machine's plugin lists. The user's lists
// follow the shown environment (StudioUserKey).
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
// Starts bds.exe with "-p" + Personality, and "-r<Name>" while a
// non-default environment is shown.
void RunStudio(const std::wstring& Personality);
void RunDelphi();
void RunCBuilder();

// The IDE's registry environments. Started with -r<Name>, the IDE keeps the
// user's plugin lists under "Software\Embarcadero\<Name>\20.0" instead of
// the default environment's "BDS"; the machine's lists stay shared.
inline constexpr const wchar_t* DefaultStudioEnvironment = L"BDS";
inline constexpr const wchar_t* StudioEnvironmentSwitch = L"-r";
// The six user list keys an environment holds (switched off, switched on).
inline constexpr const wchar_t* StudioListKeyNames[] = {
    L"Disabled IDE Packages", L"Known IDE Packages", L"Disabled Packages",
    L"Known Packages",        L"Disabled Experts",   L"Experts",
};

// The environment whose user lists are shown and written; the default one
// unless the command line or the View menu chose another.
extern std::wstring StudioEnvironment;
bool IsDefaultStudioEnvironment(const std::wstring& Name);
bool IsDefaultStudioEnvironment();
// "Software\Embarcadero\<StudioEnvironment>\20.0".
std::wstring StudioUserKey();
std::wstring StudioUserKey(const std::wstring& Environment);
// Environment names are key names: they compare ignoring case.
bool SameStudioEnvironment(const std::wstring& Left, const std::wstring& Right);
// The environment of a key below some environment's "20.0" key (as
// StudioUserKey gives it); empty when the path is none of them.
std::wstring StudioEnvironmentOfKey(const std::wstring& Path);
// The IDE's switch for the shown environment ("-r<Name>"), empty for the
// default one.
std::wstring StudioEnvironmentParameter();

// The name of the first "-r<Name>" argument after the program's own name;
// empty when there is none (or only a bare "-r").
std::wstring ParseStudioEnvironment(const wchar_t* commandLine);
std::wstring ParseStudioEnvironment(const std::vector<std::wstring>& Arguments);
// True when Name can be a key name below "Software\Embarcadero": not empty,
// at most 255 characters (the registry's limit), no path delimiter.
bool IsValidStudioEnvironmentName(const std::wstring& Name);
// Whether the user has this environment: its "20.0" key holds at least one
// plugin list. The default environment always counts.
bool StudioEnvironmentExists(const std::wstring& Name);
// Every environment of the user: the default first, then the others by name.
std::vector<std::wstring> FindStudioEnvironments();
// The start gate for the shown environment: shows its own message when it
// answers false.
bool CheckStudioEnvironment();
std::wstring MissingEnvironmentText(const std::wstring& Name);
