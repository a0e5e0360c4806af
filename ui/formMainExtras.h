#pragma once
// The main window's way to the IDE tweaks: fills the Extras hooks of
// MainFormHooks (the dialog, the pending test and the apply).
void InstallExtrasHooks();
