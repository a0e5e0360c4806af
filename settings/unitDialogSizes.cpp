/*
 * Stores all dialog sizes as one checked registry value, read as a whole into a map by name.
 * Reading a size looks it up in that map; writing one loads the map, changes the entry and saves
 * everything again, which is how the other dialogs keep theirs.
 */
#include "settings/unitDialogSizes.h"

#include "settings/unitSettingsKey.h"

#include <map>

namespace {

constexpr std::int32_t DialogSizesVersion = 1;
// The smallest stored entry: an empty name's length and two sizes.
constexpr std::size_t MinEntrySize = 12;

using TDialogSizes = std::map<std::wstring, SIZE>;

bool ReadAll(TDialogSizes& Sizes)
{
    TRegKey key;
    if (!OpenSettingsKey(key))
        return false;
    return LoadCheckedValue(key, DialogSizesValueName, [&Sizes](TMemoryStream& Stream) {
        std::int32_t version = 0;
        std::size_t count = 0;
        // Higher versions pass too, since they may only append to the value.
        if (!Stream.ReadInt32(version) || version < DialogSizesVersion || !ReadBoundedCount(Stream, MinEntrySize, count))
            return false;
        TDialogSizes read;
        for (std::size_t i = 0; i < count; ++i) {
            std::wstring name;
            std::int32_t width = 0, height = 0;
            if (!ReadStreamString(Stream, name) || !Stream.ReadInt32(width) || !Stream.ReadInt32(height))
                return false;
            // A size that is not positive is skipped without rejecting the rest. Of two entries
            // with the same name the later wins.
            if (width > 0 && height > 0)
                read[name] = {width, height};
        }
        // Handed over after the last entry is read, so a damaged value leaves Sizes untouched.
        Sizes = std::move(read);
        return true;
    });
}

} // namespace

bool ReadDialogSize(const std::wstring& Name, SIZE& Size)
{
    TDialogSizes sizes;
    if (!ReadAll(sizes))
        return false;
    const auto found = sizes.find(Name);
    if (found == sizes.end())
        return false;
    Size = found->second;
    return true;
}

void WriteDialogSize(const std::wstring& Name, SIZE Size)
{
    TDialogSizes sizes;
    // The result is ignored on purpose: with nothing readable the map is empty and this dialog
    // becomes its first entry.
    ReadAll(sizes);
    const auto found = sizes.find(Name);
    if (found != sizes.end() && found->second.cx == Size.cx && found->second.cy == Size.cy)
        return;
    sizes[Name] = Size;
    TRegKey key;
    if (!CreateSettingsKey(key))
        return;
    SaveCheckedValue(key, DialogSizesValueName, [&sizes](TMemoryStream& Stream) {
        Stream.WriteInt32(DialogSizesVersion);
        Stream.WriteInt32(static_cast<std::int32_t>(sizes.size()));
        for (const auto& [name, size] : sizes) {
            WriteStreamString(Stream, name);
            Stream.WriteInt32(size.cx);
            Stream.WriteInt32(size.cy);
        }
    });
}
