/*
 * Gives each plugin group its display name by ordinal; a value past the last group yields empty
 * text.
 */
#include "common/unitTypes.h"

const std::array<const wchar_t*, PluginGroupTypeCount> PluginGroupNames = {
    L"IDE Packages",
    L"Design Time Packages",
    L"Experts",
};

const wchar_t* PluginGroupName(TPluginGroupType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < PluginGroupNames.size() ? PluginGroupNames[index] : L"";
}
