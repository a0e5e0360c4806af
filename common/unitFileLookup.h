#pragma once
// Looking many files up at once: the attributes, size and times of each, as
// GetFileAttributesExW gives them. Files that share a folder with many
// others are answered from one listing of that folder, which costs far less
// than asking for each file, above all for files that are not there.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// One answer per path, in order; nullopt where there is no such file.
std::vector<std::optional<WIN32_FILE_ATTRIBUTE_DATA>> LookUpFiles(const std::vector<std::wstring>& Paths);

// A single path, asked of the system directly.
std::optional<WIN32_FILE_ATTRIBUTE_DATA> LookUpFile(const std::wstring& Path);
