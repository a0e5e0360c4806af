// Bringing the main window forward, shown first when it was hidden.
#include "ui/formMain.h"

#include "common/unitUtils.h"

HWND TMainForm::ActivateMainWindow(bool Force)
{
    if (!IsWindowVisible(Handle()))
        Show();
    return ForceActivateWindow(Handle(), Force);
}

bool TMainForm::ActivateIfVisible(bool Force)
{
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return false;
    ActivateMainWindow(Force);
    return true;
}
