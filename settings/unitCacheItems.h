#pragma once
// The stored side of the description cache: one record per package file
// name, kept in ascending ordinal order of the lower-case file name, stored
// as the checked value "Cache" (data version 2).
// Platform-free: also built natively for the fuzz targets.
#include "settings/unitStreamOptions.h"

#include <cstdint>
#include <string>

// A file's last write time as two 32-bit halves, as FILETIME holds it.
struct TCacheFileTime {
    std::uint32_t LowDateTime = 0;
    std::uint32_t HighDateTime = 0;
    bool operator==(const TCacheFileTime&) const = default;
};

// One cached file.
struct TCacheItem {
    std::wstring FileName;     // bare file name, lower-cased (A-Z only): the key
    std::uint32_t FileSize = 0; // low 32 bits of the size when the text was read
    TCacheFileTime FileTime;   // last write time when the text was read
    std::wstring Description;  // package description or expert caption
};

// Stored record: UInt32 size, UInt32 time low, UInt32 time high, then the
// file name and the description as strings.
void WriteCacheItem(TMemoryStream& Stream, const TCacheItem& Item);
bool ReadCacheItem(TMemoryStream& Stream, TCacheItem& Item);

class TCacheItems : public TListOptions<TCacheItem> {
public:
    static constexpr int CacheVersion = 2;
    static constexpr std::size_t InitialCapacity = 128;

    TCacheItems() { FList.reserve(InitialCapacity); }

    const TCacheItem& Item(int Index) const { return *FList[static_cast<std::size_t>(Index)]; }

    // Binary search by ordinal comparison. When Key is missing, Index is the
    // position at which it would be inserted.
    bool FindItem(const std::wstring& Key, int& Index) const;
    // Inserts a record for Key (zero size and time, empty description) at
    // Index, the position FindItem gave, so the order holds.
    TCacheItem& InsertItem(int Index, const std::wstring& Key);

protected:
    std::wstring GetValueName() const override { return L"Cache"; }
    int GetVersion() const override { return CacheVersion; }
    bool ReadItem(TMemoryStream& Stream, int Version, TCacheItem& Item) override;
    void WriteItem(TMemoryStream& Stream, const TCacheItem& Item) const override;
    // A stored list out of order or with a key twice would defeat the binary
    // search, so it counts as corrupt like any other damaged value.
    bool ReadData(TMemoryStream& Stream, int Version) override;

    TCacheItem& ItemAt(int Index) { return *FList[static_cast<std::size_t>(Index)]; }
};
