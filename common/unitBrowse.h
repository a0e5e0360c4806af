#pragma once
// The shell's folder picker.
#include <windows.h>
#include <shlobj.h>

#include <string>

// The state handed to the picker's callback.
struct TCallBackData {
    bool Initialized = false;          // validate selection changes (before Vista)
    BROWSEINFOW* BrowseInfo = nullptr; // the running dialog's record
    std::wstring Selection;            // folder to preselect, then the current selection
};

// Shows the folder picker owned by Owner, preselecting Folder when it is an
// existing directory. On OK stores the chosen path in Folder and answers
// true; on Cancel or failure Folder is unchanged and the answer is false.
bool BrowseForFolder(HWND Owner, std::wstring& Folder);
