#include "checks/unitModuleSearch.h"

#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"

#include <algorithm>

namespace {

constexpr const wchar_t* MachineEnvironmentKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const wchar_t* UserEnvironmentKey = L"Environment";
// Below the IDE's key of the user: the variables the IDE sets for its process.
constexpr const wchar_t* IdeVariablesKey = L"Environment Variables";

// A PATH value, its %variables% expanded; empty when there is none.
std::wstring PathValue(HKEY Root, const std::wstring& Key)
{
    TRegKey key;
    std::wstring path;
    if (!RegOpenKeyRead(Root, Key, key) || !RegReadString(key, L"Path", path))
        return {};
    wchar_t expanded[32768] = {};
    if (const DWORD length = ExpandEnvironmentStringsW(path.c_str(), expanded, 32768); length > 0 && length <= 32768)
        path = expanded;
    return path;
}

void AddPathFolders(const std::wstring& Path, std::vector<std::wstring>& Folders)
{
    for (std::size_t start = 0; start <= Path.size();) {
        const std::size_t end = std::min(Path.find(L';', start), Path.size());
        std::wstring folder = ExcludeTrailingDelimiter(Path.substr(start, end - start));
        if (!folder.empty())
            Folders.push_back(std::move(folder));
        start = end + 1;
    }
}

// Text with each "$(NAME)" replaced by Lookup's answer for NAME; a name it
// has no answer for stays as written.
template <typename TLookup>
std::wstring ExpandIdeReferences(const std::wstring& Text, const TLookup& Lookup)
{
    std::wstring result;
    std::size_t at = 0;
    while (at < Text.size()) {
        const std::size_t start = Text.find(L"$(", at);
        const std::size_t end = start == std::wstring::npos ? start : Text.find(L')', start + 2);
        if (end == std::wstring::npos)
            break;
        result.append(Text, at, start - at);
        std::wstring value;
        if (Lookup(Text.substr(start + 2, end - start - 2), value))
            result += value;
        else
            result.append(Text, start, end + 1 - start);
        at = end + 1;
    }
    return result.append(Text, std::min(at, Text.size()));
}

// The IDE's own variables, which its process has set.
bool IdeVariable(const std::wstring& Name, std::wstring& Value)
{
    const std::wstring lower = LowerText(Name);
    Value = lower == L"bds" ? StudioRootDir : lower == L"bdsbin" ? StudioBinDir
          : lower == L"bdscommondir" ? StudioCommonDir : std::wstring();
    return !Value.empty();
}

bool ProcessVariable(const std::wstring& Name, std::wstring& Value)
{
    wchar_t buffer[32768] = {};
    const DWORD length = GetEnvironmentVariableW(Name.c_str(), buffer, 32768);
    if (length == 0 || length >= 32768)
        return false;
    Value.assign(buffer, length);
    return true;
}

// The process's PATH: the user's override in the IDE's key, or the inherited one.
std::wstring ProcessPath()
{
    const std::wstring inherited =
        PathValue(HKEY_LOCAL_MACHINE, MachineEnvironmentKey) + L";" + PathValue(HKEY_CURRENT_USER, UserEnvironmentKey);
    TRegKey variables;
    std::wstring path;
    if (!RegOpenKeyRead(HKEY_CURRENT_USER, StudioUserKey() + L"\\" + IdeVariablesKey, variables) ||
        !RegReadString(variables, L"PATH", path))
        return inherited;
    return ExpandIdeReferences(path, [&](const std::wstring& Name, std::wstring& Value) {
        if (SameFileName(Name, L"PATH")) {
            Value = inherited;
            return true;
        }
        // Another override as the IDE sets it, then the IDE's and the process's own.
        return RegReadString(variables, Name, Value) || IdeVariable(Name, Value) || ProcessVariable(Name, Value);
    });
}

std::wstring SystemFolder32()
{
    wchar_t folder[MAX_PATH] = {};
    // On 64-bit Windows the IDE's 32-bit process sees this as its system folder.
    UINT length = GetSystemWow64DirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

std::wstring WindowsFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

} // namespace

TModuleSearch TModuleSearch::OfStudio()
{
    TModuleSearch search;
    const std::wstring system = SystemFolder32();
    const std::wstring windows = WindowsFolder();
    search.BinFolder = StudioBinDir;
    search.Folders = {StudioBinDir, system, windows};
    search.SystemFolders = {system, windows};
    AddPathFolders(ProcessPath(), search.Folders);
    if (!StudioCommonDir.empty())
        search.Folders.push_back(StudioCommonDir + L"\\Bpl");
    std::erase_if(search.Folders, [](const std::wstring& folder) { return folder.empty(); });
    return search;
}
