#pragma once
// Small utilities shared by every subsystem.
#include <string>

// True when the 32-bit program runs on 64-bit Windows (WOW64); set once at start.
extern bool IsWow64Flag;
// The Program Files folder (CSIDL_PROGRAM_FILES) without trailing delimiter.
extern std::wstring ProgramFilesFolder;
