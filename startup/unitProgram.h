#pragma once
// The main block: unit initialisation in order, the start gates, then the
// main window and the message loop. Returns the process exit code.
#include "common/unitIdentity.h"

#include <string>
#include <vector>

// Steps that later subsystems fill in; a null step is skipped.
struct TProgramSteps {
    // Begins reading what the main window will show, on a thread of its
    // own, before the DLLs of the windows load.
    void (*BeginReadingLists)() = nullptr;
    // Makes the program's own hint window class the application's.
    void (*InstallHintWindow)() = nullptr;
    // Prepares the application object (main window's button on the taskbar).
    void (*InitializeApplication)() = nullptr;
    // Shows the splash screen; called only when the start-up switch asks for it.
    void (*ShowSplashScreen)() = nullptr;
    // Creates the main window and runs the message loop until the application
    // ends; answers the exit code.
    int (*RunMainWindow)() = nullptr;
};
extern TProgramSteps ProgramSteps;

// Sets the taskbar identity on Windows 7 and later (looked up at run time,
// the program must start on XP); true when it was set.
bool SetTaskbarIdentity();

// Owns OLE on the calling thread for its lifetime: the jump list and the
// folder picker need an apartment. OleUninitialize only when the
// initialisation succeeded (S_OK or S_FALSE).
class TOleApartment {
public:
    TOleApartment();
    ~TOleApartment();
    TOleApartment(const TOleApartment&) = delete;
    TOleApartment& operator=(const TOleApartment&) = delete;
    bool Initialized() const { return FInitialized; }

private:
    bool FInitialized = false;
};

// Arguments: the command line's, split by the caller; without them the
// process's own.
int VorlaneMain(const std::vector<std::wstring>& Arguments);
int VorlaneMain();
