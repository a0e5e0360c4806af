// A checked value as the program options store "Recent": six strings and a
// string list. Raw inputs exercise the CRC check; the same input behind a
// correct CRC exercises the reader.
#include "fuzzSupport.h"

namespace {

struct TRecent {
    std::wstring Paths[6];
    std::vector<std::wstring> Files;
};

bool ReadRecent(TMemoryStream& Stream, TRecent& Recent)
{
    TRecent read;
    for (auto& path : read.Paths)
        if (!ReadStreamString(Stream, path))
            return false;
    if (!ReadStreamStrings(Stream, read.Files))
        return false;
    Recent = std::move(read);
    return true;
}

void WriteRecent(TMemoryStream& Stream, const TRecent& Recent)
{
    for (const auto& path : Recent.Paths)
        WriteStreamString(Stream, path);
    WriteStreamStrings(Stream, Recent.Files);
}

bool Parse(const TBytes& Value, TRecent& Recent)
{
    return ParseCheckedData(Value.data(), Value.size(),
                            [&Recent](TMemoryStream& s) { return ReadRecent(s, Recent); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TRecent raw;
    Parse(TBytes(Data, Data + Size), raw);

    TRecent recent;
    recent.Paths[0] = L"default";
    if (!Parse(AsCheckedValue(Data, Size), recent)) {
        FUZZ_CHECK(recent.Paths[0] == L"default" && recent.Files.empty());
        return 0;
    }
    // What was accepted writes a value that reads back the same.
    const TBytes written = BuildCheckedData([&recent](TMemoryStream& s) { WriteRecent(s, recent); });
    TRecent again;
    FUZZ_CHECK(Parse(written, again));
    for (int i = 0; i < 6; ++i)
        FUZZ_CHECK(again.Paths[i] == recent.Paths[i]);
    FUZZ_CHECK(again.Files == recent.Files);
    return 0;
}
