#pragma once
// The property sheet of the selected plugins' files: one sheet for one file,
// one combined sheet for several; the paths that name no file are reported
// once at the end.
#include "shell/unitShellCalls.h"

#include <string>
#include <vector>

class TFileProperties {
public:
    explicit TFileProperties(const std::vector<std::wstring>& Files);

    void Show();

    const std::vector<std::wstring>& Files() const { return FFiles; }
    const std::vector<std::wstring>& UnexistentFiles() const { return FUnexistentFiles; }

private:
    void ShowMultiFileSheet(TMultiFileProperties MultiFileProperties);

    std::vector<std::wstring> FFiles;
    std::vector<std::wstring> FUnexistentFiles;
};

// Full paths (macros expanded); an empty list does nothing.
void ShowFileProperties(const std::vector<std::wstring>& Files);
