// The stand-in bds.exe and what it records about its starts.
#include "standin/layout.h"
#include "standin/layout/internal.h"

namespace standin {

// Copies the built bds.exe into a Bin folder, replacing one already there, and reads back the
// starts it logs in that same folder. The log is decoded from UTF-8 as a whole and then split into
// lines, so the result keeps the order of the file.
bool WriteBdsExe(const std::wstring& binDir)
{
    return detail::EnsureFolder(binDir) &&
           CopyFileW((BuildDir() + L"\\bds.exe").c_str(), (binDir + L"\\bds.exe").c_str(), FALSE);
}

std::wstring BdsStartsPath(const std::wstring& binDir)
{
    return binDir + L"\\bds-starts.txt";
}

std::vector<BdsStart> ReadBdsStarts(const std::wstring& binDir)
{
    std::vector<BdsStart> starts;
    std::vector<char> bytes;
    if (!detail::ReadWholeFile(BdsStartsPath(binDir), bytes) || bytes.empty())
        return starts;
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                     nullptr, 0);
    std::wstring text(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                        length);
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find(L"\r\n", begin);
        // A last line without a line end is still read.
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(begin, end - begin);
        size_t tab = line.find(L'\t');
        // Only the first tab splits, so tabs in the command line survive; a line without one is
        // skipped.
        if (tab != std::wstring::npos)
            starts.push_back({line.substr(0, tab), line.substr(tab + 1)});
        begin = end + 2;
    }
    return starts;
}

} // namespace standin
