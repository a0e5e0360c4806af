#pragma once
// The IDE's "PACKAGEINFO" resource of a module: its flags, the packages it
// requires, the units it contains and the name of its DCP file. A byte
// reader with no Windows headers (also built natively for its fuzz
// target): every count and name is checked against the data.
//
// Layout: UInt32 flags, UInt32 count of required packages, each a hash
// byte and a zero-terminated 8-bit name; UInt32 count of units, each a
// flags byte, a hash byte and a zero-terminated name. A package then has a
// hash byte and its zero-terminated DCP name (none from Delphi 4 and 5);
// zero bytes pad the resource.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Package flag bits.
inline constexpr std::uint32_t PackageNeverBuild = 1u << 0;
inline constexpr std::uint32_t PackageDesignOnly = 1u << 1;
inline constexpr std::uint32_t PackageRunOnly = 1u << 2;
inline constexpr std::uint32_t PackageNoDuplicateCheck = 1u << 3;
// Bits 20-23: the languages that may use it; many carry both.
inline constexpr std::uint32_t PackageForDelphi = 1u << 20;
inline constexpr std::uint32_t PackageForCBuilder = 1u << 21;

// Bits 30-31 of the flags: what kind of module carries the resource.
enum class TPackageModuleKind : std::uint8_t { Program = 0, Package = 1, Library = 2, Unknown = 3 };
inline constexpr int PackageKindShift = 30;
inline constexpr TPackageModuleKind PackageModuleKind(std::uint32_t Flags)
{
    return static_cast<TPackageModuleKind>(Flags >> PackageKindShift);
}
inline constexpr std::uint32_t PackageKindFlags(TPackageModuleKind Kind)
{
    return static_cast<std::uint32_t>(Kind) << PackageKindShift;
}

// Unit flag bits. A weak unit is never a duplicate; an implicitly
// imported one clashes like any other.
inline constexpr std::uint8_t UnitMain = 1u << 0;
inline constexpr std::uint8_t UnitPackage = 1u << 1;
inline constexpr std::uint8_t UnitWeak = 1u << 2;
inline constexpr std::uint8_t UnitOriginallyWeak = 1u << 3;
inline constexpr std::uint8_t UnitImplicit = 1u << 4;

struct TPackageUnit {
    std::string Name;
    std::uint8_t Flags = 0;
    bool operator==(const TPackageUnit&) const = default;
};

struct TPackageInfo {
    std::uint32_t Flags = 0;
    std::vector<std::string> Requires; // as stored: with ".bpl" from Delphi 6 on, without before
    std::vector<TPackageUnit> Units;
    std::string DcpName;               // empty when the resource names none
    bool operator==(const TPackageInfo&) const = default;
};

// Whether a module carries the resource, and whether it decodes (packed
// modules carry one that does not).
enum class TPackageInfoState : std::uint8_t { None = 0, Undecodable = 1, Read = 2 };

// All or nothing: Info is replaced only by a whole resource, and nothing
// but zero bytes may follow its last name.
bool ReadPackageInfo(std::span<const std::uint8_t> Data, TPackageInfo& Info);
// The same layout (hashes zero, no padding), for the fuzz target.
std::vector<std::uint8_t> WritePackageInfo(const TPackageInfo& Info);
