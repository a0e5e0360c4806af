#pragma once
// Looking many files up at once: the attributes, size and times of each, as
// GetFileAttributesExW gives them. Files that share a folder with many
// others are answered from one listing of that folder, which costs far less
// than asking for each file, above all for files that are not there. (A
// listing may show the size of a file being written at that moment as it
// was; the next look-up sees it.)
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// What a look-up finds: the file's data, or nothing where there is no file.
using TFileData = std::optional<WIN32_FILE_ATTRIBUTE_DATA>;

// One answer per path, in order.
std::vector<TFileData> LookUpFiles(const std::vector<std::wstring>& Paths);

// A single path, asked of the system directly.
TFileData LookUpFile(const std::wstring& Path);
