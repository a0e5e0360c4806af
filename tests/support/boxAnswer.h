#pragma once
// Answers the dialog boxes (message boxes, "#32770" dialogs) that code under
// test shows on the calling thread: a thread-local WH_CBT hook records each
// box on its first activation and clicks one of its buttons.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct TSeenBox {
    HWND Window = nullptr;
    HWND Owner = nullptr;
    std::wstring Caption;
    std::wstring Text; // the message text (static control 65535), if any
    RECT Rect{};
    std::vector<int> Buttons; // ids of its buttons from IDOK to IDCONTINUE
    UINT Answer = 0;
};

class TBoxAnswerer {
public:
    // Answers every box with the given button id (IDOK, IDCANCEL, IDYES, ...);
    // 0 leaves the box to the test (OnShow must arrange its end).
    explicit TBoxAnswerer(UINT answer = IDOK);
    // Answers the boxes in turn; after the list the last answer repeats.
    explicit TBoxAnswerer(std::vector<UINT> answers);
    TBoxAnswerer(const TBoxAnswerer&) = delete;
    TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;
    ~TBoxAnswerer();

    const std::vector<TSeenBox>& Seen() const { return FSeen; }
    // Called for each box while it is shown, before the answer is clicked.
    std::function<void(HWND box)> OnShow;

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND box);

    HHOOK FHook = nullptr;
    std::vector<UINT> FAnswers;
    std::vector<TSeenBox> FSeen;
    TBoxAnswerer* FPrevious = nullptr;
};

// The text of a window, of a dialog item, and a window's class name.
std::wstring WindowText(HWND window);
std::wstring DialogItemText(HWND dialog, int id);
std::wstring ClassName(HWND window);

} // namespace testsupport
