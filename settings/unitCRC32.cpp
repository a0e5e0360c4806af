/*
 * Computes a CRC-32 one byte at a time from a 256-entry table built at compile time, so a call
 * needs no set-up or lock.
 */
#include "settings/unitCRC32.h"

#include <array>

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> BuildTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ Polynomial : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> Table = BuildTable();

} // namespace

std::uint32_t CalcCRC32(const void* Buffer, std::size_t Size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < Size; ++i)
        crc = Table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    // With Size 0 the loop never runs, the two inversions cancel out and the result is 0.
    return crc ^ 0xFFFFFFFFu;
}
