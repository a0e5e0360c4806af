#pragma once
// The one split of a command line into its arguments.
#include <string>
#include <vector>

// The arguments after the program's own path, split by the shell's rules;
// none for an empty line.
std::vector<std::wstring> SplitArguments(const wchar_t* CommandLine);
