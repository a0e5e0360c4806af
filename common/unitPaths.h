#pragma once
// The one split of a path into its folder and its file name. Free of the
// platform's headers, so the byte readers that use it build anywhere.
#include <string>
#include <string_view>

// What separates folders, and a drive from its path.
inline constexpr const wchar_t* PathDelimiters = L"\\/:";

// The part after the last folder or drive delimiter.
inline std::wstring BareFileName(std::wstring_view FileName)
{
    const std::size_t delimiter = FileName.find_last_of(PathDelimiters);
    return std::wstring(delimiter == std::wstring_view::npos ? FileName : FileName.substr(delimiter + 1));
}

// The part up to and including the last folder or drive delimiter; empty
// for a bare name.
inline std::wstring FolderWithDelimiter(const std::wstring& FileName)
{
    const std::size_t delimiter = FileName.find_last_of(PathDelimiters);
    return delimiter == std::wstring::npos ? std::wstring() : FileName.substr(0, delimiter + 1);
}

// A drive's full path ("C:\...") or a share's ("\\server\..."): one that
// names the same file whatever the current folder and drive are.
inline bool IsFullPath(const std::wstring& Path)
{
    const auto delimiter = [](wchar_t C) { return C == L'\\' || C == L'/'; };
    if (Path.size() >= 3 && Path[1] == L':' && delimiter(Path[2]))
        return (Path[0] >= L'A' && Path[0] <= L'Z') || (Path[0] >= L'a' && Path[0] <= L'z');
    return Path.size() >= 2 && delimiter(Path[0]) && delimiter(Path[1]);
}
