#pragma once
// The registry keys that hold the IDE's plugin lists, read as one snapshot:
// for each of the six lists the user's key (of the shown environment), the
// machine's key and the program's parking key, each with everything below
// it. Loading reads them; a save plans from them and its backup is made of
// them, after reading again only the keys written since, so that OK reads
// what it must and no more.
#include "common/unitFileLookup.h"
#include "common/unitHandles.h"
#include "startup/unitRegistry.h"

#include <memory>
#include <string>
#include <vector>

// The list keys' names in their fixed order: per group, switched off first.
inline constexpr const wchar_t* PluginListKeyNames[6] = {
    L"Disabled IDE Packages", L"Known IDE Packages", L"Disabled Packages",
    L"Known Packages",        L"Disabled Experts",   L"Experts"};
// Deeper keys than this are not the IDE's lists; a key holding them is not
// read whole.
inline constexpr int ListKeyMaxDepth = 16;

struct TListKeyPlace {
    HKEY Root = nullptr;
    std::wstring Path;
};
// The 18 keys in a fixed order: per list, the user's (of the shown
// environment, or of the one named), the machine's and the parking key.
std::vector<TListKeyPlace> ListKeyPlaces();
std::vector<TListKeyPlace> ListKeyPlaces(const std::wstring& Environment);

struct TListKey {
    TListKeyPlace Place;
    bool Exists = false;
    // False when the key is there but could not be opened or read whole:
    // what was read stands in Tree, but no backup may be made of it.
    bool Readable = true;
    std::shared_ptr<const TRegTree> Tree; // null when the key does not exist
};

// One key read anew, with everything below it.
TListKey ReadListKey(const TListKeyPlace& Place);

class TListKeys {
public:
    // Every key read anew: the shown environment's, or the named one's.
    void Read();
    void Read(const std::wstring& Environment);
    void Read(const std::vector<TListKeyPlace>& Places);
    // The keys that were written since they were read (or never read, or of
    // another environment) read anew; the others kept.
    void Refresh();
    const std::vector<TListKey>& Keys() const { return FKeys; }
    // The key at this place; null when it is not one of the 18.
    const TListKey* Find(HKEY Root, const std::wstring& Path) const;
    // The tree of an existing key at this place; null when there is none.
    const TRegTree* Tree(HKEY Root, const std::wstring& Path) const;
    // Every key absent or read whole: a backup can be made of them.
    bool Readable() const;
    // The same keys holding the same values and sub-keys, byte for byte.
    bool SameContents(const TListKeys& Other) const;
    // The same, in whatever order each key lists them.
    bool SameContentsInAnyOrder(const TListKeys& Other) const;
    // The key at this place (one of the 18) holds Tree, or is absent (null).
    void SetTree(HKEY Root, const std::wstring& Path, std::shared_ptr<const TRegTree> Tree);

private:
    // The same places and trees (as SameTrees compares them), and where
    // Readability the same readability.
    bool SameKeys(const TListKeys& Other, bool Readability, bool (*SameTrees)(const TRegTree&, const TRegTree&)) const;

    std::vector<TListKey> FKeys;
};

// The shown environment's keys read on a thread of their own, with the
// folders that hold many of their files listed, begun while the window is
// still being made: the start then takes them instead of waiting for the
// registry and the disk. What was written after the thread read a key is
// read again as it is taken, and a folder changed since it was listed is
// listed again.
class TListKeysReading {
public:
    TListKeysReading();
    ~TListKeysReading();
    TListKeysReading(const TListKeysReading&) = delete;
    TListKeysReading& operator=(const TListKeysReading&) = delete;

    // Waits until the thread has read the keys and listed the folders.
    void WaitForRead() const;
    // Waits for the thread (the keys are read here when it could not be
    // started) and hands over the keys as they are now.
    TListKeys Take();
    // The folder listings, once the keys were taken; empty without the thread.
    TFolderListings TakeFolderListings() { return std::move(FListings); }

private:
    static DWORD WINAPI Run(LPVOID Parameter);

    std::vector<TListKeyPlace> FPlaces;
    TListKeys FKeys;
    TFolderListings FListings;
    TOwnedKernelHandle FThread;
};
