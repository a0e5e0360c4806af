#pragma once
// Starting programs and opening documents through the shell.
#include <string>

// Opens FileName through the shell with the verb "open"; failures are
// reported (see the implementation) and answered false.
bool RunProgram(const std::wstring& FileName, const std::wstring& Parameters,
                bool NoAssociationOnly);
