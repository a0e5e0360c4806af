#pragma once
// Modules laid out as the IDE's compiler lays out real packages and
// experts, unlike a short description of the format in these ways: every
// module's units include SysInit; a package's PACKAGEINFO ends in a hash
// byte, its DCP name (none from Delphi 4 and 5) and zero padding; required
// names carry ".bpl" from Delphi 6 on; the import table and the required
// list name different modules; units may be weak or implicitly imported;
// experts carry a library's PACKAGEINFO; older linkers repeat an import
// descriptor per unit; descriptions hold text as their authors stored it;
// and packed modules hold a PACKAGEINFO that does not decode. Written here
// on their own, so that the program's readers are checked against an
// independent writer. Free of Windows headers: the fuzz seeds are made from
// them natively.
#include "standin/layout/peModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// PACKAGEINFO flags as the compiler sets them.
inline constexpr std::uint32_t RealDesignOnly = 0x00000002;
inline constexpr std::uint32_t RealRunOnly = 0x00000004;
inline constexpr std::uint32_t RealForDelphi = 0x00100000;
inline constexpr std::uint32_t RealForCBuilder = 0x00200000;
inline constexpr std::uint32_t RealKindPackage = 0x40000000;
inline constexpr std::uint32_t RealKindLibrary = 0x80000000;
// Unit flags: a weak packaged unit, an implicitly imported one.
inline constexpr std::uint8_t RealUnitMain = 0x01;
inline constexpr std::uint8_t RealUnitWeakPackaged = 0x0C;
inline constexpr std::uint8_t RealUnitImplicit = 0x10;

struct RealUnit {
    std::string Name;
    std::uint8_t Flags = 0;
};

struct RealModule {
    std::wstring File;
    std::uint32_t Flags = RealKindPackage | RealForDelphi;
    std::vector<std::string> Requires;
    std::vector<RealUnit> Units;     // after SysInit, which every module has first
    std::string SysInit = "SysInit"; // C++Builder writes "Sysinit"
    std::string DcpName;             // empty: none, as Delphi 4 and 5 wrote
    int Padding = 0;                 // zero bytes after the last name, 0 to 3
    bool PackageInfo = true;
    bool Packed = false;             // a PACKAGEINFO whose bytes do not decode
    std::vector<std::string> Imports;
    int ImportRepeats = 1;           // descriptors per imported name
    std::vector<std::string> Exports;
    std::u16string Description;      // "DESCRIPTION", as stored; empty: none
    bool X86 = true;
};

std::vector<std::uint8_t> RealPackageInfoBytes(const RealModule& module);
PeModule RealPeModule(const RealModule& module);

// Where an entry of the real-layout set is listed.
enum class RealList { IdePackages, Packages, Experts };
struct RealEntry {
    RealList List;
    RealModule Module;
};
// The IDE's own rtl260.bpl, vcl260.bpl and designide260.bpl, and a
// third-party package in the IDE's Bin folder (RealChain260.bpl, which
// needs a package that is nowhere).
std::vector<RealModule> RealBinModules();
// One entry for each fact of real files and each way the check reads
// them, in the order the IDE loads them (each list's file names in
// alphabetical order, as the registry of the test platform enumerates
// them), all in one folder.
std::vector<RealEntry> RealEntries();

} // namespace standin
