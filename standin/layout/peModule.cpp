// The layout: DOS header, "PE" headers, one section ".rdata" at RVA 0x1000
// (file offset 0x200) holding, in order, the import descriptors with their
// lookup and address tables and names, the export directory with its
// tables and names, and the resource tree with its data.
#include "standin/layout/peModule.h"

#include <algorithm>

namespace standin {
namespace {

// Builds a small PE DLL in memory from a PeModule. WritePeModule lets the import, export and
// resource writers append to one section buffer, and each returns the RVA and size of its
// directory. The headers are made afterwards, because they need those ranges and the section's
// size, and then go in front. A position in the buffer becomes an address by adding SectionRva, so
// the buffer must start empty and nothing may be inserted before data already written. Fields
// whose addresses are not known yet are zero-filled and set later.
constexpr std::uint32_t SectionRva = 0x1000;
constexpr std::uint32_t FileAlignment = 0x200;
constexpr std::uint32_t SectionAlignment = 0x1000;
constexpr std::uint16_t RtRcData = 10;

// Appends little-endian values whatever the byte order of the host.
class Bytes {
public:
    std::vector<std::uint8_t> Data;

    std::uint32_t Size() const { return static_cast<std::uint32_t>(Data.size()); }
    void U8(std::uint8_t value) { Data.push_back(value); }
    void U16(std::uint16_t value) { Put(value, 2); }
    void U32(std::uint32_t value) { Put(value, 4); }
    void U64(std::uint64_t value) { Put(value, 8); }
    void Zeros(std::size_t count) { Data.insert(Data.end(), count, 0); }
    // The outer remainder avoids padding when the size already fits: with to = 4, a size of 6 adds
    // 2 bytes and a size of 8 adds none.
    void Align(std::size_t to) { Zeros((to - Data.size() % to) % to); }
    void Text(const std::string& text)
    {
        Data.insert(Data.end(), text.begin(), text.end());
        U8(0);
    }
    // Overwrites four bytes that must already exist; it does not grow the buffer.
    void SetU32(std::size_t at, std::uint32_t value)
    {
        for (int index = 0; index < 4; ++index)
            Data[at + index] = static_cast<std::uint8_t>(value >> (8 * index));
    }

private:
    void Put(std::uint64_t value, int size)
    {
        for (int index = 0; index < size; ++index)
            Data.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
};

// Both fields zero mean that the module has no such table.
struct Directory {
    std::uint32_t Rva = 0;
    std::uint32_t Size = 0;
};

// Import descriptors, then per module its lookup table, address table and name.
Directory WriteImports(const PeModule& module, Bytes& section)
{
    if (module.Imports.empty())
        return {};
    const std::uint32_t start = section.Size();
    const std::size_t thunk = module.X86 ? 4 : 8;
    const std::uint32_t descriptors = start;
    // The extra descriptor stays zero and ends the list. The records are reserved first because
    // the tables they point to come after them.
    section.Zeros((module.Imports.size() + 1) * 20);
    for (std::size_t index = 0; index < module.Imports.size(); ++index) {
        std::uint32_t tables[2];
        // The lookup table and the address table get the same content; a loader overwrites the
        // second with real addresses.
        for (std::uint32_t& table : tables) {
            section.Align(thunk);
            table = SectionRva + section.Size();
            // One import by ordinal 1, then the end of the table.
            if (module.X86) {
                // The top bit marks an import by ordinal, with the number in the low bits. The
                // 64-bit form uses bit 63 for this.
                section.U32(0x80000001u);
                section.U32(0);
            } else {
                section.U64(0x8000000000000001ull);
                section.U64(0);
            }
        }
        const std::uint32_t name = SectionRva + section.Size();
        section.Text(module.Imports[index]);
        const std::size_t at = descriptors + index * 20;
        // Offsets 0, 12 and 16 are the lookup table, the name and the address table; the fields
        // between them stay zero.
        section.SetU32(at, tables[0]);
        section.SetU32(at + 12, name);
        section.SetU32(at + 16, tables[1]);
    }
    return {SectionRva + start, static_cast<std::uint32_t>((module.Imports.size() + 1) * 20)};
}

Directory WriteExports(const PeModule& module, Bytes& section)
{
    if (module.Exports.empty())
        return {};
    std::vector<std::string> names = module.Exports;
    // The loader looks names up by binary search.
    std::sort(names.begin(), names.end());
    section.Align(4);
    const std::uint32_t start = section.Size();
    const auto count = static_cast<std::uint32_t>(names.size());
    // Room for the export directory, filled in below once its tables have addresses.
    section.Zeros(40);
    // Every function is the same "ret" byte: nothing here is ever called.
    const std::uint32_t code = SectionRva + section.Size();
    section.U8(0xC3);
    section.Align(4);
    const std::uint32_t functions = SectionRva + section.Size();
    for (std::uint32_t index = 0; index < count; ++index)
        section.U32(code);
    const std::uint32_t namePointers = SectionRva + section.Size();
    section.Zeros(count * 4);
    const std::uint32_t ordinals = SectionRva + section.Size();
    // Names and functions share one order, so name n maps to function n. The stored index does not
    // include the ordinal base of 1.
    for (std::uint32_t index = 0; index < count; ++index)
        section.U16(static_cast<std::uint16_t>(index));
    for (std::uint32_t index = 0; index < count; ++index) {
        section.SetU32(namePointers - SectionRva + index * 4, SectionRva + section.Size());
        section.Text(names[index]);
    }
    const std::uint32_t moduleName = SectionRva + section.Size();
    section.Text("standin.bpl");
    section.SetU32(start + 12, moduleName);
    section.SetU32(start + 16, 1); // ordinal base
    section.SetU32(start + 20, count);
    section.SetU32(start + 24, count);
    section.SetU32(start + 28, functions);
    section.SetU32(start + 32, namePointers);
    section.SetU32(start + 36, ordinals);
    return {SectionRva + start, section.Size() - start};
}

// Root (one type: RCDATA), the type's directory of names, one language
// directory per name, the data entries, the names and the data.
Directory WriteResources(const PeModule& module, Bytes& section)
{
    if (module.RcData.empty())
        return {};
    auto resources = module.RcData;
    // Named entries must be in ascending order, as lookups may search them by halves. The pairs
    // compare by name first.
    std::sort(resources.begin(), resources.end());
    section.Align(4);
    const std::uint32_t base = section.Size();
    const auto count = static_cast<std::uint16_t>(resources.size());
    // Named entries come before numbered ones in a resource directory, and the two counts follow
    // that order.
    const auto directory = [&section](std::uint16_t named, std::uint16_t numbered) {
        section.Zeros(12);
        section.U16(named);
        section.U16(numbered);
    };
    // Offsets in the tree count from the start of the resources; the data entries alone hold RVAs.
    // With two resources the type's directory is at 24, the language directories at 24 + 16 + 16 =
    // 56, the data entries at 56 + 48 = 104 and the names at 104 + 32 = 136.
    const std::uint32_t typeDirectory = 16 + 8;
    const std::uint32_t nameDirectories = typeDirectory + 16 + 8 * count;
    const std::uint32_t dataEntries = nameDirectories + count * (16 + 8);
    const std::uint32_t strings = dataEntries + count * 16;
    directory(0, 1);
    section.U32(RtRcData);
    // The top bit says that the offset leads to another directory. In the first field of the name
    // entries below it says that the name is a string.
    section.U32(0x80000000u | typeDirectory);
    directory(count, 0);
    std::uint32_t stringAt = strings;
    for (std::uint16_t index = 0; index < count; ++index) {
        section.U32(0x80000000u | stringAt);
        section.U32(0x80000000u | (nameDirectories + index * 24));
        // A name takes a 2-byte length and its units without a null, so "ABC" advances by 8.
        stringAt += 2 + 2 * static_cast<std::uint32_t>(resources[index].first.size());
    }
    for (std::uint16_t index = 0; index < count; ++index) {
        directory(0, 1);
        section.U32(0x0409);
        // Without the top bit the offset leads to a data entry, which ends the tree.
        section.U32(dataEntries + index * 16);
    }
    const std::size_t entries = section.Size();
    section.Zeros(count * 16);
    for (const auto& [name, data] : resources) {
        section.U16(static_cast<std::uint16_t>(name.size()));
        for (const char16_t unit : name)
            section.U16(static_cast<std::uint16_t>(unit));
    }
    for (std::uint16_t index = 0; index < count; ++index) {
        // The padding comes before the address is taken and so stays out of the recorded size.
        section.Align(4);
        section.SetU32(entries + index * 16, SectionRva + section.Size());
        section.SetU32(entries + index * 16 + 4, static_cast<std::uint32_t>(resources[index].second.size()));
        section.Data.insert(section.Data.end(), resources[index].second.begin(), resources[index].second.end());
    }
    return {SectionRva + base, section.Size() - base};
}

void WriteHeaders(const PeModule& module, const Directory (&directories)[3], std::uint32_t sectionSize,
                  Bytes& file)
{
    // Rounds up to whole units: a section of 0x210 bytes takes 0x400 in the file and 0x1000 in
    // memory, which makes the image 0x2000 long together with the header page.
    const std::uint32_t rawSize = (sectionSize + FileAlignment - 1) / FileAlignment * FileAlignment;
    const std::uint32_t imageSize = SectionRva + (sectionSize + SectionAlignment - 1) / SectionAlignment * SectionAlignment;
    file.U16(0x5A4D);
    file.Zeros(0x3A);
    file.U32(0x40); // the "PE" headers follow the DOS header
    file.U32(0x00004550);
    file.U16(module.X86 ? 0x014C : 0x8664);
    file.U16(1);                                  // sections
    file.U32(0);                                  // time stamp
    file.U32(0);                                  // symbols
    file.U32(0);
    // These are 96 + 16 * 8 and 112 + 16 * 8. The fields below have to add up to them, or the
    // section header is looked for in the wrong place.
    file.U16(module.X86 ? 224 : 240);             // optional header size
    file.U16(module.X86 ? 0x2102 : 0x2022);       // a DLL
    file.U16(module.X86 ? 0x010B : 0x020B);
    file.U8(2);                                   // linker version
    file.U8(25);
    file.U32(0);                                  // code
    file.U32(rawSize);                            // initialised data
    file.U32(0);
    file.U32(0);                                  // entry point: none
    file.U32(SectionRva);                         // base of code
    // The 64-bit header has no base of data; its wider image base takes up that room.
    if (module.X86) {
        file.U32(SectionRva);                     // base of data
        file.U32(0x10000000);                     // image base
    } else {
        file.U64(0x180000000ull);
    }
    file.U32(SectionAlignment);
    file.U32(FileAlignment);
    file.U16(5);                                  // OS version
    file.U16(1);
    file.U16(0);                                  // image version
    file.U16(0);
    file.U16(5);                                  // subsystem version
    file.U16(1);
    file.U32(0);
    file.U32(imageSize);
    file.U32(FileAlignment);                      // headers
    file.U32(0);                                  // checksum
    file.U16(2);                                  // the GUI subsystem
    file.U16(0);
    for (int index = 0; index < 4; ++index)       // stack and heap sizes
        module.X86 ? file.U32(0x100000) : file.U64(0x100000);
    file.U32(0);
    file.U32(16);                                 // data directories
    // The order is fixed by the format: exports, imports, resources, then thirteen empty places.
    for (int index = 0; index < 16; ++index) {
        const Directory directory = index < 3 ? directories[index] : Directory{};
        file.U32(directory.Rva);
        file.U32(directory.Size);
    }
    const char name[8] = {'.', 'r', 'd', 'a', 't', 'a', 0, 0};
    for (const char c : name)
        file.U8(static_cast<std::uint8_t>(c));
    file.U32(sectionSize);
    file.U32(SectionRva);
    file.U32(rawSize);
    file.U32(FileAlignment);
    file.Zeros(12);
    file.U32(0x40000040u); // initialised data, readable
    // For x86 the headers take 64 + 24 + 224 + 40 = 352 bytes and are padded to 512, the file
    // offset given for the section.
    file.Align(FileAlignment);
}

} // namespace

std::vector<std::uint8_t> WritePeModule(const PeModule& module)
{
    Bytes section;
    const Directory imports = WriteImports(module, section);
    const Directory exports = WriteExports(module, section);
    const Directory resources = WriteResources(module, section);
    // A module without any tables still gets one byte, so that its section is not empty.
    if (section.Size() == 0)
        section.U8(0);
    Bytes file;
    const Directory directories[3] = {exports, imports, resources};
    WriteHeaders(module, directories, section.Size(), file);
    // Comes after WriteHeaders, which records the size without this padding.
    section.Align(FileAlignment);
    file.Data.insert(file.Data.end(), section.Data.begin(), section.Data.end());
    return file.Data;
}

} // namespace standin
