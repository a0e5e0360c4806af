// The main window's notification area icon. Until the tray icon exists the
// program has none: the options that rely on it only decide whether the
// window hides instead of closing.
#include "ui/formMain.h"

void TMainForm::CreateTrayIcon() {}

void TMainForm::DeleteTrayIcon() {}

void TMainForm::UpdateTrayIcon() {}

void TMainForm::UpdateTrayTip() {}
