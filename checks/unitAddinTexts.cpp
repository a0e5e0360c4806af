/*
 * Turns module names and import chains into the sentences that the add-in check shows. Names stay
 * 8-bit while they are compared or split and become wide text through NameText only when a
 * sentence is built. ChainText words one path of imports, ChainsText merges several paths, and the
 * sentence builders for missing dependencies and other versions wrap their results. Grouping keeps
 * the order in which keys first came, so the same input gives the same wording. No function here
 * keeps state between calls.
 */
#include "checks/unitAddinTexts.h"

#include "common/unitText.h"

#include <windows.h>

#include <algorithm>

namespace {

// The IDE this program serves.
constexpr const wchar_t* ServedIde = L"10.3";

struct TIdeSuffix {
    const char* Digits;
    const wchar_t* Ide;
};
// IdeOfPackageSuffix compares the digits as a whole, so "60" gives Delphi 6 and does not match
// within "260". The text is shown to the user as it stands here.
constexpr TIdeSuffix IdeSuffixes[] = {
    {"40", L"Delphi 4"},       {"50", L"Delphi 5"},           {"60", L"Delphi 6"},
    {"70", L"Delphi 7"},       {"90", L"Delphi 2005"},        {"100", L"Delphi 2006/2007"},
    {"120", L"Delphi 2009"},   {"140", L"Delphi 2010"},       {"150", L"Delphi XE"},
    {"160", L"Delphi XE2"},    {"170", L"Delphi XE3"},        {"180", L"Delphi XE4"},
    {"190", L"Delphi XE5"},    {"200", L"Delphi XE6"},        {"210", L"Delphi XE7"},
    {"220", L"Delphi XE8"},    {"230", L"Delphi 10 Seattle"}, {"240", L"Delphi 10.1 Berlin"},
    {"250", L"Delphi 10.2 Tokyo"}, {"260", L"Delphi 10.3 Rio"}, {"270", L"Delphi 10.4 Sydney"},
    {"280", L"Delphi 11 Alexandria"}, {"290", L"Delphi 12 Athens"},
};

std::wstring Converted(UINT CodePage, DWORD Flags, const std::string& Text)
{
    const int size = static_cast<int>(Text.size());
    // This first call only measures. The size is passed explicitly, so no terminating null is
    // counted or needed, and the result holds just the characters of the name.
    const int length = MultiByteToWideChar(CodePage, Flags, Text.data(), size, nullptr, 0);
    // Zero comes back for an empty name and for bytes that the flags reject. Both give empty text,
    // which NameText takes as the sign to try the other code page.
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CodePage, Flags, Text.data(), size, wide.data(), length);
    return wide;
}

// Texts gathered under their keys, the keys in the order they first came.
struct TGroup {
    std::wstring Key;
    std::vector<std::wstring> Texts;
};
using TGroups = std::vector<TGroup>;

void AddToGroup(TGroups& Groups, const std::wstring& Key, const std::wstring& Text)
{
    auto group = std::find_if(Groups.begin(), Groups.end(), [&Key](const TGroup& group) { return group.Key == Key; });
    // The insertion may move the vector's storage, so the iterator it returns replaces the old one
    // before the text is added.
    if (group == Groups.end())
        group = Groups.insert(Groups.end(), {Key, {}});
    group->Texts.push_back(Text);
}

std::wstring IdeOfChain(const TImportChain& Chain)
{
    // The last name of the chain is the module whose version is in question. It is lowered first
    // because SplitPackageVersion knows only a lower-case extension: "RTL150.BPL" gives "150" and
    // so Delphi XE. A name that is no package's and digits missing from the table both end in the
    // general wording below.
    const std::wstring ide = IdeOfPackageSuffix(SplitPackageVersion(LowerAscii(Chain.back())).second);
    return ide.empty() ? L"another IDE version" : ide;
}

} // namespace

std::string LowerAscii(std::string Text)
{
    // Bytes outside A to Z stay as they are, so the parts of a multi-byte UTF-8 character are not
    // altered and NameText can still decode the result.
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

std::wstring NameText(const std::string& Name)
{
    // The strict flag makes invalid UTF-8 fail instead of yielding replacement characters; without
    // it the ANSI fallback would not be reached for such names.
    std::wstring text = Converted(CP_UTF8, MB_ERR_INVALID_CHARS, Name);
    return text.empty() ? Converted(CP_ACP, 0, Name) : text;
}

std::wstring ChainText(const TImportChain& Chain)
{
    std::vector<std::wstring> names;
    for (const std::string& name : Chain)
        names.push_back(NameText(name));
    return JoinTexts(names, L", which needs ");
}

std::wstring ChainsText(const std::vector<TImportChain>& Chains)
{
    TGroups groups; // by the modules the names are reached through
    for (const TImportChain& chain : Chains) {
        // Chains must hold at least one name, as the last one is split off here. For the chains a;
        // c, d; b; c, e the empty key gathers a and b, and the key for c gathers d and e, giving
        // "a, b; c, which needs d, e".
        const TImportChain through(chain.begin(), chain.end() - 1);
        AddToGroup(groups, through.empty() ? L"" : ChainText(through) + L", which needs ", NameText(chain.back()));
    }
    std::vector<std::wstring> parts;
    for (const TGroup& group : groups) {
        // The entry's own imports lead.
        const std::wstring part = group.Key + JoinTexts(group.Texts, L", ");
        // At most one group has the empty key, so the insertion at the front happens once at most
        // and the other groups keep their order.
        parts.insert(group.Key.empty() ? parts.begin() : parts.end(), part);
    }
    return JoinTexts(parts, L"; ");
}

std::pair<std::string, std::string> SplitPackageVersion(const std::string& LowerName)
{
    if (!LowerName.ends_with(".bpl"))
        return {};
    const std::string stem = LowerName.substr(0, LowerName.size() - 4);
    // Walks back over the trailing digits: for "rtl260" the position goes from 6 to 3, which
    // splits "rtl" from "260". A name without trailing digits leaves the second part empty.
    std::size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9')
        --digits;
    return {stem.substr(0, digits), stem.substr(digits)};
}

std::wstring IdeOfPackageSuffix(const std::string& Digits)
{
    for (const TIdeSuffix& suffix : IdeSuffixes)
        if (Digits == suffix.Digits)
            return suffix.Ide;
    return {};
}

std::wstring MissingDependencyText(const std::vector<TImportChain>& Missing, const std::vector<TLaterModule>& Later)
{
    std::vector<std::wstring> parts;
    if (!Missing.empty())
        parts.push_back(L"needs " + ChainsText(Missing) + L": not found");
    for (const TLaterModule& later : Later)
        parts.push_back(L"needs " + ChainText(later.Chain) + L", which the IDE loads only later (" + later.Path + L")");
    return JoinTexts(parts, L"; ");
}

std::wstring OtherVersionText(const std::vector<TOtherVersion>& Others)
{
    if (Others.empty())
        return {};
    std::vector<std::wstring> ides;
    std::vector<std::vector<TImportChain>> chains; // per IDE
    for (const TOtherVersion& other : Others) {
        const std::wstring ide = IdeOfChain(other.Chain);
        // When the IDE is new this position equals the size of the list, which is just the index
        // that the two additions below fill. Both vectors grow together, so an index means the
        // same IDE in each.
        const auto at = static_cast<std::size_t>(std::find(ides.begin(), ides.end(), ide) - ides.begin());
        if (at == ides.size()) {
            ides.push_back(ide);
            chains.emplace_back();
        }
        chains[at].push_back(other.Chain);
    }
    std::vector<std::wstring> parts;
    for (std::size_t index = 0; index < ides.size(); ++index)
        parts.push_back(ides[index] + L" (" + ChainsText(chains[index]) + L")");
    // Only the first dependency's IdeFile is quoted, as an example of this IDE's version, however
    // many dependencies are listed.
    return L"Built for " + JoinTexts(parts, L" and ") + L"; this IDE is " + ServedIde + L" (" + Others.front().IdeFile +
           L")";
}

std::wstring DuplicateUnitText(const std::vector<TUnitClash>& Clashes)
{
    TGroups groups; // by the package that holds the units
    for (const TUnitClash& clash : Clashes)
        AddToGroup(groups, clash.Owner, NameText(clash.Unit));
    std::vector<std::wstring> parts;
    // The key is the owning package, so units shared with the same package form one phrase, with
    // "unit" or "units" chosen by their number.
    for (const TGroup& group : groups)
        parts.push_back((group.Texts.size() == 1 ? L"unit " : L"units ") + JoinTexts(group.Texts, L", ") + L", which " +
                        group.Key + L" also contains");
    return L"Contains " + JoinTexts(parts, L"; ");
}
