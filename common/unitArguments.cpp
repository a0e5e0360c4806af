#include "common/unitArguments.h"

#include <windows.h>

#include <shellapi.h>

std::vector<std::wstring> SplitArguments(const wchar_t* CommandLine)
{
    std::vector<std::wstring> arguments;
    // An empty line would make the shell list the running program's path.
    if (!CommandLine || !*CommandLine)
        return arguments;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(CommandLine, &count);
    if (!split)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(split[i]);
    LocalFree(split);
    return arguments;
}
