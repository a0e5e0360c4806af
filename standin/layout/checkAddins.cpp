// The add-in check's set of packages and experts, each a real module file.
#include "standin/layout.h"
#include "standin/layout/internal.h"

namespace standin {
namespace {

// Writes a fixed set of packages and experts as module files and returns the plugin list entries
// that name them. Each Package describes one file: WritePackage turns it into a PeModule with its
// resources, and WriteModuleFile puts that on disk. The IDE's own packages go to the Bin folder
// without entries, as they are there for the others to depend on. An empty result means that a
// write failed; files written before that stay.
constexpr std::uint32_t PackageKind = 1u << 30;

// The lists below fill the fields by position and may stop early: an entry without its last three
// values gets PackageKind, X86 and a package information resource.
struct Package {
    std::wstring File;
    std::vector<std::string> Imports;
    std::vector<std::string> Requires;
    std::vector<std::string> Units;
    std::uint32_t Flags = PackageKind;
    bool X86 = true;
    bool PackageInfo = true;
};

// Low byte first and closed by a two-byte null, so "A" becomes 41 00 00 00.
std::vector<std::uint8_t> Utf16z(const std::wstring& text)
{
    std::vector<std::uint8_t> bytes;
    for (const wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The IDE's "PACKAGEINFO" layout, written here on its own so that the
// program's reader is checked against an independent writer.
std::vector<std::uint8_t> PackageInfoBytes(const Package& package)
{
    std::vector<std::uint8_t> bytes;
    // Least significant byte first: PackageKind | 2, or 0x40000002, is written as 02 00 00 40.
    const auto u32 = [&bytes](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    const auto name = [&bytes](const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    };
    u32(package.Flags);
    u32(static_cast<std::uint32_t>(package.Requires.size()));
    for (const std::string& required : package.Requires) {
        // The same byte stands before each name; it is not computed from the text.
        bytes.push_back(0x5A); // hash
        name(required);
    }
    u32(static_cast<std::uint32_t>(package.Units.size()));
    for (const std::string& unit : package.Units) {
        // A unit has two bytes before its name where a required package has one, so the two loops
        // cannot be merged.
        bytes.push_back(0);    // flags
        bytes.push_back(0x5A); // hash
        name(unit);
    }
    bytes.insert(bytes.end(), 3, 0); // the IDE pads the resource
    return bytes;
}

bool WritePackage(const std::wstring& folder, const Package& package)
{
    PeModule module;
    module.X86 = package.X86;
    module.Imports = package.Imports;
    // Left out altogether, not written empty, for the package that is to have no package
    // information.
    if (package.PackageInfo)
        module.RcData.push_back({u"PACKAGEINFO", PackageInfoBytes(package)});
    module.RcData.push_back({u"DESCRIPTION", Utf16z(L"Stand-in " + package.File)});
    return WriteModuleFile(folder + L"\\" + package.File, module);
}

} // namespace

bool WriteModuleFile(const std::wstring& path, const PeModule& module)
{
    const std::vector<std::uint8_t> bytes = WritePeModule(module);
    return detail::EnsureFolder(detail::ParentFolder(path)) &&
           detail::WriteWholeFile(path, std::vector<char>(bytes.begin(), bytes.end()));
}

std::vector<CheckAddin> LayOutCheckAddins(const std::wstring& binDir, const std::wstring& folder)
{
    // The last one imports acmebase260.bpl, which neither list contains. AcmeChain260.bpl below
    // imports only acmecore260.bpl, so its gap shows up one step further down.
    const std::vector<Package> ide = {
        {L"rtl260.bpl", {"kernel32.dll"}, {}, {"System", "SysUtils"}},
        {L"vcl260.bpl", {"rtl260.bpl", "user32.dll"}, {"rtl260"}, {"Vcl.Forms"}},
        {L"designide260.bpl", {"rtl260.bpl", "vcl260.bpl"}, {"rtl260", "vcl260"}, {"DesignIntf"}, PackageKind | 2},
        {L"acmecore260.bpl", {"rtl260.bpl", "acmebase260.bpl"}, {"rtl260", "acmebase260"}, {"AcmeCore"}},
    };
    // The order matters: AcmeTwice260.bpl is taken by its index, 8, for the second copy. A package
    // inserted before it would shift that index.
    const std::vector<Package> thirdParty = {
        {L"AcmeGood260.bpl",
         {"rtl260.bpl", "vcl260.bpl", "designide260.bpl", "kernel32.dll", "api-ms-win-core-synch-l1-2-0.dll"},
         {"rtl260", "vcl260", "designide260"},
         {"AcmeGood"},
         PackageKind | 2},
        {L"AcmeOld250.bpl", {"rtl250.bpl"}, {"rtl250"}, {"AcmeOld"}},
        {L"AcmeLost260.bpl", {"rtl260.bpl", "acmegone260.bpl"}, {"rtl260", "acmegone260"}, {"AcmeLost"}},
        {L"AcmeChain260.bpl", {"acmecore260.bpl"}, {"acmecore260"}, {"AcmeChain"}},
        {L"AcmeDupA260.bpl", {"rtl260.bpl"}, {"rtl260"}, {"AcmeDupA", "AcmeShared"}},
        {L"AcmeDupB260.bpl", {"rtl260.bpl"}, {"rtl260"}, {"AcmeDupB", "AcmeShared"}},
        {L"Acme64.bpl", {"kernel32.dll"}, {}, {"Acme64"}, PackageKind, false},
        {L"AcmeRun260.bpl", {"rtl260.bpl"}, {"rtl260"}, {"AcmeRun"}, PackageKind | 4},
        {L"AcmeTwice260.bpl", {"rtl260.bpl"}, {"rtl260"}, {"AcmeTwice"}},
        {L"AcmePlain260.bpl", {"kernel32.dll"}, {}, {}, PackageKind, true, false},
    };
    std::vector<CheckAddin> entries;
    // The installation's own packages stay where it has them.
    for (const Package& package : ide)
        if (!detail::FileExists(binDir + L"\\" + package.File) && !WritePackage(binDir, package))
            return {};
    for (const Package& package : thirdParty) {
        if (!WritePackage(folder, package))
            return {};
        entries.push_back({PluginList::KnownPackages, folder + L"\\" + package.File, L"Stand-in " + package.File,
                           folder + L"\\" + package.File});
    }
    const std::wstring copy = folder + L"\\Copy";
    // Same file name and content in a sub-folder, so that two entries name one package by
    // different paths.
    if (!WritePackage(copy, thirdParty[8]))
        return {};
    entries.push_back({PluginList::KnownPackages, copy + L"\\AcmeTwice260.bpl", L"Stand-in AcmeTwice260.bpl (copy)",
                       copy + L"\\AcmeTwice260.bpl"});
    // Entry only: no file is written for it, which makes it the missing one.
    entries.push_back({PluginList::KnownPackages, folder + L"\\AcmeMissing260.bpl", L"Stand-in AcmeMissing260.bpl",
                       folder + L"\\AcmeMissing260.bpl"});
    const std::pair<std::wstring, bool> experts[] = {{L"AcmeWizard.dll", true}, {L"AcmeNoWizard.dll", false}};
    for (const auto& [file, wizard] : experts) {
        PeModule module;
        module.Imports = {"rtl260.bpl", "kernel32.dll"};
        // The export is the one difference between the two experts apart from their names.
        if (wizard)
            module.Exports = {"INITWIZARD0001"};
        if (!WriteModuleFile(folder + L"\\" + file, module))
            return {};
        // An expert's value is named after the file without its four-character extension,
        // AcmeWizard for AcmeWizard.dll, and holds the path as data; for packages the path is the
        // name.
        entries.push_back({PluginList::Experts, file.substr(0, file.size() - 4), folder + L"\\" + file,
                           folder + L"\\" + file});
    }
    return entries;
}

} // namespace standin
