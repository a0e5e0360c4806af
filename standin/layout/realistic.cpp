// The realistic installation: the IDE's own packages in Bin, listed as the
// IDE lists them, plus a few third-party add-ins for the user and the
// machine, some of them missing on disk; and generated entries for scale.
#include "standin/layout.h"
#include "standin/layout/internal.h"

#include <cwctype>
#include <cstdio>

namespace standin::detail {
namespace {

// The IDE's own package files, as it installs them into Bin.
const wchar_t* const DefaultPackages[] = {
    L"adortl240.bpl",
    L"androiddebugide240.bpl",
    L"appanalytics240.bpl",
    L"applet240.bpl",
    L"asmview240.bpl",
    L"AzureCloud240.bpl",
    L"bcbandroid240.bpl",
    L"bcbcoment240.bpl",
    L"bcbcompro240.bpl",
    L"bcbcorba240.bpl",
    L"bcbent240.bpl",
    L"bcbfmxide240.bpl",
    L"bcbfmxmobile240.bpl",
    L"bcbide240.bpl",
    L"bcbie240.bpl",
    L"bcbiec240.bpl",
    L"bcbios240.bpl",
    L"bcboffice2k240.bpl",
    L"bcbofficexp240.bpl",
    L"bcbosx32240.bpl",
    L"bcbpro240.bpl",
    L"bcbsmp240.bpl",
    L"bcbsmpc240.bpl",
    L"bcbvclide240.bpl",
    L"bcbwin32240.bpl",
    L"bcbwin64240.bpl",
    L"bindcomp240.bpl",
    L"bindcompdbx240.bpl",
    L"bindcompfmx240.bpl",
    L"bindcompvcl240.bpl",
    L"bindengine240.bpl",
    L"bindgraph240.bpl",
    L"CloudService240.bpl",
    L"codeguardide240.bpl",
    L"codequerybcb240.bpl",
    L"codequerydelphi240.bpl",
    L"codequeryide240.bpl",
    L"codetemplates240.bpl",
    L"comcore240.bpl",
    L"comentcore240.bpl",
    L"CommunityToolBar240.bpl",
    L"comptoolbar240.bpl",
    L"coreide240.bpl",
    L"coreproide240.bpl",
    L"CustomIPTransport240.bpl",
    L"DataExplorerDBXPlugin240.bpl",
    L"DataExplorerDBXPluginEnt240.bpl",
    L"DataExplorerDBXPluginInt240.bpl",
    L"DataExplorerFireDACPlugin240.bpl",
    L"DataExplorerIDE240.bpl",
    L"DataExplorerService240.bpl",
    L"DataSnapClient240.bpl",
    L"DataSnapCommon240.bpl",
    L"DataSnapConnectors240.bpl",
    L"DataSnapConnectorsFreePascal240.bpl",
    L"DataSnapFireDAC240.bpl",
    L"DataSnapIndy10ServerTransport240.bpl",
    L"DataSnapNativeClient240.bpl",
    L"DataSnapProviderClient240.bpl",
    L"DataSnapServer240.bpl",
    L"DataSnapServerMidas240.bpl",
    L"dbexpress240.bpl",
    L"dbkdebugide240.bpl",
    L"dbkdebugproide240.bpl",
    L"dbrtl240.bpl",
    L"dbtest.bpl",
    L"dbx240.bpl",
    L"dbxcds240.bpl",
    L"DBXClientDriver240.bpl",
    L"DbxCommonDriver240.bpl",
    L"DBXDb2Driver240.bpl",
    L"DBXFirebirdDriver240.bpl",
    L"DBXInformixDriver240.bpl",
    L"DBXInterBaseDriver240.bpl",
    L"DBXMSSQLDriver240.bpl",
    L"DBXMySqlDriver240.bpl",
    L"DBXOdbcDriver240.bpl",
    L"DBXOracleDriver240.bpl",
    L"DBXSqliteDriver240.bpl",
    L"DBXSybaseASADriver240.bpl",
    L"DBXSybaseASEDriver240.bpl",
    L"dcl31w240.bpl",
    L"dclact240.bpl",
    L"dclado240.bpl",
    L"dclappanalytics240.bpl",
    L"dclbcbsmp240.bpl",
    L"dclbindcomp240.bpl",
    L"dclbindcompdbx240.bpl",
    L"dclbindcompfiredac240.bpl",
    L"dclbindcompfmx240.bpl",
    L"dclbindcompvcl240.bpl",
    L"dclCloudService240.bpl",
    L"dclcommon240.bpl",
    L"dclDataSnapClient240.bpl",
    L"dclDataSnapCommon240.bpl",
    L"dclDataSnapConnectors240.bpl",
    L"dclDataSnapFireDAC240.bpl",
    L"dclDataSnapIndy10ServerTransport240.bpl",
    L"dclDataSnapNativeClient240.bpl",
    L"dclDataSnapNativeServer240.bpl",
    L"dclDataSnapProviderClient240.bpl",
    L"dclDataSnapServer240.bpl",
    L"dclDataSnapWebBrokerServer240.bpl",
    L"dcldb240.bpl",
    L"dcldbx240.bpl",
    L"dcldbxcds240.bpl",
    L"dclDBXDrivers240.bpl",
    L"dclDBXDriversEnt240.bpl",
    L"dclDBXDriversInt240.bpl",
    L"dcldsnapxml240.bpl",
    L"dclemacsedit240.bpl",
    L"dclemsclient240.bpl",
    L"dclemsclientfiredac240.bpl",
    L"dclEMSEdge240.bpl",
    L"dclemsserver240.bpl",
    L"dclExpertsCreators240.bpl",
    L"dclExpertsUI240.bpl",
    L"dclFireDAC240.bpl",
    L"dclFireDACEnt240.bpl",
    L"dclFireDACEntExt240.bpl",
    L"dclFmxFireDAC240.bpl",
    L"dclfmxstd240.bpl",
    L"dclib240.bpl",
    L"dclIBXLegacy240.bpl",
    L"dclie240.bpl",
    L"dclIndyCore240.bpl",
    L"dclIndyProtocols240.bpl",
    L"dclIPIndyImpl240.bpl",
    L"dclmcn240.bpl",
    L"dclmid240.bpl",
    L"dclmlwiz240.bpl",
    L"dclnet240.bpl",
    L"dclnetdb240.bpl",
    L"dclnetwiz240.bpl",
    L"dcloffice2010240.bpl",
    L"dcloffice2K240.bpl",
    L"dclofficexp240.bpl",
    L"dclRESTBackendComponents240.bpl",
    L"dclRESTComponents240.bpl",
    L"dclrtl240.bpl",
    L"dclshare240.bpl",
    L"dclsmp240.bpl",
    L"dclsmpedit240.bpl",
    L"dclsoap240.bpl",
    L"dclsoapmidas240.bpl",
    L"dclsoapserver240.bpl",
    L"dclsockets240.bpl",
    L"dclstd240.bpl",
    L"dcltethering240.bpl",
    L"dcltouch240.bpl",
    L"dclvcldb240.bpl",
    L"dclVclFireDAC240.bpl",
    L"dclWindowsAzureManagement240.bpl",
    L"dclwinx240.bpl",
    L"dclxml240.bpl",
    L"delphiandroid32240.bpl",
    L"delphiandroidservices240.bpl",
    L"delphicoment240.bpl",
    L"delphicompro240.bpl",
    L"delphicoreide240.bpl",
    L"delphicoreproide240.bpl",
    L"delphide240.bpl",
    L"delphierrorinsite240.bpl",
    L"delphifmxide240.bpl",
    L"delphifmxmobile240.bpl",
    L"delphiios32240.bpl",
    L"delphiosx32240.bpl",
    L"delphipro240.bpl",
    L"delphivclide240.bpl",
    L"delphiwin32240.bpl",
    L"delphiwin64240.bpl",
    L"designide240.bpl",
    L"DeviceManager240.bpl",
    L"dfm240.bpl",
    L"DotnetCoreAssemblies240.bpl",
    L"dotnetcoreide240.bpl",
    L"dsnap240.bpl",
    L"dsnapcon240.bpl",
    L"dsnapxml240.bpl",
    L"emsclient240.bpl",
    L"emsclientfiredac240.bpl",
    L"emsedge240.bpl",
    L"emshosting240.bpl",
    L"emsserverapi240.bpl",
    L"EMUVCLHelper240.bpl",
    L"exceptiondiag240.bpl",
    L"ExpertsCreators240.bpl",
    L"ExpertsUI240.bpl",
    L"fileexplorer240.bpl",
    L"FireDAC240.bpl",
    L"FireDACADOIntegrate240.bpl",
    L"FireDACADSDriver240.bpl",
    L"FireDACASADriver240.bpl",
    L"FireDACCommon240.bpl",
    L"FireDACCommonDriver240.bpl",
    L"FireDACCommonOdbc240.bpl",
    L"FireDACDb2Driver240.bpl",
    L"FireDACDBXDriver240.bpl",
    L"FireDACDBXIntegrate240.bpl",
    L"FireDACDSDriver240.bpl",
    L"FireDACIBDriver240.bpl",
    L"FireDACInfxDriver240.bpl",
    L"FireDACMongoDBDriver240.bpl",
    L"FireDACMSAccDriver240.bpl",
    L"FireDACMSSQLDriver240.bpl",
    L"FireDACMySQLDriver240.bpl",
    L"FireDACODBCDriver240.bpl",
    L"FireDACOracleDriver240.bpl",
    L"FireDACPgDriver240.bpl",
    L"FireDACSqliteDriver240.bpl",
    L"FireDACTDataDriver240.bpl",
    L"fmx240.bpl",
    L"fmxase240.bpl",
    L"fmxdae240.bpl",
    L"fmxdesigner240.bpl",
    L"fmxFireDAC240.bpl",
    L"fmxobj240.bpl",
    L"FMXRESTComponents240.bpl",
    L"fmxstyledesigner240.bpl",
    L"gdbdebugcore240.bpl",
    L"gdbdebugide240.bpl",
    L"GetIt240.bpl",
    L"gitide240.bpl",
    L"GuidedTour240.bpl",
    L"hgide240.bpl",
    L"historyide240.bpl",
    L"htmide240.bpl",
    L"htmldlgs240.bpl",
    L"htmlhelp1240.bpl",
    L"ibevnt240.bpl",
    L"ibmonitor240.bpl",
    L"ibxbindings240.bpl",
    L"ibxpress240.bpl",
    L"IDEAndroidPlatform240.bpl",
    L"idefilefilters240.bpl",
    L"IDEiOSPlatform240.bpl",
    L"IDEOSXPlatform240.bpl",
    L"IDEvcl240.bpl",
    L"IDEWin32Platform240.bpl",
    L"IDEWin64Platform240.bpl",
    L"IndyCore240.bpl",
    L"IndyIPClient240.bpl",
    L"IndyIPCommon240.bpl",
    L"IndyIPServer240.bpl",
    L"IndyProtocols240.bpl",
    L"IndySystem240.bpl",
    L"inet240.bpl",
    L"inetdb240.bpl",
    L"inetdbbde240.bpl",
    L"inetdbxpress240.bpl",
    L"ios32debugide240.bpl",
    L"ios64debugide240.bpl",
    L"iot240.bpl",
    L"iotrest240.bpl",
    L"itecore240.bpl",
    L"iteide240.bpl",
    L"iteidebcb240.bpl",
    L"iteidew32240.bpl",
    L"LivePreview240.bpl",
    L"macosxdebugide240.bpl",
    L"MirrorHub240.bpl",
    L"mlcc240.bpl",
    L"MobileWizardExpert240.bpl",
    L"ModernTheme240.bpl",
    L"MultidevicePreview240.bpl",
    L"Office2010rt240.bpl",
    L"Office2K240.bpl",
    L"officeXPrt240.bpl",
    L"optpchwizard240.bpl",
    L"paclientcore240.bpl",
    L"plugview240.bpl",
    L"profiledeployide240.bpl",
    L"profilemgride240.bpl",
    L"projecttargets240.bpl",
    L"projpageide240.bpl",
    L"rc240.bpl",
    L"refactoride240.bpl",
    L"RESTBackendComponents240.bpl",
    L"RESTComponents240.bpl",
    L"rtl240.bpl",
    L"samplevisualizers240.bpl",
    L"sdkmgride240.bpl",
    L"soapmidas240.bpl",
    L"soaprtl240.bpl",
    L"soapserver240.bpl",
    L"startpageide240.bpl",
    L"stride240.bpl",
    L"svn240.bpl",
    L"svnide240.bpl",
    L"svnui240.bpl",
    L"tethering240.bpl",
    L"tgide240.bpl",
    L"tlbview240.bpl",
    L"tlib240.bpl",
    L"todoide240.bpl",
    L"TrackingSystem240.bpl",
    L"vcl240.bpl",
    L"vclactnband240.bpl",
    L"vcldb240.bpl",
    L"vcldbx240.bpl",
    L"vcldesigner240.bpl",
    L"vcldsnap240.bpl",
    L"vclFireDAC240.bpl",
    L"vclhie240.bpl",
    L"vclib240.bpl",
    L"vclide240.bpl",
    L"vclie240.bpl",
    L"vclimg240.bpl",
    L"vclmenudesigner240.bpl",
    L"VCLRESTComponents240.bpl",
    L"vclshlctrls240.bpl",
    L"vclsmp240.bpl",
    L"vcltouch240.bpl",
    L"vclwinx240.bpl",
    L"vclx240.bpl",
    L"VisualizationServiceIDE240.bpl",
    L"win32debugide240.bpl",
    L"win32debugproide240.bpl",
    L"win64debugide240.bpl",
    L"xmlrtl240.bpl",
};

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

// Works on its own copy, so the caller's string keeps its case. The package names mix cases:
// "DataExplorerIDE240.bpl" contains "ide" only after this step.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Case counts here. A text shorter than the prefix needs no test of its own, because compare clips
// the range to what is there and then finds the lengths different.
bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "dclstd240.bpl" -> "dclstd".
std::wstring Stem(const std::wstring& name)
{
    std::wstring stem = name.substr(0, name.find(L'.'));
    // The suffix is cut only when something remains in front of it, hence > 3. "dbtest" has no
    // such suffix and stays as it is, while "htmlhelp1240" loses just its last three characters
    // and becomes "htmlhelp1".
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, L"240") == 0)
        stem.resize(stem.size() - 3);
    return stem;
}

// Decides where LayOutDefaults lists a package. Runtime means a file without an entry. The three
// Ide kinds go to KnownIDEPackages, either in the list itself or under a personality sub-key, and
// Design goes to KnownPackages.
enum class DefaultKind { Runtime, Ide, DelphiIde, CBuilderIde, Design };

// Classifies by name alone, and the first match wins, so the order of the tests matters.
// "dclbcbsmp240.bpl" contains "bcb" but is a design package because "dcl" is tested first.
// "delphicoreide240.bpl" contains "ide" but belongs under DelphiSubKey, so the prefixes have to
// come before the search for "ide".
DefaultKind KindOf(const std::wstring& name)
{
    const std::wstring lower = Lower(name);
    if (StartsWith(lower, L"dcl"))
        return DefaultKind::Design;
    if (StartsWith(lower, L"delphi"))
        return DefaultKind::DelphiIde;
    if (StartsWith(lower, L"bcb"))
        return DefaultKind::CBuilderIde;
    // The search runs on the lower-case copy, so "coreide240.bpl" and "IDEvcl240.bpl" both match.
    if (lower.find(L"ide") != std::wstring::npos)
        return DefaultKind::Ide;
    // This compares the original spelling, not the lower-case copy. Names in OtherIdePackages have
    // to repeat the case used in DefaultPackages, or the package falls through to Runtime and gets
    // no registry entry.
    for (const wchar_t* other : OtherIdePackages)
        if (name == other)
            return DefaultKind::Ide;
    // What is left, such as "rtl240.bpl", is written to Bin but not listed in the registry.
    return DefaultKind::Runtime;
}

// Pairs a package with its registry text. The name is matched exactly, so a spelling that differs
// from DefaultPackages raises no error and merely yields the made-up text.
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

// Takes the text from the table when there is one and otherwise builds it around the stem,
// "dclact" for "dclact240.bpl". The result is never empty, so a listed default package has some
// text as its data.
std::wstring RegistryDescription(const std::wstring& name)
{
    for (const Known& known : KnownDescriptions)
        if (name == known.Name)
            return known.Description;
    return L"Embarcadero " + Stem(name) + L" package";
}

// Each file says something of its own, so tests can tell files apart and
// see whether a text came from the file or from the registry.
PackageFile DefaultFile(const std::wstring& name)
{
    PackageFile file;
    // The endings "(from file)" and "(from version)" do not occur in the registry texts, which
    // makes the source of a text visible. For "dclstd240.bpl" the resource says "dclstd package
    // (from file)" and the version data says "dclstd module (from version)".
    file.Description = Stem(name) + L" package (from file)";
    file.FileDescription = Stem(name) + L" module (from version)";
    file.Version = {26, 0, 32429, 4364};
    const std::wstring lower = Lower(name);
    // Six packages lack a part: two have no description, two an empty one and two no version data.
    // In each pair one is an IDE package and the other a design package, so both lists contain the
    // case. The literals must be lower case, as they are compared with lower. WritePackageFile
    // ignores the text set above for a part that the variant leaves out.
    if (lower == L"htmlhelp1240.bpl" || lower == L"dclsmpedit240.bpl")
        file.Variant = PackageVariant::NoDescription;
    else if (lower == L"asmview240.bpl" || lower == L"dclmcn240.bpl")
        file.Variant = PackageVariant::EmptyDescription;
    else if (lower == L"tlbview240.bpl" || lower == L"dclmlwiz240.bpl")
        file.Variant = PackageVariant::NoVersion;
    return file;
}

// Counts an entry only after AddEntry has succeeded, so Entries stays in step with the registry
// even when the layout stops halfway. The caller decides which of path and text is the name and
// which is the data.
bool Add(Layout& layout, Hive hive, PluginList list, const std::wstring& personality,
         const std::wstring& name, const std::wstring& data)
{
    if (!AddEntry(hive, list, personality, name, data))
        return false;
    ++layout.Entries;
    return true;
}

// Keeps Files in step with the disk in the same way; calling WritePackageFile directly would leave
// the count too low. The callers give up at the first false.
bool WriteFile(Layout& layout, const std::wstring& path, const PackageFile& file)
{
    if (!WritePackageFile(path, file))
        return false;
    ++layout.Files;
    return true;
}

// Writes each default package and, unless it is a runtime package, adds its entry to the user's
// hive. The machine's hive gets none of them. The first failure ends the loop; what was written
// before stays, and the counters match it.
bool LayOutDefaults(Layout& layout)
{
    for (const wchar_t* name : DefaultPackages) {
        // The file is written through the plain BinDir path, while the entries below refer to it
        // with $(BDS) or $(BDSBIN). Whoever reads an entry has to expand the macro to reach the
        // file.
        if (!WriteFile(layout, layout.BinDir + L"\\" + name, DefaultFile(name)))
            return false;
        const std::wstring description = RegistryDescription(name);
        // Starts as true because a runtime package adds no entry, which is not a failure.
        bool ok = true;
        switch (KindOf(name)) {
        case DefaultKind::Runtime: break;
        case DefaultKind::Ide:
            // An empty personality means the list itself. For "coreide240.bpl" the entry is named
            // "$(BDS)\Bin\coreide240.bpl" and holds the description.
            ok = Add(layout, Hive::User, PluginList::KnownIDEPackages, L"",
                     std::wstring(L"$(BDS)\\Bin\\") + name, description);
            break;
        case DefaultKind::DelphiIde:
            // The same list, one level down; LayOutRealistic has created this sub-key before the
            // loop runs.
            ok = Add(layout, Hive::User, PluginList::KnownIDEPackages, DelphiSubKey,
                     std::wstring(L"$(BDS)\\Bin\\") + name, description);
            break;
        case DefaultKind::CBuilderIde:
            ok = Add(layout, Hive::User, PluginList::KnownIDEPackages, CBuilderSubKey,
                     std::wstring(L"$(BDS)\\Bin\\") + name, description);
            break;
        case DefaultKind::Design:
            // Design packages are spelled with $(BDSBIN) instead of $(BDS)\Bin, so the layout
            // contains both forms and a reader has to handle either.
            ok = Add(layout, Hive::User, PluginList::KnownPackages, L"",
                     std::wstring(L"$(BDSBIN)\\") + name, description);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Says what LayOutThirdParty puts on disk for a row. Missing leads to no file at all; the others
// choose a template through VariantOf.
enum class OnDisk { Missing, Full, NoDescription, EmptyDescription, NoVersion };

// One row stands for one registry entry and the state of its file. File and Text keep their roles
// whatever the list is; LayOutThirdParty exchanges them as name and data for experts. An empty
// Personality means the list itself.
struct ThirdParty {
    Hive Where;
    PluginList List;
    const wchar_t* Personality;
    const wchar_t* File;        // below the third-party folder, or with a macro
    const wchar_t* Text;        // description (packages) or name (experts)
    // Rows that share a File should agree here, since the first one to write it decides the
    // content.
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

// Full ends in the default branch. Missing would too, but LayOutThirdParty skips such rows before
// it asks for a variant.
PackageVariant VariantOf(OnDisk disk)
{
    switch (disk) {
    case OnDisk::NoDescription: return PackageVariant::NoDescription;
    case OnDisk::EmptyDescription: return PackageVariant::EmptyDescription;
    case OnDisk::NoVersion: return PackageVariant::NoVersion;
    default: return PackageVariant::Full;
    }
}

// An expert's entry is named by its title and holds the path as data, the reverse of a package.
// The functions that add entries for both kinds use this test to order their arguments, so a
// further expert list would have to be named here.
bool IsExpertList(PluginList list)
{
    return list == PluginList::Experts || list == PluginList::DisabledExperts;
}

// Works in table order, the entry first and then the file if there is to be one. The entry is
// added even for a Missing row, which gives the layout entries that lead to no file.
bool LayOutThirdParty(Layout& layout)
{
    for (const ThirdParty& item : ThirdParties) {
        const std::wstring file = item.File;
        // A path with a macro goes into the registry unchanged. The rest are placed below
        // ThirdPartyDir, so "Orbit\OrbitIDE240.bpl" becomes ThirdPartyDir +
        // "\Orbit\OrbitIDE240.bpl".
        const std::wstring path =
            StartsWith(file, L"$(") ? file : layout.ThirdPartyDir + L"\\" + file;
        const bool expert = IsExpertList(item.List);
        // "Vector Tools" is thus a value name with the path of VectorTools.dll as its data, while
        // "Acme Grid Components" is the data of a value named by its path.
        if (!(expert ? Add(layout, item.Where, item.List, item.Personality, item.Text, path)
                     : Add(layout, item.Where, item.List, item.Personality, path, item.Text)))
            return false;
        // Files shared by two entries are written once.
        if (item.Disk == OnDisk::Missing || StartsWith(file, L"$(") || FileExists(path))
            continue;
        // Macro paths do not get this far, because the file system would take "$(" literally. The
        // FileExists test also means that a file left from an earlier run is kept as it is and not
        // counted in Files.
        PackageFile package;
        package.Variant = VariantOf(item.Disk);
        package.Description = std::wstring(item.Text) + L" (from file)";
        package.FileDescription = std::wstring(item.Text) + L" (from version)";
        package.Version = {3, 1, 0, 250};
        // Vendor folders such as Acme\Bpl need no step of their own, as WriteWholeFile creates the
        // parent path.
        if (!WriteFile(layout, path, package))
            return false;
    }
    return true;
}

} // namespace

// Creates the keys, then the default packages, then the third-party add-ins, and stops at the
// first failure. Keys are not counted. The counters in layout are added to and not reset, so they
// keep whatever the caller had in them.
bool LayOutRealistic(Layout& layout)
{
    // Every list key exists in both hives, with the personality sub-keys the
    // IDE creates, even where it holds no entries.
    for (Hive hive : {Hive::User, Hive::Machine})
        for (PluginList list : AllPluginLists)
            if (!CreateListKey(hive, list))
                return false;
    // Runs after the first loop, which has made the parent keys. The two Known lists get both
    // personality sub-keys, four keys in each hive.
    for (Hive hive : {Hive::User, Hive::Machine})
        for (const wchar_t* personality : {DelphiSubKey, CBuilderSubKey})
            if (!CreateListKey(hive, PluginList::KnownIDEPackages, personality) ||
                !CreateListKey(hive, PluginList::KnownPackages, personality))
                return false;
    return LayOutDefaults(layout) && LayOutThirdParty(layout);
}

// What an entry looks like follows from its index alone, through remainders of 8, 5, 7 and 10, so
// the same count describes the same entries on each run. As 8, 5 and 7 share no factor, list, hive
// and personality vary independently and go through all their combinations in 8 * 5 * 7 = 280
// entries. A count of zero or less adds nothing and succeeds.
bool LayOutExtraEntries(Layout& layout, int count)
{
    // Mostly design-time packages of the user, as in real installations.
    const PluginList lists[] = {
        PluginList::KnownPackages, PluginList::KnownPackages,    PluginList::KnownPackages,
        PluginList::DisabledPackages, PluginList::KnownIDEPackages, PluginList::DisabledIDEPackages,
        PluginList::Experts,       PluginList::DisabledExperts,
    };
    // Five of the seven places are empty, so two entries in seven go under a personality sub-key,
    // whatever their list is.
    const wchar_t* personalities[] = {L"", L"", L"", L"", L"", DelphiSubKey, CBuilderSubKey};
    for (int index = 0; index < count; ++index) {
        wchar_t number[16];
        // Five digits keep the names in numeric order when sorted as text, up to 99999. The buffer
        // has room for the largest int and its null.
        std::swprintf(number, 16, L"%05d", index);
        // KnownPackages fills three of the eight places and so gets three entries in eight; the
        // other lists get one each.
        const PluginList list = lists[index % std::size(lists)];
        // Index 4, 9, 14 and so on go to the machine's hive, one entry in five.
        const Hive hive = index % 5 == 4 ? Hive::Machine : Hive::User;
        const wchar_t* personality = personalities[index % std::size(personalities)];
        const bool expert = IsExpertList(list);
        // Index 7 falls on DisabledExperts and gives "Scale00007.dll"; index 8 starts the lists
        // again and gives "Scale00008240.bpl". The number makes each path unique within a run, so
        // there is no need for the FileExists test of LayOutThirdParty.
        const std::wstring path = layout.ThirdPartyDir + L"\\Scale\\Scale" + number +
                                  (expert ? L".dll" : L"240.bpl");
        // The std::wstring is required, since two plain wchar_t pointers cannot be added.
        const std::wstring text = (expert ? L"Scale expert " : L"Scale package ") +
                                  std::wstring(number);
        if (!(expert ? Add(layout, hive, list, personality, text, path)
                     : Add(layout, hive, list, personality, path, text)))
            return false;
        // The entry has already been added, so just the file is left out: 100 entries give 90
        // files. An index ending in 9 also leaves remainder 4 when divided by 5, so the missing
        // files all belong to entries of the machine's hive.
        if (index % 10 == 9)
            continue; // every tenth file is missing
        // Variant and Version keep the defaults of PackageFile, so these files differ from each
        // other in their texts alone.
        PackageFile package;
        package.Description = text + L" (from file)";
        package.FileDescription = text + L" (from version)";
        if (!WriteFile(layout, path, package))
            return false;
    }
    return true;
}

} // namespace standin::detail
