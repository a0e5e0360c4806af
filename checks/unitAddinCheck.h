#pragma once
// Which entries the IDE will fail to load, and why, found before it starts:
// files that are missing or no 32-bit Windows module, dependencies the IDE's
// process cannot find (followed through every module found), packages built
// for another IDE version, packages without package information or that
// the IDE cannot install, units that two packages contain, one package file
// switched on from two folders, and experts without the IDE's entry point.
#include "checks/unitAddinCacheFormat.h"
#include "checks/unitModuleImage.h"
#include "checks/unitPackageInfo.h"
#include "common/unitTypes.h"

#include <map>
#include <unordered_map>
#include <optional>
#include <set>
#include <string>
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

// The IDE's entry point that an expert DLL exports.
inline constexpr const char* WizardEntryPoint = "INITWIZARD0001";

struct TAddinProblem {
    // The record; null for a check that ran on a worker (the records may
    // have changed meanwhile: MarkAddinProblems finds them by group and path).
    TPlugin* Plugin = nullptr;
    TPluginGroupType Group = pgtIDE;
    std::wstring Path;
    std::wstring Problem;
    std::wstring Details;
    bool operator==(const TAddinProblem&) const = default;
};

// An entry as the check needs it, taken from the model on its thread.
struct TAddinEntry {
    TPlugin* Plugin = nullptr; // only handed back, never read by the check
    TPluginGroupType Group = pgtIDE;
    bool Enabled = false;
    std::wstring Path;         // macros expanded
};
// The model's entries that are not removed, in list order.
std::vector<TAddinEntry> AddinEntries(const TPlugins& Plugins);

// Where the IDE's process finds a module by name, in order: the IDE's Bin
// folder, the 32-bit system folder, the Windows folder, the machine's and
// the user's PATH, and the IDE's common package folder. Modules of the
// system folders count as found and are not followed further.
struct TModuleSearch {
    std::wstring BinFolder; // the IDE's own packages, for other versions of a name
    std::vector<std::wstring> Folders;
    std::vector<std::wstring> SystemFolders;
    static TModuleSearch OfStudio();
};

// What one module file says of itself, read once.
struct TModuleFacts {
    bool Exists = false;
    TModuleKind Kind = TModuleKind::NotModule;
    std::vector<std::string> Imports;
    bool ExportsWizard = false;
    bool HasPackageInfo = false;
    TPackageInfo Package;
};
// Reads a module file: its headers, imports, exports and package information.
TModuleFacts ReadModuleFacts(const std::wstring& FileName);

// What earlier checks read, by file, stored as "AddinCache" in the settings
// key: a file whose size and last write time are unchanged is not read.
class TAddinFactsCache {
public:
    void Load();
    // Writes the files asked for since Load (the others are gone or no
    // longer listed), when anything changed.
    void Save();
    const TCachedModule* Find(const std::wstring& LowerPath, std::uint64_t Size, std::uint64_t Time);
    void Store(TCachedModule Module);

private:
    std::unordered_map<std::wstring, TCachedModule> FModules;
    std::set<std::wstring> FUsed;
    bool FChanged = false;
};

class TAddinCheck {
public:
    // With StoredCache the facts of unchanged files come from earlier
    // checks, and each check stores what it read.
    explicit TAddinCheck(TModuleSearch Search, bool StoredCache = false);

    // The problems of the model's entries that are switched on (and of the
    // switched-off ones too when asked), in list order.
    std::vector<TAddinProblem> Check(const TPlugins& Plugins, bool SwitchedOffToo = false);
    // The same on entries taken before (safe on another thread).
    std::vector<TAddinProblem> Check(const std::vector<TAddinEntry>& Entries, bool SwitchedOffToo = false);
    // How many module files were read (each at most once per check object).
    int FilesRead() const { return FFilesRead; }

private:
    struct TFound {
        std::wstring Path;
        bool System = false;
    };
    const TModuleFacts& Facts(const std::wstring& Path);
    std::optional<TFound> Find(const std::string& Name);
    void CheckModule(const TAddinEntry& Entry, std::vector<TAddinProblem>& Problems);
    void CheckDependencies(const TAddinEntry& Entry, std::vector<TAddinProblem>& Problems);
    std::wstring OtherVersionInBin(const std::string& Name);
    void CheckUnits(const std::vector<const TAddinEntry*>& Packages, std::vector<TAddinProblem>& Problems);
    void CheckSameFileTwice(const std::vector<const TAddinEntry*>& Packages, std::vector<TAddinProblem>& Problems);

    TModuleSearch FSearch;
    std::optional<TAddinFactsCache> FCache;
    std::map<std::wstring, TModuleFacts> FFacts;               // by lower-cased path
    std::map<std::string, std::optional<TFound>> FFound;       // by lower-cased name
    int FFilesRead = 0;
};

// Keeps the findings on the records, a "problem: details" line each (the
// list's mark, hint and Properties show them); every other record's go.
// Findings without a record go to the records of their group and path.
void MarkAddinProblems(TPlugins& Plugins, const std::vector<TAddinProblem>& Problems);

// The path the IDE loads an entry from (its macros expanded).
std::wstring AddinPath(const TPlugin& Plugin);
