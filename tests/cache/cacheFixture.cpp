#include "cacheFixture.h"

#include "common/unitUtils.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitStudio.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

namespace {

void DeleteCacheValue()
{
    TRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyName, 0, KEY_SET_VALUE, key.Put()) == ERROR_SUCCESS)
        RegDeleteValueW(key, L"Cache");
}

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, buffer);
    return std::wstring(buffer) + L"vorlane-cache-" + std::to_wstring(GetCurrentProcessId());
}

void RemoveTree(const std::wstring& Folder)
{
    std::wstring from = Folder;
    from.push_back(L'\0'); // the list of paths ends with an empty one
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

} // namespace

void CacheTest::SetUp()
{
    FSavedEnvironment = {StudioRootDir, StudioBinDir, StudioCommonDir, ProgramFilesFolder};
    FRoot = TempFolder();
    RemoveTree(FRoot);
    ASSERT_TRUE(CreateDirectoryW(FRoot.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((FRoot + L"\\Bin").c_str(), nullptr));
    StudioRootDir = FRoot;
    StudioBinDir = FRoot + L"\\Bin";
    StudioCommonDir = FRoot + L"\\Common";
    ProgramFilesFolder = L"C:\\Program Files (x86)";
    DeleteCacheValue();
    FOptions = std::make_unique<testsupport::TTestOptions>();
}

void CacheTest::TearDown()
{
    FOptions.reset();
    DeleteCacheValue();
    RemoveTree(FRoot);
    StudioRootDir = FSavedEnvironment[0];
    StudioBinDir = FSavedEnvironment[1];
    StudioCommonDir = FSavedEnvironment[2];
    ProgramFilesFolder = FSavedEnvironment[3];
}

void CacheTest::MakeFile(const std::wstring& Path, std::size_t Size)
{
    const HANDLE file = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::vector<char> filler(Size, 'x');
    DWORD written = 0;
    const BOOL ok = WriteFile(file, filler.data(), static_cast<DWORD>(filler.size()), &written, nullptr);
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
    return CreateStreamOptions<TPluginsCache>();
}

bool CacheTest::CacheValueExists()
{
    TRegKey key;
    return OpenSettingsKey(key) && RegValueExists(key, L"Cache");
}
