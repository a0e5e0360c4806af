// A TListOptions value (version + count + records) the way the description
// cache and the tools list store theirs: a rejected value leaves the object
// as it was; an accepted one saves to bytes that load back identically.
#include "fuzzSupport.h"
#include "settings/unitCacheItems.h"

namespace {

// The description cache's records, without its key order check.
class TItems : public TListOptions<TCacheItem> {
public:
    TItems()
    {
        auto item = std::make_unique<TCacheItem>();
        item->FileName = L"default";
        FList.push_back(std::move(item));
    }
    bool IsDefault() const { return Count() == 1 && FList[0]->FileName == L"default" && FChanged; }

protected:
    std::wstring GetValueName() const override { return L"Items"; }
    int GetVersion() const override { return 2; }
    bool ReadItem(TMemoryStream& Stream, int, TCacheItem& Item) override { return ReadCacheItem(Stream, Item); }
    void WriteItem(TMemoryStream& Stream, const TCacheItem& Item) const override { WriteCacheItem(Stream, Item); }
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
