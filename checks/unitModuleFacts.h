#pragma once
// What one module file says of itself for the add-in check: its kind, the
// modules it imports, the IDE's entry points it exports and its package
// information; read once per check, and kept by file between checks.
#include "checks/unitAddinCacheFormat.h"
#include "checks/unitModuleImage.h"
#include "checks/unitPackageInfo.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The entry point this IDE calls in an expert DLL, and the one experts for
// Delphi 7 and older export instead.
inline constexpr const char* WizardEntryPoint = "INITWIZARD0001";
inline constexpr const char* LegacyExpertEntryPoint = "INITEXPERT0017";

struct TModuleFacts {
    bool Exists = false;
    TModuleKind Kind = TModuleKind::NotModule;
    // Each imported name once, as first spelt (older linkers write one
    // import descriptor per unit, naming a module over and over).
    std::vector<std::string> Imports;
    bool ExportsWizard = false;
    bool ExportsLegacyExpert = false;
    TPackageInfoState PackageInfo = TPackageInfoState::None;
    TPackageInfo Package;
    // What the IDE loads as a package: package information of that kind.
    bool IsPackage() const
    {
        return PackageInfo == TPackageInfoState::Read &&
               PackageModuleKind(Package.Flags) == TPackageModuleKind::Package;
    }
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

// The facts a cached record holds, and the record of facts read.
TModuleFacts FactsOf(const TCachedModule& Module);
TCachedModule CachedModuleOf(const std::wstring& LowerPath, std::uint64_t Size, std::uint64_t Time,
                             const TModuleFacts& Facts);
