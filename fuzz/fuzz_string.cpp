// One stored string after another until the data end or a read fails; every
// string read must write back to exactly the bytes it was read from.
#include "fuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TMemoryStream stream(Data, Size);
    while (stream.Remaining() > 0) {
        const std::size_t start = stream.Position();
        std::wstring s = L"unchanged";
        if (!ReadStreamString(stream, s)) {
            FUZZ_CHECK(stream.Failed());
            FUZZ_CHECK(s == L"unchanged");
            break;
        }
        TMemoryStream out;
        WriteStreamString(out, s);
        FUZZ_CHECK(out.Size() == stream.Position() - start);
        FUZZ_CHECK(std::memcmp(out.Bytes().data(), Data + start, out.Size()) == 0);
    }
    return 0;
}
