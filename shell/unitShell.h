#pragma once
// Shell integration: property sheets and Explorer windows for plugin files,
// registry editor windows for plugin keys. Each takes the whole list at once
// and reports the files or keys it cannot find itself.
#include <string>
#include <vector>

// One property sheet for all existing files (full paths, macros expanded).
void ShowFileProperties(const std::vector<std::wstring>& Files);
// Explorer windows, one per folder, with the existing files selected.
void ShowInExplorer(const std::vector<std::wstring>& Files);
// The registry editor at each key ("HKEY_CURRENT_USER\..." or
// "HKEY_LOCAL_MACHINE\...").
void ShowInRegedit(const std::vector<std::wstring>& Keys);
