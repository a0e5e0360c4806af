// The realistic installation: the IDE's own packages in Bin, listed as the
// IDE lists them, plus a few third-party add-ins for the user and the
// machine, some of them missing on disk; and generated entries for scale.
// The tables below spell names with the package suffix 240, as the
// program's default lists do; they are laid out with the installation's
// suffix (10.3's own 260 unless a test asks for the lists' spelling).
#include "standin/layout.h"
#include "standin/layout/internal.h"

#include "settings/unitLists.h"

#include <cwctype>
#include <cstdio>

namespace standin::detail {
namespace {

// IDE packages outside the personality packages that the IDE lists in
// "Known IDE Packages" although their names do not say "ide".
const wchar_t* const OtherIdePackages[] = {
    L"asmview240.bpl", L"codetemplates240.bpl", L"CommunityToolBar240.bpl",
    L"exceptiondiag240.bpl", L"fileexplorer240.bpl", L"GetIt240.bpl", L"GuidedTour240.bpl",
    L"htmlhelp1240.bpl", L"LivePreview240.bpl", L"MirrorHub240.bpl", L"mlcc240.bpl",
    L"ModernTheme240.bpl", L"MultidevicePreview240.bpl", L"plugview240.bpl",
    L"projecttargets240.bpl", L"samplevisualizers240.bpl", L"tlbview240.bpl",
    L"TrackingSystem240.bpl",
};

// Works on its own copy, one character at a time, which is enough for the ASCII names in the
// tables.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    // A text shorter than the prefix simply compares unequal. Case counts, so KindOf lowers the
    // name first.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "dclstd240.bpl" -> "dclstd".
std::wstring Stem(const std::wstring& name)
{
    std::wstring stem = name.substr(0, name.find(L'.'));
    // Removes only one trailing "240", so "htmlhelp1240.bpl" becomes "htmlhelp1". A name that is
    // nothing but "240" is kept rather than emptied.
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, L"240") == 0)
        stem.resize(stem.size() - 3);
    return stem;
}

// Decides where LayOutDefaults registers a package: Runtime in no list, Design among the known
// packages, and the other three among the known IDE packages, with or without a personality
// sub-key.
enum class DefaultKind { Runtime, Ide, DelphiIde, CBuilderIde, Design };

// Takes the name as the tables spell it, with suffix 240. The order of the tests matters:
// "delphide240.bpl" and "bcbide240.bpl" both contain "ide" and would lose their personality if
// that test came first.
DefaultKind KindOf(const std::wstring& name)
{
    const std::wstring lower = Lower(name);
    if (StartsWith(lower, L"dcl"))
        return DefaultKind::Design;
    if (StartsWith(lower, L"delphi"))
        return DefaultKind::DelphiIde;
    if (StartsWith(lower, L"bcb"))
        return DefaultKind::CBuilderIde;
    if (lower.find(L"ide") != std::wstring::npos)
        return DefaultKind::Ide;
    // Compares the name as given, not the lowered one, so an entry of OtherIdePackages must match
    // the default table in its capitals as well.
    for (const wchar_t* other : OtherIdePackages)
        if (name == other)
            return DefaultKind::Ide;
    return DefaultKind::Runtime;
}

// Pairs a file name with the description to store in the registry; the file's own texts come from
// DefaultFile.
struct Known {
    const wchar_t* Name;
    const wchar_t* Description;
};
// Descriptions as the IDE's registry gives them; the rest are made up from
// the file name. "__" marks an entry the IDE keeps switched off.
const Known KnownDescriptions[] = {
    {L"dclstd240.bpl", L"Embarcadero Standard Components"},
    {L"dcldb240.bpl", L"Embarcadero Database Components"},
    {L"dclado240.bpl", L"Embarcadero ADO DB Components"},
    {L"dclIBXLegacy240.bpl", L"Embarcadero InterBase Express legacy components"},
    {L"dclsmp240.bpl", L"Embarcadero Sample Components"},
    {L"dclwinx240.bpl", L"Embarcadero Windows Controls"},
    {L"dclemacsedit240.bpl", L"Embarcadero Editor Emacs Enhancements"},
    {L"coreide240.bpl", L"(Untitled)"},
    {L"designide240.bpl", L"(Untitled)"},
    {L"GuidedTour240.bpl", L"__Guided Tour"},
    {L"MirrorHub240.bpl", L"__Mirror Hub"},
    {L"ModernTheme240.bpl", L"Modern Theme"},
    {L"startpageide240.bpl", L"Start Page IDE Package"},
    {L"delphide240.bpl", L"Delphi IDE"},
    {L"bcbide240.bpl", L"C++Builder IDE"},
};

std::wstring RegistryDescription(const std::wstring& name)
{
    // An exact match, capitals and suffix 240 included. A name not found falls through to a text
    // built from its stem, so the result is not empty for any name.
    for (const Known& known : KnownDescriptions)
        if (name == known.Name)
            return known.Description;
    return L"Embarcadero " + Stem(name) + L" package";
}

// Each file says something of its own, so tests can tell files apart and
// see whether a text came from the file or from the registry.
PackageFile DefaultFile(const std::wstring& name)
{
    // Description and FileDescription are filled in for every variant; the variant tells the
    // writer what to leave out or blank.
    PackageFile file;
    file.Description = Stem(name) + L" package (from file)";
    file.FileDescription = Stem(name) + L" module (from version)";
    file.Version = {26, 0, 32429, 4364};
    const std::wstring lower = Lower(name);
    // Each variant goes to one name that KindOf sorts as an IDE package and one that it sorts as
    // design-time, so both kinds of list meet it. The names are compared with suffix 240, so a
    // renamed file would match none of them.
    if (lower == L"htmlhelp1240.bpl" || lower == L"dclsmpedit240.bpl")
        file.Variant = PackageVariant::NoDescription;
    else if (lower == L"asmview240.bpl" || lower == L"dclmcn240.bpl")
        file.Variant = PackageVariant::EmptyDescription;
    else if (lower == L"tlbview240.bpl" || lower == L"dclmlwiz240.bpl")
        file.Variant = PackageVariant::NoVersion;
    return file;
}

// Which of name and data is the path depends on the list: packages use the path as name and the
// description as data, experts the reverse. The caller puts them in the right order.
bool Add(Layout& layout, Hive hive, PluginList list, const std::wstring& personality,
         const std::wstring& name, const std::wstring& data)
{
    if (!AddEntry(hive, list, personality, name, data))
        return false;
    // Counted only after success, so Entries matches what was really added even when a layout
    // stops halfway.
    ++layout.Entries;
    return true;
}

// Counts files the way Add counts entries: a failed write leaves Files unchanged.
bool WriteFile(Layout& layout, const std::wstring& path, const PackageFile& file)
{
    if (!WritePackageFile(path, file))
        return false;
    ++layout.Files;
    return true;
}

// Writes each default package to Bin and then registers it by its kind. It stops at the first
// failure and leaves what was already written in place.
bool LayOutDefaults(Layout& layout)
{
    // The IDE's own package files, as it installs them into Bin.
    for (const wchar_t* listed : DefaultPackageTable) {
        // Only the path and the registry entry use the renamed file. KindOf, DefaultFile and
        // RegistryDescription must get the listed name, since their tables are spelled with 240.
        const std::wstring name = WithPackageSuffix(listed, layout.PackageSuffix);
        if (!WriteFile(layout, layout.BinDir + L"\\" + name, DefaultFile(listed)))
            return false;
        const std::wstring description = RegistryDescription(listed);
        bool ok = true;
        switch (KindOf(listed)) {
        // Runtime packages exist on disk only; ok stays true and the loop goes on.
        case DefaultKind::Runtime: break;
        case DefaultKind::Ide:
            // The entry keeps the macro as text, while the file itself was written under the real
            // BinDir, so a reader has to expand the macro to find it.
            ok = Add(layout, Hive::User, PluginList::KnownIDEPackages, L"",
                     std::wstring(L"$(BDS)\\Bin\\") + name, description);
            break;
        case DefaultKind::DelphiIde:
            ok = Add(layout, Hive::User, PluginList::KnownIDEPackages, DelphiSubKey,
                     std::wstring(L"$(BDS)\\Bin\\") + name, description);
            break;
        case DefaultKind::CBuilderIde:
            ok = Add(layout, Hive::User, PluginList::KnownIDEPackages, CBuilderSubKey,
                     std::wstring(L"$(BDS)\\Bin\\") + name, description);
            break;
        case DefaultKind::Design:
            // Design-time packages use a different macro from the IDE packages, so both spellings
            // occur in the registry.
            ok = Add(layout, Hive::User, PluginList::KnownPackages, L"",
                     std::wstring(L"$(BDSBIN)\\") + name, description);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Missing means that LayOutThirdParty writes no file for the row; the other values choose the
// variant of the file it writes.
enum class OnDisk { Missing, Full, NoDescription, EmptyDescription, NoVersion };

// One registry entry and, unless Disk is Missing, the file behind it. Rows that name the same file
// must agree on Disk, because only the first of them writes it.
struct ThirdParty {
    Hive Where;
    PluginList List;
    const wchar_t* Personality;
    const wchar_t* File;        // below the third-party folder, or with a macro
    const wchar_t* Text;        // description (packages) or name (experts)
    OnDisk Disk;
};

// The user's and the machine's add-ins. The same file in both hives shows
// the overlap the program resolves; "Missing" files are not written.
const ThirdParty ThirdParties[] = {
    {Hive::User, PluginList::KnownPackages, L"", L"Acme\\Bpl\\dclAcmeGrid240.bpl", L"Acme Grid Components", OnDisk::Full},
    {Hive::User, PluginList::KnownPackages, L"", L"Nimbus\\dclNimbusCharts240.bpl", L"Nimbus Charts", OnDisk::EmptyDescription},
    {Hive::User, PluginList::KnownPackages, L"", L"$(BDSCOMMONDIR)\\Bpl\\dclSamplePack240.bpl", L"Sample Pack Components", OnDisk::Missing},
    {Hive::User, PluginList::KnownPackages, L"", L"Legacy\\dclOldGrid240.bpl", L"__Old Grid (legacy)", OnDisk::Missing},
    {Hive::User, PluginList::KnownPackages, L"Delphi", L"Acme\\Bpl\\dclAcmeDelphiTools240.bpl", L"Acme Delphi Tools", OnDisk::Full},
    {Hive::User, PluginList::KnownPackages, L"CBuilder", L"Acme\\Bpl\\dclAcmeCppTools240.bpl", L"Acme C++ Tools", OnDisk::Full},
    {Hive::User, PluginList::DisabledPackages, L"", L"Acme\\Bpl\\dclAcmeReports240.bpl", L"Acme Reports", OnDisk::NoVersion},
    {Hive::User, PluginList::DisabledPackages, L"", L"$(BDSBIN)\\dclemacsedit240.bpl", L"Embarcadero Editor Emacs Enhancements", OnDisk::Missing},
    {Hive::User, PluginList::KnownIDEPackages, L"", L"Orbit\\OrbitIDE240.bpl", L"Orbit IDE Enhancements", OnDisk::NoDescription},
    {Hive::User, PluginList::DisabledIDEPackages, L"", L"Orbit\\OrbitDebug240.bpl", L"Orbit Debugger Add-on", OnDisk::Missing},
    {Hive::User, PluginList::Experts, L"", L"Vector\\VectorTools.dll", L"Vector Tools", OnDisk::Full},
    {Hive::User, PluginList::Experts, L"", L"Formatter\\FormatterPlus.dll", L"Code Formatter Plus", OnDisk::Missing},
    {Hive::User, PluginList::DisabledExperts, L"", L"Acme\\AcmeWizard.dll", L"Acme Wizard", OnDisk::Full},
    {Hive::Machine, PluginList::KnownPackages, L"", L"Acme\\Bpl\\dclAcmeGrid240.bpl", L"Acme Grid Components", OnDisk::Full},
    {Hive::Machine, PluginList::KnownPackages, L"", L"Acme\\Bpl\\dclAcmeCharts240.bpl", L"Acme Charts", OnDisk::Full},
    {Hive::Machine, PluginList::KnownPackages, L"Delphi", L"Nimbus\\dclNimbusMaps240.bpl", L"Nimbus Maps", OnDisk::Missing},
    {Hive::Machine, PluginList::DisabledPackages, L"", L"Acme\\Bpl\\dclAcmeLegacy240.bpl", L"Acme Legacy Controls", OnDisk::Full},
    {Hive::Machine, PluginList::KnownIDEPackages, L"", L"Orbit\\OrbitIDE240.bpl", L"Orbit IDE Enhancements", OnDisk::NoDescription},
    {Hive::Machine, PluginList::KnownIDEPackages, L"", L"Orbit\\OrbitSearch240.bpl", L"Orbit Search", OnDisk::Full},
    {Hive::Machine, PluginList::KnownIDEPackages, L"CBuilder", L"Orbit\\OrbitCpp240.bpl", L"Orbit C++ Support", OnDisk::Full},
    {Hive::Machine, PluginList::Experts, L"", L"Vector\\VectorTools.dll", L"Vector Tools", OnDisk::Full},
    {Hive::Machine, PluginList::Experts, L"", L"Vector\\VectorSetup.dll", L"Vector Setup Assistant", OnDisk::Full},
};

// Missing would also come out as Full here, but LayOutThirdParty skips such rows before it asks.
PackageVariant VariantOf(OnDisk disk)
{
    switch (disk) {
    case OnDisk::NoDescription: return PackageVariant::NoDescription;
    case OnDisk::EmptyDescription: return PackageVariant::EmptyDescription;
    case OnDisk::NoVersion: return PackageVariant::NoVersion;
    default: return PackageVariant::Full;
    }
}

// Tells callers two things: that name and data swap places in the entry and, for generated
// entries, that the file is a .dll.
bool IsExpertList(PluginList list)
{
    return list == PluginList::Experts || list == PluginList::DisabledExperts;
}

// In an empty folder the 22 rows give 22 entries but 13 files: six rows are Missing, and three
// machine rows repeat a file that a user row has already written.
bool LayOutThirdParty(Layout& layout)
{
    for (const ThirdParty& item : ThirdParties) {
        const std::wstring file = WithPackageSuffix(item.File, layout.PackageSuffix);
        // A path that begins with a macro is registered as it stands; anything else is placed
        // below the third-party folder.
        const std::wstring path =
            StartsWith(file, L"$(") ? file : layout.ThirdPartyDir + L"\\" + file;
        const bool expert = IsExpertList(item.List);
        // The entry is added before the file is looked at, so a missing file still has its
        // registry entry.
        if (!(expert ? Add(layout, item.Where, item.List, item.Personality, item.Text, path)
                     : Add(layout, item.Where, item.List, item.Personality, path, item.Text)))
            return false;
        // Files shared by two entries are written once.
        if (item.Disk == OnDisk::Missing || StartsWith(file, L"$(") || FileExists(path))
            continue;
        // The endings differ from the plain text in the registry, so a test can tell which source
        // a shown description came from.
        PackageFile package;
        package.Variant = VariantOf(item.Disk);
        package.Description = std::wstring(item.Text) + L" (from file)";
        package.FileDescription = std::wstring(item.Text) + L" (from version)";
        package.Version = {3, 1, 0, 250};
        if (!WriteFile(layout, path, package))
            return false;
    }
    return true;
}

} // namespace

// Creates the list keys, then the defaults, then the third-party add-ins, and stops at the first
// step that fails. The counts in layout are added to, not reset.
bool LayOutRealistic(Layout& layout)
{
    // Every list key exists in both hives, with the personality sub-keys the
    // IDE creates, even where it holds no entries.
    for (Hive hive : {Hive::User, Hive::Machine})
        for (PluginList list : AllPluginLists)
            if (!CreateListKey(hive, list))
                return false;
    // Only the two lists of enabled packages get personality sub-keys here.
    for (Hive hive : {Hive::User, Hive::Machine})
        for (const wchar_t* personality : {DelphiSubKey, CBuilderSubKey})
            if (!CreateListKey(hive, PluginList::KnownIDEPackages, personality) ||
                !CreateListKey(hive, PluginList::KnownPackages, personality))
                return false;
    return LayOutDefaults(layout) && LayOutThirdParty(layout);
}

// Derives list, hive, personality and file from the index alone, so the same count gives the same
// set. A count of zero or less adds nothing and succeeds.
bool LayOutExtraEntries(Layout& layout, int count)
{
    // Mostly design-time packages of the user, as in real installations.
    const PluginList lists[] = {
        PluginList::KnownPackages, PluginList::KnownPackages,    PluginList::KnownPackages,
        PluginList::DisabledPackages, PluginList::KnownIDEPackages, PluginList::DisabledIDEPackages,
        PluginList::Experts,       PluginList::DisabledExperts,
    };
    // Repeated values act as weights: five of seven entries have no personality. The cycle lengths
    // 8, 5 and 7 share no factor, so the combinations of list, hive and personality repeat only
    // after 280 entries.
    const wchar_t* personalities[] = {L"", L"", L"", L"", L"", DelphiSubKey, CBuilderSubKey};
    for (int index = 0; index < count; ++index) {
        // Room for the ten digits of the largest int and the closing zero. From 100000 on the
        // number grows wider than five digits but stays unique.
        wchar_t number[16];
        std::swprintf(number, 16, L"%05d", index);
        const PluginList list = lists[index % std::size(lists)];
        // Every fifth entry goes to the machine: indexes 4, 9, 14 and so on.
        const Hive hive = index % 5 == 4 ? Hive::Machine : Hive::User;
        const wchar_t* personality = personalities[index % std::size(personalities)];
        const bool expert = IsExpertList(list);
        // The number keeps both paths and texts distinct, so no entry takes another's name. With
        // suffix 260, index 0 gives Scale00000260.bpl and index 6, an expert, gives
        // Scale00006.dll.
        const std::wstring path = layout.ThirdPartyDir + L"\\Scale\\Scale" + number +
                                  (expert ? L".dll" : layout.PackageSuffix + L".bpl");
        const std::wstring text = (expert ? L"Scale expert " : L"Scale package ") +
                                  std::wstring(number);
        if (!(expert ? Add(layout, hive, list, personality, text, path)
                     : Add(layout, hive, list, personality, path, text)))
            return false;
        // The entry exists already, so 100 entries come with 90 files. An index ending in 9 also
        // meets the test for the machine hive, so the missing files all belong to machine entries.
        // Such an index is odd, too, so KnownIDEPackages and Experts, at the even places 4 and 6
        // of lists, lose no file.
        if (index % 10 == 9)
            continue; // every tenth file is missing
        PackageFile package;
        package.Description = text + L" (from file)";
        package.FileDescription = text + L" (from version)";
        // Written without asking FileExists, since each path occurs once in a run.
        if (!WriteFile(layout, path, package))
            return false;
    }
    return true;
}

} // namespace standin::detail
