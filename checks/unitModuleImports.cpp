#include "checks/unitModuleImports.h"

#include "checks/unitAddinCheck.h"

std::vector<std::wstring> ModuleImportNames(const std::wstring& File)
{
    std::vector<std::wstring> names;
    for (const std::string& name : ReadModuleFacts(File).Imports)
        names.emplace_back(name.begin(), name.end()); // import names are ASCII
    return names;
}

void InstallModuleImports(TPluginsHooks& Hooks)
{
    Hooks.ModuleImports = ModuleImportNames;
}
