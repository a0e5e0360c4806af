#pragma once
// Main and popup menus as trees of items. An item's state (enabled, checked,
// radio, default) and its children are plain fields; the Windows menu is
// rebuilt from them each time it opens, right after the parent item's
// OnClick (for the main menu's items) or the popup menu's OnPopup ran, so
// handlers compute states at that moment. Separators ("-") that would lead,
// trail or follow another separator are not shown.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/tkClasses.h"
#include "toolkit/tkHandles.h"

// A key with modifiers as one value: the virtual key in the low byte.
using TShortCut = WORD;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(WORD Key, TShiftState Shift);
// "F5", "Ctrl+C", "Shift+Del" ...
std::wstring ShortCutToText(TShortCut Value);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(const std::wstring& Caption = L"", int ATag = 0, TShortCut AShortCut = 0);
    ~TMenuItem() override;

    std::wstring Caption;
    TShortCut ShortCut = 0;
    // A key shown beside the caption (when there is no ShortCut) that the
    // control with the focus handles itself: never run from the menu, so
    // that an edit box keeps its own Ctrl+C and Del.
    TShortCut KeyHint = 0;
    bool Enabled = true;
    bool Checked = false;
    bool RadioItem = false;
    // Shown in bold; the popup menu's default command.
    bool Default = false;
    bool Visible = true;
    // A command: runs when chosen. An item with children: runs when its
    // submenu opens, to prepare the children.
    TNotifyEvent OnClick;

    // Children, owned by this item.
    TMenuItem* Add(const std::wstring& Caption, int ATag = 0, TShortCut AShortCut = 0);
    TMenuItem* Insert(int Index, const std::wstring& Caption, int ATag = 0, TShortCut AShortCut = 0);
    void Delete(int Index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems[Index].get(); }
    TMenuItem* Parent() const { return FParent; }
    int IndexOf(const TMenuItem* Item) const;
    bool IsLine() const { return Caption == L"-"; }

    void Click();
    // Prepares the children before the submenu shows: OnClick of an item,
    // OnPopup of a popup menu.
    virtual void DoPopup();
    // The Windows menu of the children (created on first use), or null.
    HMENU Handle();
    // Rebuilds the Windows menu from the children.
    void RebuildHandle();
    UINT Command() const { return FCommand; }
    // An enabled visible item with this shortcut, searched depth first.
    TMenuItem* FindShortCut(TShortCut Value);

    // Routing of Windows' menu messages to items.
    static TMenuItem* FromHandle(HMENU Menu);
    static TMenuItem* FromCommand(UINT Command);
    // WM_INITMENUPOPUP: prepares the item whose submenu opens. True if ours.
    static bool InitMenuPopup(HMENU Menu);
    // WM_COMMAND from a menu: runs the item's OnClick. True if ours.
    static bool DispatchCommand(UINT Command);

protected:
    virtual HMENU CreateMenuHandle();
    TOwnedMenu FHandle;

private:
    TMenuItem* AddItem(int Index, std::unique_ptr<TMenuItem> Item);
    void DetachMenuEntries();

    TMenuItem* FParent = nullptr;
    UINT FCommand;
    std::vector<std::unique_ptr<TMenuItem>> FItems;
};

// A form's menu bar; its direct children are the top-level menus.
class TMainMenu : public TMenuItem {
public:
    TMainMenu() = default;

protected:
    HMENU CreateMenuHandle() override;
};

// A context menu. OnPopup runs before it shows.
class TPopupMenu : public TMenuItem {
public:
    TPopupMenu() = default;

    TNotifyEvent OnPopup;
    // Shows the menu at a screen position, owned by Owner (which receives
    // the menu messages), and runs the chosen item's OnClick afterwards.
    // Returns whether an item was chosen.
    bool PopupAt(HWND Owner, int X, int Y);
    // The item drawn in bold, if any.
    TMenuItem* DefaultItem() const;
    void DoPopup() override;

private:
    bool FPrepared = false;
};
