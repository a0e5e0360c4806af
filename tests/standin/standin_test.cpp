// The stand-in installation: what the generator lays out is what the
// program will read, in the real (Wine) registry and file system.
#include "standin/layout.h"

#include <gtest/gtest.h>

#include "support/bitness.h"
#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace standin;

// GetTempPathW ends its path with a backslash, so none is added before "standin-test". Each name
// gives a folder below that shared parent; an empty name gives the parent itself, which the
// package tests use to remove it.
std::wstring TestRoot(const wchar_t* name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"standin-test\\" + name;
}

InstallOptions At(const wchar_t* name)
{
    InstallOptions options;
    options.RootDir = TestRoot(name);
    return options;
}

bool FileExists(const std::wstring& path)
{
    // Any attributes count, so folders pass as well as files. The checks for removed folders and
    // for the temporary folder rely on this.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The view flag is added to the access rights: KEY_WOW64_64KEY selects the 64-bit registry view,
// and 0 keeps the view of the process itself.
bool KeyExists(HKEY root, const std::wstring& path, REGSAM view = 0)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring ReadValue(HKEY root, const std::wstring& path, const std::wstring& name,
                       REGSAM view = 0)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return L"<none>";
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? data : L"<none>";
}

// Counts the values of this key alone, not those of its sub-keys. A key that cannot be opened
// counts as 0, so a caller can add up lists that may not exist.
DWORD ValueCount(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return values;
}

std::wstring ResourceDescription(const std::wstring& path)
{
    // Loaded as a data file, the package is mapped for its resources only: its entry point does
    // not run and its imports are not loaded.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return L"<no module>";
    std::wstring text = L"<no resource>";
    if (HRSRC resource = FindResourceW(module, L"DESCRIPTION", RT_RCDATA)) {
        // The text is copied here because the resource memory goes away with FreeLibrary. For "Own
        // text", 8 characters and the null must make a resource of exactly 18 bytes.
        text = static_cast<const wchar_t*>(LockResource(LoadResource(module, resource)));
        // Exactly the text and its terminating null, as in a real package.
        if (SizeofResource(module, resource) != (text.size() + 1) * sizeof(wchar_t))
            text = L"<size " + std::to_wstring(SizeofResource(module, resource)) + L">";
    }
    FreeLibrary(module);
    return text;
}

struct VersionInfo {
    // This default stays when the file has no version resource or no such string. The other two
    // fields stay empty in that case.
    std::wstring FileDescription = L"<no version>";
    std::wstring Version;       // fixed file information
    std::wstring VersionString; // "FileVersion"
};

VersionInfo ReadVersionInfo(const std::wstring& path)
{
    VersionInfo info;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return info;
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return info;
    // VerQueryValueW hands out pointers into block, so each text is copied into info before block
    // is destroyed. The string queries name one fixed language and code page block; strings stored
    // under another one would not be found.
    wchar_t* text = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\StringFileInfo\\040904E4\\FileDescription",
                       reinterpret_cast<void**>(&text), &length))
        info.FileDescription = length == wcslen(text) + 1 ? text : L"<length mismatch>";
    if (VerQueryValueW(block.data(), L"\\StringFileInfo\\040904E4\\FileVersion",
                       reinterpret_cast<void**>(&text), &length))
        info.VersionString = text;
    VS_FIXEDFILEINFO* fixed = nullptr;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
        wchar_t version[64];
        swprintf(version, 64, L"%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                 LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                 LOWORD(fixed->dwFileVersionLS));
        info.Version = version;
    }
    return info;
}

// ------------------------------------------------------------------ registry

TEST(StandinLayout, InstallationKeyRootDirPersonalitiesAndBdsExe)
{
    InstallOptions options;
    options.RootDir = TestRoot(L"basic\\20.0\\"); // a final delimiter is dropped
    options.CBuilder = false;
    {
        // The inner block ends the installation's life before the checks below it, which must find
        // the key and the folders gone.
        Installation installation(options);
        ASSERT_TRUE(installation.Ok());
        EXPECT_EQ(installation.RootDir(), TestRoot(L"basic\\20.0"));
        EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, StudioKeyPath, L"RootDir"), installation.RootDir());
        const std::wstring personalities = std::wstring(StudioKeyPath) + L"\\Personalities";
        // Only the presence of the value matters here, not its data. The BCB value must be absent
        // because CBuilder was switched off above.
        EXPECT_NE(ReadValue(HKEY_CURRENT_USER, personalities, L"Delphi.Win32"), L"<none>");
        EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, personalities, L"BCB"), L"<none>");
        EXPECT_TRUE(FileExists(installation.BinDir() + L"\\bds.exe"));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, PluginListPath(PluginList::KnownPackages)));
    }
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, StudioKeyPath));
    // Folders made for it go too, the temporary folder stays.
    EXPECT_FALSE(FileExists(TestRoot(L"basic")));
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    EXPECT_TRUE(FileExists(temp));
}

struct LeftOut {
    const char* Name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. The
    // flags after it say which pieces must still be present; without the key, RootDir and
    // Personalities are absent too, since both live in it.
    void (*Apply)(InstallOptions&);
    bool Key, RootDir, Personalities, Bds;
};

TEST(StandinLayout, PiecesCanBeLeftOut)
{
    const LeftOut cases[] = {
        {"no key", [](InstallOptions& o) { o.StudioKey = false; }, false, false, false, true},
        {"no RootDir", [](InstallOptions& o) { o.RootDirValue = false; }, true, false, true, true},
        {"no bds.exe", [](InstallOptions& o) { o.BdsExe = false; }, true, true, true, false},
        {"no personalities", [](InstallOptions& o) { o.PersonalitiesKey = false; }, true, true, false, true},
    };
    for (const LeftOut& item : cases) {
        SCOPED_TRACE(item.Name);
        InstallOptions options;
        options.RootDir = TestRoot(L"leftout");
        item.Apply(options);
        // The installation is destroyed at the end of each round, so the next case can use the
        // same folder and the same registry keys without finding leftovers.
        Installation installation(options);
        ASSERT_TRUE(installation.Ok());
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, StudioKeyPath), item.Key);
        EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, StudioKeyPath, L"RootDir") != L"<none>", item.RootDir);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, std::wstring(StudioKeyPath) + L"\\Personalities"),
                  item.Personalities);
        EXPECT_EQ(FileExists(installation.BinDir() + L"\\bds.exe"), item.Bds);
    }
}

// The 32-bit program's machine keys are the 32-bit view: Wow6432Node for 64-bit tools.
TEST(StandinLayout, EntriesGoToTheGivenHiveListAndPersonality)
{
    Installation installation(At(L"entries"));
    ASSERT_TRUE(installation.Ok());
    // The same file is entered for the user and the machine with different data, so a mix-up of
    // the hives would show in the reads below.
    ASSERT_TRUE(AddEntry(Hive::User, PluginList::KnownPackages, L"", L"C:\\x\\a.bpl", L"A user"));
    ASSERT_TRUE(AddEntry(Hive::Machine, PluginList::KnownPackages, CBuilderSubKey, L"C:\\x\\a.bpl",
                         L"A machine"));
    // For experts the value name is the expert's name and the data is the file, the reverse of
    // packages, where the file is the name and the description is the data.
    ASSERT_TRUE(AddEntry(Hive::User, PluginList::DisabledExperts, L"", L"Wizard", L"C:\\x\\w.dll"));

    const std::wstring known = std::wstring(StudioKeyPath) + L"\\Known Packages";
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, known, L"C:\\x\\a.bpl"), L"A user");
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, known + L"\\CBuilder", L"C:\\x\\a.bpl"), L"A machine");
    // With KEY_WOW64_64KEY the path is taken as written and not redirected for a 32-bit process,
    // so this finds the place where the machine entry really lies.
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE,
                        testsupport::MachineSoftwareIn64BitView() + L"\\Embarcadero\\BDS\\20.0\\Known Packages\\CBuilder",
                        L"C:\\x\\a.bpl", KEY_WOW64_64KEY),
              L"A machine");
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, std::wstring(StudioKeyPath) + L"\\Disabled Experts",
                        L"Wizard"),
              L"C:\\x\\w.dll");
    std::wstring data;
    EXPECT_TRUE(ReadEntry(Hive::Machine, PluginList::KnownPackages, CBuilderSubKey, L"C:\\x\\a.bpl", data));
    EXPECT_EQ(data, L"A machine");
    // Removed while the installation object still lives, so that the check can stand in this test.
    // The machine key came only with the entry added above, and it has to go as well.
    EXPECT_TRUE(RemoveLayout(installation.Get()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, StudioKeyPath));
}

TEST(StandinLayout, RealisticInstallationForUserAndMachine)
{
    InstallOptions options;
    options.RootDir = TestRoot(L"realistic\\20.0");
    options.Realistic = true;
    Installation installation(options);
    ASSERT_TRUE(installation.Ok());
    EXPECT_GT(installation.Get().Files, 320);

    // The IDE's own packages, named as 10.3 names them: in Bin, listed with
    // macros and personality sub-keys.
    EXPECT_EQ(ResourceDescription(installation.BinDir() + L"\\dclstd260.bpl"),
              L"dclstd package (from file)");
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, PluginListPath(PluginList::KnownPackages),
                        L"$(BDSBIN)\\dclstd260.bpl"),
              L"Embarcadero Standard Components");
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, PluginListPath(PluginList::KnownIDEPackages, DelphiSubKey),
                        L"$(BDS)\\Bin\\delphide260.bpl"),
              L"Delphi IDE");
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, PluginListPath(PluginList::KnownIDEPackages),
                        L"$(BDS)\\Bin\\GuidedTour260.bpl"),
              L"__Guided Tour");

    // The same third-party file for the user and the machine; some missing on disk.
    const std::wstring grid = installation.ThirdPartyDir() + L"\\Acme\\Bpl\\dclAcmeGrid260.bpl";
    EXPECT_TRUE(FileExists(grid));
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, PluginListPath(PluginList::KnownPackages), grid),
              L"Acme Grid Components");
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, PluginListPath(PluginList::KnownPackages), grid),
              L"Acme Grid Components");
    const std::wstring missing = installation.ThirdPartyDir() + L"\\Formatter\\FormatterPlus.dll";
    EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, PluginListPath(PluginList::Experts), L"Code Formatter Plus"),
              missing);
    EXPECT_FALSE(FileExists(missing));
    for (PluginList list : AllPluginLists) {
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, PluginListPath(list)));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, PluginListPath(list)));
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, PluginListPath(PluginList::KnownIDEPackages, CBuilderSubKey)));
    EXPECT_TRUE(FileExists(installation.BinDir() + L"\\rtl260.bpl"));
    EXPECT_FALSE(FileExists(installation.BinDir() + L"\\rtl240.bpl"));
}

TEST(StandinLayout, ExtraEntriesScaleOverAllLists)
{
    InstallOptions options;
    options.RootDir = TestRoot(L"scale\\20.0");
    options.ExtraEntries = 200;
    Installation installation(options);
    ASSERT_TRUE(installation.Ok());
    EXPECT_EQ(installation.Get().Entries, 200);
    // There are fewer files than entries, so not every entry brings a file of its own.
    EXPECT_EQ(installation.Get().Files, 180);
    // The sum runs over both hives, all lists and three personalities. Combinations without a key
    // add 0, and no entry is counted twice because ValueCount leaves out sub-keys.
    DWORD total = 0;
    for (Hive hive : {Hive::User, Hive::Machine})
        for (PluginList list : AllPluginLists)
            for (const wchar_t* personality : {L"", DelphiSubKey, CBuilderSubKey})
                total += ValueCount(HiveRoot(hive), PluginListPath(list, personality));
    EXPECT_EQ(total, 200u);
}

// ------------------------------------------------------------- package files

TEST(StandinPackages, VariantsCarryTheirResources)
{
    struct Case {
        PackageVariant Variant;
        const wchar_t* Description;
        const wchar_t* FileDescription;
    };
    // An empty description differs from a missing one: the resource is there and holds only the
    // null, 2 bytes, so it reads as empty text and not as "<no resource>".
    const Case cases[] = {
        {PackageVariant::Full, L"Own text", L"Own file text"},
        {PackageVariant::NoDescription, L"<no resource>", L"Own file text"},
        {PackageVariant::EmptyDescription, L"", L"Own file text"},
        {PackageVariant::NoVersion, L"Own text", L"<no version>"},
    };
    const std::wstring folder = TestRoot(L"packages");
    int index = 0;
    for (const Case& item : cases) {
        // The trace takes the index before the path raises it, so both name the same case: trace 2
        // belongs to p2.bpl.
        SCOPED_TRACE(index);
        const std::wstring path = folder + L"\\p" + std::to_wstring(index++) + L".bpl";
        ASSERT_TRUE(WritePackageFile(path, {item.Variant, L"Own text", L"Own file text", {7, 8, 9, 10}}));
        EXPECT_EQ(ResourceDescription(path), item.Description);
        VersionInfo info = ReadVersionInfo(path);
        EXPECT_EQ(info.FileDescription, item.FileDescription);
        // Without a version resource ReadVersionInfo returns early and leaves both version texts
        // empty, so there is nothing to compare.
        if (item.Variant != PackageVariant::NoVersion) {
            EXPECT_EQ(info.Version, L"7.8.9.10");
            EXPECT_EQ(info.VersionString, L"7.8.9.10");
        }
        DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
    // RemoveDirectoryW removes only empty folders, so the shared parent stays as long as another
    // test still has something in it. The result is not checked for that reason.
    RemoveDirectoryW(TestRoot(L"").c_str());
}

TEST(StandinPackages, DefaultsAndLongDescriptions)
{
    const std::wstring folder = TestRoot(L"long");
    const std::wstring plain = folder + L"\\plain.dll";
    const std::wstring longer = folder + L"\\long.bpl";
    // With its null this text makes a resource of 1202 bytes. ResourceDescription checks that size
    // too, so a cut or padded text would fail.
    const std::wstring text(600, L'x');
    ASSERT_TRUE(WritePackageFile(plain));
    // Only the description is set; the file description must keep its default, which is checked
    // below.
    PackageFile file;
    file.Description = text;
    ASSERT_TRUE(WritePackageFile(longer, file));
    EXPECT_EQ(ResourceDescription(plain), L"Stand-in package");
    EXPECT_EQ(ReadVersionInfo(plain).FileDescription, L"Stand-in package file");
    EXPECT_EQ(ReadVersionInfo(plain).Version, L"1.0.0.0");
    EXPECT_EQ(ResourceDescription(longer), text);
    EXPECT_EQ(ReadVersionInfo(longer).FileDescription, L"Stand-in package file");
    DeleteFileW(plain.c_str());
    DeleteFileW(longer.c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(TestRoot(L"").c_str());
}

// --------------------------------------------------------------- tweak files

TEST(StandinTweaks, SixFilesWithExactVersionSizeAndBytes)
{
    InstallOptions options;
    options.RootDir = TestRoot(L"tweaks\\20.0");
    options.TweakFiles = true;
    Installation installation(options);
    ASSERT_TRUE(installation.Ok());
    for (const TweakFileInfo& file : TweakFiles) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(file.FileName)));
        // Named as 10.3 ships them (coreide260.bpl), else as in the catalogue.
        const std::wstring path = installation.BinDir() + L"\\" + WithPackageSuffix(file.FileName, L"260");
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileSize(handle, nullptr), file.Size);
        for (const TweakSpot& spot : TweakSpots) {
            if (std::wstring(spot.FileName) != file.FileName)
                continue;
            unsigned char bytes[4] = {};
            DWORD read = 0;
            SetFilePointer(handle, static_cast<LONG>(spot.Offset), nullptr, FILE_BEGIN);
            ASSERT_TRUE(ReadFile(handle, bytes, 4, &read, nullptr));
            EXPECT_EQ(read, 4u);
            EXPECT_EQ(0, memcmp(bytes, spot.OldBytes, 4)) << "offset " << spot.Offset;
        }
        CloseHandle(handle);
        // Read after the bytes were written: the version resource is intact.
        EXPECT_EQ(ReadVersionInfo(path).Version, file.Version);
        EXPECT_EQ(ReadVersionInfo(path).VersionString, file.Version);
    }
}

// ------------------------------------------------------------------- bds.exe

struct FoundWindow {
    // The caller fills in ProcessId for the callback to compare with. Window stays null until a
    // match is found, which is what the waiting loop tests.
    DWORD ProcessId;
    HWND Window;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM lParam)
{
    auto* found = reinterpret_cast<FoundWindow*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    // Both process and class must match, so a window of the same class in another process is not
    // taken, nor another window of this one.
    if (processId == found->ProcessId && std::wstring(className) == L"TAppBuilder") {
        found->Window = window;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

TEST(StandinBds, OpensTheIdeWindowRecordsItsStartAndEndsOnClose)
{
    Installation installation(At(L"bds\\20.0"));
    ASSERT_TRUE(installation.Ok());
    const std::wstring exe = installation.BinDir() + L"\\bds.exe";
    // The file name holds a space and stands in quotes, so the comparison at the end shows whether
    // the start was recorded with its quoting intact. CreateProcessW needs a writable buffer,
    // hence the string that is not const.
    std::wstring commandLine = L"\"" + exe + L"\" -pDelphi \"C:\\some file.dproj\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               installation.BinDir().c_str(), &startup, &process));
    WaitForInputIdle(process.hProcess, 10000);
    FoundWindow found = {process.dwProcessId, nullptr};
    // The window may appear later than the first idle moment, so it is polled for: 200 attempts
    // with 50 ms between them give it about 10 seconds.
    for (int attempt = 0; attempt < 200 && !found.Window; ++attempt) {
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&found));
        if (!found.Window)
            Sleep(50);
    }
    ASSERT_NE(found.Window, nullptr);
    // The window must be its own root, that is a top-level window and no child.
    EXPECT_EQ(GetAncestor(found.Window, GA_ROOT), found.Window);
    EXPECT_EQ(FindWindowW(L"TAppBuilder", nullptr) != nullptr, true);

    // Posted and not sent, so the test does not wait inside the other process's message handling;
    // the wait on the process handle below sees the end.
    PostMessageW(found.Window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query cannot pass for the expected 0.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // Read after the process has ended, so nothing can still be writing to the record. Exactly one
    // start must be there, with the command line and the folder given to CreateProcessW.
    std::vector<BdsStart> starts = ReadBdsStarts(installation.BinDir());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].CommandLine, commandLine);
    EXPECT_EQ(starts[0].CurrentDir, installation.BinDir());
}

} // namespace
