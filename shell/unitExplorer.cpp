/*
 * Groups the given paths by folder and has the shell open each folder with its files selected. The
 * TExplorer constructor does the sorting and opens nothing; OpenWindows then opens the folders in
 * order and reports the missing paths last, so one bad path does not stop the others.
 */
#include "shell/unitExplorer.h"

#include "shell/unitShellCalls.h"

#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitMessages.h"

std::wstring FileFolder(const std::wstring& Path)
{
    const std::size_t backslash = Path.rfind(L'\\');
    if (backslash == std::wstring::npos)
        return std::wstring();
    // The backslash stays in for the call so that a drive root survives: "C:\a.bpl" gives "C:\",
    // while "C:\dir\a.bpl" gives "C:\dir".
    return ExcludeTrailingDelimiter(Path.substr(0, backslash + 1));
}

TExplorerWindow::TExplorerWindow(std::wstring Folder) : FFolder(std::move(Folder)) {}

void TExplorerWindow::Open()
{
    const TItemList folder(ILCreateFromPathW(FFolder.c_str()));
    if (!folder)
        return;
    // The shell takes full item lists for the items to select.
    std::vector<TItemList> lists;
    std::vector<PCUITEMID_CHILD> items;
    for (const std::wstring& path : FFiles) {
        TItemList list(ILCreateFromPathW(path.c_str()));
        if (!list)
            continue;
        // items only borrows the pointer; lists takes over ownership on the next line and must
        // outlive the shell call.
        items.push_back(reinterpret_cast<PCUITEMID_CHILD>(list.Get()));
        lists.push_back(std::move(list));
    }
    ShellCalls.OpenFolderAndSelectItems(folder, static_cast<UINT>(items.size()),
                                        items.empty() ? nullptr : items.data(), 0);
}

TExplorer::TExplorer(const std::vector<std::wstring>& Files)
{
    for (const std::wstring& path : Files) {
        if (FileExists(path))
            WindowFor(FileFolder(path)).AddFile(path);
        else
            FUnexistentFiles.push_back(path);
    }
}

// Folders that differ only in letter case are the same folder.
TExplorerWindow& TExplorer::WindowFor(const std::wstring& Folder)
{
    for (const auto& window : FWindows)
        if (SameFileName(window->Folder(), Folder))
            return *window;
    // Held by pointer, so the reference returned stays valid when FWindows grows.
    FWindows.push_back(std::make_unique<TExplorerWindow>(Folder));
    return *FWindows.back();
}

void TExplorer::OpenWindows()
{
    for (const auto& window : FWindows)
        window->Open();
    if (!FUnexistentFiles.empty())
        ShowFilesNotFound(FUnexistentFiles);
}

void ShowInExplorer(const std::vector<std::wstring>& Files)
{
    TExplorer explorer(Files);
    explorer.OpenWindows();
}
