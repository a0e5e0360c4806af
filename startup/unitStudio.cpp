#include "startup/unitStudio.h"

#include <shlobj.h>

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

namespace {

constexpr const wchar_t* RootDirValue = L"RootDir";
constexpr const wchar_t* PersonalitiesKey = L"Software\\Embarcadero\\BDS\\20.0\\Personalities";
constexpr const wchar_t* DelphiPersonalityValue = L"Delphi.Win32";
constexpr const wchar_t* CBuilderPersonalityValue = L"BCB";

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

bool LoadStudioRootDir()
{
    StudioRootDir.clear();
    TRegKey key;
    if (!RegOpenKeyRead(HKEY_CURRENT_USER, StudioKey, key))
        return false;
    std::wstring rootDir;
    if (!RegReadString(key, RootDirValue, rootDir))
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
    DelphiPersonality = RegValueExists(key, DelphiPersonalityValue);
    CBuilderPersonality = RegValueExists(key, CBuilderPersonalityValue);
}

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

bool WaitForStudioClosed()
{
    while (IsStudioRunning()) {
        if (ShowMessageBox(L"Please close all RAD Studio 10 instances and click OK to continue.",
                           MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
            return true;
    }
    return false;
}

void RunStudio(const std::wstring& Personality)
{
    RunProgram(StudioBinPath + StudioExeName, L"-p" + Personality, false);
}

void RunDelphi()
{
    RunStudio(L"Delphi");
}

void RunCBuilder()
{
    RunStudio(L"CBuilder");
}
