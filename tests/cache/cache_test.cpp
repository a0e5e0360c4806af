#include "cacheFixture.h"

TEST(CleanDescription, Table)
{
    EXPECT_EQ(CleanDescription(L"__Old tools"), L"Old tools");
    EXPECT_EQ(CleanDescription(L"_One"), L"_One");
    EXPECT_EQ(CleanDescription(L"____x"), L"__x");
    EXPECT_EQ(CleanDescription(L"__"), L"(Untitled)");
    EXPECT_EQ(CleanDescription(L""), L"(Untitled)");
    EXPECT_EQ(CleanDescription(L"A__"), L"A__");
}

// Without a file only the registry speaks, and the cache is not touched.
TEST_F(CacheTest, MissingFileTakesTheRegistryText)
{
    auto cache = LoadCache();
    const int opens = PackageFileOpenCount();
    TPlugin package = Plugin(pgtDesign, L"$(BDSBIN)\\missing.bpl");
    cache->ProcessPlugin(&package, TSharedText(L"__Missing package"));
    EXPECT_FALSE(package.Exists);
    EXPECT_EQ(package.Description, L"Missing package");
    EXPECT_EQ(package.Caption, L"Missing package");

    TPlugin expert = Plugin(pgtExpert, L"D:\\nowhere\\expert.dll");
    cache->ProcessPlugin(&expert, TSharedText(L"__ExpertValue"));
    EXPECT_FALSE(expert.Exists);
    EXPECT_EQ(expert.Description, L"__ExpertValue");
    EXPECT_EQ(expert.Caption, L"__ExpertValue");

    TPlugin unnamed = Plugin(pgtIDE, L"");
    cache->ProcessPlugin(&unnamed, TSharedText(L""));
    EXPECT_FALSE(unnamed.Exists || unnamed.Default || unnamed.Required || unnamed.Favorite);
    EXPECT_EQ(unnamed.Caption, L"(Untitled)");

    EXPECT_EQ(cache->Count(), 0);
    EXPECT_EQ(PackageFileOpenCount(), opens);
}

// A file that is no module at all falls through to the registry text, and
// its record remembers that text.
TEST_F(CacheTest, FileWithoutResourcesTakesTheRegistryText)
{
    MakeFile(BinFile(L"plain.bpl"), 100);
    auto cache = LoadCache();
    TPlugin package = Plugin(pgtIDE, L"$(BDSBIN)\\Plain.BPL");
    cache->ProcessPlugin(&package, TSharedText(L"__Plain package"));
    EXPECT_TRUE(package.Exists);
    EXPECT_EQ(package.Caption, L"Plain package");
    ASSERT_EQ(cache->Count(), 1);
    EXPECT_EQ(cache->Item(0).FileName, L"plain.bpl");
    EXPECT_EQ(cache->Item(0).FileSize, 100u);
    EXPECT_EQ(cache->Item(0).Description, L"Plain package");
    EXPECT_TRUE(cache->Changed());
}

// The cache written at exit answers the next start without opening any
// package file; a file that grew since is read again and rewritten.
TEST_F(CacheTest, WarmStartOpensOnlyChangedFiles)
{
    MakeFile(BinFile(L"one.bpl"), 10);
    MakeFile(BinFile(L"two.bpl"), 20);
    MakeFile(BinFile(L"expert.dll"), 30);
    const auto processAll = [](TPluginsCache& cache, const wchar_t* text) {
        TPlugin one = Plugin(pgtIDE, L"$(BDSBIN)\\one.bpl");
        TPlugin two = Plugin(pgtDesign, L"$(BDSBIN)\\two.bpl");
        TPlugin expert = Plugin(pgtExpert, L"$(BDSBIN)\\expert.dll");
        cache.ProcessPlugin(&one, TSharedText(text));
        cache.ProcessPlugin(&two, TSharedText(text));
        cache.ProcessPlugin(&expert, TSharedText(text));
        return std::array<std::wstring, 3>{one.Caption.str(), two.Caption.str(), expert.Caption.str()};
    };
    {
        auto cold = LoadCache();
        processAll(*cold, L"First");
    }
    ASSERT_TRUE(CacheValueExists());

    {
        auto warm = LoadCache();
        ASSERT_EQ(warm->Count(), 3);
        EXPECT_FALSE(warm->Changed());
        const int opens = PackageFileOpenCount();
        // The texts come from the cache, not from the registry's new ones.
        const auto captions = processAll(*warm, L"Second");
        EXPECT_EQ(PackageFileOpenCount(), opens);
        EXPECT_EQ(captions, (std::array<std::wstring, 3>{L"First", L"First", L"First"}));
        EXPECT_FALSE(warm->Changed());
    }

    MakeFile(BinFile(L"two.bpl"), 21);
    {
        auto grown = LoadCache();
        const int opens = PackageFileOpenCount();
        const auto captions = processAll(*grown, L"Third");
        EXPECT_GT(PackageFileOpenCount(), opens);
        EXPECT_EQ(captions, (std::array<std::wstring, 3>{L"First", L"Third", L"First"}));
        EXPECT_TRUE(grown->Changed());
    }
    auto after = LoadCache();
    int index = 0;
    ASSERT_TRUE(after->FindItem(L"two.bpl", index));
    EXPECT_EQ(after->Item(index).FileSize, 21u);
    EXPECT_EQ(after->Item(index).Description, L"Third");
}

// Between loads the cache keeps nothing: released, it has saved what it
// learnt, and the next load reads the records again and opens no file; a
// released cache that was never used again writes nothing over them.
TEST_F(CacheTest, ReleasedBetweenLoadsLosesNothing)
{
    MakeFile(BinFile(L"one.bpl"), 10);
    MakeFile(BinFile(L"expert.dll"), 30);
    auto cache = LoadCache();
    const auto load = [&](const wchar_t* text) {
        TPlugin one = Plugin(pgtIDE, L"$(BDSBIN)\\one.bpl");
        TPlugin expert = Plugin(pgtExpert, L"$(BDSBIN)\\expert.dll");
        cache->ProcessPlugin(&one, TSharedText(text));
        cache->ProcessPlugin(&expert, TSharedText(text));
        cache->Release();
        return std::array<std::wstring, 2>{one.Caption.str(), expert.Caption.str()};
    };
    EXPECT_EQ(load(L"First"), (std::array<std::wstring, 2>{L"First", L"First"}));
    EXPECT_EQ(cache->Count(), 0);
    EXPECT_FALSE(cache->Changed());
    ASSERT_TRUE(CacheValueExists());

    const int opens = PackageFileOpenCount();
    EXPECT_EQ(load(L"Second"), (std::array<std::wstring, 2>{L"First", L"First"}));
    EXPECT_EQ(PackageFileOpenCount(), opens);

    cache.reset();
    auto after = LoadCache();
    EXPECT_EQ(after->Count(), 2);
    EXPECT_EQ(after->Item(0).Description, L"First");
}

// A file rewritten with the same size but a new time is read again too.
TEST_F(CacheTest, NewWriteTimeIsReadAgain)
{
    const std::wstring path = BinFile(L"same.bpl");
    MakeFile(path, 10);
    SetWriteTime(path, 132000000000000000ull);
    auto cache = LoadCache();
    TPlugin first = Plugin(pgtIDE, path);
    cache->ProcessPlugin(&first, TSharedText(L"Before"));
    SetWriteTime(path, 132000000000000000ull + (1ull << 32));
    TPlugin second = Plugin(pgtIDE, path);
    const int opens = PackageFileOpenCount();
    cache->ProcessPlugin(&second, TSharedText(L"After"));
    EXPECT_GT(PackageFileOpenCount(), opens);
    EXPECT_EQ(second.Caption, L"After");
    EXPECT_EQ(cache->Item(0).FileTime.HighDateTime, static_cast<std::uint32_t>((132000000000000000ull >> 32) + 1));
}

// Files of the same name in two folders share one record; each call
// compares against whichever was processed last.
TEST_F(CacheTest, SameNameInTwoFoldersSharesOneRecord)
{
    CreateDirectoryW((Root() + L"\\Other").c_str(), nullptr);
    MakeFile(BinFile(L"twin.bpl"), 10);
    MakeFile(Root() + L"\\Other\\TWIN.bpl", 11);
    auto cache = LoadCache();
    TPlugin a = Plugin(pgtIDE, L"$(BDSBIN)\\twin.bpl");
    TPlugin b = Plugin(pgtIDE, L"$(BDS)\\Other\\TWIN.bpl");
    cache->ProcessPlugin(&a, TSharedText(L"A"));
    cache->ProcessPlugin(&b, TSharedText(L"B"));
    ASSERT_EQ(cache->Count(), 1);
    EXPECT_EQ(cache->Item(0).FileSize, 11u);
    TPlugin again = Plugin(pgtIDE, L"$(BDSBIN)\\twin.bpl");
    const int opens = PackageFileOpenCount();
    cache->ProcessPlugin(&again, TSharedText(L"A again"));
    EXPECT_GT(PackageFileOpenCount(), opens);
    EXPECT_EQ(again.Caption, L"A again");
    EXPECT_EQ(cache->Item(0).FileSize, 10u);
}

// The marks come from the program's lists, looked up by the bare, lower-cased
// file name.
TEST_F(CacheTest, MarksFromTheLists)
{
    struct Case {
        const wchar_t* File;
        bool Default, Required, Favorite;
    } cases[] = {
        {L"RTL240.BPL", true, false, false},
        {L"AzureCloud240.bpl", true, false, false},
        {L"DelphIDE240.bpl", true, true, true},
        {L"dclstd240.bpl", true, false, true},
        {L"mine.bpl", false, false, false},
    };
    auto cache = LoadCache();
    for (const Case& c : cases) {
        MakeFile(BinFile(c.File), 4);
        TPlugin plugin = Plugin(pgtDesign, std::wstring(L"$(BDSBIN)\\") + c.File);
        cache->ProcessPlugin(&plugin, TSharedText(L"x"));
        EXPECT_TRUE(plugin.Exists) << c.File;
        EXPECT_EQ(plugin.Default, c.Default) << c.File;
        EXPECT_EQ(plugin.Required, c.Required) << c.File;
        EXPECT_EQ(plugin.Favorite, c.Favorite) << c.File;
    }
    // A missing file is still marked by its name.
    TPlugin missing = Plugin(pgtIDE, L"$(BDSBIN)\\vcl240.bpl");
    cache->ProcessPlugin(&missing, TSharedText(L"x"));
    EXPECT_FALSE(missing.Exists);
    EXPECT_TRUE(missing.Default);
}

// After an update of the program (its version differs from the stored one)
// every record is read again, until the options have been saved.
TEST_F(CacheTest, NewProgramVersionReadsEverythingAgain)
{
    MakeFile(BinFile(L"one.bpl"), 10);
    {
        auto cold = LoadCache();
        TPlugin one = Plugin(pgtIDE, L"$(BDSBIN)\\one.bpl");
        cold->ProcessPlugin(&one, TSharedText(L"First"));
    }
    FOptions->Restart(true);
    ASSERT_TRUE(Options->VersionChanged());
    auto cache = LoadCache();
    EXPECT_FALSE(cache->Changed());
    const int opens = PackageFileOpenCount();
    TPlugin one = Plugin(pgtIDE, L"$(BDSBIN)\\one.bpl");
    cache->ProcessPlugin(&one, TSharedText(L"Second"));
    EXPECT_GT(PackageFileOpenCount(), opens);
    EXPECT_EQ(one.Caption, L"Second");
    EXPECT_TRUE(cache->Changed());

    Options->Save(false);
    ASSERT_FALSE(Options->VersionChanged());
    const int saved = PackageFileOpenCount();
    TPlugin again = Plugin(pgtIDE, L"$(BDSBIN)\\one.bpl");
    cache->ProcessPlugin(&again, TSharedText(L"Third"));
    EXPECT_EQ(PackageFileOpenCount(), saved);
    EXPECT_EQ(again.Caption, L"Second");
}
