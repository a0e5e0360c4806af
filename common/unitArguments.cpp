#include "common/unitArguments.h"

#include <windows.h>

#include <shellapi.h>

namespace {

bool IsBlank(wchar_t Character)
{
    return Character == L' ' || Character == L'\t';
}

// The shell ends the program's path at the closing quote, or unquoted at
// the first blank; a line with nothing but blanks after it has no
// arguments. Answering that here spares a plain start loading shell32.
bool HasArguments(const wchar_t* CommandLine)
{
    const wchar_t* rest = CommandLine;
    if (*rest == L'"') {
        rest = std::wcschr(rest + 1, L'"');
        if (!rest)
            return false;
        ++rest;
    } else {
        while (*rest && !IsBlank(*rest))
            ++rest;
    }
    while (IsBlank(*rest))
        ++rest;
    return *rest != L'\0';
}

} // namespace

std::vector<std::wstring> SplitArguments(const wchar_t* CommandLine)
{
    std::vector<std::wstring> arguments;
    // An empty line would make the shell list the running program's path.
    if (!CommandLine || !HasArguments(CommandLine))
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
