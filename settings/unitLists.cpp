/*
 * Looks file names up in sorted lists, ignoring ASCII case, and holds the built-in lists.
 * CompareNames defines the one order; FindName runs the binary search with it for lookups and
 * insertions alike, so a list sorted in another way would miss names it holds. The listed checks
 * try a name as given and then its 240 form. NamesText and SplitLines turn a list into text and
 * back, but the lines come back in the order of the text, so they must go through AddSortedString
 * or be sorted before they are searched.
 */
#include "settings/unitLists.h"

#include "common/unitPaths.h"
#include "settings/unitSortedSearch.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {
// Independent of the locale, so the order is the same on each machine. Accented and other
// non-ASCII letters keep their case and compare as different.
wchar_t FoldName(wchar_t C)
{
    return (C >= L'a' && C <= L'z') ? static_cast<wchar_t>(C - L'a' + L'A') : C;
}
} // namespace

// Folding to upper case, not lower, decides where the characters between the two alphabets go: '_'
// (0x5F) sorts after 'Z' (0x5A). Digits come before letters, so "dbx240.bpl" precedes
// "dbxcds240.bpl", as '2' is less than 'C'. Changing the folding would put existing lists out of
// order.
int CompareNames(const std::wstring& A, const std::wstring& B)
{
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Widened to unsigned because wchar_t is signed on some platforms, where high code units
        // would otherwise sort before ASCII.
        const auto a = static_cast<std::uint32_t>(FoldName(A[i]));
        const auto b = static_cast<std::uint32_t>(FoldName(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // The common part is equal here, so the length decides: "ab" sorts before "abc", and equal
    // lengths mean equal names.
    if (A.size() == B.size())
        return 0;
    return A.size() < B.size() ? -1 : 1;
}

namespace {
// A template so that one search serves both the vectors of strings and the constant tables of
// literals. A literal is turned into a temporary std::wstring for each comparison, which the few
// steps of a binary search can afford: about nine for the 320 default packages.
template <class TList>
bool FindName(const TList& List, const std::wstring& S, int& Index)
{
    return FindSorted(
        static_cast<int>(List.size()), [&](int I) { return CompareNames(List[std::size_t(I)], S); }, Index);
}
} // namespace

bool FindSortedString(const TNameList& List, const std::wstring& S, int& Index)
{
    return FindName(List, S, Index);
}

bool SortedStringExists(const TNameList& List, const std::wstring& S)
{
    int index = 0;
    return FindName(List, S, index);
}

// The index from the failed search is the insertion point, so the list stays sorted without
// another sort. Names differing only in ASCII case count as equal, and the spelling already in the
// list is kept.
bool AddSortedString(TNameList& List, const std::wstring& S)
{
    int index = 0;
    if (FindName(List, S, index))
        return false;
    List.insert(List.begin() + index, S);
    return true;
}

namespace {
// Name with the three version digits From, right before its extension,
// replaced by To; empty when Name has no such digits.
std::wstring WithVersionDigits(const std::wstring& Name, std::wstring_view From, std::wstring_view To)
{
    // For "delphide260.bpl" the last dot is at 11 and the digits start at 11 - 3 = 8, so 260 to
    // 240 gives "delphide240.bpl". Digits further left belong to the name: "htmlhelp1260.bpl" has
    // its dot at 12, and replacing from 9 gives "htmlhelp1240.bpl".
    const std::size_t dot = Name.rfind(L'.');
    // The length check comes before the subtraction below, which would wrap around for a dot
    // nearer the start than three characters. A path delimiter after the last dot means that the
    // dot is part of a folder's name and the file has no extension.
    if (dot == std::wstring::npos || dot < From.size() || Name.find_first_of(PathDelimiters, dot) != std::wstring::npos)
        return {};
    const std::size_t digits = dot - From.size();
    // "dbtest.bpl" ends here: the three characters before its dot are "est", so it has no other
    // spelling.
    if (std::wstring_view(Name).substr(digits, From.size()) != From)
        return {};
    std::wstring result = Name;
    result.replace(digits, From.size(), To);
    return result;
}
} // namespace

std::wstring ListedSpelling(const std::wstring& Name)
{
    return WithVersionDigits(Name, L"260", L"240");
}

std::wstring ShippedSpelling(const std::wstring& ListedName)
{
    return WithVersionDigits(ListedName, L"240", L"260");
}

namespace {
// The fallback goes one way. A value with 260 matches an entry with 240, but a value with 240 does
// not match an entry with 260, so entries meant to cover both spellings must be stored with 240.
template <class TList>
bool NameListed(const TList& List, const std::wstring& Value)
{
    int index = 0;
    if (FindName(List, Value, index))
        return true;
    const std::wstring listed = ListedSpelling(Value);
    // The empty result is tested first, because searching for it would match an empty entry in the
    // list and report an unrelated name as listed.
    return !listed.empty() && FindName(List, listed, index);
}
} // namespace

bool SortedNameListed(const TNameList& List, const std::wstring& Value)
{
    return NameListed(List, Value);
}

// The whole of Value is compared, so it must be a bare file name; with a folder in front it is not
// found. "RTL260.BPL" misses at first, then becomes "RTL240.BPL" and matches "rtl240.bpl" through
// the folding.
bool IsDefaultPackage(const std::wstring& Value)
{
    return NameListed(DefaultPackageTable, Value);
}

// The last entry gets its line break too. SplitLines adds no empty line for it, so names without
// line breaks survive the round trip unchanged.
std::wstring NamesText(const TNameList& List)
{
    std::wstring text;
    for (const auto& name : List) {
        text += name;
        text += L"\r\n";
    }
    return text;
}

// Empty lines inside the text are kept as empty entries: "a", CR LF, CR LF, "b" gives "a", "" and
// "b". Nothing is trimmed, sorted or checked for duplicates here.
TNameList SplitLines(const std::wstring& Text)
{
    TNameList lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < Text.size()) {
        if (Text[i] == L'\r' || Text[i] == L'\n') {
            lines.push_back(Text.substr(start, i - start));
            // Steps over the LF of a CR LF pair, which would otherwise count as a second line
            // break and add an empty line after each real one.
            if (Text[i] == L'\r' && i + 1 < Text.size() && Text[i + 1] == L'\n')
                ++i;
            // Moves past the line break and starts the next line there in one step; start and i
            // must agree, or the next line would begin with the break itself.
            start = ++i;
        } else {
            ++i;
        }
    }
    // Takes a last line that has no line break. When the text ends with one, start equals the size
    // and nothing is added.
    if (start < Text.size())
        lines.push_back(Text.substr(start));
    return lines;
}

// Trims first and cuts the folder afterwards, so a line such as "  C:\Lib\tool240.bpl  " becomes
// "tool240.bpl". A line of blanks gives an empty name, which the caller has to expect.
std::wstring BarePluginName(const std::wstring& S)
{
    std::size_t first = 0;
    std::size_t last = S.size();
    // Code units up to the space, tabs and line breaks included, count as blank. The cast keeps
    // high code units from looking negative, and so blank, where wchar_t is signed. Both loops
    // stop where first meets last, so a blank line cannot run past its ends.
    while (first < last && static_cast<std::uint32_t>(S[first]) <= L' ')
        ++first;
    while (last > first && static_cast<std::uint32_t>(S[last - 1]) <= L' ')
        --last;
    const std::wstring trimmed = S.substr(first, last - first);
    return BareFileName(trimmed);
}

// Each table is sized by its names: a missing or extra name does not compile.
const std::array<const wchar_t*, DefaultRequiredCount> DefaultRequiredList = std::to_array<const wchar_t*>({
    L"bcbent240.bpl",
    L"bcbide240.bpl",
    L"bcbpro240.bpl",
    L"bcbvclide240.bpl",
    L"coreproide240.bpl",
    L"dbkdebugide240.bpl",
    L"dbkdebugproide240.bpl",
    L"delphicoreproide240.bpl",
    L"delphide240.bpl",
    L"delphipro240.bpl",
    L"delphivclide240.bpl",
    L"delphiwin32240.bpl",
    L"dotnetcoreide240.bpl",
    L"win32debugide240.bpl",
    L"win32debugproide240.bpl",
});

// Shares 14 names with the required list but is not a superset of it: "delphiwin32240.bpl" is
// required and missing here, while five others, such as "dclstd240.bpl", are found here alone. A
// change to one list therefore does not carry over to the other.
const std::array<const wchar_t*, DefaultFavoriteCount> DefaultFavoriteList = std::to_array<const wchar_t*>({
    L"bcbent240.bpl",
    L"bcbide240.bpl",
    L"bcbpro240.bpl",
    L"bcbvclide240.bpl",
    L"coreproide240.bpl",
    L"dbkdebugide240.bpl",
    L"dbkdebugproide240.bpl",
    L"dclstd240.bpl",
    L"delphicoreproide240.bpl",
    L"delphide240.bpl",
    L"delphipro240.bpl",
    L"delphivclide240.bpl",
    L"dotnetcoreide240.bpl",
    L"htmlhelp1240.bpl",
    L"idefilefilters240.bpl",
    L"refactoride240.bpl",
    L"vclmenudesigner240.bpl",
    L"win32debugide240.bpl",
    L"win32debugproide240.bpl",
});

// Searched in place by IsDefaultPackage, so a new name must go where CompareNames puts it, and
// DefaultPackageCount must grow with it. The compiler checks the count but not the order: a
// misplaced name compiles and may then not be found. Case plays no part in the order, which is why
// "AzureCloud240.bpl" stands between "asmview240.bpl" and "bcbandroid240.bpl". Names are spelled
// with 240 so that files with 260 match as well; "dbtest.bpl" has no version digits and matches
// just as it is.
const std::array<const wchar_t*, DefaultPackageCount> DefaultPackageTable = std::to_array<const wchar_t*>({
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
});
