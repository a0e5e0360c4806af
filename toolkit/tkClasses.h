#pragma once
// The toolkit's common ground: components with a Tag, event types, shift
// states and modal results.
#include <windows.h>

#include <functional>

// Anything a form owns that can be the Sender of an event.
class TComponent {
public:
    TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    virtual ~TComponent() = default;

    // Free for the form's use; menu items carry the variant of a shared command.
    int Tag = 0;
};

using TNotifyEvent = std::function<void(TComponent* Sender)>;

// Modifier keys held with a key or mouse event.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
// The modifiers held now (GetKeyState of the current message).
TShiftState KeyboardShiftState();

// Key is a virtual-key code; setting it to 0 consumes the key.
using TKeyEvent = std::function<void(TComponent* Sender, WORD& Key, TShiftState Shift)>;

// The result of a modal form; the values match the dialog box ids.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = IDOK;
inline constexpr TModalResult mrCancel = IDCANCEL;
inline constexpr TModalResult mrAbort = IDABORT;
inline constexpr TModalResult mrRetry = IDRETRY;
inline constexpr TModalResult mrIgnore = IDIGNORE;
inline constexpr TModalResult mrYes = IDYES;
inline constexpr TModalResult mrNo = IDNO;
