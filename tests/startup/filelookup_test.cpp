// Looking many files up at once must answer exactly as asking the system for
// each file does, whether a folder listing or the system answers.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/unitFileLookup.h"
#include "helpers.h"

using namespace startuptest;

namespace {

// Enough files in one folder for it to be listed.
constexpr int ListedFolderFiles = 40;

std::wstring Describe(const TFileData& Data)
{
    if (!Data)
        return L"missing";
    return L"attributes " + std::to_wstring(Data->dwFileAttributes) + L", size " +
           std::to_wstring(Data->nFileSizeLow) + L", written " + std::to_wstring(Data->ftLastWriteTime.dwLowDateTime) +
           L":" + std::to_wstring(Data->ftLastWriteTime.dwHighDateTime);
}

TFolderListings ListCrowdedFolders(const std::vector<std::wstring>& Paths)
{
    TCrowdedFolders folders;
    for (const std::wstring& path : Paths)
        folders.Add(path);
    return folders.List();
}

void ExpectAnswersOfTheSystem(const std::vector<std::wstring>& Paths, const std::vector<TFileData>& Answers)
{
    ASSERT_EQ(Answers.size(), Paths.size());
    for (std::size_t index = 0; index < Paths.size(); ++index) {
        WIN32_FILE_ATTRIBUTE_DATA system{};
        const bool exists = GetFileAttributesExW(Paths[index].c_str(), GetFileExInfoStandard, &system) != 0;
        EXPECT_EQ(Describe(Answers[index]), Describe(exists ? TFileData(system) : TFileData())) << Paths[index];
    }
}

// At once; and as a load does it, from listings made ahead, in two batches
// that share them, the second with too few paths of a folder to list it.
void ExpectSameAsTheSystem(const std::vector<std::wstring>& Paths)
{
    ExpectAnswersOfTheSystem(Paths, LookUpFiles(Paths));
    TFolderListings kept = ListCrowdedFolders(Paths);
    const std::size_t half = Paths.size() - Paths.size() / 8;
    const std::vector<std::wstring> first(Paths.begin(), Paths.begin() + std::ptrdiff_t(half));
    const std::vector<std::wstring> second(Paths.begin() + std::ptrdiff_t(half), Paths.end());
    std::vector<TFileData> answers = LookUpFiles(first, &kept);
    const std::vector<TFileData> more = LookUpFiles(second, &kept);
    answers.insert(answers.end(), more.begin(), more.end());
    ExpectAnswersOfTheSystem(Paths, answers);
}

} // namespace

TEST(FileLookup, AnswersAsTheSystemDoesForEveryKindOfName)
{
    TTempFolder folder;
    for (int index = 0; index < ListedFolderFiles; ++index)
        WriteTextFile(folder.File(L"Package" + std::to_wstring(index) + L".bpl"), std::string(index, 'x'));
    WriteTextFile(folder.File(L"\u00C4rger.bpl"), "not ascii");
    WriteTextFile(folder.File(L"A long package name.bpl"), "short alias");
    MakeFolder(folder.File(L"Sub"));
    wchar_t shortName[MAX_PATH] = {};
    GetShortPathNameW(folder.File(L"A long package name.bpl").c_str(), shortName, MAX_PATH);

    std::vector<std::wstring> paths;
    for (int index = 0; index < ListedFolderFiles; index += 2) {
        paths.push_back(folder.File(L"Package" + std::to_wstring(index) + L".bpl"));
        paths.push_back(folder.File(L"PACKAGE" + std::to_wstring(index + 1) + L".BPL")); // other case
        paths.push_back(folder.File(L"Missing" + std::to_wstring(index) + L".bpl"));
    }
    const std::wstring forward = folder.Path() + L"/Package3.bpl";
    paths.insert(paths.end(), {
        folder.File(L"\u00E4rger.bpl"),             // other case beyond ASCII
        folder.File(L"\u00E4rgerlich.bpl"),         // missing beyond ASCII
        folder.File(L"Sub"),                        // a folder
        folder.File(L"Package4.bpl."),              // the system drops the trailing dot
        folder.File(L"Package*.bpl"),               // a wildcard names no file
        std::wstring(shortName),                    // a short alias
        forward,                                    // the other delimiter
        folder.File(L"Gone\\Package1.bpl"),         // a folder that is not there
        L"Package1.bpl",                            // no folder at all
        L"",
    });
    ExpectSameAsTheSystem(paths);
}

TEST(FileLookup, ListsAheadOnlyTheFoldersOfManyPaths)
{
    TTempFolder folder;
    MakeFolder(folder.File(L"Many"));
    MakeFolder(folder.File(L"Few"));
    std::vector<std::wstring> paths;
    for (int index = 0; index < ListedFolderFiles; ++index)
        paths.push_back(folder.File(L"Many\\Package" + std::to_wstring(index) + L".bpl"));
    paths.push_back(folder.File(L"many\\Other.bpl")); // the same folder in other case
    paths.push_back(folder.File(L"Few\\Package.bpl"));
    const TFolderListings listings = ListCrowdedFolders(paths);
    ASSERT_EQ(listings.size(), 1u);
    EXPECT_TRUE(listings.begin()->second.Listed);
}

// A listing made ahead stands only while its folder is as it was listed.
TEST(FileLookup, ListingsOfFoldersChangedSinceAreDropped)
{
    TTempFolder folder;
    std::vector<std::wstring> paths;
    for (int index = 0; index < ListedFolderFiles; ++index) {
        paths.push_back(folder.File(L"Package" + std::to_wstring(index) + L".bpl"));
        WriteTextFile(paths.back(), "package");
    }
    const auto setFolderWritten = [&](WORD Year) {
        const HANDLE handle = CreateFileW(folder.Path().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        const SYSTEMTIME system{Year, 1, 0, 1, 12, 0, 0, 0};
        FILETIME time{};
        SystemTimeToFileTime(&system, &time);
        EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
        CloseHandle(handle);
    };

    TFolderListings justChanged = ListCrowdedFolders(paths);
    DropChangedListings(justChanged);
    EXPECT_TRUE(justChanged.empty()) << "a folder written a moment before its listing may change unseen";

    setFolderWritten(2020);
    TFolderListings listings = ListCrowdedFolders(paths);
    DropChangedListings(listings);
    EXPECT_EQ(listings.size(), 1u);
    WriteTextFile(folder.File(L"Added.bpl"), "added since");
    setFolderWritten(2021); // as a coarse clock might stamp it
    DropChangedListings(listings);
    EXPECT_TRUE(listings.empty());
}

TEST(FileLookup, AnswersForAMissingFolderAndAFolderOfFewFiles)
{
    TTempFolder folder;
    std::vector<std::wstring> paths;
    for (int index = 0; index < ListedFolderFiles; ++index)
        paths.push_back(folder.File(L"Gone\\Package" + std::to_wstring(index) + L".bpl"));
    WriteTextFile(folder.File(L"Few.bpl"), "few");
    paths.push_back(folder.File(L"Few.bpl")); // a folder with too few files to list
    ExpectSameAsTheSystem(paths);
}
