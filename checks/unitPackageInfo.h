#pragma once
// The IDE's "PACKAGEINFO" resource of a package: its flags, the packages it
// requires and the units it contains. A byte reader with no Windows
// headers (also built natively for its fuzz target): every count and name
// is checked against the data.
//
// Layout: UInt32 flags, UInt32 count of required packages, each a hash
// byte and a zero-terminated 8-bit name (UTF-8); UInt32 count of units,
// each a flags byte, a hash byte and a zero-terminated name.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Package flag bits.
inline constexpr std::uint32_t PackageDesignOnly = 1u << 1;
inline constexpr std::uint32_t PackageRunOnly = 1u << 2;
inline constexpr std::uint32_t PackageNoDuplicateCheck = 1u << 3;
// Bits 30-31: the module kind; 1 is a package.
inline constexpr int PackageKindShift = 30;
inline constexpr std::uint32_t PackageKindPackage = 1;
// Unit flag bit: a weak package unit.
inline constexpr std::uint8_t UnitWeak = 1u << 2;

struct TPackageUnit {
    std::string Name;
    std::uint8_t Flags = 0;
    bool operator==(const TPackageUnit&) const = default;
};

struct TPackageInfo {
    std::uint32_t Flags = 0;
    std::vector<std::string> Requires;
    std::vector<TPackageUnit> Units;
    bool operator==(const TPackageInfo&) const = default;
};

// All or nothing: Info is replaced only by a whole resource; bytes after
// the last unit are allowed (the IDE pads the resource).
bool ReadPackageInfo(std::span<const std::uint8_t> Data, TPackageInfo& Info);
// The same layout, for the stand-in's packages and the fuzz target.
std::vector<std::uint8_t> WritePackageInfo(const TPackageInfo& Info);
