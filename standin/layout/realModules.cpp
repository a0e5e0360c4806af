/*
 * Describes sample package and library modules as plain data and turns each description into the
 * PeModule that WritePeModule takes. Package and Library fill in the common fields, and
 * RealBinModules and RealEntries then change only what makes each sample special. RealPeModule
 * copies the imports and exports and adds the resources, calling RealPackageInfoBytes for the
 * encoded PACKAGEINFO. Nothing here touches the disk or keeps state between calls, so the same
 * description gives the same bytes each time.
 */
#include "standin/layout/realModules.h"

namespace standin {
namespace {

// Append-only buffer: a field's offset follows from the order of the calls, so reordering them
// changes the format.
class InfoBytes {
public:
    std::vector<std::uint8_t> Data;

    void U8(std::uint8_t value) { Data.push_back(value); }
    void U32(std::uint32_t value)
    {
        // Lowest byte first, whatever the host's byte order: 0x40100000 is stored as 00 00 10 40.
        for (int shift = 0; shift < 32; shift += 8)
            Data.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    void Name(const std::string& text)
    {
        // The text goes in without a length; the zero byte after it is what ends the name.
        Data.insert(Data.end(), text.begin(), text.end());
        U8(0);
    }
};

// The hash the compiler writes before each name; nothing reads it back.
std::uint8_t Hash(const std::string& name)
{
    // Kept to eight bits at each step: "AB" gives 65 * 31 + 66 = 2081, which is stored as 33.
    std::uint8_t hash = 0;
    for (const char c : name)
        hash = static_cast<std::uint8_t>(hash * 31 + static_cast<std::uint8_t>(c));
    return hash;
}

// What a packer leaves: the flags, then bytes without sense (their first
// count is far more than the resource holds).
std::vector<std::uint8_t> PackedBytes(std::uint32_t flags)
{
    InfoBytes bytes;
    bytes.U32(flags);
    // A fixed seed and unsigned arithmetic, which wraps by definition, make the noise the same on
    // every run and platform.
    std::uint32_t state = 0x2545F491;
    for (int index = 0; index < 120; ++index) {
        state = state * 1103515245u + 12345u;
        bytes.U8(static_cast<std::uint8_t>(state >> 16));
    }
    // Bytes 4 to 7 are where the required count stands, lowest byte first. Setting the highest one
    // makes the count at least 0x9C000000, over 2.6 billion, in a resource of 124 bytes.
    bytes.Data[7] = 0x9C;
    return bytes.Data;
}

// Writes each UTF-16 unit low byte first, so U+2013 becomes 13 20, and ends with a two-byte zero.
// Surrogate pairs pass through as two units.
std::vector<std::uint8_t> Utf16z(const std::u16string& text)
{
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), 2, 0);
    return bytes;
}

RealModule Package(const std::wstring& file, std::vector<std::string> imports, std::vector<RealUnit> units)
{
    RealModule module;
    module.File = file;
    module.Imports = std::move(imports);
    module.Units = std::move(units);
    // The DCP name is the package's own, without the version digits.
    const std::wstring stem = file.substr(0, file.find(L'.'));
    // Each wide character is narrowed to one char, so file names must be ASCII. "RealBase260.bpl"
    // gives "RealBase260".
    module.DcpName.assign(stem.begin(), stem.end());
    module.Requires = {"rtl260.bpl"};
    return module;
}

// Leaves Requires and DcpName empty, so the encoded PACKAGEINFO has a required count of zero and
// ends after its units.
RealModule Library(const std::wstring& file, std::vector<std::string> imports, std::vector<std::string> exports)
{
    RealModule module;
    module.File = file;
    module.Flags = RealKindLibrary | RealForDelphi;
    module.Imports = std::move(imports);
    module.Exports = std::move(exports);
    module.Units = {{"Main", RealUnitMain}};
    return module;
}

} // namespace

// Writes flags, required names, units, DCP name and padding in that order. For rtl260.bpl from
// RealBinModules this is 4 + 4 + 0 bytes, then the unit count (4), SysInit (10), System (9),
// SysUtils (11) and the DCP name with its hash (8): 50 bytes.
std::vector<std::uint8_t> RealPackageInfoBytes(const RealModule& module)
{
    if (module.Packed)
        return PackedBytes(module.Flags);
    InfoBytes bytes;
    bytes.U32(module.Flags);
    bytes.U32(static_cast<std::uint32_t>(module.Requires.size()));
    for (const std::string& required : module.Requires) {
        bytes.U8(Hash(required));
        bytes.Name(required);
    }
    // One more than Units holds, because SysInit is written first from its own field.
    bytes.U32(static_cast<std::uint32_t>(module.Units.size() + 1));
    const auto unit = [&bytes](const RealUnit& unit) {
        bytes.U8(unit.Flags);
        bytes.U8(Hash(unit.Name));
        bytes.Name(unit.Name);
    };
    unit({module.SysInit, 0});
    for (const RealUnit& contained : module.Units)
        unit(contained);
    // No count or flag announces the DCP name, so leaving it out must drop its hash byte too.
    if (!module.DcpName.empty()) {
        bytes.U8(Hash(module.DcpName));
        bytes.Name(module.DcpName);
    }
    bytes.Data.insert(bytes.Data.end(), static_cast<std::size_t>(module.Padding), 0);
    return bytes.Data;
}

// The order of Imports is kept within each repeat. An ImportRepeats of zero gives a module without
// imports.
PeModule RealPeModule(const RealModule& module)
{
    PeModule pe;
    pe.X86 = module.X86;
    // Older linkers: one descriptor per unit, each naming the modules again.
    for (int repeat = 0; repeat < module.ImportRepeats; ++repeat)
        pe.Imports.insert(pe.Imports.end(), module.Imports.begin(), module.Imports.end());
    pe.Exports = module.Exports;
    if (module.PackageInfo)
        pe.RcData.push_back({u"PACKAGEINFO", RealPackageInfoBytes(module)});
    if (!module.Description.empty())
        pe.RcData.push_back({u"DESCRIPTION", Utf16z(module.Description)});
    return pe;
}

std::vector<RealModule> RealBinModules()
{
    RealModule rtl = Package(L"rtl260.bpl", {"kernel32.dll", "user32.dll"}, {{"System"}, {"SysUtils"}});
    // Package would otherwise make rtl260.bpl require itself.
    rtl.Requires.clear();
    RealModule vcl = Package(L"vcl260.bpl", {"rtl260.bpl", "user32.dll", "gdi32.dll"}, {{"Vcl.Forms"}});
    RealModule designide = Package(L"designide260.bpl", {"rtl260.bpl", "vcl260.bpl"}, {{"DesignIntf"}});
    designide.Requires = {"rtl260.bpl", "vcl260.bpl"};
    designide.Flags |= RealDesignOnly;
    RealModule chain = Package(L"RealChain260.bpl", {"rtl260.bpl", "RealGoneC260.bpl"}, {{"RealChain"}});
    return {rtl, vcl, designide, chain};
}

std::vector<RealEntry> RealEntries()
{
    // Design-time packages, each showing one fact (or one way of checking).
    RealModule base = Package(L"RealBase260.bpl", {"rtl260.bpl", "vcl260.bpl", "kernel32.dll"},
                              {{"RealBase", RealUnitMain}, {"RealBase.Core"}});
    base.Requires = {"rtl260.bpl", "vcl260.bpl"};
    RealModule comum = Package(L"RealComum260.bpl", {"rtl260.bpl"}, {{"RealComum"}});
    // With RealBase at 0, the next three samples use 1, 2 and 3, so each padding length occurs.
    comum.Padding = 1;
    RealModule cpp = Package(L"RealCpp260.bpl", {"rtl260.bpl"}, {{"RealCpp"}});
    cpp.SysInit = "Sysinit";
    cpp.Flags |= RealForCBuilder;
    cpp.Padding = 2;
    // Delphi 5: no DCP name, requires named without ".bpl".
    RealModule d5 = Package(L"RealD5Old50.bpl", {"vcl50.bpl", "kernel32.dll"}, {{"RealD5Old"}});
    d5.DcpName.clear();
    d5.Requires = {"vcl50"};
    d5.Padding = 3;
    // Requires 3 packages (one not imported at all) and imports 11 modules.
    RealModule design = Package(L"RealDesign260.bpl",
                                {"rtl260.bpl", "vcl260.bpl", "designide260.bpl", "kernel32.dll", "user32.dll",
                                 "gdi32.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll", "version.dll",
                                 "comctl32.dll"},
                                {{"RealDesign.Register"}});
    design.Requires = {"rtl260.bpl", "designide260.bpl", "RealGhost260.bpl"};
    design.Flags |= RealDesignOnly;
    // Imports a package that stands last in the list, and spells it in lower case where the file
    // is ZzBase260.bpl.
    RealModule early = Package(L"RealEarly260.bpl", {"rtl260.bpl", "zzbase260.bpl"}, {{"RealEarly"}});
    RealModule helper = Library(L"RealHelper.dll", {"kernel32.dll"}, {"HelperFunction"});
    RealModule implicitA = Package(L"RealImplicitA260.bpl", {"rtl260.bpl"},
                                   {{"RealImplicit.Shared", RealUnitImplicit}, {"RealImplicit.Other", RealUnitImplicit}});
    // Shares two implicit units with RealImplicitA260.bpl, but holds RealBase.Core as an ordinary
    // unit, which RealBase260.bpl also contains.
    RealModule implicitB = Package(L"RealImplicitB260.bpl", {"rtl260.bpl"},
                                   {{"RealImplicit.Shared", RealUnitImplicit},
                                    {"RealImplicit.Other", RealUnitImplicit},
                                    {"RealBase.Core"}});
    // Two imports exist nowhere in the set. The third, RealChain260.bpl, exists in Bin but itself
    // imports the absent RealGoneC260.bpl.
    RealModule missing = Package(L"RealMissing260.bpl",
                                 {"rtl260.bpl", "RealGoneA260.bpl", "RealGoneB260.bpl", "RealChain260.bpl"},
                                 {{"RealMissing"}});
    RealModule nfe = Package(L"RealNFe260.bpl", {"rtl260.bpl", "RealComum260.bpl"}, {{"RealNFe"}});
    RealModule packed = Package(L"RealPacked260.bpl", {"kernel32.dll"}, {});
    // Only Flags reach the packed resource; the Requires and DcpName set by Package are not
    // encoded.
    packed.Packed = true;
    RealModule relatorios = Package(L"RealRelatorios260.bpl", {"rtl260.bpl"}, {{"RealRelatorios"}});
    // The first word holds the UTF-8 bytes of "ó" (C3 B3) as two separate characters, the second
    // holds the letter itself.
    relatorios.Description = u"Relat\u00C3\u00B3rios \u2013 Relat\u00F3rios";
    RealModule repeats = Package(L"RealRepeats260.bpl", {"rtl260.bpl", "vcl260.bpl", "RealGoneR260.bpl"},
                                 {{"RealRepeats"}});
    // Three names repeated 150 times give 450 import descriptors.
    repeats.ImportRepeats = 150;
    RealModule weakA = Package(L"RealWeakA260.bpl", {"rtl260.bpl"}, {{"RealWeak.Shared", RealUnitWeakPackaged}});
    RealModule weakB = Package(L"RealWeakB260.bpl", {"rtl260.bpl"}, {{"RealWeak.Shared", RealUnitWeakPackaged}});
    RealModule xe = Package(L"RealXE150.bpl", {"rtl150.bpl", "vcl150.bpl", "designide150.bpl"}, {{"RealXE"}});
    xe.Requires = {"rtl150.bpl", "vcl150.bpl", "designide150.bpl"};
    RealModule zzbase = Package(L"ZzBase260.bpl", {"rtl260.bpl"}, {{"ZzBase"}});
    // An IDE package needing a design-time one, which loads after it.
    RealModule ide = Package(L"RealIde260.bpl", {"rtl260.bpl", "designide260.bpl", "RealComum260.bpl"},
                             {{"RealIde"}});
    // Experts: a library's PACKAGEINFO; the one for Delphi 7 has the old entry point.
    RealModule expert = Library(L"RealExpert.dll", {"rtl260.bpl", "designide260.bpl", "RealComum260.bpl", "kernel32.dll"},
                                {"INITWIZARD0001"});
    RealModule legacy = Library(L"RealLegacyExpert.dll", {"kernel32.dll", "user32.dll"}, {"INITEXPERT0017"});
    std::vector<RealEntry> entries = {{RealList::IdePackages, ide}};
    // This order is the load order promised by the header, so a new package must go in at its
    // alphabetical place. Pointers avoid an extra copy of each module in the braced list.
    for (RealModule* module : {&base, &comum, &cpp, &d5, &design, &early, &helper, &implicitA, &implicitB, &missing,
                               &nfe, &packed, &relatorios, &repeats, &weakA, &weakB, &xe, &zzbase})
        entries.push_back({RealList::Packages, *module});
    entries.push_back({RealList::Experts, expert});
    entries.push_back({RealList::Experts, legacy});
    return entries;
}

} // namespace standin
