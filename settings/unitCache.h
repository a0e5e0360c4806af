#pragma once
// The description cache: decides for every plugin whether its file exists,
// marks it default, required or favourite, and gives it the text the list
// shows, read from the package file itself ("DESCRIPTION" resource, else the
// version resource's "FileDescription", else the registry text). Texts are
// cached per file name and checked against the file's size and last write
// time, so a package file is opened only when it is new or has changed.
#include "common/unitFileLookup.h"
#include "common/unitTypes.h"
#include "settings/unitCacheItems.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the cache needs from the plugin model above it.
struct TPluginsCacheHooks {
    // A record's file name with its path macros expanded; without it the
    // name is taken as it is.
    std::function<std::wstring(std::wstring_view FileName)> ExpandFileName;
};

// What looking a file up found: its size and last write time.
struct TFoundFile {
    std::uint32_t Size = 0;
    TCacheFileTime Time;
};

class TPluginsCache : public TCacheItems {
public:
    TPluginsCacheHooks Hooks;

    // Completes a plugin whose GroupType and FileName are set. Description is
    // the registry's text: an expert's value name, a package's value data.
    // Found is what LookUpFiles found of its file; without it the file is
    // looked up here.
    void ProcessPlugin(TPlugin* Plugin, const TSharedText& Description,
                       const std::optional<TFoundFile>* Found = nullptr);

    // Looks the files of many records (their FileName) up at once, for the
    // ProcessPlugin calls that follow: an answer per name, in order.
    std::vector<std::optional<TFoundFile>> LookUpFiles(std::span<const std::wstring_view> FileNames) const;

    // While set, the folders LookUpFiles lists are kept there for the next
    // batch (see TFolderListingsKept).
    TFolderListings* KeptListings = nullptr;

    // Between loads: saves what changed and gives the records' memory back;
    // the next ProcessPlugin reads them again. Where the save fails the
    // records are kept, to be saved later.
    void Release();

private:
    // The records read again after a Release.
    void Hold();
    std::wstring ExpandedPath(std::wstring_view FileName) const;

    bool FReleased = false;
};

// Keeps the folder listings of the cache's LookUpFiles while it lives: the
// groups of one load share their folders, and each is listed once.
class TFolderListingsKept {
public:
    // Listings is where the kept ones begin: folders listed ahead.
    explicit TFolderListingsKept(TPluginsCache& Cache, TFolderListings Listings = {})
        : FCache(Cache), FOuter(Cache.KeptListings), FListings(std::move(Listings))
    {
        if (!FOuter)
            FCache.KeptListings = &FListings;
    }
    ~TFolderListingsKept() { FCache.KeptListings = FOuter; }
    TFolderListingsKept(const TFolderListingsKept&) = delete;
    TFolderListingsKept& operator=(const TFolderListingsKept&) = delete;

private:
    TPluginsCache& FCache;
    TFolderListings* FOuter;
    TFolderListings FListings;
};

// The package's "DESCRIPTION" resource (RT_RCDATA), read with the file loaded
// as data only; empty when the file cannot be loaded or has none.
std::wstring GetPackageDescription(const std::wstring& FileName);
// The "FileDescription" of the file's version resource in its first
// translation; empty when there is none.
std::wstring GetFileDescription(const std::wstring& FileName);
// The registry text made presentable: a leading "__" dropped, "(Untitled)"
// when nothing is left.
std::wstring CleanDescription(const std::wstring& Description);

// How many times a package file was opened to read a text (as a data module
// or for its version resource) since the program started: lets tests see
// that an unchanged installation is answered from the cache alone.
int PackageFileOpenCount();
