#pragma once
// Text helpers the plugin model's units share: names lower-cased by the
// system's rules (as file and registry names compare), the user locale's
// ordering, and the bare file name of a path.
#include <windows.h>

#include <string>

inline std::wstring LowerText(std::wstring Text)
{
    if (!Text.empty())
        CharLowerBuffW(Text.data(), static_cast<DWORD>(Text.size()));
    return Text;
}

// The user locale's comparison, -1, 0 or 1; Flags 0 or NORM_IGNORECASE.
inline int CompareLocale(const std::wstring& Left, const std::wstring& Right, DWORD Flags)
{
    const int result = CompareStringW(LOCALE_USER_DEFAULT, Flags, Left.c_str(), static_cast<int>(Left.size()),
                                      Right.c_str(), static_cast<int>(Right.size()));
    return result == CSTR_LESS_THAN ? -1 : result == CSTR_GREATER_THAN ? 1 : 0;
}

// The part after the last folder or drive delimiter, as the required and
// favourite lists hold it.
inline std::wstring BareFileName(const std::wstring& FileName)
{
    const std::size_t delimiter = FileName.find_last_of(L"\\:");
    return delimiter == std::wstring::npos ? FileName : FileName.substr(delimiter + 1);
}
