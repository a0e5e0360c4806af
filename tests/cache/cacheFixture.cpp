/*
 * Gives each cache test a scratch root, files of a chosen size and write time, and settings
 * without a stored cache value. SetUp prepares these before the test body runs, and TearDown drops
 * the options, the value and the folder after it. Tests then pass the records built by Plugin to a
 * cache from LoadCache, which needs the macro hook to turn names like $(BDSBIN) into paths.
 */
#include "cacheFixture.h"

#include "plugins/unitMacros.h"
#include "settings/unitSettingsKey.h"

#include <windows.h>

#include <vector>

using testsupport::DeleteCacheValue;

void CacheTest::SetUp()
{
    FRoot = testsupport::ScratchFolder(L"cache");
    // A fatal failure inside a helper returns only from that helper; the macro makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(testsupport::UseStudioRoot(FRoot));
    DeleteCacheValue();
    FOptions = std::make_unique<testsupport::TTestOptions>();
}

void CacheTest::TearDown()
{
    FOptions.reset();
    DeleteCacheValue();
    testsupport::RemoveTree(FRoot);
}

void CacheTest::MakeFile(const std::wstring& Path, std::size_t Size)
{
    const HANDLE file = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::vector<char> filler(Size, 'x');
    DWORD written = 0;
    const BOOL ok = WriteFile(file, filler.data(), static_cast<DWORD>(filler.size()), &written, nullptr);
    // Closed before the assertion, which returns on failure and would leave the handle open.
    CloseHandle(file);
    ASSERT_TRUE(ok);
}

void CacheTest::CopyInto(const std::wstring& Source, const std::wstring& Path)
{
    ASSERT_TRUE(CopyFileW(Source.c_str(), Path.c_str(), FALSE));
}

void CacheTest::SetWriteTime(const std::wstring& Path, std::uint64_t Time)
{
    const HANDLE file = CreateFileW(Path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The low half comes first, so adding 1ull << 32 to Time raises only the high word, by one.
    FILETIME time{static_cast<DWORD>(Time), static_cast<DWORD>(Time >> 32)};
    const BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    ASSERT_TRUE(ok);
}

TPlugin CacheTest::Plugin(TPluginGroupType Group, const std::wstring& FileName)
{
    TPlugin plugin;
    plugin.GroupType = Group;
    plugin.FileName = FileName;
    return plugin;
}

TStreamOptionsPtr<TPluginsCache> CacheTest::LoadCache()
{
    auto cache = CreateStreamOptions<TPluginsCache>();
    cache->Hooks.ExpandFileName = ExpandMacros;
    return cache;
}

bool CacheTest::CacheValueExists()
{
    TRegKey key;
    return OpenSettingsKey(key) && RegValueExists(key, L"Cache");
}
