// The module reader meets any bytes (a damaged package file, a text file
// with a package's name): it never reads outside them, a module it takes
// for damaged or not a module names no imports or exports, and a resource
// it finds lies inside the data.
#include "checks/unitModuleImage.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::span<const std::uint8_t> data(Data, Size);
    const TModuleImage image = ReadModuleImage(data);
    if (image.Kind == TModuleKind::NotModule || image.Kind == TModuleKind::Damaged)
        FUZZ_CHECK(image.Imports.empty() && image.Exports.empty());
    for (const std::u16string name : {u"PACKAGEINFO", u"DESCRIPTION"}) {
        const std::span<const std::uint8_t> resource = ModuleResource(data, ResourceTypeRcData, name);
        if (!resource.empty())
            FUZZ_CHECK(resource.data() >= Data && resource.data() + resource.size() <= Data + Size);
    }
    return 0;
}
