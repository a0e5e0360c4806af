#pragma once
// The one split of a path into its folder and its file name. Free of the
// platform's headers, so the byte readers that use it build anywhere.
#include <string>

// What separates folders, and a drive from its path.
inline constexpr const wchar_t* PathDelimiters = L"\\/:";

// The part after the last folder or drive delimiter.
inline std::wstring BareFileName(const std::wstring& FileName)
{
    const std::size_t delimiter = FileName.find_last_of(PathDelimiters);
    return delimiter == std::wstring::npos ? FileName : FileName.substr(delimiter + 1);
}

// The part up to and including the last folder or drive delimiter; empty
// for a bare name.
inline std::wstring FolderWithDelimiter(const std::wstring& FileName)
{
    const std::size_t delimiter = FileName.find_last_of(PathDelimiters);
    return delimiter == std::wstring::npos ? std::wstring() : FileName.substr(0, delimiter + 1);
}
