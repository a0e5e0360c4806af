/*
 * Prepares a scratch studio installation for tests and restores the global studio settings
 * afterwards. UseStudioRoot only points the globals at a fresh folder, while
 * LayOutScratchInstallation clears old files and registry keys and then builds an installation.
 * Both change state shared by the whole process, which a TSavedStudioEnvironment created
 * beforehand puts back when it ends.
 */
#include "support/studioScratch.h"

#include "common/unitUtils.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

namespace testsupport {

namespace {

constexpr const wchar_t* StudioPath = L"Software\\Embarcadero\\BDS\\20.0\\";
constexpr const wchar_t* ListKeys[] = {
    L"Disabled IDE Packages", L"Known IDE Packages", L"Disabled Packages",
    L"Known Packages",        L"Disabled Experts",   L"Experts",
};

} // namespace

std::wstring ScratchFolder(const std::wstring& Suite)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, buffer);
    // The process id keeps test programs that run at the same time out of each other's folders.
    return std::wstring(buffer) + L"vorlane-" + Suite + L"-" + std::to_wstring(GetCurrentProcessId());
}

void RemoveTree(const std::wstring& Folder)
{
    std::wstring from = Folder;
    from.push_back(L'\0'); // the list of paths ends with an empty one
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

void UseStudioRoot(const std::wstring& Root)
{
    // A leftover folder would make CreateDirectoryW fail, so it goes first. A failed assertion
    // returns before the globals are changed.
    RemoveTree(Root);
    ASSERT_TRUE(CreateDirectoryW(Root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((Root + L"\\Bin").c_str(), nullptr));
    StudioRootDir = Root;
    StudioBinDir = Root + L"\\Bin";
    StudioBinPath = StudioBinDir + L"\\";
    // Only the name is set; unlike Bin, this folder is not created here.
    StudioCommonDir = Root + L"\\Common";
    ProgramFilesFolder = L"C:\\Program Files (x86)";
}

void DeleteCacheValue()
{
    HKEY key = nullptr;
    // A key that cannot be opened, for instance because it does not exist, is passed over without
    // failing the test.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VorlaneKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"Cache");
        RegCloseKey(key);
    }
}

void ClearPluginLists()
{
    // Both roots are cleared, since a list left in either could show up in the next test. Keys are
    // deleted with their sub-keys.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const wchar_t* key : ListKeys)
            SHDeleteKeyW(root, (std::wstring(StudioPath) + key).c_str());
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, VorlaneKey);
    // The options clean up after themselves; the model's cache does not.
    DeleteCacheValue();
}

std::unique_ptr<standin::Installation> LayOutScratchInstallation(const std::wstring& Scratch,
                                                                 standin::InstallOptions Options)
{
    // All cleaning comes before the Installation is constructed, or it would delete what that has
    // just laid out.
    RemoveTree(Scratch);
    ClearPluginLists();
    for (const std::wstring& environment : Options.Environments)
        standin::RemoveEnvironment(environment);
    // Options is a copy, so the caller's root folder stays as it was.
    Options.RootDir = Scratch + L"\\Studio\\20.0";
    return std::make_unique<standin::Installation>(Options);
}

// The values are copied on construction, so the object must exist before a test changes the
// globals.
TSavedStudioEnvironment::TSavedStudioEnvironment()
    : FRootDir(StudioRootDir), FBinDir(StudioBinDir), FBinPath(StudioBinPath), FCommonDir(StudioCommonDir),
      FProgramFiles(ProgramFilesFolder), FWow64(IsWow64Flag), FDelphi(DelphiPersonality),
      FCBuilder(CBuilderPersonality)
{
}

TSavedStudioEnvironment::~TSavedStudioEnvironment()
{
    StudioRootDir = FRootDir;
    StudioBinDir = FBinDir;
    StudioBinPath = FBinPath;
    StudioCommonDir = FCommonDir;
    ProgramFilesFolder = FProgramFiles;
    IsWow64Flag = FWow64;
    DelphiPersonality = FDelphi;
    CBuilderPersonality = FCBuilder;
}

} // namespace testsupport
