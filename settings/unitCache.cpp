#include "settings/unitCache.h"

#include "common/unitFileLookup.h"
#include "common/unitHandles.h"
#include "common/unitSystemDlls.h"
#include "common/unitUtils.h"
#include "common/unitText.h"
#include "settings/unitLists.h"
#include "settings/unitOptions.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// Raised before each attempt to open, so failed attempts count too.
int PackageFileOpens = 0;

// These two IDE packages always take their version resource's text.
constexpr const wchar_t* VersionTextPackages[] = {
    L"moderntheme240.bpl",
    L"delphicoreproide240.bpl",
};

std::optional<TFoundFile> FoundFileOf(const TFileData& Data)
{
    if (!Data)
        return std::nullopt;
    TFoundFile found;
    // Only the low 32 bits of the size are kept. It is compared for equality together with the
    // write time, never used as a length.
    found.Size = Data->nFileSizeLow;
    found.Time.LowDateTime = Data->ftLastWriteTime.dwLowDateTime;
    found.Time.HighDateTime = Data->ftLastWriteTime.dwHighDateTime;
    return found;
}

// Text of at most MaxUnits code units, ending at the first zero: stored
// resources are not trusted to carry their terminator.
std::wstring BoundedText(const wchar_t* Text, std::size_t MaxUnits)
{
    if (Text == nullptr)
        return {};
    std::size_t length = 0;
    // The limit is tested before the character is read, so the unit at MaxUnits is never touched.
    while (length < MaxUnits && Text[length] != L'\0')
        ++length;
    return std::wstring(Text, length);
}

// Key is lower-cased; 10.3 ships the two as ...260.bpl.
bool TakesVersionText(const std::wstring& Key)
{
    const std::wstring listed = ListedSpelling(Key);
    for (const wchar_t* name : VersionTextPackages)
        if (Key == name || listed == name)
            return true;
    return false;
}

std::wstring HexDigits(unsigned Value, int Digits)
{
    static constexpr wchar_t Hex[] = L"0123456789ABCDEF";
    std::wstring text(static_cast<std::size_t>(Digits), L'0');
    // Digits are filled in from the right and the rest stay zero: 0x409 with four digits gives
    // "0409".
    for (int i = Digits - 1; i >= 0; --i, Value >>= 4)
        text[static_cast<std::size_t>(i)] = Hex[Value & 0xF];
    return text;
}

// Units of the value VerQueryValueW found, never beyond the block.
std::wstring VersionText(const std::vector<BYTE>& Block, const void* Value, UINT Length)
{
    const auto* begin = Block.data();
    const auto* at = static_cast<const BYTE*>(Value);
    if (at < begin || at >= begin + Block.size())
        return {};
    // The room is counted from the value to the end of the block, in whole characters: 11 bytes
    // left allow 5. The smaller of this and the reported length is the limit.
    const std::size_t room = static_cast<std::size_t>(begin + Block.size() - at) / sizeof(wchar_t);
    const std::size_t units = Length < room ? Length : room;
    return BoundedText(reinterpret_cast<const wchar_t*>(at), units);
}

// Without the program options nothing tells that the program is the one
// that wrote the cache, so every text is read again.
bool VersionChanged()
{
    return Options == nullptr || Options->VersionChanged();
}

} // namespace

int PackageFileOpenCount()
{
    return PackageFileOpens;
}

std::wstring CleanDescription(const std::wstring& Description)
{
    // Only one pair of underscores goes: "____A" becomes "__A".
    std::wstring result = Description.starts_with(L"__") ? Description.substr(2) : Description;
    return result.empty() ? L"(Untitled)" : result;
}

std::wstring GetPackageDescription(const std::wstring& FileName)
{
    ++PackageFileOpens;
    // Loaded as data, the package runs none of its code and its imports are not resolved.
    const TOwnedModule module(LoadLibraryExW(FileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module.Get())
        return {};
    const HRSRC info = FindResourceW(module.Get(), L"DESCRIPTION", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info)
        return {};
    const DWORD size = SizeofResource(module.Get(), info);
    const HGLOBAL resource = LoadResource(module.Get(), info);
    if (!resource)
        return {};
    const auto* text = static_cast<const wchar_t*>(LockResource(resource));
    // SizeofResource counts bytes, hence the division. The text is copied because the resource's
    // memory belongs to the module and is gone once that is unloaded.
    std::wstring result = BoundedText(text, size / sizeof(wchar_t));
    FreeResource(resource);
    return result;
}

std::wstring GetFileDescription(const std::wstring& FileName)
{
    ++PackageFileOpens;
    std::vector<BYTE> block = LoadVersionInfo(FileName);
    if (block.empty())
        return {};
    void* value = nullptr;
    UINT length = 0;
    if (!SystemDlls::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        value == nullptr || length < sizeof(DWORD))
        return {};
    DWORD translation = 0;
    std::memcpy(&translation, value, sizeof(translation));
    // Language first, then code page, as the string table is named: 040904B0.
    const std::wstring table = HexDigits(LOWORD(translation), 4) + HexDigits(HIWORD(translation), 4);
    const std::wstring query = L"\\StringFileInfo\\" + table + L"\\FileDescription";
    if (!SystemDlls::VerQueryValueW(block.data(), query.c_str(), &value, &length) || value == nullptr)
        return {};
    return VersionText(block, value, length);
}

// The paths go before the records they are for are made, and no path is
// kept with its answer: what the look-up held is free again for the records.
std::vector<std::optional<TFoundFile>> TPluginsCache::LookUpFiles(
    std::span<const std::wstring_view> FileNames) const
{
    std::vector<std::wstring> paths;
    paths.reserve(FileNames.size());
    for (std::wstring_view fileName : FileNames)
        paths.push_back(fileName.empty() ? std::wstring() : ExpandedPath(fileName));
    std::vector<TFileData> data = ::LookUpFiles(paths, KeptListings);
    std::vector<std::wstring>().swap(paths);
    std::vector<std::optional<TFoundFile>> found;
    found.reserve(data.size());
    for (const TFileData& file : data)
        found.push_back(FoundFileOf(file));
    return found;
}

std::wstring TPluginsCache::ExpandedPath(std::wstring_view FileName) const
{
    return Hooks.ExpandFileName ? Hooks.ExpandFileName(FileName) : std::wstring(FileName);
}

void TPluginsCache::Release()
{
    Save();
    if (Changed())
        return;
    TCacheItems::Release();
    FReleased = true;
}

void TPluginsCache::Hold()
{
    if (!FReleased)
        return;
    FReleased = false;
    Load();
}

void TPluginsCache::ProcessPlugin(TPlugin* Plugin, const TSharedText& Description,
                                  const std::optional<TFoundFile>* Found)
{
    if (Plugin == nullptr)
        return;
    Hold();
    // The path is worked out only where the file must be asked or read: a
    // load has looked every file up already.
    std::wstring key;
    std::optional<TFoundFile> found;
    if (!Plugin->FileName.empty()) {
        key = AsciiLowerText(BareFileName(Plugin->FileName));
        found = Found ? *Found : FoundFileOf(LookUpFile(ExpandedPath(Plugin->FileName)));
    }

    bool upToDate = false;
    int item = -1; // the file's record, where it has a file
    if (found) {
        if (FindItem(key, item)) {
            upToDate = !VersionChanged() && FileSizeAt(item) == found->Size && FileTimeAt(item) == found->Time;
        } else {
            InsertItem(item, key);
        }
        if (!upToDate) {
            FChanged = true;
            SetFile(item, found->Size, found->Time);
        }
    }

    Plugin->Exists = item >= 0;
    Plugin->Default = Options != nullptr && Options->IsDefaultPlugin(key);
    Plugin->Required = Options != nullptr && Options->IsRequiredPlugin(key);
    Plugin->Favorite = Options != nullptr && Options->IsFavoritePlugin(key);

    if (Plugin->GroupType == pgtExpert) {
        Plugin->Description = Description;
        // A text the registry gave already is shared, not made again.
        if (upToDate) {
            Plugin->Caption = TSharedText::Reusing(DescriptionAt(item), Description);
        } else if (item >= 0) {
            const std::wstring text = GetFileDescription(ExpandedPath(Plugin->FileName));
            Plugin->Caption = text.empty() ? Description : TSharedText::Reusing(text, Description);
            SetDescription(item, Plugin->Caption);
        } else {
            Plugin->Caption = Description;
        }
        return;
    }

    // The registry's text is most often the package's own description.
    if (upToDate) {
        Plugin->Description = TSharedText::Reusing(DescriptionAt(item), Description);
    } else if (item >= 0) {
        const std::wstring path = ExpandedPath(Plugin->FileName);
        // The version text wins for some packages, so their resource is not read.
        std::wstring text = TakesVersionText(key) ? std::wstring() : GetPackageDescription(path);
        if (text.empty())
            text = GetFileDescription(path);
        if (text.empty())
            text = CleanDescription(Description.str());
        Plugin->Description = TSharedText::Reusing(text, Description);
        SetDescription(item, text);
    } else {
        Plugin->Description = TSharedText::Reusing(CleanDescription(Description.str()), Description);
    }
    Plugin->Caption = Plugin->Description;
}
