#include "common/unitArguments.h"

#include <windows.h>

#include <shellapi.h>

TSplitCommandLine SplitCommandLine(const wchar_t* CommandLine)
{
    TSplitCommandLine line;
    // An empty line would make the shell list the running program's path.
    if (!CommandLine || !*CommandLine)
        return line;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(CommandLine, &count);
    if (!split)
        return line;
    if (count > 0)
        line.Program = split[0];
    for (int i = 1; i < count; ++i)
        line.Arguments.emplace_back(split[i]);
    LocalFree(split);
    return line;
}

std::vector<std::wstring> SplitArguments(const wchar_t* CommandLine)
{
    return SplitCommandLine(CommandLine).Arguments;
}
