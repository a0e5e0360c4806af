// The add-in check's sets of packages and experts, each a real module file.
#include "standin/layout.h"
#include "standin/layout/internal.h"

namespace standin {
namespace {

// Writes two sets of package and expert files and answers the plugin list entries that belong to
// them. Package describes a module as a RealModule, WriteModule turns that into bytes through
// RealPeModule and WriteModuleFile, and the two LayOut functions collect the entries without
// touching the registry. Modules for binDir come first and are written only where missing. An
// empty result means that a write failed; files written before it stay.
RealModule Package(const std::wstring& file, std::vector<std::string> imports, std::vector<std::string> required,
                   std::vector<std::string> units, std::uint32_t flags = RealKindPackage | RealForDelphi)
{
    RealModule module;
    module.File = file;
    module.Imports = std::move(imports);
    // Required packages are given without extension, "rtl260" for "rtl260.bpl", whereas imports
    // are full names because they include DLLs.
    for (const std::string& name : required)
        module.Requires.push_back(name + ".bpl");
    for (std::string& unit : units)
        module.Units.push_back({std::move(unit)});
    module.Flags = flags;
    // "AcmeGood260.bpl" gives "AcmeGood260". The assign below narrows character by character, so
    // file names must be plain ASCII.
    const std::wstring stem = file.substr(0, file.find(L'.'));
    module.DcpName.assign(stem.begin(), stem.end());
    // Varies from 0 to 3 with the name's length: "rtl260.bpl" has 10 characters and gets 2,
    // "AcmeGood260.bpl" has 15 and gets 3.
    module.Padding = static_cast<int>(file.size() % 4);
    module.Description = u"Stand-in " + std::u16string(file.begin(), file.end());
    return module;
}

bool WriteModule(const std::wstring& folder, const RealModule& module)
{
    return WriteModuleFile(folder + L"\\" + module.File, RealPeModule(module));
}

// The installation's own packages stay where it has them.
bool WriteMissingBinModules(const std::wstring& binDir, const std::vector<RealModule>& modules)
{
    for (const RealModule& module : modules)
        if (!detail::FileExists(binDir + L"\\" + module.File) && !WriteModule(binDir, module))
            return false;
    return true;
}

PluginList ListOf(RealList list)
{
    return list == RealList::IdePackages ? PluginList::KnownIDEPackages
           : list == RealList::Packages  ? PluginList::KnownPackages
                                         : PluginList::Experts;
}

} // namespace

bool WriteModuleFile(const std::wstring& path, const PeModule& module)
{
    const std::vector<std::uint8_t> bytes = WritePeModule(module);
    // The folder is made first, so callers may name one that does not exist yet, such as "Copy"
    // below.
    return detail::EnsureFolder(detail::ParentFolder(path)) &&
           detail::WriteWholeFile(path, std::vector<char>(bytes.begin(), bytes.end()));
}

std::vector<CheckAddin> LayOutCheckAddins(const std::wstring& binDir, const std::wstring& folder)
{
    constexpr std::uint32_t package = RealKindPackage | RealForDelphi;
    // acmecore260 requires acmebase260, which is not written here. That is what breaks
    // AcmeChain260 below at its second link, although its own requirement is present.
    const std::vector<RealModule> ide = {
        Package(L"rtl260.bpl", {"kernel32.dll"}, {}, {"System", "SysUtils"}),
        Package(L"vcl260.bpl", {"rtl260.bpl", "user32.dll"}, {"rtl260"}, {"Vcl.Forms"}),
        Package(L"designide260.bpl", {"rtl260.bpl", "vcl260.bpl"}, {"rtl260", "vcl260"}, {"DesignIntf"},
                package | RealDesignOnly),
        Package(L"acmecore260.bpl", {"rtl260.bpl", "acmebase260.bpl"}, {"rtl260", "acmebase260"}, {"AcmeCore"}),
    };
    // The code below picks packages out by position (6, 8 and 9), so add new ones at the end.
    std::vector<RealModule> thirdParty = {
        Package(L"AcmeGood260.bpl",
                {"rtl260.bpl", "vcl260.bpl", "designide260.bpl", "kernel32.dll", "api-ms-win-core-synch-l1-2-0.dll"},
                {"rtl260", "vcl260", "designide260"}, {"AcmeGood"}, package | RealDesignOnly),
        Package(L"AcmeOld250.bpl", {"rtl250.bpl"}, {"rtl250"}, {"AcmeOld"}),
        Package(L"AcmeLost260.bpl", {"rtl260.bpl", "acmegone260.bpl"}, {"rtl260", "acmegone260"}, {"AcmeLost"}),
        Package(L"AcmeChain260.bpl", {"acmecore260.bpl"}, {"acmecore260"}, {"AcmeChain"}),
        Package(L"AcmeDupA260.bpl", {"rtl260.bpl"}, {"rtl260"}, {"AcmeDupA", "AcmeShared"}),
        Package(L"AcmeDupB260.bpl", {"rtl260.bpl"}, {"rtl260"}, {"AcmeDupB", "AcmeShared"}),
        Package(L"Acme64.bpl", {"kernel32.dll"}, {}, {"Acme64"}),
        Package(L"AcmeRun260.bpl", {"rtl260.bpl"}, {"rtl260"}, {"AcmeRun"}, package | RealRunOnly),
        Package(L"AcmeTwice260.bpl", {"rtl260.bpl"}, {"rtl260"}, {"AcmeTwice"}),
        Package(L"AcmePlain260.bpl", {"kernel32.dll"}, {}, {}),
    };
    // Position 6 is Acme64 and position 9 is AcmePlain260; Package has no parameters for these two
    // settings.
    thirdParty[6].X86 = false;
    thirdParty[9].PackageInfo = false;
    std::vector<CheckAddin> entries;
    if (!WriteMissingBinModules(binDir, ide))
        return {};
    for (const RealModule& module : thirdParty) {
        if (!WriteModule(folder, module))
            return {};
        entries.push_back({PluginList::KnownPackages, folder + L"\\" + module.File, L"Stand-in " + module.File,
                           folder + L"\\" + module.File});
    }
    // The same module under a second path. A package's value is named by its path, so both entries
    // fit into one list key.
    const std::wstring copy = folder + L"\\Copy";
    if (!WriteModule(copy, thirdParty[8]))
        return {};
    entries.push_back({PluginList::KnownPackages, copy + L"\\AcmeTwice260.bpl", L"Stand-in AcmeTwice260.bpl (copy)",
                       copy + L"\\AcmeTwice260.bpl"});
    // An entry with no file written for it: this is the missing-file case.
    entries.push_back({PluginList::KnownPackages, folder + L"\\AcmeMissing260.bpl", L"Stand-in AcmeMissing260.bpl",
                       folder + L"\\AcmeMissing260.bpl"});
    const std::pair<std::wstring, bool> experts[] = {{L"AcmeWizard.dll", true}, {L"AcmeNoWizard.dll", false}};
    for (const auto& [file, wizard] : experts) {
        // Experts are built straight from a PeModule, without Package's requirements and units;
        // the flag decides whether the entry point is exported.
        PeModule module;
        module.Imports = {"rtl260.bpl", "kernel32.dll"};
        if (wizard)
            module.Exports = {"INITWIZARD0001"};
        if (!WriteModuleFile(folder + L"\\" + file, module))
            return {};
        // Dropping 4 characters removes ".dll", so "AcmeWizard.dll" is entered as "AcmeWizard".
        entries.push_back({PluginList::Experts, file.substr(0, file.size() - 4), folder + L"\\" + file,
                           folder + L"\\" + file});
    }
    // Fourteen entries: the ten packages, the copy, the missing file and two experts.
    return entries;
}

std::vector<CheckAddin> LayOutRealAddins(const std::wstring& binDir, const std::wstring& folder)
{
    if (!WriteMissingBinModules(binDir, RealBinModules()))
        return {};
    std::vector<CheckAddin> entries;
    // Entries keep the order of RealEntries, which callers rely on as the load order.
    for (const RealEntry& entry : RealEntries()) {
        const std::wstring path = folder + L"\\" + entry.Module.File;
        if (!WriteModule(folder, entry.Module))
            return {};
        const PluginList list = ListOf(entry.List);
        const std::wstring stem = entry.Module.File.substr(0, entry.Module.File.find(L'.'));
        // The two kinds use a value in opposite ways: an expert has its name there and the path as
        // data, a package has the path as name and a description as data.
        if (list == PluginList::Experts)
            entries.push_back({list, stem, path, path});
        else
            entries.push_back({list, path, L"Stand-in " + entry.Module.File, path});
    }
    return entries;
}

} // namespace standin
