#pragma once
// The program's own settings key (HKEY_CURRENT_USER) and the stored value
// forms: checked values (CRC-32 + payload) and plain fixed-size records.
// Storage failures are silent by design: callers keep their defaults.
#include "settings/unitStreams.h"
#include "startup/unitRegistry.h"
#include "startup/unitStartup.h"

#include <windows.h>

#include <string>

// "Software\D101Vorlane" below HKEY_CURRENT_USER.
inline constexpr const wchar_t* SettingsKeyName = VorlaneKey;

// Opens the settings key for reading; false when it does not exist.
bool OpenSettingsKey(TRegKey& Key);
// Opens or creates the settings key for writing.
bool CreateSettingsKey(TRegKey& Key);

// Reads a checked value and runs Reader over its payload (see
// ParseCheckedData). False when the value is missing, 4 bytes or shorter,
// unreadable, fails its CRC, or Reader rejects it.
bool LoadCheckedValue(HKEY Key, const std::wstring& ValueName, const TStreamReader& Reader);
// Stores Writer's payload as a checked REG_BINARY value; the write's result
// is not checked (settings storage fails silently).
void SaveCheckedValue(HKEY Key, const std::wstring& ValueName, const TStreamWriter& Writer);

// A fixed-size record stored as plain REG_BINARY. A shorter stored value
// fills the leading bytes and succeeds (older, shorter layouts); a longer one
// leaves Buffer untouched and fails.
bool ReadBinaryValue(HKEY Key, const std::wstring& ValueName, void* Buffer, DWORD Size);
void WriteBinaryValue(HKEY Key, const std::wstring& ValueName, const void* Buffer, DWORD Size);

// The whole data of a value, whatever its type; false when missing.
bool ReadValueBytes(HKEY Key, const std::wstring& ValueName, TBytes& Data);
