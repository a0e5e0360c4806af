/*
 * Works out why add-ins would fail to load by reading their files rather than loading them. Check
 * takes the entries in order, tests each module and its imports, then tests the enabled packages
 * as a group for shared units and repeated file names, and last sorts the problems by entry. The
 * tests share two memos: Facts keeps what a file says by path, and Find keeps where a name was
 * found. Behind Facts an optional stored cache carries results between runs, which needs Load
 * before the first lookup and Save after the last one. MarkAddinProblems puts the results back on
 * the plugins.
 */
#include "checks/unitAddinCheck.h"

#include "common/unitHandles.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "plugins/unitMacros.h"
#include "plugins/unitPlugins.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

// A module bigger than this is no add-in: it is not read.
constexpr LONGLONG MaxModuleSize = 512LL * 1024 * 1024;

std::string LowerAscii(std::string Text)
{
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

std::wstring Wide(const std::string& Text)
{
    if (Text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), wide.data(), length);
    return wide;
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

bool IsPackageFile(const std::wstring& Path)
{
    return LowerText(Path).ends_with(L".bpl");
}

bool ReadWholeFile(const std::wstring& FileName, std::vector<std::uint8_t>& Bytes)
{
    TOwnedFile file(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    // The size limit also keeps the cast to DWORD below from cutting the size short.
    if (!file || !GetFileSizeEx(file, &size) || size.QuadPart > MaxModuleSize)
        return false;
    Bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file counts as read, with no bytes; a short read counts as a failure, so no
    // half-read module is parsed.
    return Bytes.empty() ||
           (ReadFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &read, nullptr) && read == Bytes.size());
}

// "needs a.bpl, which needs b.bpl"
std::wstring ChainText(const std::vector<std::string>& Chain)
{
    std::wstring text;
    for (const std::string& name : Chain)
        text += (text.empty() ? L"needs " : L", which needs ") + Wide(name);
    return text;
}

// A PATH value's folders, its variables expanded.
void AddPathFolders(HKEY Root, const std::wstring& Key, std::vector<std::wstring>& Folders)
{
    TRegKey key;
    std::wstring path;
    if (!RegOpenKeyRead(Root, Key, key) || !RegReadString(key, L"Path", path))
        return;
    wchar_t expanded[32768] = {};
    // The call returns the length it needs when the buffer is too small, so a result above 32768
    // leaves path unexpanded.
    if (const DWORD length = ExpandEnvironmentStringsW(path.c_str(), expanded, 32768); length > 0 && length <= 32768)
        path = expanded;
    // For C:\A;;C:\B the steps start at 0, 5 and 6: the empty part between the two semicolons is
    // dropped. Without a further semicolon end is the size of path, and start = end + 1 then ends
    // the loop.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        std::wstring folder = ExcludeTrailingDelimiter(path.substr(start, end - start));
        if (!folder.empty())
            Folders.push_back(std::move(folder));
        start = end + 1;
    }
}

std::wstring SystemFolder32()
{
    wchar_t folder[MAX_PATH] = {};
    // On 64-bit Windows the IDE's 32-bit process sees this as its system folder.
    UINT length = GetSystemWow64DirectoryW(folder, MAX_PATH);
    // 0 is the answer on 32-bit Windows, which has no such folder; MAX_PATH or more means the
    // buffer was too small.
    if (length == 0 || length >= MAX_PATH)
        length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

std::wstring WindowsFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// The trailing digits of a package's name: "rtl260.bpl" is "rtl" and "260".
std::pair<std::string, std::string> SplitVersion(const std::string& LowerName)
{
    // A name without trailing digits gives an empty second part, and a name without .bpl gives two
    // empty parts; OtherVersionInBin compares neither.
    if (!LowerName.ends_with(".bpl"))
        return {};
    const std::string stem = LowerName.substr(0, LowerName.size() - 4);
    std::size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9')
        --digits;
    return {stem.substr(0, digits), stem.substr(digits)};
}

} // namespace

std::wstring AddinPath(const TPlugin& Plugin)
{
    return ExpandMacros(Plugin.FileName);
}

void MarkAddinProblems(TPlugins& Plugins, const std::vector<TAddinProblem>& Problems)
{
    std::unordered_map<std::wstring, std::vector<TPlugin*>> records; // by group and lower-cased path
    const auto key = [](TPluginGroupType Group, const std::wstring& Path) {
        return std::to_wstring(Group) + L"|" + LowerText(Path);
    };
    for (const TAddinEntry& entry : AddinEntries(Plugins)) {
        entry.Plugin->CheckProblems.clear();
        records[key(entry.Group, entry.Path)].push_back(entry.Plugin);
    }
    for (const TAddinProblem& problem : Problems) {
        const std::wstring line = problem.Problem + L": " + problem.Details;
        const auto found = records.find(key(problem.Group, problem.Path));
        for (TPlugin* plugin : found == records.end() ? std::vector<TPlugin*>{} : found->second) {
            // Two entries of one group may share a path, so a problem that names a plugin goes to
            // that one alone; a problem without a plugin goes to all entries with the key.
            if (problem.Plugin && problem.Plugin != plugin)
                continue;
            plugin->CheckProblems += (plugin->CheckProblems.empty() ? L"" : L"\r\n") + line;
        }
    }
}

TModuleSearch TModuleSearch::OfStudio()
{
    TModuleSearch search;
    const std::wstring system = SystemFolder32();
    const std::wstring windows = WindowsFolder();
    search.BinFolder = StudioBinDir;
    // The order decides which copy Find returns: the IDE's own folder, then the system's, then the
    // machine's PATH, then the user's, then the shared Bpl folder.
    search.Folders = {StudioBinDir, system, windows};
    search.SystemFolders = {system, windows};
    AddPathFolders(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                   search.Folders);
    AddPathFolders(HKEY_CURRENT_USER, L"Environment", search.Folders);
    if (!StudioCommonDir.empty())
        search.Folders.push_back(StudioCommonDir + L"\\Bpl");
    // A folder that could not be determined is an empty string; Find would turn it into \name, a
    // path at the root of the current drive.
    std::erase_if(search.Folders, [](const std::wstring& folder) { return folder.empty(); });
    return search;
}

TModuleFacts ReadModuleFacts(const std::wstring& FileName)
{
    TModuleFacts facts;
    std::vector<std::uint8_t> bytes;
    facts.Exists = FileExists(FileName);
    if (!facts.Exists || !ReadWholeFile(FileName, bytes)) {
        // A file that is there but cannot be read is Damaged; a missing one is NotModule with
        // Exists false.
        facts.Kind = facts.Exists ? TModuleKind::Damaged : TModuleKind::NotModule;
        return facts;
    }
    TModuleImage image = ReadModuleImage(bytes);
    facts.Kind = image.Kind;
    facts.Imports = std::move(image.Imports);
    facts.ExportsWizard = std::ranges::find(image.Exports, WizardEntryPoint) != image.Exports.end();
    facts.HasPackageInfo = ReadPackageInfo(ModuleResource(bytes, ResourceTypeRcData, u"PACKAGEINFO"), facts.Package);
    return facts;
}

namespace {

constexpr const wchar_t* AddinCacheValue = L"AddinCache";

TModuleFacts FactsOf(const TCachedModule& Module)
{
    TModuleFacts facts;
    facts.Exists = true;
    facts.Kind = Module.Kind;
    facts.Imports = Module.Imports;
    facts.ExportsWizard = Module.ExportsWizard;
    facts.HasPackageInfo = Module.HasPackageInfo;
    facts.Package = Module.Package;
    return facts;
}

} // namespace

void TAddinFactsCache::Load()
{
    FModules.clear();
    FUsed.clear();
    FChanged = false;
    TRegKey key;
    TBytes bytes;
    std::vector<TCachedModule> modules;
    if (!OpenSettingsKey(key) || !ReadValueBytes(key, AddinCacheValue, bytes) ||
        !ReadAddinCache(bytes.data(), bytes.size(), modules))
        return;
    for (TCachedModule& module : modules) {
        std::wstring path = module.Path;
        FModules.emplace(std::move(path), std::move(module));
    }
}

void TAddinFactsCache::Save()
{
    // Entries that no lookup touched since Load are left out of the new value, so modules no
    // longer checked do not pile up. If all were used and nothing was stored, the registry is not
    // written.
    const bool dropped = std::ranges::any_of(FModules, [this](const auto& item) { return !FUsed.contains(item.first); });
    if (!FChanged && !dropped)
        return;
    std::vector<TCachedModule> modules;
    for (const std::wstring& path : FUsed)
        if (const auto found = FModules.find(path); found != FModules.end())
            modules.push_back(found->second);
    const TBytes bytes = WriteAddinCache(modules);
    TRegKey key;
    if (CreateSettingsKey(key))
        RegWriteBinary(key, AddinCacheValue, bytes.data(), static_cast<DWORD>(bytes.size()));
    // FUsed is kept: a later check gets repeated paths from FFacts without calling Find, and those
    // entries would otherwise look unused at the next Save.
    std::erase_if(FModules, [this](const auto& item) { return !FUsed.contains(item.first); });
    FChanged = false;
}

const TCachedModule* TAddinFactsCache::Find(const std::wstring& LowerPath, std::uint64_t Size, std::uint64_t Time)
{
    const auto found = FModules.find(LowerPath);
    // Size and time must both match; a changed file is then read again, and Store replaces the old
    // entry under the same path.
    if (found == FModules.end() || found->second.Size != Size || found->second.Time != Time)
        return nullptr;
    FUsed.insert(LowerPath);
    return &found->second;
}

void TAddinFactsCache::Store(TCachedModule Module)
{
    FUsed.insert(Module.Path);
    std::wstring path = Module.Path;
    FModules.insert_or_assign(std::move(path), std::move(Module));
    FChanged = true;
}

TAddinCheck::TAddinCheck(TModuleSearch Search, bool StoredCache) : FSearch(std::move(Search))
{
    if (StoredCache)
        FCache.emplace().Load();
}

// Answers from the memo, then the stored cache, then the file itself. CheckUnits holds the
// reference while further calls add entries, so FFacts must be a container whose references
// survive insertion.
const TModuleFacts& TAddinCheck::Facts(const std::wstring& Path)
{
    const std::wstring key = LowerText(Path);
    if (const auto found = FFacts.find(key); found != FFacts.end())
        return found->second;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Size and time are taken before the file is read. If it changes in between, the stored time
    // is the older one and the next run reads the file again.
    const bool file = GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &data) &&
                      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const std::uint64_t time =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // A copy goes into FFacts, so the result does not depend on the cache entry, which Save may
    // erase.
    if (file && FCache)
        if (const TCachedModule* cached = FCache->Find(key, size, time))
            return FFacts.emplace(key, FactsOf(*cached)).first->second;
    ++FFilesRead;
    const TModuleFacts& facts = FFacts.emplace(key, ReadModuleFacts(Path)).first->second;
    // The values follow the field order of TCachedModule; the two flags are both bool, so swapping
    // them would still compile.
    if (file && facts.Exists && FCache)
        FCache->Store({key, size, time, facts.Kind, facts.ExportsWizard, facts.HasPackageInfo, facts.Package,
                       facts.Imports});
    return facts;
}

std::optional<TAddinCheck::TFound> TAddinCheck::Find(const std::string& Name)
{
    const std::string key = LowerAscii(Name);
    // Misses are kept as well, as an empty optional, so an absent name is searched for once.
    if (const auto cached = FFound.find(key); cached != FFound.end())
        return cached->second;
    std::optional<TFound> result;
    const std::wstring name = Wide(Name);
    // A name with a folder is not searched for: it is that file.
    if (name.find_first_of(PathDelimiters) != std::wstring::npos) {
        if (FileExists(name))
            result = TFound{name, false};
    } else {
        for (const std::wstring& folder : FSearch.Folders) {
            const std::wstring path = folder + L"\\" + name;
            if (!FileExists(path))
                continue;
            // System marks a hit in the system's folders; CheckDependencies and CheckUnits do not
            // follow those modules.
            const bool system = std::ranges::any_of(FSearch.SystemFolders, [&](const std::wstring& systemFolder) {
                return SameFileName(systemFolder, folder);
            });
            result = TFound{path, system};
            break;
        }
    }
    FFound.emplace(key, result);
    return result;
}

std::wstring TAddinCheck::OtherVersionInBin(const std::string& Name)
{
    const auto [base, digits] = SplitVersion(LowerAscii(Name));
    if (base.empty() || digits.empty() || FSearch.BinFolder.empty())
        return {};
    WIN32_FIND_DATAW data{};
    // For rtl260.bpl this lists rtl*.bpl in the IDE's folder. The pattern also matches longer
    // names such as rtlx260.bpl, so each candidate is split and its base compared; rtl270.bpl
    // would be an answer.
    const HANDLE search = FindFirstFileW((FSearch.BinFolder + L"\\" + Wide(base) + L"*.bpl").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    std::wstring other;
    do {
        const std::wstring candidate = data.cFileName;
        std::string narrow(candidate.begin(), candidate.end());
        const auto [candidateBase, candidateDigits] = SplitVersion(LowerAscii(narrow));
        if (candidateBase == base && !candidateDigits.empty() && candidateDigits != digits) {
            other = candidate;
            break;
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return other;
}

namespace {

TAddinProblem ProblemOf(const TAddinEntry& Entry, const wchar_t* Problem, const std::wstring& Details)
{
    return {Entry.Plugin, Entry.Group, Entry.Path, Problem, Details};
}

} // namespace

// Problems with the file or its kind end the check, as the walk of the imports needs an X86
// module. The package and expert problems do not, so an entry can get these and dependency
// problems together.
void TAddinCheck::CheckModule(const TAddinEntry& Entry, std::vector<TAddinProblem>& Problems)
{
    const std::wstring& Path = Entry.Path;
    const auto add = [&](const wchar_t* Problem, const std::wstring& Details) {
        Problems.push_back(ProblemOf(Entry, Problem, Details));
    };
    if (!FileExists(Path)) {
        add(ProblemFileMissing, L"Cannot find the file specified.");
        return;
    }
    const TModuleFacts& facts = Facts(Path);
    switch (facts.Kind) {
    case TModuleKind::NotModule:
        add(ProblemNotModule, L"The file is not a Windows module: the IDE cannot load it.");
        return;
    case TModuleKind::OtherMachine:
        add(ProblemNotModule, L"The module is built for another processor (64-bit or other): the IDE cannot load it.");
        return;
    case TModuleKind::Damaged:
        add(ProblemUnreadable, L"The module is damaged: the IDE cannot load it.");
        return;
    case TModuleKind::X86:
        break;
    }
    // The package tests need both the group and the .bpl extension, so another kind of file in a
    // package group is not asked for PACKAGEINFO.
    if (IsPackageGroup(Entry.Group) && IsPackageFile(Path)) {
        if (!facts.HasPackageInfo)
            add(ProblemNotPackage, L"It has no PACKAGEINFO resource.");
        else if (Entry.Group == pgtDesign && (facts.Package.Flags & PackageRunOnly) != 0)
            add(ProblemRunOnly, L"The package is built for run time only: the IDE cannot install it.");
    }
    if (Entry.Group == pgtExpert && !facts.ExportsWizard)
        add(ProblemNotExpert, L"It does not export the IDE's entry point INITWIZARD0001.");
    CheckDependencies(Entry, Problems);
}

// Every module named in the import tables, followed through each module
// found outside the system's folders; each missing name is said once.
void TAddinCheck::CheckDependencies(const TAddinEntry& Entry, std::vector<TAddinProblem>& Problems)
{
    const std::wstring& Path = Entry.Path;
    struct TStep {
        std::wstring Path;
        std::vector<std::string> Chain;
    };
    // A stack replaces recursion, and each step carries the names that led to it. If a.bpl imports
    // b.bpl, and b.bpl imports a c.dll that is nowhere, the text is "needs b.bpl, which needs
    // c.dll: not found".
    std::vector<TStep> pending{{Path, {}}};
    // The entry's own path is in from the start, so modules that import each other do not loop.
    std::set<std::wstring> visited{LowerText(Path)};
    std::set<std::string> reported;
    while (!pending.empty()) {
        const TStep step = std::move(pending.back());
        pending.pop_back();
        const TModuleFacts& facts = Facts(step.Path);
        if (facts.Kind != TModuleKind::X86)
            continue;
        for (const std::string& name : facts.Imports) {
            if (IsApiSet(name))
                continue;
            std::vector<std::string> chain = step.Chain;
            chain.push_back(name);
            const std::optional<TFound> found = Find(name);
            if (!found) {
                if (!reported.insert(LowerAscii(name)).second)
                    continue;
                if (const std::wstring other = OtherVersionInBin(name); !other.empty())
                    Problems.push_back(ProblemOf(Entry, ProblemOtherVersion, ChainText(chain) + L"; the IDE has " + other));
                else
                    Problems.push_back(ProblemOf(Entry, ProblemDependency, ChainText(chain) + L": not found"));
                continue;
            }
            if (!found->System && visited.insert(LowerText(found->Path)).second)
                pending.push_back({found->Path, std::move(chain)});
        }
    }
}

// The IDE loads the packages in list order, each after those it requires,
// and refuses one that contains a unit an earlier one holds.
void TAddinCheck::CheckUnits(const std::vector<const TAddinEntry*>& Packages, std::vector<TAddinProblem>& Problems)
{
    std::unordered_map<std::string, std::wstring> owners; // unit -> package path
    std::set<std::wstring> loaded;
    // The IDE knows a package by its file name: a second file of that name
    // is the same package to it (said by CheckSameFileTwice), not another one.
    std::set<std::wstring> names;
    // A package's required packages first (found outside the system's
    // folders), then its own units.
    const auto loadRequired = [&](const TModuleFacts& Facts, const auto& Load) {
        for (const std::string& required : Facts.Package.Requires) {
            // A required name may come without its extension: rtl is looked up as rtl.bpl.
            const std::string name = LowerAscii(required).ends_with(".bpl") ? required : required + ".bpl";
            if (const std::optional<TFound> found = Find(name); found && !found->System)
                Load(found->Path, Load);
        }
    };
    const auto load = [&](const std::wstring& Path, const auto& Self) -> void {
        // Marked before the required packages are followed, so packages that require each other
        // end the recursion here.
        if (!loaded.insert(LowerText(Path)).second)
            return;
        names.insert(LowerText(BareFileName(Path)));
        const TModuleFacts& facts = Facts(Path);
        if (!facts.HasPackageInfo)
            return;
        loadRequired(facts, Self);
        // The first package to bring a unit stays its owner, as try_emplace does not overwrite.
        // Weak units get no owner and so never clash.
        for (const TPackageUnit& unit : facts.Package.Units)
            if ((unit.Flags & UnitWeak) == 0)
                owners.try_emplace(LowerAscii(unit.Name), Path);
    };
    for (const TAddinEntry* entry : Packages) {
        const std::wstring& path = entry->Path;
        if (loaded.contains(LowerText(path)) || names.contains(LowerText(BareFileName(path))))
            continue;
        const TModuleFacts& facts = Facts(path);
        if (!facts.HasPackageInfo)
            continue;
        // The required packages go in before the comparison, so a unit that one of them holds
        // counts as an earlier one. The package's own units normally follow only after it, in
        // load.
        loadRequired(facts, load);
        if ((facts.Package.Flags & PackageNoDuplicateCheck) == 0) {
            std::set<std::wstring> named;
            for (const TPackageUnit& unit : facts.Package.Units) {
                const auto owner = owners.find(LowerAscii(unit.Name));
                // SameFileName covers a package already loaded through a circular requirement,
                // which would clash with itself. named is filled last, when the clash is certain,
                // and limits the report to one per owner: two units shared with the same package
                // give one problem, naming the first.
                if ((unit.Flags & UnitWeak) != 0 || owner == owners.end() || SameFileName(owner->second, path) ||
                    !named.insert(LowerText(owner->second)).second)
                    continue;
                Problems.push_back(ProblemOf(*entry, ProblemDuplicateUnit,
                                             L"Contains unit " + Wide(unit.Name) + L", which " +
                                                 BareFileName(owner->second) + L" also contains"));
            }
        }
        load(path, load);
    }
}

void TAddinCheck::CheckSameFileTwice(const std::vector<const TAddinEntry*>& Packages,
                                     std::vector<TAddinProblem>& Problems)
{
    std::unordered_map<std::wstring, std::wstring> folders; // file name -> first folder
    for (const TAddinEntry* entry : Packages) {
        const std::wstring& path = entry->Path;
        const std::wstring folder = ExcludeTrailingDelimiter(FolderWithDelimiter(path));
        // The first folder is kept for each file name. With C:\A\x.bpl and then D:\B\x.bpl, the
        // second entry gets the problem and names C:\A; the same folder listed twice gives none.
        const auto [first, added] = folders.try_emplace(LowerText(BareFileName(path)), folder);
        if (!added && !SameFileName(first->second, folder))
            Problems.push_back(ProblemOf(*entry, ProblemLoadedTwice, L"Also switched on from " + first->second));
    }
}

std::vector<TAddinEntry> AddinEntries(const TPlugins& Plugins)
{
    std::vector<TAddinEntry> entries;
    for (const TPluginGroupType type : AllPluginGroupTypes) {
        const TPluginGroup& group = Plugins.Groups(type);
        for (int index = 0; index < group.Count(); ++index) {
            TPlugin* plugin = group.Items(index);
            if (!plugin->Deleted)
                entries.push_back({plugin, type, plugin->Enabled, AddinPath(*plugin)});
        }
    }
    return entries;
}

std::vector<TAddinProblem> TAddinCheck::Check(const TPlugins& Plugins, bool SwitchedOffToo)
{
    return Check(AddinEntries(Plugins), SwitchedOffToo);
}

std::vector<TAddinProblem> TAddinCheck::Check(const std::vector<TAddinEntry>& Entries, bool SwitchedOffToo)
{
    std::vector<TAddinProblem> problems;
    std::vector<const TAddinEntry*> packages;
    std::unordered_map<std::wstring, std::size_t> order; // by group and lower-cased path
    const auto key = [](TPluginGroupType Group, const std::wstring& Path) {
        return std::to_wstring(Group) + L"|" + LowerText(Path);
    };
    for (const TAddinEntry& entry : Entries) {
        if (!entry.Enabled && !SwitchedOffToo)
            continue;
        // The rank is the number of keys so far; a repeated key keeps its first rank because
        // emplace does not overwrite.
        order.emplace(key(entry.Group, entry.Path), order.size());
        CheckModule(entry, problems);
        // Only switched-on packages are compared with each other, even when SwitchedOffToo is set,
        // since the others are not loaded beside them. The pointers refer into Entries, which must
        // not change until the checks are done.
        if (entry.Enabled && IsPackageGroup(entry.Group) && FileExists(entry.Path))
            packages.push_back(&entry);
    }
    CheckUnits(packages, problems);
    CheckSameFileTwice(packages, problems);
    // Runs after the last check that can call Facts, so the lookups made by CheckUnits count as
    // used too.
    if (FCache)
        FCache->Save();
    // The passes above added their problems separately, and this brings those of one entry
    // together. It is stable, so within one key the order stays: module and dependency problems,
    // then shared units, then repeated file names.
    std::stable_sort(problems.begin(), problems.end(), [&](const TAddinProblem& left, const TAddinProblem& right) {
        return order[key(left.Group, left.Path)] < order[key(right.Group, right.Path)];
    });
    return problems;
}
