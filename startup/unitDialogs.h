#pragma once
// The message box layer below unitMessages: chooses the owner, disables the
// program's other top-level windows while a box is shown, and centres the box
// over its owner through a thread-local WH_CBT hook.
#include <windows.h>

#include <string>
#include <vector>

// Shows one box with the program's caption. Only one box at a time.
int ShowCenteredMessageBox(const std::wstring& text, const std::wstring& caption, UINT flags);

// The box currently shown (recorded on its first activation), or null.
HWND MessageBoxWindow();

// The position that centres a box rectangle over an owner rectangle (the
// box may stick out on any side; it is not kept on the screen).
POINT CenteredPosition(const RECT& owner, const RECT& box);

// Seams the main window fills once it exists: its handle (for the owner
// choice when no window is active) and whether the program reads right to
// left. Both are null/false until then.
extern HWND (*ApplicationMainWindow)();
extern bool ApplicationRightToLeft;

// While alive, every visible and enabled top-level window of the calling
// thread except one is disabled; the destructor enables them again.
class TTaskWindowsDisabler {
public:
    explicit TTaskWindowsDisabler(HWND except);
    TTaskWindowsDisabler(const TTaskWindowsDisabler&) = delete;
    TTaskWindowsDisabler& operator=(const TTaskWindowsDisabler&) = delete;
    ~TTaskWindowsDisabler();

private:
    static BOOL CALLBACK DisableProc(HWND window, LPARAM data);
    HWND FExcept;
    std::vector<HWND> FDisabled;
};

// True while the program shows a message box or a modal window; with
// Activate that window is raised and flashed.
bool CheckBusy(bool Activate);
