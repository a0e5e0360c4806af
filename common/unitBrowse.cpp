/*
 * Shows the shell's folder picker and hands back the chosen path. BrowseForFolder keeps the state
 * on its stack and passes its address to BrowseCallback, which works because the picker returns
 * only after it has closed. The callback adjusts the layout and preselects a folder at the start,
 * then on older systems checks each new selection.
 */
#include "common/unitBrowse.h"

#include "common/unitHandles.h"
#include "common/unitUtils.h"

namespace {

// Lets the name-space tree grow upward into the space of the hidden
// instruction text, so that its top margin equals its left margin.
void EnlargeTree(HWND dialog)
{
    // Found by its window class; a picker without such a tree keeps its layout and its text.
    HWND tree = FindWindowExW(dialog, nullptr, L"SHBrowseForFolder ShellNameSpace Control", nullptr);
    if (!tree)
        return;
    if (HWND text = FindWindowExW(dialog, nullptr, L"Static", nullptr))
        ShowWindow(text, SW_HIDE);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(tree, &placement))
        return;
    placement.rcNormalPosition.top = placement.rcNormalPosition.left;
    SetWindowPlacement(tree, &placement);
}

void ValidateSelection(HWND dialog, TCallBackData& data, LPARAM item)
{
    // Starts empty, so an item without a file-system path leaves an empty selection.
    wchar_t path[MAX_PATH] = {};
    SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(item), path);
    data.Selection = path;
    SendMessageW(dialog, BFFM_ENABLEOK, 0, DirectoryExists(path) ? 1 : 0);
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data)
{
    auto* callBackData = reinterpret_cast<TCallBackData*>(data);
    if (message == BFFM_INITIALIZED) {
        EnlargeTree(dialog);
        // Set before the preselection below, so the change that causes is checked too. Major
        // version 5 gives true, 6 gives false.
        callBackData->Initialized = Win32Version().Major < 6;
        if (!callBackData->Selection.empty())
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(callBackData->Selection.c_str()));
    } else if (message == BFFM_SELCHANGED && callBackData->Initialized) {
        ValidateSelection(dialog, *callBackData, lParam);
    }
    return 0;
}

} // namespace

bool BrowseForFolder(HWND Owner, std::wstring& Folder)
{
    // No "insert a disk" box for an empty drive while the tree is browsed.
    const UINT previousErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    const TScopeGuard restoreErrorMode([previousErrorMode] { SetErrorMode(previousErrorMode); });
    // The shell's allocator is the COM task allocator.
    TOwnedTaskMemory<wchar_t> buffer(static_cast<wchar_t*>(CoTaskMemAlloc(MAX_PATH * sizeof(wchar_t))));
    if (!buffer)
        return false;
    buffer.Get()[0] = L'\0';

    TOwnedTaskMemory<ITEMIDLIST_ABSOLUTE> root;
    // Without the drives folder the root stays null, and the shell then starts at the desktop.
    if (FAILED(SHGetSpecialFolderLocation(Owner, CSIDL_DRIVES, root.Put())))
        root.Reset();

    BROWSEINFOW info{};
    info.hwndOwner = Owner;
    info.pidlRoot = root.Get();
    info.pszDisplayName = buffer.Get();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    info.lpfn = BrowseCallback;
    TCallBackData data;
    data.BrowseInfo = &info;
    // A folder that does not exist leaves Selection empty, and the callback then preselects
    // nothing.
    if (DirectoryExists(Folder))
        data.Selection = Folder;
    info.lParam = reinterpret_cast<LPARAM>(&data);

    const TOwnedTaskMemory<ITEMIDLIST_ABSOLUTE> chosen(SHBrowseForFolderW(&info));
    if (!chosen)
        return false;
    // The buffer that held the display name is reused for the path; both need MAX_PATH characters.
    if (!SHGetPathFromIDListW(chosen.Get(), buffer.Get()))
        return false;
    Folder = buffer.Get();
    return true;
}
