/*
 * Finds the installed IDE through the current user's registry, keeps its folders and personalities
 * in globals, and starts it or asks the user to close it. InitStudio fills those globals and has
 * to run before CheckStudioInstalled or RunStudio, which only read them; an empty StudioRootDir
 * stands for no usable installation. The second half deals with environments, separate registry
 * branches of the IDE's settings: it parses the name from the command line, maps names to keys and
 * back, and lists those that hold data.
 */
#include "startup/unitStudio.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "common/unitArguments.h"
#include "common/unitHandles.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitLaunch.h"
#include "startup/unitMessages.h"
#include "startup/unitRegistry.h"

std::wstring StudioRootDir;
std::wstring StudioBinDir;
std::wstring StudioBinPath;
std::wstring StudioCommonDir;
bool DelphiPersonality = false;
bool CBuilderPersonality = false;
// ClearStudioValues leaves this one alone: it is the start's choice from the command line, not
// something InitStudio could read again.
std::wstring StudioEnvironment = DefaultStudioEnvironment;

namespace {

constexpr const wchar_t* RootDirValue = L"RootDir";
constexpr const wchar_t* PersonalitiesKey = L"Software\\Embarcadero\\BDS\\20.0\\Personalities";
constexpr const wchar_t* DelphiPersonalityValue = L"Delphi.Win32";
constexpr const wchar_t* CBuilderPersonalityValue = L"BCB";
constexpr const wchar_t* EnvironmentsKey = L"Software\\Embarcadero";

void ClearStudioValues()
{
    StudioRootDir.clear();
    StudioBinDir.clear();
    StudioBinPath.clear();
    StudioCommonDir.clear();
    DelphiPersonality = false;
    CBuilderPersonality = false;
}

} // namespace

// Leaves StudioRootDir empty on every failure. The registry entry alone is not enough: the IDE's
// program file must also exist in the Bin folder below it.
bool LoadStudioRootDir()
{
    StudioRootDir.clear();
    TRegKey key;
    if (!RegOpenKeyRead(HKEY_CURRENT_USER, StudioKey, key))
        return false;
    std::wstring rootDir;
    if (!RegReadString(key, RootDirValue, rootDir))
        return false;
    // A relative folder would be looked up from the current folder (a
    // download folder, a double-clicked file's), and the IDE started there.
    if (!IsFullPath(rootDir))
        return false;
    if (!FileExists(IncludeTrailingDelimiter(rootDir) + L"Bin\\" + StudioExeName))
        return false;
    StudioRootDir = ExcludeTrailingDelimiter(rootDir);
    return true;
}

void LoadPersonalities()
{
    DelphiPersonality = false;
    CBuilderPersonality = false;
    TRegKey key;
    if (!RegOpenKeyRead(HKEY_CURRENT_USER, PersonalitiesKey, key))
        return;
    // Only the presence of the value counts, not its data. The key is a fixed one, so the answer
    // is the same for every StudioEnvironment.
    DelphiPersonality = RegValueExists(key, DelphiPersonalityValue);
    CBuilderPersonality = RegValueExists(key, CBuilderPersonalityValue);
}

// Clears first, so that a repeated call which finds no installation leaves no folders or
// personalities from the earlier one.
void InitStudio()
{
    ClearStudioValues();
    if (!LoadStudioRootDir())
        return;
    LoadPersonalities();
    StudioBinDir = StudioRootDir + L"\\Bin";
    StudioBinPath = StudioBinDir + L"\\";
    StudioCommonDir = GetSpecialFolder(CSIDL_COMMON_DOCUMENTS) + L"\\RAD Studio\\" + StudioVersion;
}

void DoneStudio()
{
    ClearStudioValues();
}

bool CheckWindowsVersion()
{
    if (IsWinXPOrLater())
        return true;
    ShowMessageBox(L"Sorry, D10.3 Vorlane does not support this Windows version.",
                   MB_ICONINFORMATION);
    return false;
}

bool CheckStudioInstalled()
{
    if (!StudioRootDir.empty())
        return true;
    ShowMessageBox(L"You must run your RAD Studio 10.3 installation at least once before using "
                   L"this program.",
                   MB_ICONINFORMATION);
    return false;
}

bool IsStudioRunning()
{
    return FindWindowW(StudioWindowClass, nullptr) != nullptr;
}

// True means the user cancelled and the caller should not go on; false means no IDE window is
// left. OK only repeats the test, so the message returns until the window is really gone.
bool WaitForStudioClosed()
{
    while (IsStudioRunning()) {
        if (ShowMessageBox(L"Please close all RAD Studio 10.3 instances and click OK to continue.",
                           MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
            return true;
    }
    return false;
}

// For an environment named My Env the parameters become -p<Personality> "-rMy Env"; for the
// default one the second part is left out altogether.
void RunStudio(const std::wstring& Personality)
{
    std::wstring parameters = L"-p" + Personality;
    if (const std::wstring environment = StudioEnvironmentParameter(); !environment.empty())
        parameters += L" " + environment;
    RunProgram(StudioBinPath + StudioExeName, parameters, false);
}

void RunDelphi()
{
    RunStudio(L"Delphi");
}

void RunCBuilder()
{
    RunStudio(L"CBuilder");
}

// ---- Environments ----------------------------------------------------------------

bool IsDefaultStudioEnvironment(const std::wstring& Name)
{
    return SameFileName(Name, DefaultStudioEnvironment);
}

bool IsDefaultStudioEnvironment()
{
    return IsDefaultStudioEnvironment(StudioEnvironment);
}

// The path is relative to HKEY_CURRENT_USER. The name is inserted unchecked, so names from outside
// should pass IsValidStudioEnvironmentName first, as StudioEnvironmentExists does.
std::wstring StudioUserKey(const std::wstring& Environment)
{
    return std::wstring(EnvironmentsKey) + L"\\" + Environment + L"\\" + StudioVersion;
}

bool SameStudioEnvironment(const std::wstring& Left, const std::wstring& Right)
{
    return SameFileName(Left, Right);
}

// The reverse of StudioUserKey, also for keys below it; empty when the path lies elsewhere. Path
// carries no root key name.
std::wstring StudioEnvironmentOfKey(const std::wstring& Path)
{
    const std::wstring prefix = std::wstring(EnvironmentsKey) + L"\\";
    if (Path.size() <= prefix.size() || !SameFileName(Path.substr(0, prefix.size()), prefix))
        return {};
    const std::size_t end = Path.find(L'\\', prefix.size());
    if (end == std::wstring::npos)
        return {};
    std::wstring name = Path.substr(prefix.size(), end - prefix.size());
    const std::wstring rest = Path.substr(end + 1);
    const std::wstring version = StudioVersion;
    // The character after the version must end the path or be a backslash. With 20.0 as
    // StudioVersion, Test\20.0\Library below EnvironmentsKey gives Test, while Test\20.01 gives an
    // empty name. A rest shorter than the version is harmless, since substr stops at the end.
    const bool underVersion = SameFileName(rest.substr(0, version.size()), version) &&
                              (rest.size() == version.size() || rest[version.size()] == L'\\');
    return underVersion && IsValidStudioEnvironmentName(name) ? name : std::wstring();
}

std::wstring StudioUserKey()
{
    return StudioUserKey(StudioEnvironment);
}

std::wstring StudioEnvironmentParameter()
{
    if (IsDefaultStudioEnvironment())
        return {};
    const std::wstring parameter = StudioEnvironmentSwitch + StudioEnvironment;
    // One argument for the IDE, also when the name holds a space.
    return StudioEnvironment.find(L' ') == std::wstring::npos ? parameter : L"\"" + parameter + L"\"";
}

std::wstring ParseStudioEnvironment(const wchar_t* commandLine)
{
    return ParseStudioEnvironment(SplitArguments(commandLine));
}

std::wstring ParseStudioEnvironment(const std::vector<std::wstring>& Arguments)
{
    const std::size_t switchLength = std::wcslen(StudioEnvironmentSwitch);
    // The first match wins and case matters. A bare -r has no name and is passed over; -rTest
    // gives Test. The name is not validated here, that happens in StudioEnvironmentExists.
    for (const std::wstring& argument : Arguments)
        if (argument.size() > switchLength && argument.compare(0, switchLength, StudioEnvironmentSwitch) == 0)
            return argument.substr(switchLength);
    return {};
}

bool IsValidStudioEnvironmentName(const std::wstring& Name)
{
    // A backslash would make the name reach into a deeper key, and 255 characters is the
    // registry's limit for a key name.
    return !Name.empty() && Name.size() <= 255 && Name.find_first_of(L"\\/") == std::wstring::npos;
}

// The default environment counts as existing without a look at the registry. Another one needs its
// version key and, below it, at least one of the StudioListKeyNames keys; an otherwise empty
// branch does not count.
bool StudioEnvironmentExists(const std::wstring& Name)
{
    if (IsDefaultStudioEnvironment(Name))
        return true;
    if (!IsValidStudioEnvironmentName(Name))
        return false;
    TRegKey key;
    if (!RegOpenKeyRead(HKEY_CURRENT_USER, StudioUserKey(Name), key))
        return false;
    return std::ranges::any_of(StudioListKeyNames, [&key](const wchar_t* list) {
        TRegKey listKey;
        return RegOpenKeyRead(key, list, listKey);
    });
}

std::vector<std::wstring> FindStudioEnvironments()
{
    std::vector<std::wstring> others;
    TRegKey key;
    // The sub-keys here need not be environments, so each name has to pass
    // StudioEnvironmentExists. If the key cannot be opened, the result is the default environment
    // alone.
    if (RegOpenKeyRead(HKEY_CURRENT_USER, EnvironmentsKey, key))
        for (const std::wstring& name : RegSubKeyNames(key))
            if (!IsDefaultStudioEnvironment(name) && StudioEnvironmentExists(name))
                others.push_back(name);
    std::ranges::sort(others, [](const std::wstring& left, const std::wstring& right) {
        return CompareLocale(left, right, NORM_IGNORECASE) < 0;
    });
    // The default goes in front after the sort, so the list is never empty and its first entry is
    // fixed.
    std::vector<std::wstring> environments{DefaultStudioEnvironment};
    environments.insert(environments.end(), others.begin(), others.end());
    return environments;
}

std::wstring MissingEnvironmentText(const std::wstring& Name)
{
    return L"You must run your RAD Studio 10.3 installation with " + std::wstring(StudioEnvironmentSwitch) + Name +
           L" at least once before using this environment.";
}

bool CheckStudioEnvironment()
{
    if (StudioEnvironmentExists(StudioEnvironment))
        return true;
    ShowMessageBox(MissingEnvironmentText(StudioEnvironment), MB_ICONINFORMATION);
    return false;
}
