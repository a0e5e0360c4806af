#pragma once
// Answers the dialog boxes (message boxes, "#32770" dialogs) that code under
// test shows on the calling thread: a thread-local WH_CBT hook records each
// box on its first activation and clicks one of its buttons.
#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// The icon a box shows, told apart by the system icon it carries.
enum class TBoxIcon { None, Information, Warning, Error, Question, Other };

struct TSeenBox {
    HWND Window = nullptr;
    HWND Owner = nullptr;
    std::wstring Caption;
    std::wstring Text; // the message text (static control 65535), if any
    RECT Rect{};
    std::vector<int> Buttons; // ids of its buttons from IDOK to IDCONTINUE
    TBoxIcon Icon = TBoxIcon::None;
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

// The icon of a box: the system icon held by its icon control (a "Static"
// child of style SS_ICON). A message box's style bits do not carry its MB_
// flags, so the icon is read from what the box shows.
TBoxIcon BoxIcon(HWND box);
// Names the icon in test failure messages.
void PrintTo(TBoxIcon icon, std::ostream* out);

// The text of a window, of a dialog item, and a window's class name.
std::wstring WindowText(HWND window);
std::wstring DialogItemText(HWND dialog, int id);
std::wstring ClassName(HWND window);

} // namespace testsupport
