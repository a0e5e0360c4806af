#pragma once
// Who the program is, as the user, the shell and the registry see it.

// The program's name as shown to the user and the caption of every box.
inline constexpr const wchar_t* ProgramCaption = L"D10.3 Vorlane";
// The taskbar identity, also used for recent documents and jump lists.
inline constexpr const wchar_t* AppUserModelID = L"D101Vorlane";
// The program's key below HKEY_CURRENT_USER (and, for parked lists, below
// HKEY_LOCAL_MACHINE).
inline constexpr const wchar_t* VorlaneKey = L"Software\\D101Vorlane";
