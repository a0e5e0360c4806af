// The description cache's stored value ("Cache", version 2): a rejected value
// leaves the cache as it was; an accepted one holds its keys in strict order
// (so the binary search finds every one) and saves to bytes that load back
// identically.
#include "fuzzSupport.h"
#include "settings/unitCacheItems.h"

namespace {

class TCache : public TCacheItems {
public:
    TCache() { InsertItem(0, L"default.bpl"); }
    bool IsDefault() const { return Count() == 1 && Item(0).FileName == L"default.bpl" && Changed(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TCache raw;
    if (!raw.LoadFromBytes(Data, Size))
        FUZZ_CHECK(raw.IsDefault());

    const TBytes value = AsCheckedValue(Data, Size);
    TCache cache;
    if (!cache.LoadFromBytes(value.data(), value.size())) {
        FUZZ_CHECK(cache.IsDefault());
        return 0;
    }
    FUZZ_CHECK(!cache.Changed());
    for (int i = 0; i < cache.Count(); ++i) {
        int index = -1;
        FUZZ_CHECK(cache.FindItem(cache.Item(i).FileName, index) && index == i);
    }
    const TBytes saved = cache.SaveToBytes();
    TCache again;
    FUZZ_CHECK(again.LoadFromBytes(saved.data(), saved.size()));
    FUZZ_CHECK(again.SaveToBytes() == saved);
    return 0;
}
