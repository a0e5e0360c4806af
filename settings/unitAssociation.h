#pragma once
// The ".vorpl" file type association: plugin list files open in this copy of
// the program from the shell. It is registered for the current user only
// (HKEY_CURRENT_USER "Software\Classes"), which needs no administrator
// rights, and read back through the merged class view the shell itself uses.
// Nothing of it is stored in the program's own settings. Another program's
// default for ".vorpl" is kept aside while this one holds it and put back
// when it is switched off.
#include <string>

inline constexpr const wchar_t* PluginListExtensionKey = L".vorpl";
inline constexpr const wchar_t* PluginListProgId = L"Vorlane.PluginList";
inline constexpr const wchar_t* PluginListTypeName = L"RAD Studio Plugin List";
inline constexpr const wchar_t* OpenWithProgidsKey = L"OpenWithProgids";
inline constexpr const wchar_t* OpenWithProgidsValue = L"D101Vorlane";
// Below ".vorpl": the default it had before this program took it.
inline constexpr const wchar_t* PreviousDefaultValue = L"D101Vorlane.PreviousDefault";
// Where the current user's class registrations live.
inline constexpr const wchar_t* UserClassesKey = L"Software\\Classes";


// The Index-th argument (from 0) of a command line split by the shell's
// rules; empty when the split fails or there is no such argument.
std::wstring GetCommandLineArg(const std::wstring& CommandLine, int Index);

// True exactly when ".vorpl" names the program's class and the class's open
// command starts this program file (names compared without case).
bool AssociationExists(const std::wstring& ExePath);
// Registers the class and the extension for ExePath, or removes what the
// program registered, leaving other programs' entries under ".vorpl" alone.
// The shell is told of the change either way. False when the association
// does not read as asked afterwards (a machine-wide one that only an
// administrator can remove).
bool WriteAssociation(bool Value, const std::wstring& ExePath);
