#pragma once
// Whole files in and out, and the folders they go in: what the backups, the
// command line and the copy running as administrator share.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The path made absolute against the current folder, as the system
// resolves it; empty when it is no valid path.
std::wstring AbsolutePath(const std::wstring& Path);
// The same, or the path as it is when it cannot be resolved.
std::wstring FullPathName(const std::wstring& Path);

// The folder and its parents, made where missing; true when it is there.
bool CreateFolders(const std::wstring& Folder);
// A new file with exactly these bytes, flushed; false when it exists.
bool WriteFileBytes(const std::wstring& FileName, const std::vector<std::uint8_t>& Bytes);
// A whole file of at most MaxSize bytes; false for a larger one, which is
// not one of ours.
bool ReadFileBytes(const std::wstring& FileName, std::vector<std::uint8_t>& Bytes, std::size_t MaxSize);
// The same of a file opened for reading already.
bool ReadFileBytes(HANDLE File, std::vector<std::uint8_t>& Bytes, std::size_t MaxSize);
