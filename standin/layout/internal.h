#pragma once
// Helpers shared by the generator's source files.
#include <string>
#include <vector>

namespace standin::detail {

// Creates a folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::wstring& folder);
std::wstring ParentFolder(const std::wstring& path);
bool FileExists(const std::wstring& path);
bool ReadWholeFile(const std::wstring& path, std::vector<char>& bytes);
bool WriteWholeFile(const std::wstring& path, const std::vector<char>& bytes);
// Deletes a folder tree; true when it is gone afterwards.
bool DeleteFolderTree(const std::wstring& folder);

// The bytes of a built template ("package", "tweak-ide", ...), read once.
const std::vector<char>* TemplateBytes(const std::wstring& name);

} // namespace standin::detail

namespace standin {
struct Layout;
}

namespace standin::detail {

// The IDE's default packages and a few third-party add-ins (registry and
// files); adds to layout's counts.
bool LayOutRealistic(Layout& layout);
// count generated entries over all lists of both hives (registry and files).
bool LayOutExtraEntries(Layout& layout, int count);

} // namespace standin::detail
