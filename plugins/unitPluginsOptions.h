#pragma once
// The options as the plugin model reads them, and the kinds of entries they
// name. Before the options exist (early start-up, tests of the model alone)
// every reader answers the options' default.
#include "common/unitTypes.h"
#include "settings/unitOptions.h"

inline TPluginGroupTypes ShownGroups()
{
    return Options ? Options->PluginGroups() : TPluginGroupTypes::All();
}

inline bool Shown(TPluginGroupType Type)
{
    return ShownGroups().Contains(Type);
}

inline bool OptionExpandFileNames()
{
    return Options ? Options->ExpandFileNames() : TOptionsData().ExpandFileNames != 0;
}

inline bool OptionMarkFavorites()
{
    return Options ? Options->MarkFavoritePlugins() : TOptionsData().MarkFavoritePlugins != 0;
}

inline bool OptionMarkNonexistent()
{
    return Options ? Options->MarkNonexistentFiles() : TOptionsData().MarkNonexistentFiles != 0;
}

inline bool OptionAlternateBackground()
{
    return Options ? Options->AlternateBackgroundColor() : TOptionsData().AlternateBackgroundColor != 0;
}

inline TPluginHighlightType OptionHighlight()
{
    return Options ? Options->HighlightType() : phtNone;
}

// Whether an entry is of the kind a selection or highlight asks for; kinds
// that name no property of an entry match nothing.
inline bool PluginOfKind(const TPlugin& Plugin, TPluginHighlightType Kind)
{
    switch (Kind) {
    case phtDefault:
        return Plugin.Default;
    case phtRequired:
        return Plugin.Required;
    case phtUser:
        return !Plugin.Default;
    case phtFavorite:
        return Plugin.Favorite;
    case phtNonexistent:
        return !Plugin.Exists;
    default:
        return false;
    }
}

// The kinds the list can draw in bold.
inline bool BoldKind(TPluginHighlightType Kind)
{
    return Kind == phtDefault || Kind == phtRequired || Kind == phtUser || Kind == phtFavorite;
}
