// The add-in check's stored cache: a rejected value (damaged in any way)
// leaves what it was read into as it was; an accepted one is exactly what
// writing it back gives, byte for byte.
#include "checks/unitAddinCacheFormat.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TCachedModule sentinel;
    sentinel.Path = L"c:\\sentinel.bpl";
    sentinel.Imports = {"rtl260.bpl"};
    const std::vector<TCachedModule> before{sentinel};
    for (const TBytes& bytes : {TBytes(Data, Data + Size), AsCheckedValue(Data, Size)}) {
        std::vector<TCachedModule> modules = before;
        if (!ReadAddinCache(bytes.data(), bytes.size(), modules))
            FUZZ_CHECK(modules == before);
        else
            FUZZ_CHECK(WriteAddinCache(modules) == bytes);
    }
    return 0;
}
