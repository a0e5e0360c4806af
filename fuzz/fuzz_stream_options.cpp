// A TListOptions value (version + count + records) the way the description
// cache and the tools list store theirs: a rejected value leaves the object
// as it was; an accepted one saves to bytes that load back identically.
#include "fuzzSupport.h"
#include "settings/unitStreamOptions.h"

namespace {

struct TItem {
    std::uint32_t Size = 0;
    std::uint32_t TimeLow = 0;
    std::uint32_t TimeHigh = 0;
    std::wstring Name;
    std::wstring Text;
};

class TItems : public TListOptions<TItem> {
public:
    TItems()
    {
        FList.push_back(std::make_unique<TItem>(TItem{1, 2, 3, L"default", L""}));
    }
    bool IsDefault() const { return Count() == 1 && FList[0]->Name == L"default" && FChanged; }

protected:
    std::wstring GetValueName() const override { return L"Items"; }
    int GetVersion() const override { return 2; }
    bool ReadItem(TMemoryStream& Stream, int, TItem& Item) override
    {
        return Stream.ReadUInt32(Item.Size) && Stream.ReadUInt32(Item.TimeLow) &&
               Stream.ReadUInt32(Item.TimeHigh) && ReadStreamString(Stream, Item.Name) &&
               ReadStreamString(Stream, Item.Text);
    }
    void WriteItem(TMemoryStream& Stream, const TItem& Item) const override
    {
        Stream.WriteUInt32(Item.Size);
        Stream.WriteUInt32(Item.TimeLow);
        Stream.WriteUInt32(Item.TimeHigh);
        WriteStreamString(Stream, Item.Name);
        WriteStreamString(Stream, Item.Text);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TItems raw;
    if (!raw.LoadFromBytes(Data, Size))
        FUZZ_CHECK(raw.IsDefault());

    const TBytes value = AsCheckedValue(Data, Size);
    TItems items;
    if (!items.LoadFromBytes(value.data(), value.size())) {
        FUZZ_CHECK(items.IsDefault());
        return 0;
    }
    FUZZ_CHECK(!items.Changed());
    const TBytes saved = items.SaveToBytes();
    TItems again;
    FUZZ_CHECK(again.LoadFromBytes(saved.data(), saved.size()));
    FUZZ_CHECK(again.SaveToBytes() == saved);
    return 0;
}
