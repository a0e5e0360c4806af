// The program's entry point: everything else lives in the core library so
// that the tests drive the same code.
#include <windows.h>

#include "cli/unitCommandLine.h"
#include "common/unitSystemDlls.h"
#include "startup/unitProgram.h"
#include "ui/formMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    RestrictDllSearchToSystemFolder();
    // The commands for scripts never reach the window's start.
    const TSplitCommandLine line = SplitCommandLine(GetCommandLineW());
    if (IsCommandLineCommand(line))
        return RunCommandLine(line);
    InstallMainWindowSteps();
    return VorlaneMain(line.Arguments);
}
