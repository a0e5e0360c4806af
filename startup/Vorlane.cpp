// The program's entry point: everything else lives in the core library so
// that the tests drive the same code.
#include <windows.h>

#include "startup/unitProgram.h"
#include "ui/formMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    InstallMainWindowSteps();
    return VorlaneMain();
}
