#pragma once
// The "Add Add-ins" dialog, asked before anything is added: one line per
// file with its group, its description as the list would show it and what
// the add-in check finds for it in the context of the current list, each
// with a check box (files with problems start unchecked; files that cannot
// be added, or are listed already, cannot be checked). A package may be
// moved to the IDE packages, on purpose only, and back. "Add" and "Cancel".
#include "checks/unitAddinFiles.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <functional>
#include <vector>

// The group column of a file that cannot be added, and the findings of one
// the list has already.
inline constexpr const wchar_t* NotAddedText = L"Not added";
inline constexpr const wchar_t* AlreadyListedText = L"Already listed";
inline constexpr const wchar_t* NothingFoundText = L"No problems found";
inline constexpr const wchar_t* MoveToIdeText = L"&Move to IDE Packages";
inline constexpr const wchar_t* MoveToDesignText = L"&Move to Design Time Packages";

// The findings worked out again after a file changed groups.
using TAddinFilesRecheck = std::function<void(std::vector<TAddinFile>& Files)>;

class TAddAddinsForm : public TForm {
public:
    TAddAddinsForm(TForm* Owner, std::vector<TAddinFile>& Files, TAddinFilesRecheck Recheck);

    TListView lstFiles{this, {.Bounds = {10, 10, 720, 300}}};
    TButton btnMove{this, {.Caption = MoveToIdeText, .Bounds = {10, 320, 180, 25}}};
    TButton btnAdd{this, {.Caption = L"&Add", .Bounds = {574, 320, 75, 25}, .Default = true, .ModalResult = mrOk}};
    TButton btnCancel{this,
                      {.Caption = L"Cancel", .Bounds = {655, 320, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

    // The rows as shown: check mark ("[x]" or "[ ]"), then the columns, joined by tabs.
    std::vector<std::wstring> ShownLines() const;
    // The files whose lines are checked, in the dialog's order.
    std::vector<const TAddinFile*> Chosen() const;
    void btnMoveClick();

private:
    void FormCreate();
    void FillList();
    void ShowLine(int Item);
    void lstFilesItemChecked(int Item);
    void UpdateButtons();
    TAddinFile* SelectedPackage() const;

    std::vector<TAddinFile>& FFiles;
    TAddinFilesRecheck FRecheck;
};

// Shows the files over Owner; the files chosen, none when cancelled.
std::vector<const TAddinFile*> ShowAddAddinsDialog(TForm* Owner, std::vector<TAddinFile>& Files,
                                                   const TAddinFilesRecheck& Recheck);
// The group column of a file.
std::wstring AddinFileGroupText(const TAddinFile& File);
// The findings column of a file.
std::wstring AddinFileFindingsText(const TAddinFile& File);
