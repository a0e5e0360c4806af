#include "checks/unitPackageInfo.h"

namespace {

// Reads forward through the resource; the first read past its end fails
// this and every later read.
class TInfoStream {
public:
    explicit TInfoStream(std::span<const std::uint8_t> Data) : FData(Data) {}

    bool U32(std::uint32_t& Value)
    {
        if (FData.size() - FPosition < 4)
            return false;
        Value = static_cast<std::uint32_t>(FData[FPosition]) | (static_cast<std::uint32_t>(FData[FPosition + 1]) << 8) |
                (static_cast<std::uint32_t>(FData[FPosition + 2]) << 16) |
                (static_cast<std::uint32_t>(FData[FPosition + 3]) << 24);
        FPosition += 4;
        return true;
    }
    bool Byte(std::uint8_t& Value)
    {
        if (FPosition >= FData.size())
            return false;
        Value = FData[FPosition++];
        return true;
    }
    bool Name(std::string& Text)
    {
        for (std::size_t at = FPosition; at < FData.size(); ++at)
            if (FData[at] == 0) {
                Text.assign(reinterpret_cast<const char*>(FData.data()) + FPosition, at - FPosition);
                FPosition = at + 1;
                return true;
            }
        return false;
    }
    // Each item takes at least this many bytes: a bigger count is damage.
    bool Fits(std::uint32_t Count, std::size_t MinItemSize) const
    {
        return Count <= (FData.size() - FPosition) / MinItemSize;
    }
    // Only the padding's zero bytes are left.
    bool OnlyZerosLeft() const
    {
        for (std::size_t at = FPosition; at < FData.size(); ++at)
            if (FData[at] != 0)
                return false;
        return true;
    }

private:
    std::span<const std::uint8_t> FData;
    std::size_t FPosition = 0;
};

void PutU32(std::vector<std::uint8_t>& Bytes, std::uint32_t Value)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        Bytes.push_back(static_cast<std::uint8_t>(Value >> shift));
}

void PutName(std::vector<std::uint8_t>& Bytes, const std::string& Name)
{
    Bytes.insert(Bytes.end(), Name.begin(), Name.end());
    Bytes.push_back(0);
}

} // namespace

bool ReadPackageInfo(std::span<const std::uint8_t> Data, TPackageInfo& Info)
{
    TInfoStream stream(Data);
    TPackageInfo read;
    std::uint32_t required = 0;
    if (!stream.U32(read.Flags) || !stream.U32(required) || !stream.Fits(required, 2))
        return false;
    for (std::uint32_t index = 0; index < required; ++index) {
        std::uint8_t hash = 0;
        if (!stream.Byte(hash) || !stream.Name(read.Requires.emplace_back()))
            return false;
    }
    std::uint32_t units = 0;
    if (!stream.U32(units) || !stream.Fits(units, 3))
        return false;
    for (std::uint32_t index = 0; index < units; ++index) {
        TPackageUnit& unit = read.Units.emplace_back();
        std::uint8_t hash = 0;
        if (!stream.Byte(unit.Flags) || !stream.Byte(hash) || !stream.Name(unit.Name))
            return false;
    }
    // A package's hash byte and DCP name; Delphi 4 and 5 wrote neither.
    if (!stream.OnlyZerosLeft()) {
        std::uint8_t hash = 0;
        if (!stream.Byte(hash) || !stream.Name(read.DcpName) || !stream.OnlyZerosLeft())
            return false;
    }
    Info = std::move(read);
    return true;
}

std::vector<std::uint8_t> WritePackageInfo(const TPackageInfo& Info)
{
    std::vector<std::uint8_t> bytes;
    PutU32(bytes, Info.Flags);
    PutU32(bytes, static_cast<std::uint32_t>(Info.Requires.size()));
    for (const std::string& name : Info.Requires) {
        bytes.push_back(0); // the hash, which nothing here checks
        PutName(bytes, name);
    }
    PutU32(bytes, static_cast<std::uint32_t>(Info.Units.size()));
    for (const TPackageUnit& unit : Info.Units) {
        bytes.push_back(unit.Flags);
        bytes.push_back(0);
        PutName(bytes, unit.Name);
    }
    if (!Info.DcpName.empty()) {
        bytes.push_back(0);
        PutName(bytes, Info.DcpName);
    }
    return bytes;
}
