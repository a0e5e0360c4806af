/*
 * Wraps an object's data in a version number, with the checksum around both left to
 * ParseCheckedData and BuildCheckedData.
 */
#include "settings/unitStreamOptions.h"

bool TStreamOptions::LoadFromBytes(const void* Data, std::size_t Size)
{
    return ParseCheckedData(Data, Size,
                            [this](TMemoryStream& Stream) { return ReadValue(Stream); });
}

TBytes TStreamOptions::SaveToBytes()
{
    return BuildCheckedData([this](TMemoryStream& Stream) { WriteValue(Stream); });
}

bool TStreamOptions::ReadValue(TMemoryStream& Stream)
{
    std::int32_t version = 0;
    // The version is tested first, so ReadData never sees a layout the object does not accept.
    if (!Stream.ReadInt32(version) || !IsValidVersion(version))
        return false;
    if (!ReadData(Stream, version) || Stream.Failed())
        return false;
    FChanged = false;
    return true;
}

void TStreamOptions::WriteValue(TMemoryStream& Stream)
{
    Stream.WriteInt32(GetVersion());
    WriteData(Stream);
    FChanged = false;
}
