// The main block's steps that the window provides: the application object
// with the program's icons and the run of the main window; and the call that
// installs them along with the hint window, the IDE tweaks' hooks, the
// registry monitor and the splash screen.
#include "ui/formMain.h"

#include "plugins/unitListKeys.h"
#include "settings/unitDialogSizes.h"
#include "startup/unitStartup.h"
#include "startup/unitProgram.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkHintWindow.h"
#include "ui/formMainExtras.h"
#include "ui/formSplash.h"

namespace {

// Begun by the start before the window exists; taken by the window.
std::unique_ptr<TListKeysReading> EarlyListKeysReading;

// A reading of the lists, or none where a plugin list file is to be opened.
std::unique_ptr<TListKeysReading> ReadingForTheStart()
{
    return CmdLineFile && *CmdLineFile ? nullptr : std::make_unique<TListKeysReading>();
}

void BeginReadingLists()
{
    EarlyListKeysReading = ReadingForTheStart();
}

} // namespace

std::unique_ptr<TListKeysReading> TakeListKeysReading()
{
    if (EarlyListKeysReading)
        return std::move(EarlyListKeysReading);
    // A window made without the start (the tests) reads while it is made.
    return ReadingForTheStart();
}

void InitializeApplication()
{
    Application.Initialize();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Kept for the whole run: every window class of the program uses them.
    static TOwnedIcon big(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                        GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)));
    static TOwnedIcon small(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                          GetSystemMetrics(SM_CXSMICON),
                                                          GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    Application.Icon = big;
    Application.SmallIcon = small;
}

int RunMainWindow()
{
    TFormPtr<TMainForm> form = CreateForm<TMainForm>();
    if (!form)
        return 0;
    Application.MainForm = form.get();
    Application.Run();
    form.reset();
    EarlyListKeysReading.reset();
    return 0;
}

void InstallMainWindowSteps()
{
    ProgramSteps.BeginReadingLists = BeginReadingLists;
    ProgramSteps.InstallHintWindow = InstallHintWindow;
    ProgramSteps.InitializeApplication = InitializeApplication;
    ProgramSteps.RunMainWindow = RunMainWindow;
    // The resizable dialogs open as large as the user left them.
    FormSizeStore.Read = ReadDialogSize;
    FormSizeStore.Write = WriteDialogSize;
    InstallExtrasHooks();
    InstallRegistryMonitor();
    InstallSplashScreen();
}
