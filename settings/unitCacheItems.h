#pragma once
// The stored side of the description cache: one record per package file
// name, kept in ascending ordinal order of the lower-case file name, stored
// as the checked value "Cache" (data version 2).
// Platform-free: also built natively for the fuzz targets.
#include "common/unitSystemPages.h"
#include "settings/unitStreamOptions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The cached files, held packed: one record of numbers per file and their
// texts one after another in a second buffer, both of the system's pages,
// so that a load's 2,000 files cost two buffers instead of three heap blocks
// each, and Release gives all of it back between loads.
class TCacheItems : public TStreamOptions {
public:
    static constexpr int CacheVersion = 2;

    int Count() const { return static_cast<int>(FItems.size()); }
    // A copy of the record at Index.
    TCacheItem Item(int Index) const;
    std::uint32_t FileSizeAt(int Index) const { return At(Index).FileSize; }
    TCacheFileTime FileTimeAt(int Index) const { return At(Index).FileTime; }
    std::wstring_view DescriptionAt(int Index) const { return TextOf(At(Index).Description); }

    // Binary search by ordinal comparison. When Key is missing, Index is the
    // position at which it would be inserted.
    bool FindItem(std::wstring_view Key, int& Index) const;
    // Inserts a record for Key (zero size and time, empty description) at
    // Index, the position FindItem gave, so the order holds.
    void InsertItem(int Index, std::wstring_view Key);
    void SetFile(int Index, std::uint32_t Size, TCacheFileTime Time);
    void SetDescription(int Index, std::wstring_view Description);

    // Forgets every record and gives their memory back (whatever was not
    // saved is lost: save first).
    void Release();

protected:
    std::wstring GetValueName() const override { return L"Cache"; }
    int GetVersion() const override { return CacheVersion; }
    void WriteData(TMemoryStream& Stream) const override;
    // A stored list out of order or with a key twice would defeat the binary
    // search, so it counts as corrupt like any other damaged value.
    bool ReadData(TMemoryStream& Stream, int Version) override;

private:
    struct TText {
        std::uint32_t Start = 0; // in FTexts
        std::uint32_t Length = 0;
    };
    struct TPackedItem {
        std::uint32_t FileSize = 0;
        TCacheFileTime FileTime;
        TText FileName;
        TText Description;
    };
    using TItems = std::vector<TPackedItem, TSystemPages<TPackedItem>>;
    using TTexts = std::basic_string<wchar_t, std::char_traits<wchar_t>, TSystemPages<wchar_t>>;

    const TPackedItem& At(int Index) const { return FItems[static_cast<std::size_t>(Index)]; }
    std::wstring_view TextOf(const TText& Text) const
    {
        return std::wstring_view(FTexts).substr(Text.Start, Text.Length);
    }
    static TText Append(TTexts& Texts, std::wstring_view Text);

    TItems FItems;
    // Texts replaced stay behind their successors until the next Release.
    TTexts FTexts;
};
