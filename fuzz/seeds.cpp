// Writes the fuzz targets' seeds made from the stand-in's real-layout
// modules (standin/layout/realModules.h) into DIR/<target>/: the module
// and package readers get each module and its PACKAGEINFO, the add-in
// cache a value holding what the check reads of them. scripts/fuzz.sh runs
// it on every run, so the seeds always follow the layouts.
//   write_seeds DIR
#include "checks/unitAddinCacheFormat.h"
#include "standin/layout/realModules.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

bool WriteSeed(const std::filesystem::path& Folder, const std::string& Name, const std::vector<std::uint8_t>& Bytes)
{
    std::filesystem::create_directories(Folder);
    std::ofstream file(Folder / Name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return static_cast<bool>(file);
}

// What the check keeps of a module, read from its bytes.
TCachedModule CachedModule(const std::string& Name, const std::vector<std::uint8_t>& Bytes)
{
    TCachedModule module;
    module.Path = std::wstring(L"c:\\real\\") + std::wstring(Name.begin(), Name.end());
    module.Size = Bytes.size();
    TModuleImage image = ReadModuleImage(Bytes);
    module.Kind = image.Kind;
    module.Imports = std::move(image.Imports);
    const std::span<const std::uint8_t> info = ModuleResource(Bytes, ResourceTypeRcData, u"PACKAGEINFO");
    if (!info.empty())
        module.PackageInfo =
            ReadPackageInfo(info, module.Package) ? TPackageInfoState::Read : TPackageInfoState::Undecodable;
    return module;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::vector<standin::RealModule> modules = standin::RealBinModules();
    for (const standin::RealEntry& entry : standin::RealEntries())
        modules.push_back(entry.Module);
    std::vector<TCachedModule> cached;
    bool ok = true;
    for (const standin::RealModule& module : modules) {
        const std::string name = "real-" + std::string(module.File.begin(), module.File.end());
        const std::vector<std::uint8_t> bytes = standin::WritePeModule(standin::RealPeModule(module));
        ok = WriteSeed(folder / "module_image", name, bytes) &&
             WriteSeed(folder / "package_info", name, standin::RealPackageInfoBytes(module)) && ok;
        cached.push_back(CachedModule(name, bytes));
    }
    ok = WriteSeed(folder / "addin_cache", "real-set", WriteAddinCache(cached)) && ok;
    return ok ? 0 : 1;
}
