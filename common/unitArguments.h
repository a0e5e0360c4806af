#pragma once
// The one split of a command line into its arguments.
#include <string>
#include <vector>

struct TSplitCommandLine {
    std::wstring Program; // the program's own path as it was started
    std::vector<std::wstring> Arguments;
};
// The line split by the shell's rules; nothing for an empty line.
TSplitCommandLine SplitCommandLine(const wchar_t* CommandLine);
// The arguments after the program's own path.
std::vector<std::wstring> SplitArguments(const wchar_t* CommandLine);
