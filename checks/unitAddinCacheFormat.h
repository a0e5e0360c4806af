#pragma once
// What the add-in check read of each module, kept between runs so that a
// check reads only the files that changed: per file (its full path, lower
// case) the size and last write time it had, and what it said of itself.
// Stored as the checked value "AddinCache" (CRC-32 + payload). Platform-free:
// also built natively for its fuzz target.
//
// Payload: UInt32 signature "VACH", Int32 version (2), Int32 record count,
// each record: string path, UInt32 size low, UInt32 size high, UInt32 time
// low, UInt32 time high, byte kind (TModuleKind), byte flags (1 exports the
// wizard entry point, 2 exports the old experts' one), byte package
// information (TPackageInfoState), UInt32 package flags, strings imports,
// strings required packages, Int32 unit count and each unit a flags byte
// and a string, string DCP name. Strings and string lists as in the
// settings values; nothing may follow. A value of version 1 is not read:
// the files are read again.
#include "checks/unitModuleImage.h"
#include "checks/unitPackageInfo.h"

#include <cstdint>
#include <string>
#include <vector>

struct TCachedModule {
    std::wstring Path; // lower case
    std::uint64_t Size = 0;
    std::uint64_t Time = 0; // last write, FILETIME
    TModuleKind Kind = TModuleKind::NotModule;
    bool ExportsWizard = false;
    bool ExportsLegacyExpert = false;
    TPackageInfoState PackageInfo = TPackageInfoState::None;
    TPackageInfo Package;
    std::vector<std::string> Imports;
    bool operator==(const TCachedModule&) const = default;
};

inline constexpr std::uint32_t AddinCacheSignature = 0x48434156; // "VACH"
inline constexpr std::int32_t AddinCacheVersion = 2;

std::vector<std::uint8_t> WriteAddinCache(const std::vector<TCachedModule>& Modules);
// All or nothing: Modules is replaced only by a whole, undamaged value.
bool ReadAddinCache(const std::uint8_t* Data, std::size_t Size, std::vector<TCachedModule>& Modules);
