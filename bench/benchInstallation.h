#pragma once
// The stand-in installation every benchmark here lays out, below the
// temporary folder's "vorlane-bench".
#include "standin/layout.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

namespace bench {

// The entries a benchmark lays out: "--entries N", 2,000 without it.
inline int EntriesArgument(int argc, wchar_t* argv[])
{
    for (int index = 1; index + 1 < argc; ++index)
        if (std::wcscmp(argv[index], L"--entries") == 0)
            return std::max(1, _wtoi(argv[index + 1]));
    return 2000;
}

// The folder that holds the benchmarks' stand-in installation.
inline std::wstring BenchFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"vorlane-bench";
}

// An installation with Entries more entries, said as it is laid out; null,
// with a message, when it could not be.
inline std::unique_ptr<standin::Installation> LayOutInstallation(int Entries)
{
    standin::InstallOptions options;
    options.RootDir = BenchFolder() + L"\\Studio\\20.0";
    options.ExtraEntries = Entries;
    std::printf("Laying out a stand-in installation of %d entries...\n", Entries);
    std::fflush(stdout);
    auto installation = std::make_unique<standin::Installation>(options);
    if (!installation->Ok()) {
        std::printf("The stand-in installation could not be laid out.\n");
        return nullptr;
    }
    return installation;
}

} // namespace bench
