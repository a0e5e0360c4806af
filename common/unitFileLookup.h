#pragma once
// Looking many files up at once: the attributes, size and times of each, as
// GetFileAttributesExW gives them. Files that share a folder with many
// others are answered from one listing of that folder, which costs far less
// than asking for each file, above all for files that are not there. (A
// listing may show the size of a file being written at that moment as it
// was; the next look-up sees it.)
#include <windows.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What a look-up finds: the file's data, or nothing where there is no file.
using TFileData = std::optional<WIN32_FILE_ATTRIBUTE_DATA>;

// A folder's entries by name with A to Z folded, as every file system the
// program meets compares them; a name listed twice in different case (a
// case-sensitive folder) holds nothing, to be asked for directly.
struct TFolderListing {
    bool Listed = false;
    // The folder's last write before it was listed, and whether that lay
    // long enough before the listing that a later change cannot carry the
    // same time (file systems stamp folders coarsely, FAT every 2 seconds).
    FILETIME Written{};
    bool Settled = false;
    std::unordered_map<std::wstring, TFileData> Entries;
};

// Listings kept from one LookUpFiles to the next, by folder lower-cased, for
// batches that share their folders (the three groups of one load): each
// folder is listed once while they last.
using TFolderListings = std::unordered_map<std::wstring, TFolderListing>;

// One answer per path, in order. Without Kept a listing goes as soon as its
// folder's last path is answered.
std::vector<TFileData> LookUpFiles(const std::vector<std::wstring>& Paths, TFolderListings* Kept = nullptr);

// The folders that hold many of the paths (enough that LookUpFiles lists
// them), each listed once: made ahead of the look-ups, off the thread that
// waits for them.
TFolderListings ListCrowdedFolders(const std::vector<std::wstring>& Paths);

// Leaves out the listings whose folders may have changed since they were
// listed (a file added, removed or renamed), to be listed again.
void DropChangedListings(TFolderListings& Listings);

// A single path, asked of the system directly.
TFileData LookUpFile(const std::wstring& Path);
