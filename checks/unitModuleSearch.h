#pragma once
// Where the IDE's process finds a module by name, in order: the IDE's Bin
// folder, the 32-bit system folder, the Windows folder, the process's PATH
// and the IDE's common package folder. The PATH is the machine's and the
// user's, unless the IDE's own "Environment Variables" key of the user
// overrides it; then the override, its "$(NAME)" references expanded
// ("$(PATH)" is the inherited one). Modules of the system folders count as
// found and are not followed further.
#include <string>
#include <vector>

struct TModuleSearch {
    std::wstring BinFolder; // the IDE's own packages, for other versions of a name
    std::vector<std::wstring> Folders;
    std::vector<std::wstring> SystemFolders;
    static TModuleSearch OfStudio();
};
