#pragma once
// The application object: the message loop, the list of forms, modal
// tracking for the busy check, and the hourglass.
#include <windows.h>

#include <vector>

#include "common/unitUtils.h"

class TForm;

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Loads the common controls (list view, buttons, bars) and fills the
    // forms' hooks, so that CheckBusy sees the forms (BusyWindow).
    void Initialize();
    HINSTANCE Instance() const { return GetModuleHandleW(nullptr); }
    // Big and small window icons for every form (owned by the caller).
    HICON Icon = nullptr;
    HICON SmallIcon = nullptr;

    // Closing the main form ends the program.
    TForm* MainForm = nullptr;
    // Run shows the main form first unless this is false.
    bool ShowMainForm = true;
    // The message loop until Terminate; returns the exit code.
    int Run();
    void Terminate(int ExitCode = 0);
    bool Terminated() const { return FTerminated; }
    // Handles every pending message, then returns.
    void ProcessMessages();
    // One message: form keys, dialog keys, then dispatch.
    void ProcessMessage(MSG& Msg);
    // Sees every message first, to show the controls' hints; none while null
    // (toolkit/tkHintWindow.h installs it).
    void (*HintMessage)(const MSG& Msg) = nullptr;

    // Forms, the most recently activated first.
    const std::vector<TForm*>& Forms() const { return FForms; }
    void AddForm(TForm* Form);
    void RemoveForm(TForm* Form);
    void FormActivated(TForm* Form);

    // Modal tracking. ShowModal raises the level; a menu loop (menu bar or
    // popup) sets InMenuLoop.
    int ModalLevel() const { return FModalLevel; }
    void ModalStarted() { ++FModalLevel; }
    void ModalFinished() { --FModalLevel; }
    bool InMenuLoop() const { return FMenuLoop > 0; }
    void MenuLoopEntered() { ++FMenuLoop; }
    void MenuLoopLeft() { if (FMenuLoop > 0) --FMenuLoop; }
    // The window that keeps the program busy: with a modal level, the first
    // modal form; otherwise the first visible form whose window is disabled
    // (a system dialog or message box owns it). Null when not busy.
    HWND BusyWindow() const;

    // A hidden window of the program (clipboard owner).
    HWND Handle();

private:
    std::vector<TForm*> FForms;
    int FModalLevel = 0;
    int FMenuLoop = 0;
    bool FTerminated = false;
    HWND FHandle = nullptr;
};

extern TApplication Application;

// The hourglass for an operation that may take noticeable time; the normal
// cursor returns on every way out of the scope. The forms show the screen
// cursor while one is set.
class THourglass : public TScreenCursor {
public:
    THourglass() : TScreenCursor(IDC_WAIT) {}
};
