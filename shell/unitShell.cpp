// The shell's property sheets, Explorer and the registry editor are not
// wired up yet: the commands that reach them are not offered in the menus,
// so these accept their lists and do nothing.
#include "shell/unitShell.h"

void ShowFileProperties(const std::vector<std::wstring>&) {}

void ShowInExplorer(const std::vector<std::wstring>&) {}

void ShowInRegedit(const std::vector<std::wstring>&) {}
