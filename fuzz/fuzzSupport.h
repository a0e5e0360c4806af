#pragma once
// Helpers shared by the fuzz targets.
#include "settings/unitCRC32.h"
#include "settings/unitStreams.h"

#include <cstdio>
#include <cstdlib>

// The fuzz input as the payload of a checked value with a correct CRC, so
// that the readers behind the CRC check see every input.
inline TBytes AsCheckedValue(const std::uint8_t* Data, std::size_t Size)
{
    return BuildCheckedData([Data, Size](TMemoryStream& Stream) { Stream.Write(Data, Size); });
}

// A broken invariant is a finding: abort so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                   \
    do {                                                                        \
        if (!(condition)) {                                                     \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #condition, \
                         __FILE__, __LINE__);                                   \
            std::abort();                                                       \
        }                                                                       \
    } while (0)
