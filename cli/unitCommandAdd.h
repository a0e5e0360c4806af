#pragma once
// "/add FILE...": packages and experts added from their files as the
// window adds them, each examined and checked first in the context of the
// current lists; the caller saves the model as OK saves it.
#include "checks/unitAddinFiles.h"

#include <string>
#include <vector>

class TPlugins;

// The word of a file the command added.
inline constexpr const wchar_t* AddedWord = L"added";
inline constexpr const wchar_t* NotAddedWord = L"not added";
inline constexpr const wchar_t* AlreadyListedWord = L"already listed";

class TAddCommand {
public:
    // Examines and checks the files and adds every one that can be added.
    TAddCommand(TPlugins& Plugins, const std::vector<std::wstring>& Files);

    bool AddedAny() const;
    // One line per file, fields separated by tabs: group, file name (macros
    // folded), then "added" and what the check found, "already listed", or
    // the reason it cannot be added; "not added" where the save (Saved
    // false) did not take them.
    std::wstring Lines(bool Saved) const;
    // 1 when a file could not be added, else 3 when the check found
    // problems with one added, else 0.
    int ExitCode() const;

private:
    std::vector<TAddinFile> FFiles;
};
