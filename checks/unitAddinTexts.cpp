#include "checks/unitAddinTexts.h"

#include <windows.h>

#include <algorithm>

namespace {

// The IDE this program serves.
constexpr const wchar_t* ServedIde = L"10.3";

struct TIdeSuffix {
    const char* Digits;
    const wchar_t* Ide;
};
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
    const int length = MultiByteToWideChar(CodePage, Flags, Text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CodePage, Flags, Text.data(), size, wide.data(), length);
    return wide;
}

std::wstring Joined(const std::vector<std::wstring>& Parts, const wchar_t* Separator)
{
    std::wstring text;
    for (const std::wstring& part : Parts)
        text += (text.empty() ? L"" : Separator) + part;
    return text;
}

// Items grouped by a key, the groups in the order their first item came.
template <typename TItem, typename TKey>
std::vector<std::pair<TKey, std::vector<TItem>>> GroupedBy(const std::vector<TItem>& Items,
                                                           TKey (*KeyOf)(const TItem&))
{
    std::vector<std::pair<TKey, std::vector<TItem>>> groups;
    for (const TItem& item : Items) {
        const TKey key = KeyOf(item);
        auto group = std::ranges::find(groups, key, &std::pair<TKey, std::vector<TItem>>::first);
        if (group == groups.end())
            group = groups.insert(groups.end(), {key, {}});
        group->second.push_back(item);
    }
    return groups;
}

std::string PrefixKey(const TImportChain& Chain)
{
    std::string key;
    for (std::size_t index = 0; index + 1 < Chain.size(); ++index)
        key += LowerAscii(Chain[index]) + '\n';
    return key;
}

std::wstring IdeOfChain(const TOtherVersion& Other)
{
    const std::wstring ide = IdeOfPackageSuffix(SplitPackageVersion(LowerAscii(Other.Chain.back())).second);
    return ide.empty() ? L"another IDE version" : ide;
}

std::wstring OwnerOf(const TUnitClash& Clash)
{
    return Clash.Owner;
}

} // namespace

std::string LowerAscii(std::string Text)
{
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

std::wstring NameText(const std::string& Name)
{
    std::wstring text = Converted(CP_UTF8, MB_ERR_INVALID_CHARS, Name);
    return text.empty() ? Converted(CP_ACP, 0, Name) : text;
}

std::wstring ChainText(const TImportChain& Chain)
{
    std::vector<std::wstring> names;
    for (const std::string& name : Chain)
        names.push_back(NameText(name));
    return Joined(names, L", which needs ");
}

std::wstring ChainsText(const std::vector<TImportChain>& Chains)
{
    auto groups = GroupedBy(Chains, &PrefixKey);
    // The entry's own imports lead.
    std::ranges::stable_partition(groups, [](const auto& group) { return group.first.empty(); });
    std::vector<std::wstring> parts;
    for (const auto& [prefix, chains] : groups) {
        TImportChain through = chains.front();
        through.pop_back();
        std::vector<std::wstring> names;
        for (const TImportChain& chain : chains)
            names.push_back(NameText(chain.back()));
        parts.push_back((through.empty() ? L"" : ChainText(through) + L", which needs ") + Joined(names, L", "));
    }
    return Joined(parts, L"; ");
}

std::pair<std::string, std::string> SplitPackageVersion(const std::string& LowerName)
{
    if (!LowerName.ends_with(".bpl"))
        return {};
    const std::string stem = LowerName.substr(0, LowerName.size() - 4);
    std::size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9')
        --digits;
    return {stem.substr(0, digits), stem.substr(digits)};
}

std::wstring IdeOfPackageSuffix(const std::string& Digits)
{
    const auto found = std::ranges::find(IdeSuffixes, Digits, [](const TIdeSuffix& suffix) {
        return std::string(suffix.Digits);
    });
    return found == std::end(IdeSuffixes) ? std::wstring() : found->Ide;
}

std::wstring MissingDependencyText(const std::vector<TImportChain>& Missing, const std::vector<TLaterModule>& Later)
{
    std::vector<std::wstring> parts;
    if (!Missing.empty())
        parts.push_back(L"needs " + ChainsText(Missing) + L": not found");
    for (const TLaterModule& later : Later)
        parts.push_back(L"needs " + ChainText(later.Chain) + L", which the IDE loads only later (" + later.Path + L")");
    return Joined(parts, L"; ");
}

std::wstring OtherVersionText(const std::vector<TOtherVersion>& Others)
{
    if (Others.empty())
        return {};
    std::vector<std::wstring> parts;
    for (const auto& [ide, others] : GroupedBy(Others, &IdeOfChain)) {
        std::vector<TImportChain> chains;
        for (const TOtherVersion& other : others)
            chains.push_back(other.Chain);
        parts.push_back(ide + L" (" + ChainsText(chains) + L")");
    }
    return L"Built for " + Joined(parts, L" and ") + L"; this IDE is " + ServedIde + L" (" + Others.front().IdeFile +
           L")";
}

std::wstring DuplicateUnitText(const std::vector<TUnitClash>& Clashes)
{
    std::vector<std::wstring> parts;
    for (const auto& [owner, clashes] : GroupedBy(Clashes, &OwnerOf)) {
        std::vector<std::wstring> units;
        for (const TUnitClash& clash : clashes)
            units.push_back(NameText(clash.Unit));
        parts.push_back((units.size() == 1 ? L"unit " : L"units ") + Joined(units, L", ") + L", which " + owner +
                        L" also contains");
    }
    return L"Contains " + Joined(parts, L"; ");
}
