#pragma once
// Starting programs and opening documents through the shell.
#include <windows.h>

#include <string>

// Why the shell could not open a file: the system's text for the error it
// left, else for its result code (the low ones are the system's own codes;
// the DDE and association results have texts of their own).
std::wstring ShellFailureText(DWORD LastError, INT_PTR Result);

// Opens FileName through the shell with the verb "open"; failures are
// reported (see the implementation) and answered false.
bool RunProgram(const std::wstring& FileName, const std::wstring& Parameters,
                bool NoAssociationOnly);
