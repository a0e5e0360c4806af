// The external tools' stored value ("Tools", version 1): a rejected value
// (a length that is odd, negative or past the remaining bytes, a count the
// bytes cannot hold) leaves the list as it was, with nothing of it read in;
// an accepted one saves to bytes that load back identically.
#include "fuzzSupport.h"
#include "tools/unitToolsList.h"

namespace {

class TTools : public TToolsList {
public:
    TTools()
    {
        TToolData data;
        data.Enabled = true;
        data.Caption = L"default";
        data.Command = L"default.exe";
        Add(data);
    }
    bool IsDefault() const
    {
        return Count() == 1 && GetItem(0)->Data.Caption == L"default" && GetItem(0)->Data.Command == L"default.exe" &&
               Changed();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TTools raw;
    if (!raw.LoadFromBytes(Data, Size))
        FUZZ_CHECK(raw.IsDefault());

    const TBytes value = AsCheckedValue(Data, Size);
    TTools tools;
    if (!tools.LoadFromBytes(value.data(), value.size())) {
        FUZZ_CHECK(tools.IsDefault());
        return 0;
    }
    FUZZ_CHECK(!tools.Changed());
    // Every accepted entry took its 18-byte header and its texts.
    std::size_t least = 8;
    for (int i = 0; i < tools.Count(); ++i) {
        const TToolData& data = tools.GetItem(i)->Data;
        least += ToolsItemHeaderSize +
                 2 * (data.Caption.size() + data.Command.size() + data.Directory.size() + data.Parameters.size());
    }
    FUZZ_CHECK(least <= Size);
    const TBytes saved = tools.SaveToBytes();
    TTools again;
    FUZZ_CHECK(again.LoadFromBytes(saved.data(), saved.size()));
    FUZZ_CHECK(again.SaveToBytes() == saved);
    return 0;
}
