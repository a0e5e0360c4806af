/*
 * Starts a program as a child process with its output captured in files, and turns registry lists
 * into maps that a test can compare whole. SetUp lays out the installation in a scratch folder,
 * RunProgram works in that folder and fills a TRun, and TearDown takes it all down again. Tests
 * plant entries through the Add functions and see the outcome through ListsBelow, whose keys leave
 * out the root so that dumps of different places compare alike.
 */
#include "cliFixture.h"

#include "common/unitHandles.h"
#include "support/standinProcesses.h"
#include "support/studioScratch.h"

namespace {

constexpr DWORD Patience = 60000; // ms; only a hang comes near it

// These names also open each dump key, so an entry that moves from a Known to a Disabled list
// changes its key in the map.
const wchar_t* const ListNames[] = {L"Known IDE Packages", L"Disabled IDE Packages", L"Known Packages",
                                    L"Disabled Packages",  L"Experts",               L"Disabled Experts"};

// The handle must be inheritable or the child could not write to it; CREATE_ALWAYS drops what an
// earlier run in the same test left.
TOwnedFile InheritableFile(const std::wstring& Path)
{
    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
    return TOwnedFile(CreateFileW(Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A key that cannot be opened adds nothing, so a missing list and an empty one give the same dump.
// Path is where to read, Shown the shortened form for the map, both growing by one name per level:
// "Known Packages" becomes "Known Packages\Delphi".
void DumpKey(HKEY Root, const std::wstring& Path, const std::wstring& Shown, TKeyDump& Dump)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root, Path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    wchar_t name[512];
    wchar_t data[2048];
    for (DWORD index = 0;; ++index) {
        // The call overwrites both lengths, so they are set anew for each index; nameLength counts
        // characters, size counts bytes.
        DWORD nameLength = 512;
        DWORD size = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // Stored string data usually counts its closing null; going through c_str() ends the text
        // there, so it equals a plain literal.
        if (result == ERROR_SUCCESS)
            Dump[Shown + L"|" + std::wstring(name, nameLength)] =
                std::wstring(data, size / sizeof(wchar_t)).c_str();
    }
    // The names are gathered first so that the key is closed before the recursion opens the next
    // one.
    std::vector<std::wstring> subKeys;
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = 512;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subKeys.emplace_back(name, nameLength);
    }
    RegCloseKey(key);
    for (const std::wstring& sub : subKeys)
        DumpKey(Root, Path + L"\\" + sub, Shown + L"\\" + sub, Dump);
}

} // namespace

// "a\r\n" gives one line, since start lands on 3, the text's size; "a\r\n\r\nb" gives "a", an
// empty line and "b".
std::vector<std::wstring> Lines(const std::wstring& Text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < Text.size()) {
        std::size_t end = Text.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = Text.size();
        lines.push_back(Text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::wstring ReadUtf8File(const std::wstring& Path)
{
    const TOwnedFile file(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return {};
    std::string bytes(GetFileSize(file.Get(), nullptr), '\0');
    DWORD read = 0;
    ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    if (bytes.empty())
        return {};
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so the byte count is room enough; the
    // surplus is cut off afterwards.
    std::wstring text(bytes.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                           static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void CliTest::SetUp()
{
    FScratch = testsupport::ScratchFolder(L"cli");
    standin::InstallOptions options;
    options.Environments = {ClientEnvironment};
    FInstallation = testsupport::LayOutScratchInstallation(FScratch, options);
    ASSERT_TRUE(FInstallation->Ok());
}

// The scratch folder goes last, after the installation laid out in it has been released.
void CliTest::TearDown()
{
    FInstallation.reset();
    testsupport::ClearPluginLists();
    standin::RemoveEnvironment(ClientEnvironment);
    testsupport::RemoveTree(FScratch);
}

std::wstring CliTest::ProductPath()
{
    return testsupport::ProductExePath();
}

// Swaps the last four characters, so the path must end in an extension such as ".exe".
std::wstring CliTest::ConsolePath()
{
    std::wstring path = testsupport::ProductExePath();
    path.replace(path.size() - 4, 4, L".com");
    return path;
}

TRun CliTest::RunProgram(const std::wstring& Program, const std::wstring& Arguments)
{
    TRun run;
    const std::wstring outPath = FScratch + L"\\out.txt";
    const std::wstring errPath = FScratch + L"\\err.txt";
    {
        // This block closes the parent's handles before the files are read back.
        const TOwnedFile out = InheritableFile(outPath);
        const TOwnedFile err = InheritableFile(errPath);
        EXPECT_TRUE(out && err);
        if (!out || !err)
            return run;
        // CreateProcessW may write into its command line, so it needs a buffer of its own.
        std::wstring commandLine = L"\"" + Program + L"\" " + Arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out.Get();
        startup.hStdError = err.Get();
        PROCESS_INFORMATION info{};
        // TRUE passes the two file handles on; the scratch folder as working directory is where a
        // bare "lists.vorpl" ends up.
        if (!CreateProcessW(Program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            FScratch.c_str(), &startup, &info)) {
            ADD_FAILURE() << "cannot start the program";
            return run;
        }
        const TOwnedKernelHandle process(info.hProcess);
        CloseHandle(info.hThread);
        // The handle is only lent: it is closed at the end of this block.
        if (WhileRunning)
            WhileRunning(process);
        if (WaitForSingleObject(process, Patience) != WAIT_OBJECT_0) {
            TerminateProcess(process, 99);
            ADD_FAILURE() << "the program did not end";
        }
        GetExitCodeProcess(process, &run.ExitCode);
    }
    run.Out = ReadUtf8File(outPath);
    run.Err = ReadUtf8File(errPath);
    return run;
}

// A failed ASSERT leaves only this helper; the test that called it goes on, marked as failed.
void CliTest::AddUser(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                      const std::wstring& Data)
{
    ASSERT_TRUE(standin::AddEntry(standin::Hive::User, List, Personality, Name, Data));
}

void CliTest::AddMachine(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                         const std::wstring& Data)
{
    ASSERT_TRUE(standin::AddEntry(standin::Hive::Machine, List, Personality, Name, Data));
}

void CliTest::AddClient(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                        const std::wstring& Data)
{
    ASSERT_TRUE(standin::AddEnvironmentEntry(ClientEnvironment, List, Personality, Name, Data));
}

TKeyDump CliTest::UserLists(const std::wstring& EnvironmentKey)
{
    return ListsBelow(HKEY_CURRENT_USER, EnvironmentKey);
}

TKeyDump CliTest::ListsBelow(HKEY Root, const std::wstring& Path)
{
    TKeyDump dump;
    for (const wchar_t* list : ListNames)
        DumpKey(Root, Path + L"\\" + list, list, dump);
    return dump;
}
