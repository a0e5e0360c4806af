// The View menu's options: each change is saved at once.
#include "settings/unitOptions.h"

TPluginGroupTypes TOptions::PluginGroups() const
{
    return TPluginGroupTypes::FromByte(FOptions.PluginGroups);
}

void TOptions::SetPluginGroups(TPluginGroupTypes Value)
{
    // Groups are held in the options as one byte, so both the comparison and the assignment use
    // the byte form. The change flag is set by hand because ChangeOption is not used here.
    if (FOptions.PluginGroups == Value.ToByte())
        return;
    FOptions.PluginGroups = Value.ToByte();
    FOptionsChanged = true;
    Save(false);
}

TPluginHighlightType TOptions::HighlightType() const
{
    return static_cast<TPluginHighlightType>(FOptions.HighlightType);
}

void TOptions::SetHighlightType(TPluginHighlightType Value)
{
    // A value at or beyond PluginHighlightTypeCount is dropped silently: the old type stays and
    // nothing is saved.
    if (FOptions.HighlightType == Value || Value >= PluginHighlightTypeCount)
        return;
    FOptions.HighlightType = Value;
    FOptionsChanged = true;
    Save(false);
}

void TOptions::SetAlternateBackgroundColor(bool Value)
{
    // The save hangs on ChangeOption's result, so a call that it reports as no change does not
    // write the settings again.
    if (ChangeOption(FOptions.AlternateBackgroundColor, Value))
        Save(false);
}

void TOptions::SetMarkNonexistentFiles(bool Value)
{
    if (ChangeOption(FOptions.MarkNonexistentFiles, Value))
        Save(false);
}

void TOptions::SetExpandFileNames(bool Value)
{
    if (ChangeOption(FOptions.ExpandFileNames, Value))
        Save(false);
}

void TOptions::SetMarkFavoritePlugins(bool Value)
{
    if (ChangeOption(FOptions.MarkFavoritePlugins, Value))
        Save(false);
}
