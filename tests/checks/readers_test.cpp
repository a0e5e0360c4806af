// The byte readers on modules laid out as the IDE's compiler writes them
// (an independent writer, standin/layout/realModules.h): every PACKAGEINFO
// of the real-layout set reads whole with its units, required names and DCP
// name as stored, the packed one does not; whatever is not padding after
// the last name is damage; thousands of repeated import descriptors are all read.
#include "checks/unitModuleImage.h"
#include "checks/unitPackageInfo.h"
#include "standin/layout/realModules.h"

#include <gtest/gtest.h>

namespace {

std::vector<standin::RealModule> RealSet()
{
    std::vector<standin::RealModule> modules = standin::RealBinModules();
    for (const standin::RealEntry& entry : standin::RealEntries())
        modules.push_back(entry.Module);
    return modules;
}

std::string Narrow(const std::wstring& Text)
{
    return std::string(Text.begin(), Text.end());
}

TEST(PackageInfoReader, ReadsEveryRealLayoutAsStoredAndRefusesThePackedOne)
{
    for (const standin::RealModule& module : RealSet()) {
        SCOPED_TRACE(Narrow(module.File));
        TPackageInfo info;
        const bool read = ReadPackageInfo(standin::RealPackageInfoBytes(module), info);
        ASSERT_EQ(read, !module.Packed);
        if (!read)
            continue;
        std::vector<TPackageUnit> units = {{module.SysInit, 0}};
        for (const standin::RealUnit& unit : module.Units)
            units.push_back({unit.Name, unit.Flags});
        EXPECT_EQ(info, (TPackageInfo{module.Flags, module.Requires, units, module.DcpName}));
    }
}

TEST(PackageInfoReader, OnlyZerosMayFollowTheLastName)
{
    standin::RealModule module;
    module.Units = {{"Unit1"}};
    const std::vector<std::uint8_t> plain = standin::RealPackageInfoBytes(module);
    module.DcpName = "Package1";
    const std::vector<std::uint8_t> withDcp = standin::RealPackageInfoBytes(module);
    struct TCase {
        const char* What;
        std::vector<std::uint8_t> Bytes;
        bool Read;
    };
    const auto with = [](std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> tail) {
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const TCase cases[] = {
        {"no DCP name, no padding", plain, true},
        {"no DCP name, three zeros", with(plain, {0, 0, 0}), true},
        {"a DCP name, no padding", withDcp, true},
        {"a DCP name, two zeros", with(withDcp, {0, 0}), true},
        {"a byte after the DCP name", with(withDcp, {0, 'x'}), false},
        {"a DCP name without its end", std::vector<std::uint8_t>(withDcp.begin(), withDcp.end() - 1), false},
        {"a hash byte alone", with(plain, {0x5A}), false},
    };
    for (const TCase& test : cases) {
        TPackageInfo info;
        EXPECT_EQ(ReadPackageInfo(test.Bytes, info), test.Read) << test.What;
    }
}

// One descriptor per unit and module: a big package of an older linker
// has thousands.
TEST(ModuleImageReader, ReadsEveryRepeatedImportDescriptor)
{
    standin::RealModule module;
    module.Imports = {"rtl260.bpl", "vcl260.bpl", "kernel32.dll", "user32.dll", "gdi32.dll"};
    module.ImportRepeats = 1000;
    const std::vector<std::uint8_t> bytes = standin::WritePeModule(standin::RealPeModule(module));
    const TModuleImage image = ReadModuleImage(bytes);
    ASSERT_EQ(image.Kind, TModuleKind::X86);
    ASSERT_EQ(image.Imports.size(), 5000u);
    EXPECT_EQ(image.Imports.back(), "gdi32.dll");
}

} // namespace
