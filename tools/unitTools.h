#pragma once
// The program-wide external tools list: its first set of entries and
// starting an entry through the shell. The stored list itself is
// TToolsList (unitToolsList.h).
#include "tools/unitToolsList.h"

#include <string>

// The program's own default plugin list, looked for beside the executable.
inline constexpr const wchar_t* DefaultPluginListName = L"Default.vorpl";

class TExternalTools : public TToolsList {
public:
    // Starts the entry at Index.
    void Execute(int Index);
    // Starts the tool that Data describes (also one that is not in the list)
    // through the shell; a failure shows the command and the system's reason.
    void Execute(const TToolData& Data);

protected:
    // Optional entry for "Default.vorpl" and a separator, then the IDE
    // itself and in each of its personalities (switched off when missing).
    void SetDefaults() override;
};

// The program-wide list while the main window exists, else null.
extern TExternalTools* ExternalTools;

