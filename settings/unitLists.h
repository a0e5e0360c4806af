#pragma once
// The required, favourite and default package lists: bare file names kept in
// name order (a-z folded to A-Z, nothing else), so every lookup is a binary
// search. Platform-free.
#include <array>
#include <string>
#include <vector>

using TNameList = std::vector<std::wstring>;

// Name order: code units compared after mapping a-z to A-Z; a prefix sorts
// first. Negative, zero or positive like wcscmp.
int CompareNames(const std::wstring& A, const std::wstring& B);

// Binary search of S in a list kept in name order; Index is its place, or
// where it would be inserted.
bool FindSortedString(const TNameList& List, const std::wstring& S, int& Index);
bool SortedStringExists(const TNameList& List, const std::wstring& S);
// Inserts S at its place unless an equal name is there; true when inserted.
bool AddSortedString(TNameList& List, const std::wstring& S);

inline constexpr std::size_t DefaultRequiredCount = 15;
inline constexpr std::size_t DefaultFavoriteCount = 19;
inline constexpr std::size_t DefaultPackageCount = 320;
// The defaults of the two user lists, already in name order.
extern const std::array<const wchar_t*, DefaultRequiredCount> DefaultRequiredList;
extern const std::array<const wchar_t*, DefaultFavoriteCount> DefaultFavoriteList;
// The IDE's own packages, in name order with their case as shipped.
extern const std::array<const wchar_t*, DefaultPackageCount> DefaultPackageTable;

// RAD Studio 10.3 names its files with the package suffix 260
// ("delphide260.bpl"), while the default lists and the tweak catalogue spell
// it 240: a listed name whose version digits, right before the extension,
// are 240 also stands for the same name with 260. ListedSpelling gives a
// name's 240 form, ShippedSpelling a listed name's 260 form; both are empty
// for a name without those digits.
std::wstring ListedSpelling(const std::wstring& Name);
std::wstring ShippedSpelling(const std::wstring& ListedName);
// Whether a list kept in name order holds Value, or its 240 form.
bool SortedNameListed(const TNameList& List, const std::wstring& Value);

// Whether Value is in the default package table (name order, so any ASCII
// case), also in its 260 form.
bool IsDefaultPackage(const std::wstring& Value);

// Text form: every entry followed by CR LF; an empty list is empty text.
std::wstring NamesText(const TNameList& List);
template <std::size_t N>
TNameList NameList(const std::array<const wchar_t*, N>& Names)
{
    return TNameList(Names.begin(), Names.end());
}
// Lines of a text, split at CR, LF or CR LF.
TNameList SplitLines(const std::wstring& Text);
// A bare file name from a line: spaces and control characters trimmed at
// both ends, then only what follows the last '\' or ':'.
std::wstring BarePluginName(const std::wstring& S);
