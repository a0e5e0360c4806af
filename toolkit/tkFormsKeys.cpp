// The keys a form sees before its controls: menu shortcuts, KeyPreview and
// the focused control's OnKeyDown; and the default and cancel buttons, which
// Enter and Escape press.
#include "toolkit/tkForms.h"

#include <vector>

TButton* TForm::DefaultButton() const
{
    for (TControl* control : FControls)
        if (auto* button = dynamic_cast<TButton*>(control); button && button->Default())
            return button;
    return nullptr;
}

TButton* TForm::CancelButton() const
{
    for (TControl* control : FControls)
        if (auto* button = dynamic_cast<TButton*>(control); button && button->Cancel)
            return button;
    return nullptr;
}

bool TForm::IsShortCut(WORD Key, TShiftState Shift)
{
    // A modifier pressed on its own is no shortcut, so it leaves before the menus are searched.
    if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU)
        return false;
    TShortCut shortCut = ::ShortCut(Key, Shift);
    TControl* focused = FindControl(GetFocus());
    // The main menu comes first and wins where both menus have the shortcut. A focused control of
    // another form adds no popup menu.
    TMenuItem* menus[] = {FMenu, focused && focused->ParentForm() == this ? focused->PopupMenu : nullptr};
    for (TMenuItem* menu : menus) {
        TMenuItem* item = menu ? menu->FindShortCut(shortCut) : nullptr;
        if (!item)
            continue;
        // The parents prepare their children's states, as when they open.
        std::vector<TMenuItem*> parents;
        for (TMenuItem* parent = item->Parent(); parent; parent = parent->Parent())
            parents.insert(parents.begin(), parent);
        for (TMenuItem* parent : parents)
            parent->DoPopup();
        // Read after the DoPopup calls, which may change it. A disabled item ends the search, so
        // the popup menu is not tried after the main menu, and HandleKeyDown offers the key to the
        // handlers.
        if (!item->Enabled)
            return false;
        item->Click();
        return true;
    }
    return false;
}

bool TForm::HandleKeyDown(MSG& Msg)
{
    WORD key = WORD(Msg.wParam);
    TShiftState shift = KeyboardShiftState();
    if (IsShortCut(key, shift))
        return true;
    if (KeyPreview && OnKeyDown) {
        OnKeyDown(this, key, shift);
        // A handler consumes the key by setting it to 0; the focused control's handler then does
        // not see it.
        if (!key)
            return true;
    }
    TControl* control = FindControl(Msg.hwnd);
    if (control && control->ParentForm() == this && control->OnKeyDown) {
        control->OnKeyDown(control, key, shift);
        if (!key)
            return true;
    }
    // A handler may have replaced the key; the message carries the replacement on to the caller.
    Msg.wParam = key;
    return false;
}
