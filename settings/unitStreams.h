#pragma once
// Byte layouts of stored settings: a little-endian memory stream, strings and
// string lists inside it, and the checked value (CRC-32 header + payload).
// Platform-free: also built natively for the fuzz targets.
//
// Reading rule for every reader of stored bytes: a read never goes outside
// the data. A read that would (a count, length or size reaching past the end,
// an odd or negative string length) fails, and the failure sticks to the
// stream, so later reads fail too. A reader parses into temporaries and
// applies them only when the whole parse succeeded (see ParseCheckedData).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(TBytes Data) : FData(std::move(Data)) {}
    TMemoryStream(const void* Data, std::size_t Size);

    const TBytes& Bytes() const { return FData; }
    TBytes& Bytes() { return FData; }
    std::size_t Size() const { return FData.size(); }
    std::size_t Position() const { return FPosition; }
    // Positions beyond the end are clamped to the end.
    void SetPosition(std::size_t Position);
    std::size_t Remaining() const { return FData.size() - FPosition; }

    // Sticky: set by the first read that would leave the data.
    bool Failed() const { return FFailed; }
    void Fail() { FFailed = true; }

    // Reads fail (result false, out value zeroed, Failed() set) when fewer
    // bytes remain than asked for, or when the stream already failed.
    bool Read(void* Buffer, std::size_t Count);
    bool ReadByte(std::uint8_t& Value);
    bool ReadInt32(std::int32_t& Value);
    bool ReadUInt32(std::uint32_t& Value);

    // Writes overwrite at the position and grow the stream as needed.
    void Write(const void* Buffer, std::size_t Count);
    void WriteByte(std::uint8_t Value);
    void WriteInt32(std::int32_t Value);
    void WriteUInt32(std::uint32_t Value);

private:
    TBytes FData;
    std::size_t FPosition = 0;
    bool FFailed = false;
};

// Text as its UTF-16LE bytes alone, for formats that store the length apart.
// Each wchar_t holds one UTF-16 code unit on every platform.
void WriteStreamText(TMemoryStream& Stream, const std::wstring& Text);
// Length bytes of UTF-16LE text; fails (Text unchanged) on an odd length or
// one past the remaining bytes.
bool ReadStreamText(TMemoryStream& Stream, std::size_t Length, std::wstring& Text);

// A string: Int32 byte length L (2 x code units), then L bytes of UTF-16LE,
// no terminator. Each wchar_t holds one UTF-16 code unit on every platform.
void WriteStreamString(TMemoryStream& Stream, const std::wstring& S);
// Fails (S unchanged) on an odd, negative or over-long length.
bool ReadStreamString(TMemoryStream& Stream, std::wstring& S);

// A string list: Int32 count N, then N strings in list order.
void WriteStreamStrings(TMemoryStream& Stream, const std::vector<std::wstring>& List);
// Appends the stored strings to List, all or nothing. A count <= 0 reads as
// an empty list; a count that more than the remaining bytes could hold fails.
bool ReadStreamStrings(TMemoryStream& Stream, std::vector<std::wstring>& List);

// An Int32 count of items that take at least MinItemSize bytes each: fails
// (and fails the stream) when it is negative or more than the remaining
// bytes could hold, so that nothing is reserved for a damaged count.
bool ReadBoundedCount(TMemoryStream& Stream, std::size_t MinItemSize, std::size_t& Count);

// CRC-32 of the stream's bytes from offset 4 to its end (0 bytes: 0).
std::uint32_t StreamCRC32(const TMemoryStream& Stream);

// A payload reader: reads from the stream (positioned at the payload) into
// temporaries and applies them only when it returns true. A reader result is
// only accepted when the stream has not failed either.
using TStreamReader = std::function<bool(TMemoryStream& Stream)>;
using TStreamWriter = std::function<void(TMemoryStream& Stream)>;

// Checks a checked value (longer than 4 bytes, CRC-32 at offset 0 matching
// the rest) and runs Reader over its payload. True only when the value is
// valid and Reader accepted the whole payload without a failed read.
bool ParseCheckedData(const void* Data, std::size_t Size, const TStreamReader& Reader);
// Builds a checked value: Writer's payload behind its CRC-32.
TBytes BuildCheckedData(const TStreamWriter& Writer);
