// The options that the Options dialog sets: those kept here, saved by the
// dialog or at exit, and the file association and start-up switches, which
// live elsewhere and are only passed on.
#include "settings/unitOptions.h"

#include "settings/unitAssociation.h"
#include "startup/unitStartup.h"

void TOptions::SetCloseOnApply(bool Value)
{
    ChangeOption(FOptions.CloseOnApply, Value);
}

void TOptions::SetStartToTray(bool Value)
{
    ChangeOption(FOptions.StartToTray, Value);
}

void TOptions::SetCloseToTray(bool Value)
{
    ChangeOption(FOptions.CloseToTray, Value);
}

void TOptions::SetMinimizeToTray(bool Value)
{
    ChangeOption(FOptions.MinimizeToTray, Value);
}

void TOptions::SetMonitorRegistry(bool Value)
{
    if (ChangeOption(FOptions.MonitorRegistry, Value) && Hooks.MonitorRegistry)
        Hooks.MonitorRegistry(Value);
}

void TOptions::SetShowTrayIcon(bool Value)
{
    if (ChangeOption(FOptions.ShowTrayIcon, Value) && Hooks.ShowTrayIcon)
        Hooks.ShowTrayIcon(Value);
}

// File association: nothing of it is kept in the options themselves.

bool TOptions::Associated() const
{
    return AssociationExists(OwnFileName());
}

bool TOptions::SetAssociated(bool Value)
{
    return WriteAssociation(Value, OwnFileName());
}

// Start-up switches.

bool TOptions::ShowSplashScreen() const
{
    return StartupSettings.ShowSplashScreen != 0;
}

void TOptions::SetShowSplashScreen(bool Value)
{
    StartupSettings.ShowSplashScreen = Value ? 1 : 0;
}

bool TOptions::MultipleInstances() const
{
    return StartupSettings.MultipleInstances != 0;
}

void TOptions::SetMultipleInstances(bool Value)
{
    StartupSettings.MultipleInstances = Value ? 1 : 0;
}

void TOptions::SetCheckAddinsOnLoad(bool Value)
{
    if (FCheckAddinsOnLoad == Value)
        return;
    FCheckAddinsOnLoad = Value;
    FMoreOptionsChanged = true;
}

void TOptions::SetReviewBeforeApply(bool Value)
{
    if (FReviewBeforeApply == Value)
        return;
    FReviewBeforeApply = Value;
    FMoreOptionsChanged = true;
}

void TOptions::SetSort(int Column, bool Ascending)
{
    Column = Column == 1 ? 1 : 0;
    if (FSortColumn == Column && FSortAscending == Ascending)
        return;
    FSortColumn = Column;
    FSortAscending = Ascending;
    FMoreOptionsChanged = true;
}
