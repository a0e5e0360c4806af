// File helpers and the templates the generator copies.
#include "standin/layout.h"
#include "standin/layout/internal.h"

#include "standin_paths.h"

#include <shlobj.h>

#include <map>

namespace standin {

// Finds the build output and supplies the Win32 file work of the generator: making folders,
// reading and writing whole files, deleting trees. TemplateBytes ties these together. It looks for
// a name below BuildDir, loads it with ReadWholeFile and keeps the bytes in a cache for the life
// of the process, so the directory matters only until a name has been loaded. File failures are
// reported as false or nullptr.
std::wstring BuildDir()
{
    wchar_t value[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"STANDIN_DIR", value, MAX_PATH);
    // The call gives 0 for an unset or empty variable and a size beyond the buffer when the value
    // does not fit; both fall through to the compiled-in directory.
    if (length > 0 && length < MAX_PATH)
        return value;
    return STANDIN_BUILD_DIR;
}

namespace detail {

bool EnsureFolder(const std::wstring& folder)
{
    int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS ||
           result == ERROR_FILE_EXISTS;
}

std::wstring ParentFolder(const std::wstring& path)
{
    // Both separators count: "C:\a/b.txt" gives "C:\a", and a bare file name gives an empty
    // string.
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

class TFileHandle {
public:
    explicit TFileHandle(HANDLE handle) : FHandle(handle) {}
    ~TFileHandle()
    {
        if (FHandle != INVALID_HANDLE_VALUE)
            CloseHandle(FHandle);
    }
    // Two owners would close the same handle twice, so copying is ruled out.
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    HANDLE Get() const { return FHandle; }
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }

private:
    HANDLE FHandle;
};

} // namespace

bool ReadWholeFile(const std::wstring& path, std::vector<char>& bytes)
{
    TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    LARGE_INTEGER size;
    // The cap keeps the later cast to DWORD lossless, as ReadFile takes a 32-bit count.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 0x7FFFFFFF)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return bytes.empty() ||
           (ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
            read == bytes.size());
}

bool WriteWholeFile(const std::wstring& path, const std::vector<char>& bytes)
{
    // CREATE_ALWAYS creates the file but not its folders, so the parent has to exist first.
    if (!EnsureFolder(ParentFolder(path)))
        return false;
    TFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    DWORD written = 0;
    return bytes.empty() ||
           (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                      nullptr) &&
            written == bytes.size());
}

bool DeleteFolderTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteFolderTree(path);
            } else {
                // DeleteFileW refuses read-only files, so the attributes are reset beforehand.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Failures inside the loop are ignored: anything left behind makes RemoveDirectoryW fail, and
    // the final query then reports it.
    RemoveDirectoryW(folder.c_str());
    return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The pointer stays valid while the cache grows, because std::map does not move its nodes. Failed
// or empty loads are not stored and are tried again.
const std::vector<char>* TemplateBytes(const std::wstring& name)
{
    static std::map<std::wstring, std::vector<char>> cache;
    auto known = cache.find(name);
    if (known != cache.end())
        return &known->second;
    std::vector<char> bytes;
    if (!ReadWholeFile(BuildDir() + L"\\templates\\" + name + L".bin", bytes) || bytes.empty())
        return nullptr;
    return &cache.emplace(name, std::move(bytes)).first->second;
}

} // namespace detail
} // namespace standin
