#pragma once
// The plain types the plugin model shares: group, highlight, copy and
// registry source enumerations, the highlight counts, the group names and
// the record that stands for one entry of the IDE's plugin lists.
//
// The ordinal values are part of the program's formats: menu items carry
// them as tags and plugin list files store the group type as one byte, so
// every enumeration spells its values out and must never be reordered.
#include "common/unitSharedText.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

enum TPluginGroupType : std::uint8_t {
    pgtIDE = 0,
    pgtDesign = 1,
    pgtExpert = 2,
};
inline constexpr int PluginGroupTypeCount = 3;
// For walking the groups in their fixed order.
inline constexpr std::array<TPluginGroupType, PluginGroupTypeCount> AllPluginGroupTypes = {
    pgtIDE, pgtDesign, pgtExpert};

// A set of group types, stored as one byte: bit 0 pgtIDE, bit 1 pgtDesign,
// bit 2 pgtExpert (the layout of the "Options" value).
class TPluginGroupTypes {
public:
    constexpr TPluginGroupTypes() = default;
    constexpr TPluginGroupTypes(std::initializer_list<TPluginGroupType> types)
    {
        for (TPluginGroupType type : types)
            Include(type);
    }
    // Bits beyond pgtExpert name no group and are dropped.
    static constexpr TPluginGroupTypes FromByte(std::uint8_t bits)
    {
        TPluginGroupTypes result;
        result.FBits = static_cast<std::uint8_t>(bits & AllBits);
        return result;
    }
    static constexpr TPluginGroupTypes All() { return FromByte(AllBits); }

    constexpr std::uint8_t ToByte() const { return FBits; }
    constexpr bool Contains(TPluginGroupType type) const { return (FBits & Bit(type)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr void Include(TPluginGroupType type) { FBits = static_cast<std::uint8_t>(FBits | Bit(type)); }
    constexpr void Exclude(TPluginGroupType type) { FBits = static_cast<std::uint8_t>(FBits & ~Bit(type)); }
    constexpr bool operator==(const TPluginGroupTypes&) const = default;

private:
    static constexpr std::uint8_t AllBits = 0x07;
    static constexpr std::uint8_t Bit(TPluginGroupType type)
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(type));
    }
    std::uint8_t FBits = 0;
};
static_assert(sizeof(TPluginGroupTypes) == 1);

enum TPluginHighlightType : std::uint8_t {
    phtNone = 0,
    phtAll = 1,
    phtSelected = 2,
    phtEnabled = 3,
    phtDisabled = 4,
    phtDefault = 5,
    phtRequired = 6,
    phtUser = 7,
    phtNonexistent = 8,
    phtSelectedEnabled = 9,
    phtSelectedDisabled = 10,
    phtFavorite = 11,
    phtFavoriteSelected = 12,
};
inline constexpr int PluginHighlightTypeCount = 13;

enum TPluginCopyType : std::uint8_t {
    pctAll = 0,
    pctSelected = 1,
    pctCaption = 2,
    pctFile = 3,
};

// Where an entry was read from: the IDE's own key or the program's parking key.
enum TRegistrySource : std::uint8_t {
    rsStudio = 0,
    rsVorlane = 1,
};

// Counts of the shown plugins per highlight kind, indexed by TPluginHighlightType.
using THighlightInfo = std::array<std::int32_t, PluginHighlightTypeCount>;

// "IDE Packages", "Design Time Packages", "Experts".
extern const std::array<const wchar_t*, PluginGroupTypeCount> PluginGroupNames;
const wchar_t* PluginGroupName(TPluginGroupType type);

// The list view item that shows a record: its index in the plugin list view.
// Every item carries its record as lParam, so after items before it were
// removed the list view code finds it again with LVM_FINDITEM (LVFI_PARAM).
using TListItem = int;
inline constexpr TListItem NoListItem = -1;

// One entry of an IDE plugin list. Created by its group, owned by the
// group's list; a fresh record has every field cleared.
struct TPlugin {
    TPluginGroupType GroupType = pgtIDE;
    TRegistrySource RegistrySource = rsStudio;
    // The flags are bits: thousands of records are kept.
    bool Default : 1 = false;         // one of the IDE's own packages
    bool Required : 1 = false;        // on the user's list of required plugins
    bool Favorite : 1 = false;        // on the user's list of favourite plugins
    bool Exists : 1 = false;          // the file, macros expanded, exists on disk
    bool Enabled : 1 = false;         // switched on; what saving writes
    bool EnabledInitial : 1 = false;  // Enabled as loaded or as last saved
    bool Deleted : 1 = false;         // removed by the user: neither shown nor saved
    // Added by the user from its file: in none of the lists the model was
    // loaded from, so a save writes it as an edit (cleared once saved).
    bool Added : 1 = false;
    // With Deleted: delete the file itself when the change is saved.
    // (windows.h maps this name to DeleteFileW everywhere this header is seen.)
    bool DeleteFile : 1 = false;
    bool RegistryEnabled : 1 = false; // read from the key of enabled entries
    HKEY RegistryRoot = nullptr;  // HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE
    // The texts are shared: a package's caption is its description, and a
    // path as read is the registry value's own name.
    TSharedText Personality;      // empty, or the normalised personality sub-key
    TSharedText Description;      // packages: description; experts: registry value name
    TSharedText FileName;         // path with the macros folded in
    TSharedText Caption;          // first column of the list
    // What the last add-in check found, a "problem: details" line each;
    // empty when it found nothing (or no check ran).
    TSharedText CheckProblems;
    TListItem ListItem = NoListItem;
    std::int32_t ListIndex = 0;   // position among the shown records of its group
};
static_assert(sizeof(void*) != 4 || sizeof(TPlugin) == 36, "a record stays small");
using PPlugin = TPlugin*;
