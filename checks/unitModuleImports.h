#pragma once
// What the plugin model asks of a module file when it orders the values a
// save adds: the modules its import table names.
#include "plugins/unitPlugins.h"

#include <string>
#include <vector>

// The import table's module names of a file, widened; empty when the file
// is missing or no module.
std::vector<std::wstring> ModuleImportNames(const std::wstring& File);

// Fills the model's hook with it.
void InstallModuleImports(TPluginsHooks& Hooks);
