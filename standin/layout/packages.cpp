// Package files: copies of a built resource-only module whose text slots
// and fixed file version are rewritten for each file.
#include "standin/layout.h"
#include "standin/layout/internal.h"

#include <cstring>

namespace standin {
namespace {

const wchar_t* TemplateName(PackageVariant variant)
{
    switch (variant) {
    case PackageVariant::NoDescription: return L"package-nodesc";
    case PackageVariant::EmptyDescription: return L"package-emptydesc";
    case PackageVariant::NoVersion: return L"package-noversion";
    case PackageVariant::Full: break;
    }
    return L"package";
}

// Finds a UTF-16 marker in the bytes; returns its byte offset or npos.
size_t FindWide(const std::vector<char>& bytes, const std::wstring& marker)
{
    const size_t length = marker.size() * sizeof(wchar_t);
    for (size_t at = 0; at + length <= bytes.size(); at += 2)
        if (std::memcmp(bytes.data() + at, marker.data(), length) == 0)
            return at;
    return std::string::npos;
}

// Characters available in the slot at offset (up to its terminating null).
size_t SlotLength(const std::vector<char>& bytes, size_t offset)
{
    size_t count = 0;
    for (size_t at = offset; at + 1 < bytes.size(); at += 2, ++count)
        if (bytes[at] == 0 && bytes[at + 1] == 0)
            break;
    return count;
}

// Writes text into the marked slot (rest zero-filled). False when the slot
// is missing or too small.
bool FillSlot(std::vector<char>& bytes, const std::wstring& marker, const std::wstring& text)
{
    size_t offset = FindWide(bytes, marker);
    if (offset == std::string::npos)
        return false;
    size_t length = SlotLength(bytes, offset);
    if (text.size() > length)
        return false;
    std::memset(bytes.data() + offset, 0, length * sizeof(wchar_t));
    std::memcpy(bytes.data() + offset, text.data(), text.size() * sizeof(wchar_t));
    return true;
}

bool SetFixedVersion(std::vector<char>& bytes, const FileVersion& version)
{
    const uint32_t signature = 0xFEEF04BD;
    for (size_t at = 0; at + sizeof(VS_FIXEDFILEINFO) <= bytes.size(); at += 4) {
        if (std::memcmp(bytes.data() + at, &signature, 4) != 0)
            continue;
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, bytes.data() + at, sizeof info);
        info.dwFileVersionMS = info.dwProductVersionMS = MAKELONG(version.MajorLo, version.MajorHi);
        info.dwFileVersionLS = info.dwProductVersionLS = MAKELONG(version.MinorLo, version.MinorHi);
        std::memcpy(bytes.data() + at, &info, sizeof info);
        return true;
    }
    return false;
}

// For texts longer than the slot: the system rewrites the resource.
bool ReplaceDescription(const std::wstring& path, const std::wstring& text)
{
    HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
    if (!update)
        return false;
    std::wstring data = text + L'\0';
    bool ok = UpdateResourceW(update, RT_RCDATA, L"DESCRIPTION",
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), data.data(),
                              static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    return EndUpdateResourceW(update, !ok) && ok;
}

const wchar_t* DescriptionMarker = L"#STANDIN-DESCRIPTION#";
const wchar_t* FileDescriptionMarker = L"#STANDIN-FILEDESCRIPTION#";
const wchar_t* FileVersionMarker = L"#STANDIN-FILEVERSION#";

std::wstring VersionText(const FileVersion& version)
{
    return std::to_wstring(version.MajorHi) + L'.' + std::to_wstring(version.MajorLo) + L'.' +
           std::to_wstring(version.MinorHi) + L'.' + std::to_wstring(version.MinorLo);
}

} // namespace

bool WritePackageFile(const std::wstring& path, const PackageFile& file)
{
    const std::vector<char>* source = detail::TemplateBytes(TemplateName(file.Variant));
    if (!source)
        return false;
    std::vector<char> bytes = *source;
    const bool hasDescription =
        file.Variant == PackageVariant::Full || file.Variant == PackageVariant::NoVersion;
    const bool hasVersion = file.Variant != PackageVariant::NoVersion;
    std::wstring description = file.Description.empty() ? L"Stand-in package" : file.Description;
    bool longDescription = false;
    if (hasDescription && !FillSlot(bytes, DescriptionMarker, description)) {
        longDescription = true;
        FillSlot(bytes, DescriptionMarker, L"");
    }
    if (hasVersion) {
        std::wstring text =
            file.FileDescription.empty() ? L"Stand-in package file" : file.FileDescription;
        if (!FillSlot(bytes, FileDescriptionMarker, text) ||
            !FillSlot(bytes, FileVersionMarker, VersionText(file.Version)) ||
            !SetFixedVersion(bytes, file.Version))
            return false;
    }
    if (!detail::WriteWholeFile(path, bytes))
        return false;
    return !longDescription || ReplaceDescription(path, description);
}

} // namespace standin
