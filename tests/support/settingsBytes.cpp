/*
 * Builds the byte sequences that tests expect in stored settings; the larger builders are made
 * from UInt32Bytes and Concat.
 */
#include "settingsBytes.h"

#include "settings/unitCRC32.h"

namespace testsupport {

TBytes UInt32Bytes(std::uint32_t Value)
{
    // Lowest byte first: 0x12345678 becomes 78 56 34 12.
    return {std::uint8_t(Value), std::uint8_t(Value >> 8), std::uint8_t(Value >> 16), std::uint8_t(Value >> 24)};
}

TBytes Int32Bytes(std::int32_t Value)
{
    return UInt32Bytes(static_cast<std::uint32_t>(Value));
}

TBytes StringBytes(const std::wstring& S)
{
    // The length counts bytes, not characters: "ab" gives 04 00 00 00 61 00 62 00.
    TBytes bytes = Int32Bytes(std::int32_t(S.size() * 2));
    for (wchar_t c : S) {
        bytes.push_back(std::uint8_t(c));
        bytes.push_back(std::uint8_t(std::uint16_t(c) >> 8));
    }
    return bytes;
}

TBytes Concat(std::initializer_list<TBytes> Parts)
{
    TBytes all;
    for (const auto& part : Parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TBytes Checked(const TBytes& Payload)
{
    // The checksum covers the payload alone and stands before it.
    return Concat({UInt32Bytes(CalcCRC32(Payload.data(), Payload.size())), Payload});
}

} // namespace testsupport
