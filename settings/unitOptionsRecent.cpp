// The folders the file dialogs last used and the recent plugin list files;
// each file added goes to the shell's recent documents too.
#include "settings/unitOptions.h"

#include "common/unitText.h"

namespace {

constexpr std::size_t MaxRecentFiles = 15;

} // namespace

void TOptions::SetRecentOpenPath(const std::wstring& Value)
{
    if (FRecentOpenPath != Value) {
        FRecentOpenPath = Value;
        FRecentChanged = true;
    }
}

void TOptions::SetRecentSavePath(const std::wstring& Value)
{
    if (FRecentSavePath != Value) {
        FRecentSavePath = Value;
        FRecentChanged = true;
    }
}

void TOptions::SetRecentToolPath(const std::wstring& Value)
{
    if (FRecentToolPath != Value) {
        FRecentToolPath = Value;
        FRecentChanged = true;
    }
}

void TOptions::SetRecentAddPath(const std::wstring& Value)
{
    if (FRecentAddPath != Value) {
        FRecentAddPath = Value;
        FRecentAddChanged = true;
    }
}

void TOptions::RecentFile(const std::wstring& FileName)
{
    // Only the front entry is compared here: a file that is already first changes nothing and is
    // not reported to the shell again.
    if (!FRecentFiles.empty() && SameFileName(FRecentFiles.front(), FileName))
        return;
    FRecentChanged = true;
    FRecentFiles.insert(FRecentFiles.begin(), FileName);
    if (Hooks.AddToRecentDocuments)
        Hooks.AddToRecentDocuments(FileName);
    // Index 1 is the former first entry, already known to differ.
    std::size_t index = 1;
    while (index < FRecentFiles.size()) {
        // Drops the older copy of the file and whatever lies past the limit. With A, B, C stored,
        // adding B gives B, A, B, C; A is kept and the B at index 2 goes, leaving B, A, C. After
        // an erase the index stays, because the next entry has moved into its place.
        if (index >= MaxRecentFiles || (index >= 2 && SameFileName(FRecentFiles[index], FileName)))
            FRecentFiles.erase(FRecentFiles.begin() + std::ptrdiff_t(index));
        else
            ++index;
    }
}

bool TOptions::RecentFilesVisible(const std::wstring& OpenFileName) const
{
    if (FRecentFiles.empty())
        return false;
    // The list is worth showing only if it offers something besides the open file: A alone with A
    // open gives false, A alone with B open gives true.
    for (const auto& file : FRecentFiles)
        if (SameFileName(file, OpenFileName))
            return FRecentFiles.size() >= 2;
    return true;
}

std::wstring TOptions::RecentCaption(int Index) const
{
    if (Index < 0 || std::size_t(Index) >= FRecentFiles.size())
        return {};
    std::wstring caption;
    for (wchar_t c : FRecentFiles[std::size_t(Index)]) {
        caption += c;
        // A single ampersand in a Windows menu caption marks the shortcut letter, so it is doubled
        // to show as itself: "R&D" becomes "R&&D".
        if (c == L'&')
            caption += c;
    }
    return caption;
}

void TOptions::ClearRecentFiles()
{
    if (FRecentFiles.empty())
        return;
    FRecentChanged = true;
    FRecentFiles.clear();
    if (Hooks.ClearRecentDocuments)
        Hooks.ClearRecentDocuments();
}
