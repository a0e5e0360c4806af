#pragma once
// Which entries the IDE will fail to load, and why, found before it starts:
// files that are missing or no 32-bit Windows module, dependencies the IDE's
// process cannot find (followed through every module found, in the IDE's
// load order), packages built for another IDE version, entries of the
// package lists that are no package or that the IDE cannot install, units
// that two packages contain, one package file switched on from two
// folders, and experts without the IDE's entry point. One line per kind of
// problem per entry.
#include "common/unitFileLookup.h"
#include "checks/unitLoadOrder.h"
#include "checks/unitModuleFacts.h"
#include "checks/unitModuleSearch.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TPlugins;

// The problem column's texts.
inline constexpr const wchar_t* ProblemFileMissing = L"File missing";
inline constexpr const wchar_t* ProblemNotModule = L"Not a 32-bit Windows module";
inline constexpr const wchar_t* ProblemUnreadable = L"Cannot be read";
inline constexpr const wchar_t* ProblemDependency = L"Missing dependency";
inline constexpr const wchar_t* ProblemOtherVersion = L"Built for another IDE version";
inline constexpr const wchar_t* ProblemNotPackage = L"Not a package";
inline constexpr const wchar_t* ProblemRunOnly = L"Run-time only package";
inline constexpr const wchar_t* ProblemDuplicateUnit = L"Duplicate unit";
inline constexpr const wchar_t* ProblemLoadedTwice = L"Same package twice";
inline constexpr const wchar_t* ProblemNotExpert = L"Not an expert";

// Details the adding of files says too.
inline constexpr const wchar_t* RunOnlyDetails = L"The package is built for run time only: the IDE cannot install it.";
inline constexpr const wchar_t* LegacyExpertDetails =
    L"It is an expert for Delphi 7 or older (INITEXPERT0017); this IDE calls INITWIZARD0001.";

// A kind of problem and its details.
struct TModuleReason {
    const wchar_t* Problem = nullptr;
    const wchar_t* Details = nullptr;
    explicit operator bool() const { return Problem != nullptr; }
};
// Why the IDE's process cannot load an existing file at all (no 32-bit
// Windows module, damaged); empty when it can.
TModuleReason UnloadableReason(const TModuleFacts& Facts);
// Why the IDE does not take a module for a package; null when it does.
const wchar_t* NotPackageReason(const TModuleFacts& Facts);

struct TAddinProblem {
    // The record; null for a check that ran on a worker (the records may
    // have changed meanwhile: MarkAddinProblems finds them by group and path).
    TPlugin* Plugin = nullptr;
    TPluginGroupType Group = pgtIDE;
    std::wstring Path;
    std::wstring Problem;
    std::wstring Details;
    // The files of the other entries the finding is about (a later entry
    // that has a dependency, a package loaded before that holds the same
    // unit, the same package switched on earlier): adding an entry can make
    // another one fail, and the one added is told so.
    std::vector<std::wstring> Involves;
    bool operator==(const TAddinProblem&) const = default;
};

class TAddinCheck {
public:
    // With StoredCache the facts of unchanged files come from earlier
    // checks, and each check stores what it read.
    explicit TAddinCheck(TModuleSearch Search, bool StoredCache = false);

    // The problems of the model's entries that are switched on (and of the
    // switched-off ones too when asked), in the IDE's load order.
    std::vector<TAddinProblem> Check(const TPlugins& Plugins, bool SwitchedOffToo = false);
    // The same on entries taken before, in the IDE's load order (safe on
    // another thread).
    std::vector<TAddinProblem> Check(const std::vector<TAddinEntry>& Entries, bool SwitchedOffToo = false);
    // How many module files were read (each at most once per check object).
    int FilesRead() const { return FFilesRead; }
    // What a module file holds, read at most once per check object (or
    // taken from the stored findings); Known: the file as looked up
    // already, when it was.
    const TModuleFacts& Facts(const std::wstring& Path, const TFileData* Known = nullptr);

private:
    struct TFound {
        std::wstring Path;
        bool System = false;
    };
    // Where a name leads for the entry at a place of the load order.
    struct TResolved {
        std::optional<TFound> Found;
        bool Loaded = false;     // an entry loaded before: in the process already
        std::wstring LaterEntry; // else the entry of that name that loads later
    };
    // Whether the file of the entry at a place is there, as looked up at
    // the start of the check (once for all the entries).
    bool EntryFileExists(std::size_t Place) const;
    std::optional<TFound> Find(const std::string& Name);
    TResolved Resolve(const std::string& Name, std::size_t Place);
    void CheckModule(const TAddinEntry& Entry, std::size_t Place, std::vector<TAddinProblem>& Problems);
    void CheckKind(const TAddinEntry& Entry, const TModuleFacts& Facts, std::vector<TAddinProblem>& Problems);
    void CheckDependencies(const TAddinEntry& Entry, std::size_t Place, std::vector<TAddinProblem>& Problems);
    std::wstring OtherVersionInBin(const std::string& Name);
    void CheckUnits(const std::vector<const TAddinEntry*>& Packages, std::vector<TAddinProblem>& Problems);
    void CheckSameFileTwice(const std::vector<const TAddinEntry*>& Packages, std::vector<TAddinProblem>& Problems);

    TModuleSearch FSearch;
    std::optional<TAddinFactsCache> FCache;
    std::map<std::wstring, TModuleFacts> FFacts;         // by lower-cased path
    std::map<std::string, std::optional<TFound>> FFound; // by lower-cased name
    // The switched-on entries whose file is there, by lower-cased file
    // name: their places in the load order and paths.
    std::unordered_map<std::wstring, std::vector<std::pair<std::size_t, std::wstring>>> FLoadedByName;
    std::vector<TFileData> FEntryFiles; // by place
    int FFilesRead = 0;
};

// Keeps the findings on the records, a "problem: details" line each (the
// list's mark, hint and Properties show them); every other record's go.
// Findings without a record go to the records of their group and path.
void MarkAddinProblems(TPlugins& Plugins, const std::vector<TAddinProblem>& Problems);
