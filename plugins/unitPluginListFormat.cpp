/*
 * Builds plugin list files in memory and parses them back. Writing has a fixed order:
 * NewPluginListStream leaves placeholders in the header, WritePluginListRecord appends the
 * records, and FinishPluginListStream fills in the count and then the checksum. Parsing checks
 * header, checksum and count before it reads a record, and gathers the records in a local list so
 * that the caller's list is replaced only on full success.
 */
#include "plugins/unitPluginListFormat.h"

#include "settings/unitCRC32.h"

#include <cstring>

namespace {

constexpr std::size_t ChecksumOffset = 4;
constexpr std::size_t VersionOffset = 8;
constexpr std::size_t CountOffset = 12;

std::uint32_t ByteLength(const std::wstring& Text)
{
    // The 2 is the size of a code unit in the file, not sizeof(wchar_t), which differs between
    // platforms.
    return static_cast<std::uint32_t>(Text.size() * 2);
}

// On failure Record may be partly filled, so the caller has to discard it.
bool ReadRecord(TMemoryStream& Stream, TPluginListRecord& Record)
{
    std::uint8_t group = 0;
    std::uint8_t enabled = 0;
    std::uint32_t fileLength = 0;
    std::uint32_t descriptionLength = 0;
    std::uint32_t personalityLength = 0;
    if (!Stream.ReadByte(group) || !Stream.ReadByte(enabled) || !Stream.ReadUInt32(fileLength) ||
        !Stream.ReadUInt32(descriptionLength) || !Stream.ReadUInt32(personalityLength))
        return false;
    if (group >= PluginListGroupCount)
        return false;
    Record.GroupType = group;
    // Any byte but 0 counts as enabled, while writing stores exactly 1.
    Record.Enabled = enabled != 0;
    return ReadStreamText(Stream, fileLength, Record.FileName) &&
           ReadStreamText(Stream, descriptionLength, Record.Description) &&
           ReadStreamText(Stream, personalityLength, Record.Personality);
}

std::uint32_t LoadUInt32(const std::uint8_t* Bytes)
{
    // Put together byte by byte, so neither alignment nor the host's byte order matters. The casts
    // come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed
    // int.
    return std::uint32_t(Bytes[0]) | std::uint32_t(Bytes[1]) << 8 | std::uint32_t(Bytes[2]) << 16 |
           std::uint32_t(Bytes[3]) << 24;
}

std::uint32_t ContentCRC32(const std::uint8_t* Bytes, std::size_t Size)
{
    // Size must be at least 8 or the subtraction wraps; both callers have a full header by then.
    // The sum leaves out the magic and itself but covers version and count.
    return CalcCRC32(Bytes + VersionOffset, Size - VersionOffset);
}

} // namespace

TMemoryStream NewPluginListStream()
{
    TMemoryStream stream;
    stream.Write(PluginListMagic, sizeof PluginListMagic);
    stream.WriteUInt32(0); // checksum, stored once the records are there
    stream.WriteUInt32(PluginListVersion);
    stream.WriteUInt32(0); // record count, likewise
    return stream;
}

void WritePluginListRecord(TMemoryStream& Stream, const TPluginListRecord& Record)
{
    Stream.WriteByte(Record.GroupType);
    Stream.WriteByte(Record.Enabled ? 1 : 0);
    Stream.WriteUInt32(ByteLength(Record.FileName));
    Stream.WriteUInt32(ByteLength(Record.Description));
    Stream.WriteUInt32(ByteLength(Record.Personality));
    WriteStreamText(Stream, Record.FileName);
    WriteStreamText(Stream, Record.Description);
    WriteStreamText(Stream, Record.Personality);
}

void FinishPluginListStream(TMemoryStream& Stream, std::uint32_t RecordCount)
{
    const std::size_t end = Stream.Position();
    Stream.SetPosition(CountOffset);
    // The count has to be in place before the checksum is taken, since offset 12 lies within the
    // summed bytes.
    Stream.WriteUInt32(RecordCount);
    Stream.SetPosition(ChecksumOffset);
    Stream.WriteUInt32(ContentCRC32(Stream.Bytes().data(), Stream.Size()));
    Stream.SetPosition(end);
}

TBytes BuildPluginList(const TPluginListRecords& Records)
{
    TMemoryStream stream = NewPluginListStream();
    for (const TPluginListRecord& record : Records)
        WritePluginListRecord(stream, record);
    FinishPluginListStream(stream, static_cast<std::uint32_t>(Records.size()));
    return std::move(stream.Bytes());
}

bool IsPluginListHeader(const void* Data, std::size_t Size)
{
    // Comes first so that the reads below stay within the first 16 bytes.
    if (!Data || Size < PluginListHeaderSize)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    return std::memcmp(bytes, PluginListMagic, sizeof PluginListMagic) == 0 &&
           LoadUInt32(bytes + VersionOffset) == PluginListVersion;
}

bool ParsePluginList(const void* Data, std::size_t Size, TPluginListRecords& Records)
{
    if (!IsPluginListHeader(Data, Size))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    // A matching checksum says nothing about whether the content makes sense, so the count,
    // lengths and group types are still checked.
    if (LoadUInt32(bytes + ChecksumOffset) != ContentCRC32(bytes, Size))
        return false;
    // In a file of 100 bytes, (100 - 16) / 14 allows 6 records and a count of 7 is refused.
    // Dividing avoids the overflow that count * 14 could meet.
    const std::uint32_t count = LoadUInt32(bytes + CountOffset);
    // Every record takes at least its head: a larger count cannot be right
    // and must not drive a huge allocation.
    if (count > (Size - PluginListHeaderSize) / PluginListRecordHeadSize)
        return false;

    TMemoryStream stream(Data, Size);
    stream.SetPosition(PluginListHeaderSize);
    TPluginListRecords read;
    read.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        TPluginListRecord record;
        if (!ReadRecord(stream, record) || stream.Failed())
            return false;
        read.push_back(std::move(record));
    }
    Records = std::move(read);
    return true;
}
