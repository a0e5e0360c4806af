#include "common/unitFileLookup.h"

#include <algorithm>
#include <unordered_map>

#include "common/unitText.h"
#include "common/unitUtils.h"

namespace {

// Below this many files in one folder, asking for each costs less than
// listing a folder that may hold thousands.
constexpr std::size_t ListingThreshold = 16;

// Views into the path looked up, which outlives them.
struct TSplitPath {
    std::wstring_view Folder;
    std::wstring_view Name;
};

bool IsAscii(std::wstring_view Text)
{
    return std::all_of(Text.begin(), Text.end(), [](wchar_t c) { return c < 0x80; });
}

// The folder and name of a path that a listing can answer for: the name is
// exactly as the folder lists it. Names the system would alter or expand
// (wildcards, streams, trailing dots or blanks, short 8.3 aliases) and
// paths without a folder are asked for directly.
std::optional<TSplitPath> ListablePath(const std::wstring& Path)
{
    const std::size_t delimiter = Path.find_last_of(L"\\/");
    if (delimiter == std::wstring::npos || delimiter == 0 || delimiter + 1 >= Path.size())
        return std::nullopt;
    const std::wstring_view path = Path;
    TSplitPath split{path.substr(0, delimiter), path.substr(delimiter + 1)};
    if (split.Name.find_first_of(L"*?:~\"<>|") != std::wstring_view::npos || split.Name.back() == L'.' ||
        split.Name.back() == L' ' || split.Folder.find_first_of(L"*?") != std::wstring_view::npos)
        return std::nullopt;
    return split;
}

WIN32_FILE_ATTRIBUTE_DATA AttributeData(const WIN32_FIND_DATAW& Found)
{
    return {Found.dwFileAttributes, Found.ftCreationTime, Found.ftLastAccessTime, Found.ftLastWriteTime,
            Found.nFileSizeHigh, Found.nFileSizeLow};
}

// Coarser than any file system's stamp of a folder's changes.
constexpr ULONGLONG SettledAfter = 3ULL * 10000000ULL; // 100-ns units

std::optional<FILETIME> FolderWritten(const std::wstring& Folder)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Folder.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return data.ftLastWriteTime;
}

TFolderListing ListFolder(const std::wstring& Folder)
{
    TFolderListing listing;
    if (const std::optional<FILETIME> written = FolderWritten(Folder)) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        listing.Written = *written;
        listing.Settled = FileTimeValue(now) > FileTimeValue(*written) + SettledAfter;
    }
    // The basic level and the large fetch exist from Windows 7 on.
    const bool basic = IsWin7OrLater();
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW((Folder + L"\\*").c_str(), basic ? FindExInfoBasic : FindExInfoStandard,
                                           &found, FindExSearchNameMatch, nullptr,
                                           basic ? FIND_FIRST_EX_LARGE_FETCH : 0);
    if (search == INVALID_HANDLE_VALUE)
        return listing;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        listing.Entries.push_back({std::uint32_t(listing.Names.size()), std::uint32_t(name.size()), false,
                                   AttributeData(found)});
        listing.Names += AsciiLowerText(std::wstring(name));
    } while (FindNextFileW(search, &found));
    listing.Listed = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    listing.Names.shrink_to_fit();
    listing.Entries.shrink_to_fit();
    const auto byName = [&](const TFolderListing::TEntry& Left, const TFolderListing::TEntry& Right) {
        return listing.NameOf(Left) < listing.NameOf(Right);
    };
    std::sort(listing.Entries.begin(), listing.Entries.end(), byName);
    for (std::size_t index = 1; index < listing.Entries.size(); ++index)
        if (listing.NameOf(listing.Entries[index - 1]) == listing.NameOf(listing.Entries[index]))
            listing.Entries[index - 1].Twice = listing.Entries[index].Twice = true;
    return listing;
}

// What the listing says of a name; nullopt where it cannot tell and the
// system must be asked.
std::optional<TFileData> ListedAnswer(const TFolderListing& Listing, std::wstring_view Name)
{
    if (const TFolderListing::TEntry* entry = Listing.Find(AsciiLowerText(std::wstring(Name)))) {
        if (entry->Twice)
            return std::nullopt;
        return entry->Data;
    }
    // Not listed: surely missing only where no other fold could match it.
    if (IsAscii(Name))
        return TFileData();
    return std::nullopt;
}

} // namespace

const TFolderListing::TEntry* TFolderListing::Find(std::wstring_view FoldedName) const
{
    const auto entry = std::lower_bound(Entries.begin(), Entries.end(), FoldedName,
                                        [this](const TEntry& Entry, std::wstring_view Name) { return NameOf(Entry) < Name; });
    return entry != Entries.end() && NameOf(*entry) == FoldedName ? &*entry : nullptr;
}

TFileData LookUpFile(const std::wstring& Path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return data;
}

namespace {

struct TFolderCount {
    std::size_t Paths = 0;
    std::size_t Unanswered = 0;
};

using TFolderCounts = std::unordered_map<std::wstring, TFolderCount>;

// How many of the paths lie in each folder, by the folder as written,
// ignoring case; and each path's folder and name, and its folder's count
// (null without a folder), where it has them. The counts' entries stay
// where they are as the map grows.
TFolderCounts CountPerFolder(const std::vector<std::wstring>& Paths, std::vector<std::optional<TSplitPath>>& Splits,
                             std::vector<TFolderCounts::value_type*>& Folders)
{
    TFolderCounts perFolder;
    Splits.reserve(Paths.size());
    Folders.reserve(Paths.size());
    for (const std::wstring& path : Paths) {
        Splits.push_back(ListablePath(path));
        Folders.push_back(nullptr);
        if (Splits.back()) {
            auto& entry = *perFolder.try_emplace(LowerText(std::wstring(Splits.back()->Folder))).first;
            ++entry.second.Paths;
            ++entry.second.Unanswered;
            Folders.back() = &entry;
        }
    }
    return perFolder;
}

} // namespace

void DropChangedListings(TFolderListings& Listings)
{
    std::erase_if(Listings, [](const auto& Listing) {
        const TFolderListing& listing = Listing.second;
        const std::optional<FILETIME> written = FolderWritten(Listing.first);
        return !listing.Settled || !written || CompareFileTime(&*written, &listing.Written) != 0;
    });
}

void TCrowdedFolders::Add(const std::wstring& Path)
{
    const std::optional<TSplitPath> split = ListablePath(Path);
    if (!split)
        return;
    TFolder& folder = FFolders[LowerText(std::wstring(split->Folder))];
    if (folder.Paths++ == 0)
        folder.Spelling = split->Folder;
}

TFolderListings TCrowdedFolders::List() const
{
    TFolderListings listings;
    for (const auto& [key, folder] : FFolders)
        if (folder.Paths >= ListingThreshold)
            listings.emplace(key, ListFolder(folder.Spelling));
    return listings;
}

std::vector<TFileData> LookUpFiles(const std::vector<std::wstring>& Paths, TFolderListings* Kept)
{
    std::vector<std::optional<TSplitPath>> splits;
    std::vector<TFolderCounts::value_type*> folders;
    // Holds the counts that folders points at.
    TFolderCounts perFolder = CountPerFolder(Paths, splits, folders);
    // Unless kept, a listing goes once the last of its folder's paths is
    // answered: one large folder at a time is held, not all of them.
    TFolderListings ownListings;
    TFolderListings& listings = Kept ? *Kept : ownListings;
    std::vector<TFileData> answers;
    answers.reserve(Paths.size());
    for (std::size_t index = 0; index < Paths.size(); ++index) {
        const std::optional<TSplitPath>& split = splits[index];
        std::optional<TFileData> answer;
        if (split) {
            auto& [folder, count] = *folders[index];
            auto listing = listings.find(folder);
            if (listing == listings.end() && count.Paths >= ListingThreshold)
                listing = listings.emplace(folder, ListFolder(std::wstring(split->Folder))).first;
            if (listing != listings.end() && listing->second.Listed)
                answer = ListedAnswer(listing->second, split->Name);
            if (--count.Unanswered == 0 && !Kept)
                listings.erase(folder);
        }
        // An empty name (an expert without a file) names no file: not asked.
        answers.push_back(answer ? *answer : Paths[index].empty() ? TFileData() : LookUpFile(Paths[index]));
    }
    return answers;
}
