#pragma once
// A scratch installation folder for the description cache tests, the IDE
// environment pointing at it, the program options (saved once, so the
// program's version counts as seen), and the stored "Cache" value removed
// before and after each test.
#include "support/sharedTextPrint.h"
#include "settings/unitCache.h"
#include "support/studioScratch.h"
#include "support/testOptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <cstdint>
#include <string>

class CacheTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder that stands for the IDE root; Bin below it.
    const std::wstring& Root() const { return FRoot; }
    std::wstring BinFile(const std::wstring& Name) const { return FRoot + L"\\Bin\\" + Name; }

    // Writes Size bytes of filler, replacing the file.
    static void MakeFile(const std::wstring& Path, std::size_t Size);
    static void CopyInto(const std::wstring& Source, const std::wstring& Path);
    static void SetWriteTime(const std::wstring& Path, std::uint64_t Time);

    // A record as the loader hands it to the cache.
    static TPlugin Plugin(TPluginGroupType Group, const std::wstring& FileName);
    // The cache as TPlugins creates it: loaded from the settings.
    static TStreamOptionsPtr<TPluginsCache> LoadCache();
    static bool CacheValueExists();

    testsupport::TSavedStudioEnvironment FSavedEnvironment;
    std::unique_ptr<testsupport::TTestOptions> FOptions;

private:
    std::wstring FRoot;
};
