#pragma once
// The sizes the user left the resizable dialogs at, so that each opens as
// large as it was last: the checked value "DialogSizes" in the settings
// key, Int32 version (1), Int32 count, then per dialog its window class name
// (a stored string) and its client width and height at 96 DPI (Int32 each).
// A later version may append to the value; this one reads what it knows.
#include <windows.h>

#include <string>

inline constexpr const wchar_t* DialogSizesValueName = L"DialogSizes";

// False when none is stored for the dialog (or the value cannot be read).
bool ReadDialogSize(const std::wstring& Name, SIZE& Size);
// Keeps the others; writes only when the size differs from the stored one.
void WriteDialogSize(const std::wstring& Name, SIZE Size);
