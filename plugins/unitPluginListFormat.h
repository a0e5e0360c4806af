#pragma once
// The bytes of a plugin list file (".vorpl"). Platform-free: also built
// natively for the fuzz targets.
//
//   header, 16 bytes: "VPL\0", CRC-32 of the bytes from offset 8 to the end,
//                     version 1, record count (all UInt32 little-endian)
//   each record:      group type (1 byte), enabled (1 byte), the byte lengths
//                     of file name, description and personality (UInt32
//                     each), then the three texts as UTF-16LE code units
//
// A file is read whole before anything is taken from it: a record that
// reaches past the end, an odd text length or a group type that names no
// group makes the whole file corrupt.
#include "settings/unitStreams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t PluginListHeaderSize = 16;
inline constexpr std::size_t PluginListRecordHeadSize = 14;
inline constexpr std::uint32_t PluginListVersion = 1;
inline constexpr std::uint8_t PluginListMagic[4] = {'V', 'P', 'L', 0};
// Group types 0..2 (pgtIDE, pgtDesign, pgtExpert).
inline constexpr std::uint8_t PluginListGroupCount = 3;

// One entry as the file holds it.
struct TPluginListRecord {
    std::uint8_t GroupType = 0;
    bool Enabled = false;
    std::wstring FileName;    // folded form, with macros
    std::wstring Description; // experts: the registry value name
    std::wstring Personality; // empty or normalised
    bool operator==(const TPluginListRecord&) const = default;
};
using TPluginListRecords = std::vector<TPluginListRecord>;

// A fresh file in memory: the header with checksum 0 and count 0; the
// position is at its end, ready for records.
TMemoryStream NewPluginListStream();
void WritePluginListRecord(TMemoryStream& Stream, const TPluginListRecord& Record);
// Stores the record count and the checksum into the header.
void FinishPluginListStream(TMemoryStream& Stream, std::uint32_t RecordCount);
// The whole file for the given records (in the order given).
TBytes BuildPluginList(const TPluginListRecords& Records);

// The two checks the loader makes on the first 16 bytes, before it reads
// the rest: at least a header, the magic and version 1.
bool IsPluginListHeader(const void* Data, std::size_t Size);
// Reads a whole file. True with every record in Records; false, with
// Records untouched, for anything that is not a sound plugin list file.
bool ParsePluginList(const void* Data, std::size_t Size, TPluginListRecords& Records);
