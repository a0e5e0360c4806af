// The "PACKAGEINFO" reader: a rejected resource leaves what it was read
// into as it was; an accepted one writes back to no more bytes than it was
// read from (without the padding, and with the hashes, which it does not
// keep, zeroed), which read back to the same.
#include "checks/unitPackageInfo.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const TPackageInfo sentinel{7, {"rtl"}, {{"Unit", 4}}, "Sentinel"};
    TPackageInfo info = sentinel;
    if (!ReadPackageInfo(std::span<const std::uint8_t>(Data, Size), info)) {
        FUZZ_CHECK(info == sentinel);
        return 0;
    }
    const std::vector<std::uint8_t> written = WritePackageInfo(info);
    FUZZ_CHECK(written.size() <= Size);
    TPackageInfo again;
    FUZZ_CHECK(ReadPackageInfo(written, again) && again == info);
    return 0;
}
