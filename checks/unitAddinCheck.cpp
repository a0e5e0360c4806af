/*
 * Predicts which add-in entries will fail to load by playing through the load order on what their
 * files contain. Check looks up all the entry files, notes the switched-on ones by file name,
 * judges each entry on its own, then compares the packages with each other and sorts the findings
 * back into load order. The per-entry checks rely on FEntryFiles and FLoadedByName, which Check
 * rebuilds first. Facts and Find remember their answers as long as the object lives, so a file
 * changed meanwhile needs a new TAddinCheck. MarkAddinProblems then puts the findings on the
 * records.
 */
#include "checks/unitAddinCheck.h"

#include "checks/unitAddinTexts.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "plugins/unitPlugins.h"

#include <algorithm>
#include <set>

namespace {

// How the process knows a loaded module: by its file name.
std::wstring LowerFileName(const std::wstring& Path)
{
    return LowerText(BareFileName(Path));
}

// API set names are resolved by the loader, never found as files.
bool IsApiSet(const std::string& Name)
{
    const std::string lower = LowerAscii(Name);
    return lower.starts_with("api-ms-win-") || lower.starts_with("ext-ms-");
}

bool IsPackageGroup(TPluginGroupType Group)
{
    return Group == pgtIDE || Group == pgtDesign;
}

// Every module carries its own SysInit, and a weak unit is never a
// duplicate: neither clashes with another package's.
bool CanClash(const TPackageUnit& Unit)
{
    return (Unit.Flags & UnitWeak) == 0 && LowerAscii(Unit.Name) != "sysinit";
}

TAddinProblem ProblemOf(const TAddinEntry& Entry, const wchar_t* Problem, const std::wstring& Details,
                        std::vector<std::wstring> Involves = {})
{
    return {Entry.Plugin, Entry.Group, Entry.Path, Problem, Details, std::move(Involves)};
}

// The group is part of the key, so one file listed in two groups counts as two entries; with group
// value 1, C:\A.bpl gives "1|c:\a.bpl".
std::wstring EntryKey(TPluginGroupType Group, const std::wstring& Path)
{
    return std::to_wstring(Group) + L"|" + LowerText(Path);
}

} // namespace

TModuleReason UnloadableReason(const TModuleFacts& Facts)
{
    switch (Facts.Kind) {
    case TModuleKind::NotModule:
        return {ProblemNotModule, L"The file is not a Windows module: the IDE cannot load it."};
    case TModuleKind::OtherMachine:
        return {ProblemNotModule, L"The module is built for another processor (64-bit or other): the IDE cannot load it."};
    case TModuleKind::Damaged:
        return {ProblemUnreadable, L"The module is damaged: the IDE cannot load it."};
    case TModuleKind::X86:
        break;
    }
    return {};
}

// The state of the resource is tested first; the package flags are consulted only when it was
// read.
const wchar_t* NotPackageReason(const TModuleFacts& Facts)
{
    switch (Facts.PackageInfo) {
    case TPackageInfoState::None:
        return L"It has no PACKAGEINFO resource.";
    case TPackageInfoState::Undecodable:
        return L"Its PACKAGEINFO resource cannot be decoded (the module may be packed).";
    case TPackageInfoState::Read:
        break;
    }
    switch (PackageModuleKind(Facts.Package.Flags)) {
    case TPackageModuleKind::Package:
        return nullptr;
    case TPackageModuleKind::Library:
        return L"It is a DLL (library), not a package.";
    case TPackageModuleKind::Program:
        return L"It is a program, not a package.";
    case TPackageModuleKind::Unknown:
        break;
    }
    return L"Its PACKAGEINFO names no kind of module the IDE knows.";
}

void MarkAddinProblems(TPlugins& Plugins, const std::vector<TAddinProblem>& Problems)
{
    std::unordered_map<std::wstring, std::vector<TPlugin*>> records; // by group and lower-cased path
    // A path can stand more than once in a group, so a key holds a list of records. Old lines are
    // cleared in this pass, before new ones are added, so a record without a finding ends up with
    // none.
    for (const TAddinEntry& entry : AddinEntries(Plugins)) {
        entry.Plugin->CheckProblems.clear();
        records[EntryKey(entry.Group, entry.Path)].push_back(entry.Plugin);
    }
    for (const TAddinProblem& problem : Problems) {
        const std::wstring line = problem.Problem + L": " + problem.Details;
        const auto found = records.find(EntryKey(problem.Group, problem.Path));
        // A finding whose entry is no longer in the model matches no key and is dropped.
        for (TPlugin* plugin : found == records.end() ? std::vector<TPlugin*>{} : found->second) {
            // A finding that names its record goes to that one alone; one without a record goes to
            // all records of the key.
            if (problem.Plugin && problem.Plugin != plugin)
                continue;
            plugin->CheckProblems = plugin->CheckProblems + (plugin->CheckProblems.empty() ? L"" : L"\r\n") + line;
        }
    }
}

TAddinCheck::TAddinCheck(TModuleSearch Search, bool StoredCache) : FSearch(std::move(Search))
{
    if (StoredCache)
        FCache.emplace().Load();
}

// Tries the answers kept in this object, then the stored cache, and reads the file last. Callers
// hold the returned reference while further calls add to FFacts; that works because a std::map
// never moves its elements, so a container that does would break CheckUnits.
const TModuleFacts& TAddinCheck::Facts(const std::wstring& Path, const TFileData* Known)
{
    const std::wstring key = LowerText(Path);
    if (const auto found = FFacts.find(key); found != FFacts.end())
        return found->second;
    const TFileData looked = Known ? *Known : LookUpFile(Path);
    // A failed lookup gives zeroed data, and file is then false, which keeps those zeros out of
    // the stored cache.
    const WIN32_FILE_ATTRIBUTE_DATA data = looked.value_or(WIN32_FILE_ATTRIBUTE_DATA{});
    const bool file = looked && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const std::uint64_t time = FileTimeValue(data.ftLastWriteTime);
    if (file && FCache)
        if (const TCachedModule* cached = FCache->Find(key, size, time))
            return FFacts.emplace(key, FactsOf(*cached)).first->second;
    ++FFilesRead;
    const TModuleFacts& facts = FFacts.emplace(key, ReadModuleFacts(Path)).first->second;
    // Size and time were taken before the read. If the file is changed in between, the new
    // contents are stored under the old time, which will not match at the next check, and the file
    // is read again.
    if (file && facts.Exists && FCache)
        FCache->Store(CachedModuleOf(key, size, time, facts));
    return facts;
}

// Place is the entry's index in the list given to Check. A folder of that name counts as missing.
bool TAddinCheck::EntryFileExists(std::size_t Place) const
{
    const TFileData& file = FEntryFiles[Place];
    return file && (file->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<TAddinCheck::TFound> TAddinCheck::Find(const std::string& Name)
{
    const std::string key = LowerAscii(Name);
    if (const auto cached = FFound.find(key); cached != FFound.end())
        return cached->second;
    std::optional<TFound> result;
    const std::wstring name = NameText(Name);
    // A name with a folder is not searched for: it is that file.
    if (name.find_first_of(PathDelimiters) != std::wstring::npos) {
        if (FileExists(name))
            result = TFound{name, false};
    } else {
        // The first folder that holds the file wins, so the order of FSearch.Folders decides which
        // of two files of one name is meant.
        for (const std::wstring& folder : FSearch.Folders) {
            const std::wstring path = folder + L"\\" + name;
            if (!FileExists(path))
                continue;
            const bool system = std::ranges::any_of(FSearch.SystemFolders, [&](const std::wstring& systemFolder) {
                return SameFileName(systemFolder, folder);
            });
            result = TFound{path, system};
            break;
        }
    }
    // Failures are kept too, so a name that cannot be found is searched for once only.
    FFound.emplace(key, result);
    return result;
}

// Windows takes a module of that file name that the process has loaded,
// whatever its folder, before it searches.
TAddinCheck::TResolved TAddinCheck::Resolve(const std::string& Name, std::size_t Place)
{
    TResolved resolved;
    const auto entries = FLoadedByName.find(LowerFileName(NameText(Name)));
    // Check adds the places in rising order, so front() is the earliest entry of that name. With
    // entries at 2 and 5, the one at place 4 finds the module loaded, while the one at place 1 has
    // to search. The strict comparison keeps an entry from satisfying its own import.
    if (entries != FLoadedByName.end() && entries->second.front().first < Place) {
        resolved.Found = TFound{entries->second.front().second, false};
        resolved.Loaded = true;
        return resolved;
    }
    resolved.Found = Find(Name);
    // A later entry matters only when the search fails: a file found in the folders loads whatever
    // the order.
    if (!resolved.Found && entries != FLoadedByName.end())
        for (const auto& [place, path] : entries->second)
            if (place > Place) {
                resolved.LaterEntry = path;
                break;
            }
    return resolved;
}

std::wstring TAddinCheck::OtherVersionInBin(const std::string& Name)
{
    const auto [base, digits] = SplitPackageVersion(LowerAscii(Name));
    // An empty answer makes CheckDependencies list the name as simply missing.
    if (base.empty() || digits.empty() || FSearch.BinFolder.empty())
        return {};
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW((FSearch.BinFolder + L"\\" + NameText(base) + L"*.bpl").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    std::wstring other;
    do {
        const std::wstring candidate = data.cFileName;
        std::string narrow(candidate.begin(), candidate.end());
        const auto [candidateBase, candidateDigits] = SplitPackageVersion(LowerAscii(narrow));
        // The pattern also finds longer names that merely begin with the base, so the bases are
        // compared in full; the version wanted is left out as well.
        if (candidateBase == base && !candidateDigits.empty() && candidateDigits != digits) {
            other = candidate;
            break;
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return other;
}

// A missing or unloadable file gets that one finding and nothing more, since its kind and imports
// would say nothing useful; other entries go through both further checks.
void TAddinCheck::CheckModule(const TAddinEntry& Entry, std::size_t Place, std::vector<TAddinProblem>& Problems)
{
    const auto add = [&](const wchar_t* Problem, const std::wstring& Details) {
        Problems.push_back(ProblemOf(Entry, Problem, Details));
    };
    if (!EntryFileExists(Place)) {
        add(ProblemFileMissing, L"Cannot find the file specified.");
        return;
    }
    const TModuleFacts& facts = Facts(Entry.Path, &FEntryFiles[Place]);
    if (const TModuleReason reason = UnloadableReason(facts)) {
        add(reason.Problem, reason.Details);
        return;
    }
    CheckKind(Entry, facts, Problems);
    CheckDependencies(Entry, Place, Problems);
}

// The package lists take packages only, whatever the file's extension; an
// expert needs the entry point this IDE calls.
void TAddinCheck::CheckKind(const TAddinEntry& Entry, const TModuleFacts& Facts, std::vector<TAddinProblem>& Problems)
{
    if (IsPackageGroup(Entry.Group)) {
        // Run-time only is asked just of a real package, and just in the design group; in the IDE
        // group such a package passes.
        if (const wchar_t* reason = NotPackageReason(Facts))
            Problems.push_back(ProblemOf(Entry, ProblemNotPackage, reason));
        else if (Entry.Group == pgtDesign && (Facts.Package.Flags & PackageRunOnly) != 0)
            Problems.push_back(ProblemOf(Entry, ProblemRunOnly, RunOnlyDetails));
    }
    if (Entry.Group != pgtExpert || Facts.ExportsWizard)
        return;
    Problems.push_back(ProblemOf(Entry, ProblemNotExpert,
                                 Facts.ExportsLegacyExpert ? LegacyExpertDetails
                                                           : L"It does not export the IDE's entry point INITWIZARD0001."));
}

// Every module named in the import tables, followed through each module
// found outside the system's folders and not loaded before; each name that
// cannot be had is said once, in one line of its kind.
void TAddinCheck::CheckDependencies(const TAddinEntry& Entry, std::size_t Place, std::vector<TAddinProblem>& Problems)
{
    struct TStep {
        std::wstring Path;
        TImportChain Chain;
    };
    // A queue worked through breadth first. Chain holds the names that lead from the entry to the
    // module: if A imports B and B imports a missing C, the step for B carries {B} and C is
    // reported as {B, C}.
    std::vector<TStep> pending{{Entry.Path, {}}};
    // Starting with the entry itself and following each path once ends the walk when modules
    // import each other.
    std::set<std::wstring> visited{LowerText(Entry.Path)};
    std::set<std::string> reported;
    std::vector<TImportChain> missing;
    std::vector<TLaterModule> later;
    std::vector<TOtherVersion> others;
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const TStep step = pending[next]; // a copy: pending grows below
        const TModuleFacts& facts = Facts(step.Path);
        if (facts.Kind != TModuleKind::X86)
            continue;
        for (const std::string& name : facts.Imports) {
            if (IsApiSet(name))
                continue;
            TImportChain chain = step.Chain;
            chain.push_back(name);
            const TResolved resolved = Resolve(name, Place);
            if (resolved.Found) {
                // A module loaded by an earlier entry is not followed, because that entry's own
                // check covers its imports. The insert comes last, so only paths that are really
                // followed are marked as visited.
                if (!resolved.Loaded && !resolved.Found->System && visited.insert(LowerText(resolved.Found->Path)).second)
                    pending.push_back({resolved.Found->Path, std::move(chain)});
            } else if (!reported.insert(LowerAscii(name)).second) {
                // A name met again is passed over; as the walk is breadth first, the chain kept is
                // one of the shortest.
                continue;
            } else if (!resolved.LaterEntry.empty()) {
                later.push_back({std::move(chain), resolved.LaterEntry});
            } else if (std::wstring other = OtherVersionInBin(name); !other.empty()) {
                others.push_back({std::move(chain), std::move(other)});
            } else {
                missing.push_back(std::move(chain));
            }
        }
    }
    // Missing and later modules share one finding, but only the later ones have a file to name in
    // Involves.
    if (!missing.empty() || !later.empty()) {
        std::vector<std::wstring> involves;
        for (const TLaterModule& module : later)
            involves.push_back(module.Path);
        Problems.push_back(ProblemOf(Entry, ProblemDependency, MissingDependencyText(missing, later), std::move(involves)));
    }
    if (!others.empty())
        Problems.push_back(ProblemOf(Entry, ProblemOtherVersion, OtherVersionText(others)));
}

// The IDE loads the packages in its load order; Windows loads the modules
// each imports first, and the IDE refuses a package that contains a unit
// of a package already loaded.
void TAddinCheck::CheckUnits(const std::vector<const TAddinEntry*>& Packages, std::vector<TAddinProblem>& Problems)
{
    std::unordered_map<std::string, std::wstring> owners; // unit -> path of the package holding it
    // The modules in the process, by file name: a second file of a name is
    // the same module to it (said by CheckSameFileTwice), not another one.
    std::set<std::wstring> loaded;
    const auto loadImports = [&](const TModuleFacts& Facts, const auto& Load) {
        for (const std::string& name : Facts.Imports) {
            if (IsApiSet(name) || loaded.contains(LowerFileName(NameText(name))))
                continue;
            if (const std::optional<TFound> found = Find(name); found && !found->System)
                Load(found->Path, Load);
        }
    };
    // The name is marked before the imports are followed, which stops circular imports from
    // recursing forever. The units are added after the imports, so a unit held by both belongs to
    // the imported package. The lambda receives itself as Self because it cannot name itself.
    const auto load = [&](const std::wstring& Path, const auto& Self) -> void {
        if (!loaded.insert(LowerFileName(Path)).second)
            return;
        const TModuleFacts& facts = Facts(Path);
        loadImports(facts, Self);
        if (facts.IsPackage())
            for (const TPackageUnit& unit : facts.Package.Units)
                if (CanClash(unit))
                    owners.try_emplace(LowerAscii(unit.Name), Path);
    };
    for (const TAddinEntry* entry : Packages) {
        const std::wstring& path = entry->Path;
        const TModuleFacts& facts = Facts(path);
        // A package already brought in by an earlier entry's imports is in the process, so it is
        // not loaded a second time.
        if (loaded.contains(LowerFileName(path)) || !facts.IsPackage())
            continue;
        // The imports go in before the comparison, so a clash with a package this one pulls in is
        // found too.
        loadImports(facts, load);
        std::vector<TUnitClash> clashes;
        std::vector<std::wstring> involves;
        // The flag skips only the comparison; the units are still recorded below and can clash
        // with later packages.
        if ((facts.Package.Flags & PackageNoDuplicateCheck) == 0)
            for (const TPackageUnit& unit : facts.Package.Units) {
                const auto owner = owners.find(LowerAscii(unit.Name));
                // Through a circular import the package may have been loaded just above and own
                // its units already; the file name test keeps it from clashing with itself.
                if (!CanClash(unit) || owner == owners.end() ||
                    SameFileName(BareFileName(owner->second), BareFileName(path)))
                    continue;
                clashes.push_back({unit.Name, BareFileName(owner->second)});
                // Several units may clash with one package, whose path is listed once.
                if (std::ranges::find(involves, owner->second) == involves.end())
                    involves.push_back(owner->second);
            }
        if (!clashes.empty())
            Problems.push_back(ProblemOf(*entry, ProblemDuplicateUnit, DuplicateUnitText(clashes), std::move(involves)));
        // Loaded only after the comparison, or the package would meet its own units. try_emplace
        // keeps the first owner: if A, B and C all hold one unit, B and C are both reported
        // against A.
        load(path, load);
    }
}

void TAddinCheck::CheckSameFileTwice(const std::vector<const TAddinEntry*>& Packages,
                                     std::vector<TAddinProblem>& Problems)
{
    std::unordered_map<std::wstring, std::wstring> firsts; // file name -> first path
    for (const TAddinEntry* entry : Packages) {
        const std::wstring& path = entry->Path;
        // Each later file is compared with the first of its name: after C:\A\x.bpl, C:\B\x.bpl is
        // reported with C:\A. The same folder again, as when both package groups list the file, is
        // no finding.
        const auto [first, added] = firsts.try_emplace(LowerFileName(path), path);
        const std::wstring folder = FolderOf(first->second);
        if (!added && !SameFileName(folder, FolderOf(path)))
            Problems.push_back(ProblemOf(*entry, ProblemLoadedTwice, L"Also switched on from " + folder, {first->second}));
    }
}

std::vector<TAddinProblem> TAddinCheck::Check(const TPlugins& Plugins, bool SwitchedOffToo)
{
    return Check(AddinEntries(Plugins), SwitchedOffToo);
}

std::vector<TAddinProblem> TAddinCheck::Check(const std::vector<TAddinEntry>& Entries, bool SwitchedOffToo)
{
    FLoadedByName.clear();
    std::vector<std::wstring> paths;
    paths.reserve(Entries.size());
    for (const TAddinEntry& entry : Entries)
        paths.push_back(entry.Path);
    FEntryFiles = LookUpFiles(paths);
    // This has to be complete before any entry is checked, because Resolve also asks about entries
    // that load later. Places count switched-off entries too, so they agree with those passed to
    // CheckModule.
    for (std::size_t place = 0; place < Entries.size(); ++place)
        if (Entries[place].Enabled && EntryFileExists(place))
            FLoadedByName[LowerFileName(Entries[place].Path)].push_back({place, Entries[place].Path});
    std::vector<TAddinProblem> problems;
    std::vector<const TAddinEntry*> packages;
    std::unordered_map<std::wstring, std::size_t> order; // by group and lower-cased path
    for (std::size_t place = 0; place < Entries.size(); ++place) {
        const TAddinEntry& entry = Entries[place];
        if (!entry.Enabled && !SwitchedOffToo)
            continue;
        // The rank is the number of keys so far: 0, 1, 2 and so on. A repeated key keeps its first
        // rank, so its findings sort together.
        order.emplace(EntryKey(entry.Group, entry.Path), order.size());
        CheckModule(entry, place, problems);
        if (entry.Enabled && IsPackageGroup(entry.Group) && EntryFileExists(place))
            packages.push_back(&entry);
    }
    CheckUnits(packages, problems);
    CheckSameFileTwice(packages, problems);
    // Saved after the package checks, as CheckUnits can still read modules the entry checks did
    // not reach.
    if (FCache)
        FCache->Save();
    // The sort is stable, so the findings of one entry stay in the order they were made: its own,
    // then duplicate units, then the same file twice. Every finding comes from an entry ranked
    // above, so order[] adds no keys here.
    std::stable_sort(problems.begin(), problems.end(), [&](const TAddinProblem& left, const TAddinProblem& right) {
        return order[EntryKey(left.Group, left.Path)] < order[EntryKey(right.Group, right.Path)];
    });
    return problems;
}
