// DLL planting: the program does not import version.dll or uxtheme.dll,
// which are not among Windows' known DLLs, so a copy planted beside it (a
// download folder, a USB stick) is not loaded in their place before its
// first instruction, in the copy that runs as administrator neither; it
// calls them in the system folder. Wine loads its own built-in version.dll
// before one beside the exe, as Windows would not, so Wine is told to
// prefer a native copy for the two programs (the per-program form of
// WINEDLLOVERRIDES=version=n,b, which itself reaches a process only from
// the shell that starts Wine). Wine's own user32 imports version.dll and
// calls it, so under Wine the planted copy is loaded into every window
// program all the same: what the program decides is that none of its own
// calls reach it.
#include "cliFixture.h"

#include "checks/unitModuleImports.h"
#include "common/unitText.h"

#include <shlwapi.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

class PlantedDllTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        FFolder = Scratch() + L"\\Download";
        const std::filesystem::path build = std::filesystem::path(ProductPath()).parent_path();
        std::filesystem::create_directory(FFolder);
        for (const std::filesystem::path& file :
             {std::filesystem::path(ProductPath()), std::filesystem::path(ConsolePath()),
              build / L"tests" / L"planted" / L"version.dll"})
            std::filesystem::copy_file(file, std::filesystem::path(FFolder) / file.filename());
        for (const wchar_t* program : Programs) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (AppDefaultsKey(program) + L"\\DllOverrides").c_str(), 0,
                                      nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            const std::wstring order = L"native,builtin";
            RegSetValueExW(key, L"version", 0, REG_SZ, reinterpret_cast<const BYTE*>(order.c_str()),
                           static_cast<DWORD>((order.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    void TearDown() override
    {
        for (const wchar_t* program : Programs)
            SHDeleteKeyW(HKEY_CURRENT_USER, AppDefaultsKey(program).c_str());
        CliTest::TearDown();
    }
    static std::wstring AppDefaultsKey(const wchar_t* Program)
    {
        return L"Software\\Wine\\AppDefaults\\" + std::wstring(Program);
    }
    // The files the planted copy was asked about since the last look.
    std::wstring Asked() const
    {
        const std::wstring log = FFolder + L"\\version.dll.asked";
        std::wstring asked;
        if (std::ifstream in(std::filesystem::path(log), std::ios::binary); in) {
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            asked.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        }
        std::filesystem::remove(log);
        return asked;
    }

    static constexpr const wchar_t* Programs[] = {L"Vorlane.exe", L"Vorlane.com"};
    std::wstring FFolder;
};

TEST_F(PlantedDllTest, NeitherProgramImportsTheDllsThatAreNotKnownDlls)
{
    for (const std::wstring& program : {ProductPath(), ConsolePath()}) {
        std::vector<std::wstring> imports = ModuleImportNames(program);
        ASSERT_FALSE(imports.empty()) << testing::PrintToString(program);
        for (std::wstring& name : imports)
            name = LowerText(name);
        for (const wchar_t* dll : {L"version.dll", L"uxtheme.dll"})
            EXPECT_EQ(std::ranges::count(imports, std::wstring(dll)), 0) << testing::PrintToString(program);
    }
}

TEST_F(PlantedDllTest, TheProgramsCallsReachTheSystemsVersionDllAndNeverThePlantedOne)
{
    const std::wstring package = Scratch() + L"\\Lib\\versioned.bpl";
    standin::PackageFile file;
    file.Variant = standin::PackageVariant::NoDescription;
    file.FileDescription = L"From the version resource";
    ASSERT_TRUE(standin::WritePackageFile(package, file));
    AddUser(standin::PluginList::KnownPackages, L"", package, L"From the registry");
    const std::wstring line = L"Design\ton\tuser\t\tFrom the version resource\t" + package;
    for (const wchar_t* program : Programs) {
        const TRun run = RunProgram(FFolder + L"\\" + program, L"/list");
        EXPECT_EQ(run.ExitCode, 0u) << testing::PrintToString(program) << testing::PrintToString(run.Err);
        EXPECT_NE(run.Out.find(line), std::wstring::npos) << testing::PrintToString(run.Out) << testing::PrintToString(line);
        EXPECT_EQ(Asked().find(package), std::wstring::npos) << testing::PrintToString(program);
    }
}

} // namespace
