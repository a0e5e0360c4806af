/*
 * Gathers what a module file says of itself, either by parsing the file or from a record kept in
 * the settings. ReadModuleFacts does the parsing, while FactsOf and CachedModuleOf convert between
 * facts and records. The cache expects Load first, then Find for each module with Store after a
 * miss, and Save at the end. FUsed remembers which paths were asked for, and Save keeps only
 * those.
 */
#include "checks/unitModuleFacts.h"

#include "checks/unitAddinTexts.h"
#include "common/unitHandles.h"
#include "common/unitUtils.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitRegistry.h"

#include <algorithm>

namespace {

// A module bigger than this is no add-in: it is not read.
constexpr LONGLONG MaxModuleSize = 512LL * 1024 * 1024;
constexpr const wchar_t* AddinCacheValue = L"AddinCache";

bool ReadWholeFile(const std::wstring& FileName, std::vector<std::uint8_t>& Bytes)
{
    // Sharing leaves out writing, so the open fails while another process holds the file open for
    // writing, and the bytes cannot be rewritten by such a process during the read.
    TOwnedFile file(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file, &size) || size.QuadPart > MaxModuleSize)
        return false;
    Bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file counts as read, without a call to ReadFile. A short read is a failure, so a
    // partial image is not parsed. The size limit above also keeps the cast to DWORD from cutting
    // the length.
    return Bytes.empty() ||
           (ReadFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &read, nullptr) && read == Bytes.size());
}

std::vector<std::string> EachOnce(std::vector<std::string> Names)
{
    std::set<std::string> seen;
    // Names are visited in order, so of "Kernel32.dll" and "KERNEL32.DLL" the one that comes first
    // stays, in its own spelling.
    std::erase_if(Names, [&seen](const std::string& name) { return !seen.insert(LowerAscii(name)).second; });
    return Names;
}

bool Exports(const TModuleImage& Image, const char* Name)
{
    return std::ranges::find(Image.Exports, Name) != Image.Exports.end();
}

} // namespace

TModuleFacts ReadModuleFacts(const std::wstring& FileName)
{
    TModuleFacts facts;
    std::vector<std::uint8_t> bytes;
    facts.Exists = FileExists(FileName);
    if (!facts.Exists || !ReadWholeFile(FileName, bytes)) {
        // A file that is there but cannot be read, or is too big, counts as Damaged; NotModule
        // with Exists false means there is no file.
        facts.Kind = facts.Exists ? TModuleKind::Damaged : TModuleKind::NotModule;
        return facts;
    }
    TModuleImage image = ReadModuleImage(bytes);
    facts.Kind = image.Kind;
    facts.Imports = EachOnce(std::move(image.Imports));
    facts.ExportsWizard = Exports(image, WizardEntryPoint);
    facts.ExportsLegacyExpert = Exports(image, LegacyExpertEntryPoint);
    // This is a view and not a copy, so the file's bytes must outlive its use. Without the
    // resource, PackageInfo keeps its default of None, which differs from information that is
    // there but cannot be decoded.
    const std::span<const std::uint8_t> info = ModuleResource(bytes, ResourceTypeRcData, u"PACKAGEINFO");
    if (!info.empty())
        facts.PackageInfo =
            ReadPackageInfo(info, facts.Package) ? TPackageInfoState::Read : TPackageInfoState::Undecodable;
    return facts;
}

TModuleFacts FactsOf(const TCachedModule& Module)
{
    TModuleFacts facts;
    // CachedModuleOf does not carry Exists over, so it is set here: a record stands for a file
    // that was found.
    facts.Exists = true;
    facts.Kind = Module.Kind;
    facts.Imports = Module.Imports;
    facts.ExportsWizard = Module.ExportsWizard;
    facts.ExportsLegacyExpert = Module.ExportsLegacyExpert;
    facts.PackageInfo = Module.PackageInfo;
    facts.Package = Module.Package;
    return facts;
}

TCachedModule CachedModuleOf(const std::wstring& LowerPath, std::uint64_t Size, std::uint64_t Time,
                             const TModuleFacts& Facts)
{
    // The values are matched by position, so their order must follow that of TCachedModule.
    return {LowerPath,          Size,          Time, Facts.Kind, Facts.ExportsWizard, Facts.ExportsLegacyExpert,
            Facts.PackageInfo, Facts.Package, Facts.Imports};
}

void TAddinFactsCache::Load()
{
    FModules.clear();
    FUsed.clear();
    FChanged = false;
    TRegKey key;
    TBytes bytes;
    std::vector<TCachedModule> modules;
    // If the key, the value or its format fails, the cache stays empty and Find misses until Store
    // fills it.
    if (!OpenSettingsKey(key) || !ReadValueBytes(key, AddinCacheValue, bytes) ||
        !ReadAddinCache(bytes.data(), bytes.size(), modules))
        return;
    for (TCachedModule& module : modules) {
        // The path is copied first because the record that holds it is moved in the same call.
        std::wstring path = module.Path;
        FModules.emplace(std::move(path), std::move(module));
    }
}

void TAddinFactsCache::Save()
{
    // A record nobody asked for since Load is reason enough to write. Calling Save straight after
    // Load would therefore drop every record, so the check has to run in between.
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
    // Memory is cut down to the paths in use. FUsed itself stays, so a second Save with nothing
    // new stored returns early.
    std::erase_if(FModules, [this](const auto& item) { return !FUsed.contains(item.first); });
    FChanged = false;
}

const TCachedModule* TAddinFactsCache::Find(const std::wstring& LowerPath, std::uint64_t Size, std::uint64_t Time)
{
    const auto found = FModules.find(LowerPath);
    // A stale record is not marked as used: unless Store replaces it, the next Save drops it. A
    // returned pointer leads into the map, and Load or a Save that drops the record ends its life.
    if (found == FModules.end() || found->second.Size != Size || found->second.Time != Time)
        return nullptr;
    FUsed.insert(LowerPath);
    return &found->second;
}

void TAddinFactsCache::Store(TCachedModule Module)
{
    // Path must be the lower-case path that Find is given, as it is the key. It is marked as used
    // so that Save writes the new record, and an older record of the file is replaced.
    FUsed.insert(Module.Path);
    std::wstring path = Module.Path;
    FModules.insert_or_assign(std::move(path), std::move(Module));
    FChanged = true;
}
