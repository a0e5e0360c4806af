#include "backups/unitElevationFolder.h"

#include "backups/unitBackups.h"
#include "backups/unitMachinePlanFormat.h"
#include "common/unitFiles.h"
#include "common/unitText.h"
#include "common/unitUtils.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <winternl.h>

namespace {

// ---- Who the user is -------------------------------------------------------------

using TSid = std::vector<BYTE>;

TSid TokenUserSid(HANDLE Token)
{
    DWORD size = 0;
    GetTokenInformation(Token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(Token, TokenUser, buffer.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return TSid(bytes, bytes + GetLengthSid(sid));
}

std::wstring SidText(const TSid& Sid)
{
    wchar_t* text = nullptr;
    if (Sid.empty() || !ConvertSidToStringSidW(const_cast<BYTE*>(Sid.data()), &text))
        return {};
    std::wstring result(text);
    LocalFree(text);
    return result;
}

bool SameSid(PSID Sid, const TSid& Other)
{
    return Sid && !Other.empty() && IsValidSid(Sid) && EqualSid(Sid, const_cast<BYTE*>(Other.data()));
}

HANDLE OpenProcessToQuery(DWORD ProcessId, DWORD Extra = 0)
{
    // The limited right is Vista's; XP knows only the full one.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | Extra, FALSE, ProcessId);
    if (!process)
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | Extra, FALSE, ProcessId);
    return process;
}

// The process that started this one, while it still runs (a process id
// that came free and was given again belongs to a younger process).
TOwnedKernelHandle ParentProcess()
{
    using TQuery = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = SystemFunction<TQuery>(L"ntdll.dll", "NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION information{};
    ULONG length = 0;
    if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &information, sizeof information, &length) != 0 ||
        information.InheritedFromUniqueProcessId == 0)
        return {};
    TOwnedKernelHandle parent(OpenProcessToQuery(static_cast<DWORD>(information.InheritedFromUniqueProcessId)));
    const ULONGLONG created = parent ? ProcessCreationTime(parent) : 0;
    if (created == 0 || created > ProcessCreationTime(GetCurrentProcess()))
        return {};
    return parent;
}

// The user who asked for the copy: the one the starting process runs as
// (under UAC the copy may run as another administrator), else this one.
struct TCaller {
    TSid Sid;
    std::wstring LocalFolder;
};

bool FindCaller(TCaller& Caller)
{
    HANDLE token = nullptr;
    const TOwnedKernelHandle parent = ParentProcess();
    const bool ofParent = parent && OpenProcessToken(parent, TOKEN_QUERY | TOKEN_IMPERSONATE, &token);
    if (!ofParent && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const TOwnedKernelHandle owned(token);
    Caller.Sid = TokenUserSid(owned);
    wchar_t folder[MAX_PATH + 1] = {};
    // Another user's folders are found through that user's token.
    if (Caller.Sid.empty() || FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, ofParent ? owned.Get() : nullptr,
                                                      SHGFP_TYPE_CURRENT, folder)))
        return false;
    Caller.LocalFolder = ExcludeTrailingDelimiter(folder);
    return !Caller.LocalFolder.empty();
}

// ---- The folder as it was made -----------------------------------------------------

// Full access, inherited by the plan and the result, for the user, the
// administrators and the system; nothing from the parent folder.
std::wstring FolderSecurity(const std::wstring& Sid)
{
    return L"O:" + Sid + L"D:P(A;OICI;FA;;;" + Sid + L")(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
}

bool CreatePrivateFolder(const std::wstring& Folder, const std::wstring& Sid)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(FolderSecurity(Sid).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool created = CreateDirectoryW(Folder.c_str(), &attributes) != FALSE;
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return created;
}

TSid WellKnownSid(WELL_KNOWN_SID_TYPE Type)
{
    TSid sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!CreateWellKnownSid(Type, nullptr, sid.data(), &size))
        return {};
    sid.resize(size);
    return sid;
}

// Each entry one of those the folder was made with, none inherited, the
// user's among them. (Some systems keep the entries but not the mark that
// the DACL is protected, or drop the administrators' entry.)
bool MadeDacl(PACL Dacl, const TSid& User)
{
    if (!Dacl)
        return false;
    const TSid administrators = WellKnownSid(WinBuiltinAdministratorsSid);
    const TSid system = WellKnownSid(WinLocalSystemSid);
    bool user = false;
    for (DWORD index = 0; index < Dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(Dacl, index, &entry))
            return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
            allowed->Header.AceFlags != (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) || allowed->Mask != FILE_ALL_ACCESS)
            return false;
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        const bool isUser = SameSid(sid, User);
        if (!isUser && !SameSid(sid, administrators) && !SameSid(sid, system))
            return false;
        user = user || isUser;
    }
    return user;
}

bool MadeSecurity(HANDLE Folder, const TSid& User)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(Folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool made = SameSid(owner, User) && MadeDacl(dacl, User);
    LocalFree(descriptor);
    return made;
}

// ---- Files relative to the folder ------------------------------------------------

constexpr ULONG FileFsDeviceInformation = 4;
constexpr ULONG RemoteDevice = 0x10; // FILE_REMOTE_DEVICE

struct TDeviceInformation {
    ULONG DeviceType;
    ULONG Characteristics;
};

bool OnRemoteDevice(HANDLE Folder)
{
    using TQuery = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
    const auto query = SystemFunction<TQuery>(L"ntdll.dll", "NtQueryVolumeInformationFile");
    IO_STATUS_BLOCK status{};
    TDeviceInformation device{};
    return !query || query(Folder, &status, &device, sizeof device, FileFsDeviceInformation) != 0 ||
           (device.Characteristics & RemoteDevice) != 0;
}

// A file of the folder by its name alone, opened or created as told.
TOwnedFile OpenInFolder(HANDLE Folder, const wchar_t* Name, ACCESS_MASK Access, ULONG Share, ULONG Disposition)
{
    using TCreate = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG,
                                     ULONG, ULONG, ULONG, PVOID, ULONG);
    const auto create = SystemFunction<TCreate>(L"ntdll.dll", "NtCreateFile");
    if (!create)
        return {};
    std::wstring name(Name);
    UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                        static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, Folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE file = nullptr;
    if (create(&file, Access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, Share, Disposition,
               FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0) != 0)
        return {};
    return TOwnedFile(file);
}

// ---- Names -----------------------------------------------------------------------

// A folder name as Create makes it: digits and hyphens, nothing that a
// path could read otherwise.
bool IsFolderName(const std::wstring& Name)
{
    return !Name.empty() && Name.size() <= 40 &&
           Name.find_first_not_of(L"0123456789-") == std::wstring::npos;
}

std::wstring ElevationBase(const std::wstring& LocalFolder)
{
    return LocalFolder.empty() ? std::wstring() : LocalFolder + ElevationSubFolder;
}

bool IsReparsePoint(DWORD Attributes)
{
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The plan and the result of one folder right below the base, on a drive
// of this machine: "C:\...\Elevation\<name>\plan.vormp".
bool NamesOwnFolder(const std::wstring& Base, const std::wstring& PlanFile, const std::wstring& ResultFile,
                    std::wstring& Folder)
{
    const std::size_t slash = PlanFile.rfind(L'\\');
    if (Base.size() < 3 || Base[1] != L':' || Base[2] != L'\\' || slash == std::wstring::npos)
        return false;
    Folder = PlanFile.substr(0, slash);
    const std::wstring prefix = Base + L"\\";
    return SameFileName(PlanFile, Folder + L"\\" + PlanFileName) &&
           SameFileName(ResultFile, Folder + L"\\" + ResultFileName) && Folder.size() > prefix.size() &&
           SameFileName(Folder.substr(0, prefix.size()), prefix) && IsFolderName(Folder.substr(prefix.size())) &&
           GetDriveTypeW(Base.substr(0, 3).c_str()) != DRIVE_REMOTE;
}

// ---- Leftovers -------------------------------------------------------------------

// Whether the process that made a folder may still be using it: it runs
// and is older than the folder.
bool MakerRunning(const std::wstring& Name, const FILETIME& FolderCreated)
{
    const std::wstring id = Name.substr(0, Name.find(L'-'));
    unsigned long long processId = 0;
    for (const wchar_t digit : id)
        processId = processId * 10 + static_cast<unsigned>(digit - L'0');
    if (id.empty() || id.size() > 10 || processId > 0xFFFFFFFFull)
        return false;
    const TOwnedKernelHandle process(OpenProcessToQuery(static_cast<DWORD>(processId), SYNCHRONIZE));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but not ours to judge
    const ULONGLONG folderCreated = FileTimeValue(FolderCreated);
    const ULONGLONG created = ProcessCreationTime(process);
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT && created != 0 && created <= folderCreated;
}

void RemoveFolder(const std::wstring& Folder, DWORD Attributes)
{
    // A link in a folder's place goes alone, never what it points to.
    if (!IsReparsePoint(Attributes)) {
        DeleteFileW((Folder + L"\\" + PlanFileName).c_str());
        DeleteFileW((Folder + L"\\" + ResultFileName).c_str());
    }
    RemoveDirectoryW(Folder.c_str());
}

} // namespace

// ---- The first program's side ------------------------------------------------------

TElevationFolder::~TElevationFolder()
{
    if (!FFolder.empty())
        RemoveFolder(FFolder, GetFileAttributesW(FFolder.c_str()));
}

bool TElevationFolder::Create(const TBytes& Plan)
{
    const std::wstring base = ElevationBase(GetSpecialFolder(CSIDL_LOCAL_APPDATA));
    FNoLocalFolder = base.empty();
    HANDLE token = nullptr;
    if (base.empty() || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const std::wstring sid = SidText(TokenUserSid(TOwnedKernelHandle(token)));
    RemoveLeftoverElevationFolders();
    if (sid.empty() || !CreateFolders(base))
        return false;
    for (int attempt = 0; attempt < 100 && FFolder.empty(); ++attempt) {
        const std::wstring folder = base + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(attempt);
        if (CreatePrivateFolder(folder, sid))
            FFolder = folder;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return !FFolder.empty() && WriteFileBytes(PlanFile(), Plan);
}

void RemoveLeftoverElevationFolders()
{
    const std::wstring base = ElevationBase(GetSpecialFolder(CSIDL_LOCAL_APPDATA));
    if (base.empty())
        return;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsFolderName(name) &&
            !MakerRunning(name, data.ftCreationTime))
            RemoveFolder(base + L"\\" + name, data.dwFileAttributes);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// ---- The copy's side ---------------------------------------------------------------

bool TCallerFolder::Open(const std::wstring& PlanFile, const std::wstring& ResultFile)
{
    FFolder.Close();
    TCaller caller;
    std::wstring folder;
    if (!FindCaller(caller) || !NamesOwnFolder(ElevationBase(caller.LocalFolder), PlanFile, ResultFile, folder))
        return false;
    // Without the right to share its deletion, the folder stays this one.
    TOwnedFile opened(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    // The handle shows a junction; some systems show a link only by its name.
    if (!opened || !GetFileInformationByHandle(opened, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        IsReparsePoint(information.dwFileAttributes) || IsReparsePoint(GetFileAttributesW(folder.c_str())) ||
        OnRemoteDevice(opened) || !MadeSecurity(opened, caller.Sid))
        return false;
    FFolder = std::move(opened);
    return true;
}

bool TCallerFolder::ReadPlan(TBytes& Bytes) const
{
    const TOwnedFile file = OpenInFolder(FFolder, PlanFileName, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN);
    return file && ReadFileBytes(file.Get(), Bytes, MaxMachinePlanSize);
}

TOwnedFile TCallerFolder::CreateResult() const
{
    return OpenInFolder(FFolder, ResultFileName, GENERIC_WRITE, 0, FILE_CREATE);
}
