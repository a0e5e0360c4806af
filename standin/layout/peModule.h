#pragma once
// A module file built byte by byte, as a linker lays one out: headers, one
// read-only section holding an import table, an export table and resources.
// Nothing in it runs; it is for reading (the add-in check, the description
// cache) and is the same for every build of the tests, 32-bit or 64-bit.
// Free of Windows headers, so the fuzz seeds can be made from it natively.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct PeModule {
    bool X86 = true;                  // false: a 64-bit module (x64)
    std::vector<std::string> Imports; // module names, one ordinal import each
    std::vector<std::string> Exports; // function names
    // RCDATA resources by name (upper case, as resource compilers store them).
    std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>> RcData;
};

std::vector<std::uint8_t> WritePeModule(const PeModule& module);

} // namespace standin
