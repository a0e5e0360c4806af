#pragma once
// What the suites that run the program on the real registry and real files
// share: a scratch folder of the suite's own, the IDE's environment globals
// saved and restored around a test, and the IDE's plugin lists and the
// program's stored state cleared.
#include <memory>
#include <string>

#include "standin/layout.h"

namespace testsupport {

// "<temp>\vorlane-<Suite>-<process id>"; not created.
std::wstring ScratchFolder(const std::wstring& Suite);
// Removes a folder with everything below it; nothing when it is absent.
void RemoveTree(const std::wstring& Folder);

// Empties Root and points the IDE's folders at it: Root, Root\Bin
// (created), Root\Common (not created), and a fixed program files folder.
// A fatal failure when a folder cannot be created.
void UseStudioRoot(const std::wstring& Root);

// Removes the stored description cache ("Cache" of the program's key).
void DeleteCacheValue();
// Removes the IDE's six plugin lists of both hives, the program's parking
// keys and the stored description cache.
void ClearPluginLists();

// A fresh stand-in installation at Scratch\Studio\20.0 with Options' other
// choices: Scratch emptied, the plugin lists and the environments the
// options name cleared first. The caller checks Ok().
std::unique_ptr<standin::Installation> LayOutScratchInstallation(const std::wstring& Scratch,
                                                                 standin::InstallOptions Options = {});

// The IDE's environment globals a test may change (folders, personalities,
// the WOW64 flag), put back on destruction.
class TSavedStudioEnvironment {
public:
    TSavedStudioEnvironment();
    ~TSavedStudioEnvironment();
    TSavedStudioEnvironment(const TSavedStudioEnvironment&) = delete;
    TSavedStudioEnvironment& operator=(const TSavedStudioEnvironment&) = delete;

private:
    std::wstring FRootDir;
    std::wstring FBinDir;
    std::wstring FBinPath;
    std::wstring FCommonDir;
    std::wstring FProgramFiles;
    bool FWow64 = false;
    bool FDelphi = false;
    bool FCBuilder = false;
};

} // namespace testsupport
