#pragma once
// Explorer windows for the selected plugins' files: one window per folder,
// in the order the folders first occur, each with its files selected; the
// paths that name no file are reported once at the end.
#include <memory>
#include <string>
#include <vector>

class TExplorerWindow {
public:
    explicit TExplorerWindow(std::wstring Folder);

    void Open();

    const std::wstring& Folder() const { return FFolder; }
    const std::vector<std::wstring>& Files() const { return FFiles; }
    void AddFile(const std::wstring& Path) { FFiles.push_back(Path); }

private:
    std::wstring FFolder;
    std::vector<std::wstring> FFiles;
};

class TExplorer {
public:
    explicit TExplorer(const std::vector<std::wstring>& Files);

    void OpenWindows();

    const std::vector<std::unique_ptr<TExplorerWindow>>& Windows() const { return FWindows; }
    const std::vector<std::wstring>& UnexistentFiles() const { return FUnexistentFiles; }

private:
    TExplorerWindow& WindowFor(const std::wstring& Folder);

    std::vector<std::unique_ptr<TExplorerWindow>> FWindows;
    std::vector<std::wstring> FUnexistentFiles;
};

// The folder of a file path: everything before its last backslash, a drive
// root keeping its backslash ("C:\").
std::wstring FileFolder(const std::wstring& Path);

// Full paths (macros expanded); an empty list does nothing.
void ShowInExplorer(const std::vector<std::wstring>& Files);
