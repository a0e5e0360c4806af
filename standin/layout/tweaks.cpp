// The six IDE files that the tweaks patch: a version resource, zero padding
// to the exact size, and the IDE's own bytes at every tweak offset.
#include "standin/layout.h"
#include "standin/layout/internal.h"

#include <cstring>

namespace standin {

const TweakFileInfo TweakFiles[6] = {
    {L"coreide240.bpl", L"26.0.32429.4364", 13875304},
    {L"delphicoreide240.bpl", L"26.0.32429.4364", 4155400},
    {L"DCC32240.dll", L"26.0.32429.4364", 1780232},
    {L"DCC32.exe", L"26.0.32429.4364", 1667592},
    {L"ilink32.exe", L"6.75.5919.35793", 376328},
    {L"Borland.Studio.Refactoring.dll", L"26.0.32429.4364", 395272},
};

const TweakSpot TweakSpots[9] = {
    {L"coreide240.bpl", 0x412FB1, {0xB2, 0x01, 0x8B, 0x06}, {0xB2, 0x00, 0x8B, 0x06}},
    {L"coreide240.bpl", 0x19879C, {0x55, 0x8B, 0xEC, 0x83}, {0xC3, 0x8B, 0xEC, 0x83}},
    {L"coreide240.bpl", 0x492990, {0x2E, 0x00, 0x73, 0x00}, {0x3F, 0x00, 0x73, 0x00}},
    {L"delphicoreide240.bpl", 0x01E54E, {0x74, 0x37, 0x8B, 0xD3}, {0xEB, 0x37, 0x8B, 0xD3}},
    {L"delphicoreide240.bpl", 0x0B73C4, {0x74, 0x24, 0x6A, 0xFF}, {0xEB, 0x24, 0x6A, 0xFF}},
    {L"DCC32240.dll", 0x020FDB, {0x75, 0x07, 0x8B, 0xC7}, {0xEB, 0x07, 0x8B, 0xC7}},
    {L"DCC32.exe", 0x020F1F, {0x75, 0x07, 0x8B, 0xC7}, {0xEB, 0x07, 0x8B, 0xC7}},
    {L"ilink32.exe", 0x0156A3, {0x75, 0x0A, 0x8B, 0xC3}, {0xEB, 0x0A, 0x8B, 0xC3}},
    {L"Borland.Studio.Refactoring.dll", 0x01A35F, {0x00, 0x69, 0x00, 0x64}, {0x00, 0x3F, 0x00, 0x64}},
};

std::wstring WithPackageSuffix(const std::wstring& name, const std::wstring& suffix)
{
    const std::size_t dot = name.rfind(L'.');
    const std::size_t folder = name.find_last_of(L"\\/");
    if (dot == std::wstring::npos || dot < 3 || (folder != std::wstring::npos && folder > dot - 3) ||
        name.compare(dot - 3, 3, L"240") != 0)
        return name;
    return name.substr(0, dot - 3) + suffix + name.substr(dot);
}

bool WriteTweakFile(const std::wstring& binDir, const std::wstring& fileName, TweakFileVariant variant,
                    const std::wstring& suffix)
{
    for (const TweakFileInfo& info : TweakFiles) {
        if (fileName != info.FileName)
            continue;
        bool linker = std::wstring(info.Version) == L"6.75.5919.35793";
        if (variant == TweakFileVariant::OtherVersion)
            linker = !linker;
        const std::vector<char>* source =
            detail::TemplateBytes(linker ? L"tweak-linker" : L"tweak-ide");
        if (!source)
            return false;
        std::vector<char> bytes = *source;
        bytes.resize(info.Size + (variant == TweakFileVariant::OtherSize ? 1 : 0), 0);
        // The padding holds a pattern, not zeros: a stray zero written into
        // it, or a run written at the wrong place, shows in a whole-file compare.
        for (std::size_t at = source->size(); at < bytes.size(); ++at)
            bytes[at] = static_cast<char>(0x40 + (at * 7) % 61);
        bool first = true;
        for (const TweakSpot& spot : TweakSpots) {
            if (fileName != spot.FileName)
                continue;
            // The bytes go into the padding, never into the module itself,
            // or they would break its version resource.
            if (spot.Offset < source->size() || spot.Offset + 4 > info.Size)
                return false;
            const uint8_t neither[4] = {0xCC, 0xCC, 0xCC, 0xCC};
            const uint8_t* value = spot.OldBytes;
            if (variant == TweakFileVariant::Patched)
                value = spot.NewBytes;
            else if (variant == TweakFileVariant::OtherBytes && first)
                value = neither;
            std::memcpy(bytes.data() + spot.Offset, value, 4);
            first = false;
        }
        return detail::WriteWholeFile(binDir + L"\\" + WithPackageSuffix(fileName, suffix), bytes);
    }
    return false;
}

bool WriteTweakFiles(const std::wstring& binDir, const std::wstring& suffix)
{
    for (const TweakFileInfo& info : TweakFiles)
        if (!WriteTweakFile(binDir, info.FileName, TweakFileVariant::Catalogue, suffix))
            return false;
    return true;
}

} // namespace standin
