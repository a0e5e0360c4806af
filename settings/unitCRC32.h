#pragma once
// The standard reflected CRC-32 (polynomial 0xEDB88320, the one zlib computes),
// shared by the checked settings values and the plugin list file.
// Platform-free: also built natively for the fuzz targets.
#include <cstddef>
#include <cstdint>

std::uint32_t CalcCRC32(const void* Buffer, std::size_t Size);
