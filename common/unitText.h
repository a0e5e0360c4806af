#pragma once
// Text helpers every layer shares: names lower-cased by the system's rules
// (as file and registry names compare), the user locale's ordering, and
// lists joined into lines.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/unitPaths.h"
#include "common/unitSharedText.h"

inline std::wstring LowerText(std::wstring Text)
{
    if (!Text.empty())
        CharLowerBuffW(Text.data(), static_cast<DWORD>(Text.size()));
    return Text;
}

// A shared text lower-cased into a text of its own.
inline std::wstring LowerText(const TSharedText& Text)
{
    return LowerText(Text.str());
}

// Lower-cases the ASCII letters A to Z only: the description cache's keys,
// which must not depend on the user's locale.
inline std::wstring AsciiLowerText(std::wstring Text)
{
    for (wchar_t& c : Text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + (L'a' - L'A'));
    return Text;
}

// File names compare without regard to case: both lower-cased by the
// system's rules, then code unit by code unit.
inline bool SameFileName(std::wstring_view A, std::wstring_view B)
{
    return A.size() == B.size() && LowerText(std::wstring(A)) == LowerText(std::wstring(B));
}

// The user locale's comparison, -1, 0 or 1; Flags 0 or NORM_IGNORECASE.
inline int CompareLocale(std::wstring_view Left, std::wstring_view Right, DWORD Flags)
{
    const int result = CompareStringW(LOCALE_USER_DEFAULT, Flags, Left.data(), static_cast<int>(Left.size()),
                                      Right.data(), static_cast<int>(Right.size()));
    return result == CSTR_LESS_THAN ? -1 : result == CSTR_GREATER_THAN ? 1 : 0;
}

// The user locale's sort key of Text: sort keys compared byte by byte give
// the order of CompareLocale with the same flags, for one call per text
// instead of one per comparison.
inline std::string LocaleSortKey(std::wstring_view Text, DWORD Flags)
{
    if (Text.empty())
        return {};
    const int length = static_cast<int>(Text.size());
    std::string key(static_cast<std::size_t>(length) * 4 + 16, '\0');
    int size = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | Flags, Text.data(), length,
                            reinterpret_cast<wchar_t*>(key.data()), static_cast<int>(key.size()));
    if (size == 0) {
        size = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | Flags, Text.data(), length, nullptr, 0);
        key.assign(static_cast<std::size_t>(size), '\0');
        size = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | Flags, Text.data(), length,
                            reinterpret_cast<wchar_t*>(key.data()), size);
    }
    key.resize(static_cast<std::size_t>(size));
    return key;
}

// The texts one after another, Separator between them.
inline std::wstring JoinTexts(const std::vector<std::wstring>& Texts, const wchar_t* Separator)
{
    std::wstring text;
    for (const std::wstring& part : Texts)
        text += (text.empty() ? L"" : Separator) + part;
    return text;
}

// One line per text, joined by CR LF (as a message box shows a list).
inline std::wstring JoinLines(const std::vector<std::wstring>& Lines)
{
    return JoinTexts(Lines, L"\r\n");
}

// A text as a menu or button caption: shown as it is, "&" included (a
// single "&" would mark the next letter as the access key).
inline std::wstring MenuCaption(const std::wstring& Text)
{
    std::wstring caption;
    for (wchar_t c : Text) {
        caption += c;
        if (c == L'&')
            caption += c;
    }
    return caption;
}
