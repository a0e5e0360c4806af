// The yardstick for the time of OK: makes exactly the registry writes and
// deletes listed in a file (what the program's OK changed, as bench_ok
// found it) and nothing else: no plan, no backup, no checks. It shares
// nothing with the program.
//   bare_ok FILE [--read-only]
// With --read-only it reads the file and makes no change, so that the
// difference between the two runs is the writes alone.
#include <windows.h>

#include <shlwapi.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

namespace {

struct TOperation {
    wchar_t Kind = 0;
    HKEY Root = nullptr;
    std::wstring Path;
    std::wstring Name;
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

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

std::vector<TOperation> ReadOperations(const wchar_t* FileName)
{
    std::vector<TOperation> operations;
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
        TOperation& operation = operations.emplace_back();
        operation.Kind = fields[0][0];
        operation.Root = fields[1] == L"M" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        operation.Path = fields[2];
        operation.Name = fields[3];
        operation.Type = DWORD(_wtoi(fields[4].c_str()));
        for (std::size_t index = 0; index + 1 < fields[5].size(); index += 2)
            operation.Data.push_back(BYTE(std::wcstoul(fields[5].substr(index, 2).c_str(), nullptr, 16)));
    }
    return operations;
}

// Keys opened once each, as any program writing many values would.
class TKeys {
public:
    ~TKeys()
    {
        for (auto& [path, key] : FKeys)
            RegCloseKey(key);
    }
    HKEY Get(HKEY Root, const std::wstring& Path)
    {
        std::wstring id = (Root == HKEY_LOCAL_MACHINE ? L"M\\" : L"U\\") + Path;
        for (wchar_t& c : id)
            c = wchar_t(std::towlower(c));
        const auto found = FKeys.find(id);
        if (found != FKeys.end())
            return found->second;
        HKEY key = nullptr;
        if (RegCreateKeyExW(Root, Path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return nullptr;
        FKeys[id] = key;
        return key;
    }

private:
    std::map<std::wstring, HKEY> FKeys;
};

int Apply(const std::vector<TOperation>& Operations)
{
    TKeys keys;
    int failures = 0;
    for (const TOperation& operation : Operations) {
        bool ok = true;
        switch (operation.Kind) {
        case L'D':
            ok = SHDeleteKeyW(operation.Root, operation.Path.c_str()) == ERROR_SUCCESS;
            break;
        case L'K':
            ok = keys.Get(operation.Root, operation.Path) != nullptr;
            break;
        case L'W': {
            const HKEY key = keys.Get(operation.Root, operation.Path);
            ok = key && RegSetValueExW(key, operation.Name.c_str(), 0, operation.Type, operation.Data.data(),
                                       DWORD(operation.Data.size())) == ERROR_SUCCESS;
            break;
        }
        case L'X': {
            const HKEY key = keys.Get(operation.Root, operation.Path);
            ok = key && RegDeleteValueW(key, operation.Name.c_str()) == ERROR_SUCCESS;
            break;
        }
        default:
            ok = false;
        }
        failures += ok ? 0 : 1;
    }
    return failures;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc < 2)
        return 2;
    const std::vector<TOperation> operations = ReadOperations(argv[1]);
    if (operations.empty())
        return 2;
    if (argc > 2 && std::wcscmp(argv[2], L"--read-only") == 0)
        return 0;
    return Apply(operations) == 0 ? 0 : 1;
}
