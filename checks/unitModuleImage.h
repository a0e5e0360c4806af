#pragma once
// What the loader would make of a module file, read from its bytes: whether
// it is a Windows module at all and for which processor, the modules its
// import table names, the names it exports, and a resource's bytes. A byte
// reader with no Windows headers, so that it is also built natively for its
// fuzz target: every offset and count is checked against the data, and a
// damaged module is reported as such, never read past its end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class TModuleKind {
    NotModule,   // no "MZ" and "PE" headers: not a Windows module
    Damaged,     // the headers are there, but something they point at is not
    X86,         // a 32-bit module for i386: what the IDE's process can load
    OtherMachine // a module for another processor (64-bit, ARM, ...)
};

struct TModuleImage {
    TModuleKind Kind = TModuleKind::NotModule;
    // The import table's module names, in its order, as written there.
    std::vector<std::string> Imports;
    // The names the export table gives, in its order.
    std::vector<std::string> Exports;
};

// Reads the headers, the import table and the export names.
TModuleImage ReadModuleImage(std::span<const std::uint8_t> Data);

// The bytes of the resource of this type (a number) and name (compared
// without regard to case, as the loader does), in its first language;
// empty when there is none or the module cannot be read.
std::span<const std::uint8_t> ModuleResource(std::span<const std::uint8_t> Data, std::uint16_t Type,
                                             const std::u16string& Name);
inline constexpr std::uint16_t ResourceTypeRcData = 10;
