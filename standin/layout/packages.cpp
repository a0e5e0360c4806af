// Package files: copies of a built resource-only module whose text slots
// and fixed file version are rewritten for each file.
#include "standin/layout.h"
#include "standin/layout/internal.h"

#include <cstring>

namespace standin {
namespace {

// Turns a cached template module into a package file with its own texts and version, mostly by
// patching bytes in memory. WritePackageFile picks the template by variant, copies it, and has the
// Set functions overwrite known places without moving anything, so offsets and RVAs stay valid.
// The description marker is gone once overwritten, so the work starts from a fresh copy for each
// file. A description too long for its slot needs a second step on disk, where ReplaceDescription
// lets Windows rebuild the resource.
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

// Finds UTF-16 text in the bytes; returns its byte offset or npos.
size_t FindWide(const std::vector<char>& bytes, const std::wstring& text, size_t from = 0)
{
    const size_t length = text.size() * sizeof(wchar_t);
    for (size_t at = from; at + length <= bytes.size(); at += 2)
        if (std::memcmp(bytes.data() + at, text.data(), length) == 0)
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

// Gives a zeroed value when the read would pass the end, so a truncated file fails the signature
// or name test that follows.
template <typename T> T ReadAt(const std::vector<char>& bytes, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Has no bounds test of its own: callers write where ReadAt has just returned a nonzero value,
// which proves that the place lies inside.
template <typename T> void WriteAt(std::vector<char>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Writes text into the slot at offset, the rest zero-filled.
void FillSlot(std::vector<char>& bytes, size_t offset, size_t length, const std::wstring& text)
{
    std::memset(bytes.data() + offset, 0, length * sizeof(wchar_t));
    std::memcpy(bytes.data() + offset, text.data(), text.size() * sizeof(wchar_t));
}

// The file offset and RVA of the resource section.
struct TSection {
    uint32_t Rva = 0, Raw = 0, RawSize = 0;
};

bool FindResourceSection(const std::vector<char>& bytes, TSection& section)
{
    // Offset 0x3C holds the file offset of the PE signature. The section table comes after the
    // file header and the optional header, whose size the file header gives.
    const uint32_t headers = ReadAt<uint32_t>(bytes, 0x3C);
    if (ReadAt<uint32_t>(bytes, headers) != IMAGE_NT_SIGNATURE)
        return false;
    const auto file = ReadAt<IMAGE_FILE_HEADER>(bytes, headers + 4);
    size_t at = headers + 4 + sizeof(IMAGE_FILE_HEADER) + file.SizeOfOptionalHeader;
    for (int index = 0; index < file.NumberOfSections; ++index, at += sizeof(IMAGE_SECTION_HEADER)) {
        const auto header = ReadAt<IMAGE_SECTION_HEADER>(bytes, at);
        // Six bytes include the null after the name, so a longer name such as ".rsrc1" does not
        // match.
        if (std::memcmp(header.Name, ".rsrc", 6) == 0) {
            section = {header.VirtualAddress, header.PointerToRawData, header.SizeOfRawData};
            return true;
        }
    }
    return false;
}

// The "DESCRIPTION" text in its slot, and the resource's size set to the
// text's exact size, as in a real package.
bool SetDescription(std::vector<char>& bytes, const std::wstring& text)
{
    const size_t offset = FindWide(bytes, L"#STANDIN-DESCRIPTION#");
    TSection section;
    if (offset == std::string::npos || !FindResourceSection(bytes, section) ||
        offset < section.Raw)
        return false;
    const size_t length = SlotLength(bytes, offset);
    // A refusal leaves the bytes untouched, which lets WritePackageFile call again with an empty
    // text.
    if (text.size() > length)
        return false;
    // Resource data entries address their data by RVA. With Raw 0x400, Rva 0x3000 and the text at
    // offset 0x4A0, the entry to find holds 0x30A0.
    const uint32_t rva = static_cast<uint32_t>(offset - section.Raw + section.Rva);
    const uint32_t slotSize = static_cast<uint32_t>((length + 1) * sizeof(wchar_t));
    for (size_t at = section.Raw; at + 8 <= section.Raw + section.RawSize; at += 4) {
        // The size has to match as well, such as 82 bytes for 40 characters and a null, so that a
        // chance occurrence of the RVA alone is not taken for the entry.
        if (ReadAt<uint32_t>(bytes, at) == rva && ReadAt<uint32_t>(bytes, at + 4) == slotSize) {
            FillSlot(bytes, offset, length, text);
            WriteAt<uint32_t>(bytes, at + 4, static_cast<uint32_t>((text.size() + 1) * sizeof(wchar_t)));
            return true;
        }
    }
    return false;
}

// A string of the version resource: its value slot follows the key, and
// its value length is set to the text's exact length. The block keeps its
// size; readers step over blocks by that size.
bool SetVersionString(std::vector<char>& bytes, const std::wstring& key, const std::wstring& text)
{
    // The added null stops the key from matching as the beginning of a longer one.
    const size_t keyOffset = FindWide(bytes, key + L'\0');
    if (keyOffset == std::string::npos || keyOffset < 6)
        return false;
    const size_t header = keyOffset - 6; // wLength, wValueLength, wType
    // The value starts at the next multiple of 4 after the key and its null, counted from the
    // start of the block. For "FileVersion" that is 6 + 24 = 30, rounded up to 32.
    const size_t value = header + ((6 + (key.size() + 1) * sizeof(wchar_t) + 3) & ~size_t(3));
    const size_t length = SlotLength(bytes, value);
    // The stored length counts the null too. A mismatch means that this is not the expected block,
    // and nothing is changed.
    if (ReadAt<uint16_t>(bytes, header + 2) != length + 1 || text.size() > length)
        return false;
    FillSlot(bytes, value, length, text);
    WriteAt<uint16_t>(bytes, header + 2, static_cast<uint16_t>(text.size() + 1));
    return true;
}

// Finds the fixed block by its signature and sets file and product version alike. The Hi part goes
// into the upper half of each DWORD: MajorHi 26 with MajorLo 0 gives 0x001A0000.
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
    // The second argument means "discard", so a failed update is dropped, but the handle is closed
    // either way.
    return EndUpdateResourceW(update, !ok) && ok;
}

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
    // A first failure is treated as a text that is too long. The second call then checks that the
    // slot exists and clears the marker until ReplaceDescription has run.
    if (hasDescription && !SetDescription(bytes, description)) {
        longDescription = true;
        if (!SetDescription(bytes, L""))
            return false;
    }
    if (hasVersion) {
        std::wstring text =
            file.FileDescription.empty() ? L"Stand-in package file" : file.FileDescription;
        if (!SetVersionString(bytes, L"FileDescription", text) ||
            !SetVersionString(bytes, L"FileVersion", VersionText(file.Version)) ||
            !SetVersionString(bytes, L"ProductVersion", VersionText(file.Version)) ||
            !SetFixedVersion(bytes, file.Version))
            return false;
    }
    if (!detail::WriteWholeFile(path, bytes))
        return false;
    // The resource update works on a file, so it has to follow the write.
    return !longDescription || ReplaceDescription(path, description);
}

} // namespace standin
