// The description cache against real package files: stand-in resource
// modules with "DESCRIPTION" and version resources.
#include "cacheFixture.h"

#include "plugins/unitMacros.h"
#include "standin/layout.h"

namespace {

using standin::PackageFile;
using standin::PackageVariant;

PackageFile Package(PackageVariant variant, const wchar_t* description, const wchar_t* fileDescription)
{
    PackageFile file;
    file.Variant = variant;
    file.Description = description;
    file.FileDescription = fileDescription;
    return file;
}

// Makes an existing file longer by Count zero bytes. It returns void because the ASSERT macros
// leave the function with a plain return.
void AppendBytes(const std::wstring& Path, DWORD Count)
{
    // Append access alone puts the write at the end of the file, and OPEN_EXISTING fails for a
    // missing file where another mode would create an empty one.
    const HANDLE file = CreateFileW(Path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string filler(Count, '\0');
    DWORD written = 0;
    const BOOL ok = WriteFile(file, filler.data(), Count, &written, nullptr);
    CloseHandle(file);
    // Checked only after CloseHandle, since a failing ASSERT returns at once and would leave the
    // file open.
    ASSERT_TRUE(ok);
}

} // namespace

TEST_F(CacheTest, ReadsTheResourcesOfAPackageFile)
{
    const std::wstring path = BinFile(L"full.bpl");
    // The two texts differ, so each reader is shown to take its own resource and not the other's.
    ASSERT_TRUE(standin::WritePackageFile(path, Package(PackageVariant::Full, L"Own text", L"Version text")));
    EXPECT_EQ(GetPackageDescription(path), L"Own text");
    EXPECT_EQ(GetFileDescription(path), L"Version text");
    // A file that was not written gives an empty text from both readers, not an error.
    EXPECT_EQ(GetPackageDescription(BinFile(L"none.bpl")), L"");
    EXPECT_EQ(GetFileDescription(BinFile(L"none.bpl")), L"");
}

// Packages: the file's "DESCRIPTION" first, its version's "FileDescription"
// second, the registry text third.
TEST_F(CacheTest, PackageTextFallBackOrder)
{
    // The last row has its own text but no version: for this name the own text is skipped, the
    // registry text is used, and its two leading underscores are dropped, so __Theme becomes
    // Theme.
    struct Case {
        const wchar_t* File;
        PackageFile Content;
        const wchar_t* Registry;
        const wchar_t* Expected;
    } cases[] = {
        {L"full.bpl", Package(PackageVariant::Full, L"Own text", L"Version text"), L"Reg", L"Own text"},
        {L"noown.bpl", Package(PackageVariant::NoDescription, L"", L"Version text"), L"Reg", L"Version text"},
        {L"emptyown.bpl", Package(PackageVariant::EmptyDescription, L"", L"Version text"), L"Reg", L"Version text"},
        {L"nover.bpl", Package(PackageVariant::NoVersion, L"Own text", L""), L"Reg", L"Own text"},
        // These two always take the version text, in any case of their name.
        {L"ModernTheme240.BPL", Package(PackageVariant::Full, L"Own text", L"Theme version"), L"Reg", L"Theme version"},
        {L"delphicoreproide240.bpl", Package(PackageVariant::Full, L"Own text", L"Core version"), L"Reg", L"Core version"},
        {L"moderntheme240.bpl", Package(PackageVariant::NoVersion, L"Own text", L""), L"__Theme", L"Theme"},
    };
    for (const Case& c : cases) {
        // Each case gets a folder named after its file. The result is not checked because the last
        // row meets the folder of ModernTheme240.BPL, which Windows treats as the same name; its
        // package then replaces the earlier one.
        CreateDirectoryW((Root() + L"\\" + c.File).c_str(), nullptr);
        const std::wstring folder = Root() + L"\\" + c.File;
        ASSERT_TRUE(standin::WritePackageFile(folder + L"\\" + c.File, c.Content)) << c.File;
        // A fresh cache each time: two cases share a file name.
        TPluginsCache cache;
        // This cache is built directly and not by LoadCache, so it is given the macro expander
        // here; the plugin's path below starts with $(BDS).
        cache.Hooks.ExpandFileName = ExpandMacros;
        TPlugin plugin = Plugin(pgtDesign, L"$(BDS)\\" + std::wstring(c.File) + L"\\" + c.File);
        cache.ProcessPlugin(&plugin, TSharedText(c.Registry));
        EXPECT_TRUE(plugin.Exists) << c.File;
        EXPECT_EQ(plugin.Description, c.Expected) << c.File;
        EXPECT_EQ(plugin.Caption, c.Expected) << c.File;
    }
}

// An expert keeps its registry name as description; its caption is the
// version text when the file has one.
TEST_F(CacheTest, ExpertCaptions)
{
    ASSERT_TRUE(standin::WritePackageFile(BinFile(L"expert.dll"),
                                          Package(PackageVariant::Full, L"Own text", L"Expert version")));
    // This file does have a "DESCRIPTION", yet the caption expected below is the registry name: an
    // expert's own text is not used.
    ASSERT_TRUE(standin::WritePackageFile(BinFile(L"bare.dll"),
                                          Package(PackageVariant::NoVersion, L"Own text", L"")));
    auto cache = LoadCache();
    TPlugin expert = Plugin(pgtExpert, L"$(BDSBIN)\\expert.dll");
    cache->ProcessPlugin(&expert, TSharedText(L"__MyExpert"));
    EXPECT_EQ(expert.Description, L"__MyExpert");
    EXPECT_EQ(expert.Caption, L"Expert version");
    TPlugin bare = Plugin(pgtExpert, L"$(BDSBIN)\\bare.dll");
    cache->ProcessPlugin(&bare, TSharedText(L"__BareExpert"));
    EXPECT_EQ(bare.Description, L"__BareExpert");
    // The underscores stay, unlike in the registry text of a package.
    EXPECT_EQ(bare.Caption, L"__BareExpert");
}

// The whole life over three starts: the first reads every file, the second
// (nothing changed) opens none, the third reads only the file that grew.
TEST_F(CacheTest, WarmStartOpensNoPackageFile)
{
    const wchar_t* names[] = {L"a240.bpl", L"b240.bpl", L"c240.bpl"};
    for (const wchar_t* name : names)
        ASSERT_TRUE(standin::WritePackageFile(BinFile(name), Package(PackageVariant::Full, name, L"v")));
    // Runs one start's worth of work and returns the captions in the order of names. Each file's
    // own text is its file name, so a caption of "Registry" would mean that the file's text was
    // neither read nor remembered.
    const auto processAll = [&](TPluginsCache& cache) {
        std::vector<std::wstring> captions;
        for (const wchar_t* name : names) {
            TPlugin plugin = Plugin(pgtIDE, L"$(BDSBIN)\\" + std::wstring(name));
            cache.ProcessPlugin(&plugin, TSharedText(L"Registry"));
            captions.push_back(plugin.Caption.str());
        }
        return captions;
    };
    const std::vector<std::wstring> expected(std::begin(names), std::end(names));
    // The counter is a running total, so each start is measured as a difference from a value taken
    // just before it.
    int opens = PackageFileOpenCount();
    {
        // Each start has its own block, so its cache is gone before the next LoadCache.
        auto cold = LoadCache();
        EXPECT_EQ(processAll(*cold), expected);
        EXPECT_EQ(PackageFileOpenCount() - opens, 3);
    }

    opens = PackageFileOpenCount();
    {
        auto warm = LoadCache();
        EXPECT_EQ(processAll(*warm), expected);
        // The captions are right without a single open, so they can only come from what the first
        // start stored.
        EXPECT_EQ(PackageFileOpenCount(), opens);
        EXPECT_FALSE(warm->Changed());
    }

    ASSERT_TRUE(standin::WritePackageFile(BinFile(L"b240.bpl"), Package(PackageVariant::Full, L"Grown", L"v")));
    // Must follow the rewrite, which would replace the added bytes. The cache items hold a size
    // and a file time; with 512 more bytes the change does not have to show in the time alone.
    AppendBytes(BinFile(L"b240.bpl"), 512);
    // Taken again after the file was rewritten, so that only opens by the cache are counted.
    opens = PackageFileOpenCount();
    {
        auto grown = LoadCache();
        EXPECT_EQ(processAll(*grown), (std::vector<std::wstring>{L"a240.bpl", L"Grown", L"c240.bpl"}));
        EXPECT_EQ(PackageFileOpenCount() - opens, 1);
        // The new text is still unsaved at this point. The next start opens no file, which shows
        // that it is stored when this block ends.
        EXPECT_TRUE(grown->Changed());
    }
    opens = PackageFileOpenCount();
    auto again = LoadCache();
    EXPECT_EQ(processAll(*again), (std::vector<std::wstring>{L"a240.bpl", L"Grown", L"c240.bpl"}));
    EXPECT_EQ(PackageFileOpenCount(), opens);
}

// A "DESCRIPTION" without its terminating null is read up to the end of the
// resource and no further.
TEST_F(CacheTest, UnterminatedDescriptionEndsWithTheResource)
{
    const std::wstring path = BinFile(L"unterminated.bpl");
    // Written without a "DESCRIPTION", so the one added below is the only one in the file.
    ASSERT_TRUE(standin::WritePackageFile(path, Package(PackageVariant::NoDescription, L"", L"v")));
    // FALSE keeps the resources that are already there, the version among them.
    const HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    // Listed character by character because a string literal would add a terminating null. The
    // resource is exactly 8 characters, 16 bytes, and the reader has to stop by its size.
    const wchar_t text[] = {L'a', L'b', L'c', L'd', L'e', L'f', L'g', L'h'};
    ASSERT_TRUE(UpdateResourceW(update, MAKEINTRESOURCEW(10), L"DESCRIPTION",
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<wchar_t*>(text),
                                sizeof(text)));
    // The update reaches the file only here; FALSE means that it is written and not discarded. The
    // file must not be read for its description before this.
    ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
    EXPECT_EQ(GetPackageDescription(path), L"abcdefgh");
}
