#pragma once
// Add-ins added from their files, each examined before anything is added:
// the module itself says where it goes (a package to the design-time
// packages, a DLL exporting INITWIZARD0001 to the experts), why it cannot
// be added, or that the list has it already; and the add-in check says
// what it finds for each in the context of the current list, as if the
// files were added and switched on.
#include "checks/unitAddinCheck.h"

#include <string>
#include <vector>

class TPlugins;

inline constexpr const wchar_t* ProblemNeither = L"Neither package nor expert";
inline constexpr const wchar_t* ProblemSameName = L"Same file name listed";

enum class TAddinFileState { Addable, Refused, Listed };

struct TAddinFile {
    std::wstring Path; // made absolute
    TAddinFileState State = TAddinFileState::Refused;
    // Addable: where it goes (the user may move a package to pgtIDE);
    // Listed: the group of the entry that lists it.
    TPluginGroupType Group = pgtDesign;
    TPlugin* Entry = nullptr; // Listed: that entry
    // What its value holds besides the file: a package's description, an
    // expert's value name (its file's name without extension, made unique).
    std::wstring Description;
    std::wstring Caption; // as the list would show it
    // Addable: what the check finds; Refused: why it cannot be added.
    std::vector<TAddinProblem> Findings;
    std::vector<std::string> Imports; // its import table, for the order OK writes in
};

// Each file against the model; a file named twice is examined once. Its
// module is read through Check, which CheckAddinFiles then reads it from.
std::vector<TAddinFile> ExamineAddinFiles(const TPlugins& Plugins, const std::vector<std::wstring>& Paths,
                                          TAddinCheck& Check);

// The findings of the addable files: the check of the model's entries with
// all of them switched on where OK would write them (after the values of
// their key, each after those of them it imports). A file is told what the
// check finds for it, what it makes another entry fail with, and another
// folder's entry of its file name.
void CheckAddinFiles(const TPlugins& Plugins, std::vector<TAddinFile>& Files, TAddinCheck& Check);

// "problem: details" of each finding, joined by Separator.
std::wstring FindingsText(const TAddinFile& File, const wchar_t* Separator = L"; ");

// The addable ones become entries switched on, pending until OK, carrying
// their findings for the list's mark; answers their records.
std::vector<TPlugin*> AddAddinFiles(TPlugins& Plugins, const std::vector<const TAddinFile*>& Files);
