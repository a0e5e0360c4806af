#pragma once
// Where the served IDE (registry version "20.0") is installed and which of
// its personalities are present. Written once during start-up, read-only
// afterwards (tests may set them directly).
#include <string>

extern std::wstring StudioRootDir;   // without trailing delimiter; empty when not installed
extern std::wstring StudioBinDir;    // StudioRootDir + "\Bin"
extern std::wstring StudioBinPath;   // StudioBinDir + "\"
extern std::wstring StudioCommonDir; // common documents + "\RAD Studio\20.0"
extern bool DelphiPersonality;
extern bool CBuilderPersonality;

// The IDE's own registry key below HKEY_CURRENT_USER / HKEY_LOCAL_MACHINE.
inline constexpr const wchar_t* StudioKey = L"Software\\Embarcadero\\BDS\\20.0";
