#include "common/unitFiles.h"

#include "common/unitHandles.h"

#include <windows.h>

#include <shlobj.h>

std::wstring AbsolutePath(const std::wstring& Path)
{
    if (Path.empty())
        return {};
    const DWORD size = GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(Path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return {};
    full.resize(length);
    return full;
}

std::wstring FullPathName(const std::wstring& Path)
{
    std::wstring full = AbsolutePath(Path);
    return full.empty() ? Path : full;
}

bool CreateFolders(const std::wstring& Folder)
{
    return SHCreateDirectoryExW(nullptr, Folder.c_str(), nullptr) == ERROR_SUCCESS ||
           GetFileAttributesW(Folder.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteFileBytes(const std::wstring& FileName, const std::vector<std::uint8_t>& Bytes)
{
    TOwnedFile file(CreateFileW(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return WriteFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr) &&
           written == Bytes.size() && FlushFileBuffers(file);
}

bool ReadFileBytes(const std::wstring& FileName, std::vector<std::uint8_t>& Bytes, std::size_t MaxSize)
{
    const TOwnedFile file(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ReadFileBytes(file.Get(), Bytes, MaxSize);
}

bool ReadFileBytes(HANDLE File, std::vector<std::uint8_t>& Bytes, std::size_t MaxSize)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(File, &size) || static_cast<unsigned long long>(size.QuadPart) > MaxSize)
        return false;
    Bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    return Bytes.empty() || (ReadFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &read, nullptr) &&
                             read == Bytes.size());
}
