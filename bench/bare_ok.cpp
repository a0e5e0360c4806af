// The yardstick for the time of OK: makes exactly the registry writes and
// deletes listed in a file (what the program's OK changed, as bench_ok
// found it) and nothing else: no plan, no backup, no checks. It shares
// nothing with the program (benchRegistry.h is the benchmarks' own).
//   bare_ok FILE [--read-only]
// With --read-only it reads the file and makes no change, so that the
// difference between the two runs is the writes alone.
#include "benchRegistry.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Fields(const std::wstring& Line)
{
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = Line.find(L'\t', start);
        fields.push_back(Line.substr(start, tab - start));
        if (tab == std::wstring::npos)
            return fields;
        start = tab + 1;
    }
}

std::vector<bench::TRegOperation> ReadOperations(const wchar_t* FileName)
{
    std::vector<bench::TRegOperation> operations;
    FILE* file = _wfopen(FileName, L"rb");
    if (!file)
        return operations;
    std::wstring text;
    wchar_t buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, sizeof(wchar_t), 4096, file)) > 0;)
        text.append(buffer, read);
    std::fclose(file);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
        const std::vector<std::wstring> fields = Fields(text.substr(start, end - start));
        if (fields.size() != 6 || fields[0].size() != 1)
            continue;
        bench::TRegOperation& operation = operations.emplace_back();
        operation.Kind = fields[0][0];
        operation.Machine = fields[1] == L"M";
        operation.Path = fields[2];
        operation.Name = fields[3];
        operation.Type = DWORD(_wtoi(fields[4].c_str()));
        for (std::size_t index = 0; index + 1 < fields[5].size(); index += 2)
            operation.Data.push_back(BYTE(std::wcstoul(fields[5].substr(index, 2).c_str(), nullptr, 16)));
    }
    return operations;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc < 2)
        return 2;
    const std::vector<bench::TRegOperation> operations = ReadOperations(argv[1]);
    if (operations.empty())
        return 2;
    if (argc > 2 && std::wcscmp(argv[2], L"--read-only") == 0)
        return 0;
    return bench::ApplyOperations(operations) == 0 ? 0 : 1;
}
