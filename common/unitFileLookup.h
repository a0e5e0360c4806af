#pragma once
// Looking many files up at once: the attributes, size and times of each, as
// GetFileAttributesExW gives them. Files that share a folder with many
// others are answered from one listing of that folder, which costs far less
// than asking for each file, above all for files that are not there. (A
// listing may show the size of a file being written at that moment as it
// was; the next look-up sees it.)
#include "common/unitSystemPages.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a look-up finds: the file's data, or nothing where there is no file.
using TFileData = std::optional<WIN32_FILE_ATTRIBUTE_DATA>;

// A folder's entries by name with A to Z folded, as every file system the
// program meets compares them; a name listed twice in different case (a
// case-sensitive folder) tells nothing, to be asked for directly. Held in
// two buffers of the system's pages, not two heap blocks per entry.
struct TFolderListing {
    struct TEntry {
        std::uint32_t Name = 0; // where its name starts in Names
        std::uint32_t Length = 0;
        bool Twice = false;
        WIN32_FILE_ATTRIBUTE_DATA Data{};
    };
    bool Listed = false;
    // The folder's last write before it was listed, and whether that lay
    // long enough before the listing that a later change cannot carry the
    // same time (file systems stamp folders coarsely, FAT every 2 seconds).
    FILETIME Written{};
    bool Settled = false;
    std::basic_string<wchar_t, std::char_traits<wchar_t>, TSystemPages<wchar_t>> Names; // folded, one after another
    std::vector<TEntry, TSystemPages<TEntry>> Entries; // by name

    std::wstring_view NameOf(const TEntry& Entry) const { return std::wstring_view(Names).substr(Entry.Name, Entry.Length); }
    // The entry of a name folded; null when it is not listed.
    const TEntry* Find(std::wstring_view FoldedName) const;
};

// Listings kept from one LookUpFiles to the next, by folder lower-cased, for
// batches that share their folders (the three groups of one load): each
// folder is listed once while they last.
using TFolderListings = std::unordered_map<std::wstring, TFolderListing>;

// One answer per path, in order. Without Kept a listing goes as soon as its
// folder's last path is answered.
std::vector<TFileData> LookUpFiles(const std::vector<std::wstring>& Paths, TFolderListings* Kept = nullptr);

// The folders that hold many of the paths added (enough that LookUpFiles
// lists them), each listed once: made ahead of the look-ups, off the thread
// that waits for them. The paths are counted one at a time, not kept.
class TCrowdedFolders {
public:
    void Add(const std::wstring& Path);
    TFolderListings List() const;

private:
    struct TFolder {
        std::wstring Spelling; // the folder as the first of its paths writes it
        std::size_t Paths = 0;
    };
    std::unordered_map<std::wstring, TFolder> FFolders; // by the folder lower-cased
};

// Leaves out the listings whose folders may have changed since they were
// listed (a file added, removed or renamed), to be listed again.
void DropChangedListings(TFolderListings& Listings);

// A single path, asked of the system directly.
TFileData LookUpFile(const std::wstring& Path);
