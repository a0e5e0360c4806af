#include "startup/unitProgram.h"

#include <windows.h>
#include <ole2.h>

#include "common/unitArguments.h"
#include "common/unitUtils.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"

TProgramSteps ProgramSteps;

namespace {

// Runs the studio unit's finalisation when the main block ends.
struct TStudioUnit {
    TStudioUnit() { InitStudio(); }
    ~TStudioUnit() { DoneStudio(); }
    TStudioUnit(const TStudioUnit&) = delete;
    TStudioUnit& operator=(const TStudioUnit&) = delete;
};

template <typename TStep>
void RunStep(TStep step)
{
    if (step)
        step();
}

} // namespace

TOleApartment::TOleApartment() : FInitialized(SUCCEEDED(OleInitialize(nullptr))) {}

TOleApartment::~TOleApartment()
{
    if (FInitialized)
        OleUninitialize();
}

bool SetTaskbarIdentity()
{
    if (!IsWin7OrLater())
        return false;
    using TSetAppID = HRESULT(WINAPI*)(PCWSTR);
    auto setAppID =
        SystemFunction<TSetAppID>(L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID");
    return setAppID && SUCCEEDED(setAppID(AppUserModelID));
}

int VorlaneMain()
{
    return VorlaneMain(SplitArguments(GetCommandLineW()));
}

int VorlaneMain(const std::vector<std::wstring>& Arguments)
{
    // Unit initialisation, in this order: start-up check, utilities, studio.
    TInstanceMarker instanceMarker;
    if (!StartupCheck(instanceMarker, Arguments))
        return 0;
    InitUtils();
    TStudioUnit studioUnit;
    // A failed gate has shown its message; no window was created.
    if (!CheckWindowsVersion() || !CheckStudioInstalled() || !CheckStudioEnvironment())
        return 0;
    // Only past the gates: the reading uses the studio's folders, which the
    // studio unit's end clears.
    RunStep(ProgramSteps.BeginReadingLists);
    // Released only after the main window and everything it owns are gone.
    TOleApartment oleApartment;
    RunStep(ProgramSteps.InstallHintWindow);
    RunStep(ProgramSteps.InitializeApplication);
    if (StartupSettings.ShowSplashScreen != 0)
        RunStep(ProgramSteps.ShowSplashScreen);
    SetTaskbarIdentity();
    if (ProgramSteps.RunMainWindow)
        return ProgramSteps.RunMainWindow();
    return 0;
}
