// A stored string list: all or nothing, and what was read writes back to the
// bytes it came from (for a positive count).
#include "fuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TMemoryStream stream(Data, Size);
    std::vector<std::wstring> list = {L"kept"};
    if (!ReadStreamStrings(stream, list)) {
        FUZZ_CHECK(list.size() == 1 && list[0] == L"kept");
        return 0;
    }
    list.erase(list.begin());
    if (list.empty())
        return 0;
    TMemoryStream out;
    WriteStreamStrings(out, list);
    FUZZ_CHECK(out.Size() == stream.Position());
    FUZZ_CHECK(std::memcmp(out.Bytes().data(), Data, out.Size()) == 0);
    return 0;
}
