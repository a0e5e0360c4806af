#pragma once
// The headline figures `make bench` prints after every benchmark has run:
// each benchmark adds its lines to figures.txt beside it.
#include "benchProcess.h"

#include <cstdio>
#include <string>

namespace bench {

// Appends "Name: value" with the value as Format (a printf format of one
// double) has it.
inline void RecordFigure(const wchar_t* Name, double Value, const wchar_t* Format)
{
    wchar_t value[128] = {};
    std::swprintf(value, 128, Format, Value);
    FILE* file = _wfopen((ModuleFolder() + L"\\figures.txt").c_str(), L"a");
    if (!file)
        return;
    std::fprintf(file, "  %-32ls %ls\n", (std::wstring(Name) + L":").c_str(), value);
    std::fclose(file);
}

} // namespace bench
