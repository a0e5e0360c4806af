/*
 * Provides the byte stream in which settings are stored, and the checked form around it. Numbers
 * are written low byte first and text as 16-bit units, whatever the memory layout. A failed read
 * marks the stream as failed for good, so a reader may make several reads and test once at the
 * end. BuildCheckedData reserves four bytes, lets the writer add the payload and then fills in the
 * CRC; ParseCheckedData verifies that CRC before the reader sees any of the payload.
 */
#include "settings/unitStreams.h"

#include "settings/unitCRC32.h"

#include <cstring>

TMemoryStream::TMemoryStream(const void* Data, std::size_t Size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    if (bytes && Size)
        FData.assign(bytes, bytes + Size);
}

void TMemoryStream::SetPosition(std::size_t Position)
{
    // A position past the end is cut back to the end, so Remaining cannot wrap below zero.
    FPosition = Position < FData.size() ? Position : FData.size();
}

bool TMemoryStream::Read(void* Buffer, std::size_t Count)
{
    if (FFailed || Count > Remaining()) {
        // The failure sticks: later reads fail too, even small ones that would fit. The buffer is
        // zeroed, so callers that ignore the result get zeros rather than stray memory.
        FFailed = true;
        if (Count)
            std::memset(Buffer, 0, Count);
        return false;
    }
    if (Count)
        std::memcpy(Buffer, FData.data() + FPosition, Count);
    FPosition += Count;
    return true;
}

bool TMemoryStream::ReadByte(std::uint8_t& Value)
{
    return Read(&Value, 1);
}

bool TMemoryStream::ReadUInt32(std::uint32_t& Value)
{
    std::uint8_t b[4];
    bool ok = Read(b, 4);
    // The bytes 78 56 34 12 give 0x12345678. After a failed read b is all zeros, and so is Value.
    Value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
            std::uint32_t(b[3]) << 24;
    return ok;
}

bool TMemoryStream::ReadInt32(std::int32_t& Value)
{
    std::uint32_t u = 0;
    bool ok = ReadUInt32(u);
    Value = static_cast<std::int32_t>(u);
    return ok;
}

void TMemoryStream::Write(const void* Buffer, std::size_t Count)
{
    if (!Count)
        return;
    // Grows the data only when writing past the end; otherwise bytes are overwritten in place,
    // which BuildCheckedData needs to put the CRC in front of a finished payload.
    if (FPosition + Count > FData.size())
        FData.resize(FPosition + Count);
    std::memcpy(FData.data() + FPosition, Buffer, Count);
    FPosition += Count;
}

void TMemoryStream::WriteByte(std::uint8_t Value)
{
    Write(&Value, 1);
}

void TMemoryStream::WriteUInt32(std::uint32_t Value)
{
    const std::uint8_t b[4] = {std::uint8_t(Value), std::uint8_t(Value >> 8),
                               std::uint8_t(Value >> 16), std::uint8_t(Value >> 24)};
    Write(b, 4);
}

void TMemoryStream::WriteInt32(std::int32_t Value)
{
    WriteUInt32(static_cast<std::uint32_t>(Value));
}

void WriteStreamText(TMemoryStream& Stream, const std::wstring& Text)
{
    TBytes bytes(Text.size() * 2);
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const auto unit = static_cast<std::uint16_t>(Text[i]);
        bytes[2 * i] = std::uint8_t(unit);
        bytes[2 * i + 1] = std::uint8_t(unit >> 8);
    }
    Stream.Write(bytes.data(), bytes.size());
}

bool ReadStreamText(TMemoryStream& Stream, std::size_t Length, std::wstring& Text)
{
    // Length counts bytes, not characters, so an odd one cannot be text.
    if (Stream.Failed() || Length % 2 != 0 || Length > Stream.Remaining()) {
        Stream.Fail();
        return false;
    }
    const std::uint8_t* bytes = Stream.Bytes().data() + Stream.Position();
    std::wstring text(Length / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    Stream.SetPosition(Stream.Position() + Length);
    Text = std::move(text);
    return true;
}

void WriteStreamString(TMemoryStream& Stream, const std::wstring& S)
{
    Stream.WriteInt32(static_cast<std::int32_t>(S.size() * 2));
    WriteStreamText(Stream, S);
}

bool ReadStreamString(TMemoryStream& Stream, std::wstring& S)
{
    std::int32_t length = 0;
    if (!Stream.ReadInt32(length))
        return false;
    // Must be tested before the cast, which would turn a negative length into a huge one.
    if (length < 0) {
        Stream.Fail();
        return false;
    }
    return ReadStreamText(Stream, static_cast<std::size_t>(length), S);
}

void WriteStreamStrings(TMemoryStream& Stream, const std::vector<std::wstring>& List)
{
    Stream.WriteInt32(static_cast<std::int32_t>(List.size()));
    for (const auto& s : List)
        WriteStreamString(Stream, s);
}

bool ReadStreamStrings(TMemoryStream& Stream, std::vector<std::wstring>& List)
{
    std::int32_t count = 0;
    if (!Stream.ReadInt32(count))
        return false;
    // A count of zero or less is accepted as an empty list and leaves List as it was.
    if (count <= 0)
        return true;
    // Every stored string takes at least its 4-byte length.
    if (std::size_t(count) > Stream.Remaining() / 4) {
        Stream.Fail();
        return false;
    }
    // Strings are gathered here first, so a failure halfway leaves List untouched. On success they
    // are appended to what List already holds.
    std::vector<std::wstring> read;
    read.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::wstring s;
        if (!ReadStreamString(Stream, s))
            return false;
        read.push_back(std::move(s));
    }
    List.reserve(List.size() + read.size());
    for (auto& s : read)
        List.push_back(std::move(s));
    return true;
}

std::uint32_t StreamCRC32(const TMemoryStream& Stream)
{
    // The first four bytes hold the CRC itself and are left out of the sum.
    if (Stream.Size() <= 4)
        return CalcCRC32(nullptr, 0);
    return CalcCRC32(Stream.Bytes().data() + 4, Stream.Size() - 4);
}

bool ParseCheckedData(const void* Data, std::size_t Size, const TStreamReader& Reader)
{
    if (!Data || Size <= 4)
        return false;
    TMemoryStream stream(Data, Size);
    std::uint32_t stored = 0;
    // Also moves the position to 4, so Reader starts right at the payload.
    stream.ReadUInt32(stored);
    if (stored != StreamCRC32(stream))
        return false;
    const bool accepted = Reader(stream);
    // Catches a Reader that returned true although one of its reads had failed.
    return accepted && !stream.Failed();
}

TBytes BuildCheckedData(const TStreamWriter& Writer)
{
    TMemoryStream stream;
    stream.WriteUInt32(0); // the CRC, filled in once the payload is there
    Writer(stream);
    const std::uint32_t crc = StreamCRC32(stream);
    stream.SetPosition(0);
    stream.WriteUInt32(crc);
    return std::move(stream.Bytes());
}

bool ReadBoundedCount(TMemoryStream& Stream, std::size_t MinItemSize, std::size_t& Count)
{
    std::int32_t count = 0;
    // MinItemSize is a divisor and must not be zero. With 100 bytes left and items of at least 8,
    // a count of 12 passes and 13 fails, before a caller reserves room for it.
    if (!Stream.ReadInt32(count) || count < 0 || static_cast<std::size_t>(count) > Stream.Remaining() / MinItemSize) {
        Stream.Fail();
        return false;
    }
    Count = static_cast<std::size_t>(count);
    return true;
}
