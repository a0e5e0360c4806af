/*
 * Watches the calling thread for dialog activations, records what each box shows and posts the
 * answer that closes it. A hook procedure gets no user data, so HookProc finds its object through
 * the thread-local CurrentAnswerer. A nested answerer saves the previous one and puts it back, so
 * answerers must be destroyed on their own thread in reverse order of creation. Answer marks the
 * box first, then records it, runs OnShow and posts the click last.
 */
#include "boxAnswer.h"

namespace testsupport {

namespace {
thread_local TBoxAnswerer* CurrentAnswerer = nullptr;
// Marks a box as answered: a box activates more than once, and a later box
// may reuse the handle of an earlier one.
constexpr const wchar_t* AnsweredProperty = L"TestBoxAnswered";
} // namespace

std::wstring WindowText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    // The extra character makes room for the terminator that GetWindowTextW writes; the resize
    // then cuts the string to the length really copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring DialogItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? WindowText(item) : std::wstring();
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

namespace {

BOOL CALLBACK FindIconControl(HWND child, LPARAM data)
{
    if (ClassName(child) != L"Static" || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        return TRUE;
    *reinterpret_cast<HWND*>(data) = child;
    // Returning FALSE ends the enumeration, so the first icon control found is the one used.
    return FALSE;
}

} // namespace

TBoxIcon BoxIcon(HWND box)
{
    HWND control = nullptr;
    EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&control));
    if (!control)
        return TBoxIcon::None;
    auto icon = reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
    if (!icon)
        return TBoxIcon::None;
    // System icons are shared: the box holds the very handle LoadIconW gives.
    const struct {
        const wchar_t* Id;
        TBoxIcon Icon;
    } systemIcons[] = {
        {IDI_INFORMATION, TBoxIcon::Information},
        {IDI_WARNING, TBoxIcon::Warning},
        {IDI_ERROR, TBoxIcon::Error},
        {IDI_QUESTION, TBoxIcon::Question},
    };
    for (const auto& system : systemIcons)
        if (LoadIconW(nullptr, system.Id) == icon)
            return system.Icon;
    return TBoxIcon::Other;
}

void PrintTo(TBoxIcon icon, std::ostream* out)
{
    // Indexed by the enum's value, so the order must match that of TBoxIcon.
    static const char* const names[] = {"none", "information", "warning", "error", "question", "other"};
    *out << names[static_cast<int>(icon)];
}

TBoxAnswerer::TBoxAnswerer(UINT answer) : TBoxAnswerer(std::vector<UINT>{answer}) {}

TBoxAnswerer::TBoxAnswerer(std::vector<UINT> answers) : FAnswers(std::move(answers))
{
    FPrevious = CurrentAnswerer;
    CurrentAnswerer = this;
    FHook = SetWindowsHookExW(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
}

TBoxAnswerer::~TBoxAnswerer()
{
    if (FHook)
        UnhookWindowsHookEx(FHook);
    CurrentAnswerer = FPrevious;
}

void TBoxAnswerer::Answer(HWND box)
{
    SetPropW(box, AnsweredProperty, reinterpret_cast<HANDLE>(1));
    TSeenBox seen;
    seen.Window = box;
    seen.Owner = GetWindow(box, GW_OWNER);
    seen.Caption = WindowText(box);
    seen.Text = DialogItemText(box, 0xFFFF);
    GetWindowRect(box, &seen.Rect);
    seen.Icon = BoxIcon(box);
    for (int id = IDOK; id <= IDCONTINUE; ++id)
        if (GetDlgItem(box, id))
            seen.Buttons.push_back(id);
    // With answers {IDYES, IDNO} the first box gets index 0, the second 1 and the third 1 again.
    // For an empty list the index is meaningless and is not used: the answer is IDOK.
    size_t index = FSeen.size() < FAnswers.size() ? FSeen.size() : FAnswers.size() - 1;
    seen.Answer = FAnswers.empty() ? IDOK : FAnswers[index];
    // Stored before OnShow runs, so the callback already finds this box in Seen.
    FSeen.push_back(seen);
    if (OnShow)
        OnShow(box);
    if (seen.Answer == 0)
        return;
    HWND button = GetDlgItem(box, static_cast<int>(seen.Answer));
    // A box without a control of that id gets the command message a click would have sent.
    if (button)
        PostMessageW(button, BM_CLICK, 0, 0);
    else
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(seen.Answer, BN_CLICKED), 0);
}

LRESULT CALLBACK TBoxAnswerer::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    TBoxAnswerer* self = CurrentAnswerer;
    if (code == HCBT_ACTIVATE && self) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // With nested answerers the outer hook runs this procedure too, for the same
        // CurrentAnswerer; the property keeps the box from being answered twice.
        if (ClassName(window) == L"#32770" && !GetPropW(window, AnsweredProperty))
            self->Answer(window);
    }
    return CallNextHookEx(self ? self->FHook : nullptr, code, wParam, lParam);
}

} // namespace testsupport
