#pragma once
// The safety net around every write to the IDE's plugin lists.
#include "plugins/unitPlugins.h"

// Fills the model's save hooks: the environment's "As found" backup the
// first time it is written, a "Before OK" backup and the apply record
// before the first write (when the backup fails the user decides whether
// to go on), the record cleared after the last unless the caller clears it
// itself (after taking back a save that failed).
void InstallSafetyNet(TPluginsHooks& Hooks, bool CallerClearsRecord = false);
// At start, before the lists are loaded: the "As found" backup of the shown
// environment when it has none, then the question about an apply that did
// not finish, in whichever environment. True when lists were restored.
bool StartSafetyNet();
