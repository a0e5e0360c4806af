#include "toolkit/tkMenus.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Command ids above the controls' and the dialog ids.
constexpr UINT FirstCommand = 0x1000;
constexpr UINT LastCommand = 0xEFFF;

// Created on first use, so an item constructed during static initialization finds the map ready.
std::unordered_map<UINT, TMenuItem*>& Commands()
{
    static std::unordered_map<UINT, TMenuItem*> commands;
    return commands;
}

std::unordered_map<HMENU, TMenuItem*>& MenuHandles()
{
    static std::unordered_map<HMENU, TMenuItem*> handles;
    return handles;
}

// Ids are handed out in rising order, 0x1000, 0x1001 and so on, and wrap after 0xEFFF. Since next
// moves on even when items die, a freed id is not given out again before the wrap, and ids still
// in the map are skipped.
UINT AllocateCommand(TMenuItem* item)
{
    static UINT next = FirstCommand;
    auto& commands = Commands();
    while (commands.contains(next))
        next = next == LastCommand ? FirstCommand : next + 1;
    UINT command = next;
    commands[command] = item;
    next = next == LastCommand ? FirstCommand : next + 1;
    return command;
}

// Returns an empty name for a key not covered here, which ShortCutToText takes as having no text
// to show. VK_F5 is 0x74 and VK_F1 0x70, so it gives "F5".
std::wstring KeyName(WORD key)
{
    if (key >= VK_F1 && key <= VK_F24)
        return L"F" + std::to_wstring(key - VK_F1 + 1);
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::wstring(1, wchar_t(key));
    switch (key) {
    case VK_BACK: return L"BkSp";
    case VK_TAB: return L"Tab";
    case VK_RETURN: return L"Enter";
    case VK_ESCAPE: return L"Esc";
    case VK_SPACE: return L"Space";
    case VK_PRIOR: return L"PgUp";
    case VK_NEXT: return L"PgDn";
    case VK_END: return L"End";
    case VK_HOME: return L"Home";
    case VK_LEFT: return L"Left";
    case VK_UP: return L"Up";
    case VK_RIGHT: return L"Right";
    case VK_DOWN: return L"Down";
    case VK_INSERT: return L"Ins";
    case VK_DELETE: return L"Del";
    default: return {};
    }
}

} // namespace

// Puts the key in the low byte and the modifiers in the top bits: Ctrl with 'C' (0x43) gives
// 0x4043, which ShortCutToText shows as "Ctrl+C".
TShortCut ShortCut(WORD Key, TShiftState Shift)
{
    TShortCut value = Key & 0xFF;
    if (Shift & ssShift)
        value |= scShift;
    if (Shift & ssCtrl)
        value |= scCtrl;
    if (Shift & ssAlt)
        value |= scAlt;
    return value;
}

std::wstring ShortCutToText(TShortCut Value)
{
    std::wstring name = KeyName(Value & 0xFF);
    if (name.empty())
        return {};
    std::wstring text;
    if (Value & scShift)
        text += L"Shift+";
    if (Value & scCtrl)
        text += L"Ctrl+";
    if (Value & scAlt)
        text += L"Alt+";
    return text + name;
}

TMenuItem::TMenuItem(const std::wstring& Caption, int ATag, TShortCut AShortCut)
    : Caption(Caption), ShortCut(AShortCut), FCommand(AllocateCommand(this))
{
    Tag = ATag;
}

TMenuItem::~TMenuItem()
{
    Commands().erase(FCommand);
    if (FHandle) {
        // Our children's submenus are theirs to destroy.
        DetachMenuEntries();
        MenuHandles().erase(FHandle);
        FHandle.Reset();
    }
    FItems.clear();
}

TMenuItem* TMenuItem::Add(const std::wstring& Caption, int ATag, TShortCut AShortCut)
{
    return Insert(Count(), Caption, ATag, AShortCut);
}

TMenuItem* TMenuItem::Insert(int Index, const std::wstring& Caption, int ATag, TShortCut AShortCut)
{
    return AddItem(Index, std::make_unique<TMenuItem>(Caption, ATag, AShortCut));
}

// Takes ownership and clamps the index, so a negative one inserts first and one past the end
// appends. An existing Windows menu shows the new item after its next rebuild.
TMenuItem* TMenuItem::AddItem(int Index, std::unique_ptr<TMenuItem> Item)
{
    Item->FParent = this;
    Index = std::max(0, std::min(Index, Count()));
    return FItems.insert(FItems.begin() + Index, std::move(Item))->get();
}

void TMenuItem::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    bool built = static_cast<bool>(FHandle);
    // The entries must go before the item does: its destructor destroys its submenu, which this
    // menu would otherwise still refer to.
    DetachMenuEntries();
    FItems.erase(FItems.begin() + Index);
    if (built)
        RebuildHandle();
}

void TMenuItem::Clear()
{
    bool built = static_cast<bool>(FHandle);
    DetachMenuEntries();
    FItems.clear();
    if (built)
        RebuildHandle();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == Item)
            return i;
    return -1;
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

void TMenuItem::DoPopup()
{
    if (OnClick)
        OnClick(this);
}

HMENU TMenuItem::CreateMenuHandle()
{
    return CreatePopupMenu();
}

// Creation waits for the first call, when the object is fully constructed, so the override in
// TMainMenu takes effect. Registering the handle is what lets FromHandle find the item.
HMENU TMenuItem::Handle()
{
    if (!FHandle) {
        FHandle.Reset(CreateMenuHandle());
        if (FHandle)
            MenuHandles()[FHandle] = this;
    }
    return FHandle;
}

void TMenuItem::DetachMenuEntries()
{
    if (!FHandle)
        return;
    // RemoveMenu takes an entry out but leaves its submenu alive, where DeleteMenu would destroy a
    // menu that a child still owns. A failed count is -1 and ends the loop.
    while (GetMenuItemCount(FHandle) > 0)
        RemoveMenu(FHandle, 0, MF_BYPOSITION);
}

void TMenuItem::RebuildHandle()
{
    HMENU menu = Handle();
    if (!menu)
        return;
    DetachMenuEntries();
    UINT position = 0;
    bool shownAny = false, separatorPending = false;
    for (auto& item : FItems) {
        if (!item->Visible)
            continue;
        if (item->IsLine()) {
            separatorPending = shownAny;
            continue;
        }
        if (separatorPending) {
            InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            separatorPending = false;
        }
        std::wstring text = item->Caption;
        if (std::wstring keys = ShortCutToText(item->ShortCut ? item->ShortCut : item->KeyHint); !keys.empty())
            text += L"\t" + keys;
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        info.fType = MFT_STRING | (item->RadioItem ? MFT_RADIOCHECK : 0);
        info.fState = (item->Enabled ? MFS_ENABLED : MFS_DISABLED) | (item->Checked ? MFS_CHECKED : 0)
                      | (item->Default ? MFS_DEFAULT : 0);
        info.wID = item->FCommand;
        info.dwTypeData = text.data();
        info.hSubMenu = item->Count() > 0 ? item->Handle() : nullptr;
        InsertMenuItemW(menu, position++, TRUE, &info);
        shownAny = true;
    }
}

TMenuItem* TMenuItem::FindShortCut(TShortCut Value)
{
    // Items without a shortcut hold 0, so searching for 0 would match the first of them.
    if (!Value)
        return nullptr;
    for (auto& item : FItems) {
        // A hidden item hides its whole branch from the search.
        if (!item->Visible)
            continue;
        if (item->ShortCut == Value)
            return item.get();
        if (TMenuItem* found = item->FindShortCut(Value))
            return found;
    }
    return nullptr;
}

TMenuItem* TMenuItem::FromHandle(HMENU Menu)
{
    auto found = MenuHandles().find(Menu);
    return found == MenuHandles().end() ? nullptr : found->second;
}

TMenuItem* TMenuItem::FromCommand(UINT Command)
{
    auto found = Commands().find(Command);
    return found == Commands().end() ? nullptr : found->second;
}

bool TMenuItem::InitMenuPopup(HMENU Menu)
{
    TMenuItem* item = FromHandle(Menu);
    if (!item)
        return false;
    // The handler runs first, so the states and children it sets are the ones the rebuild shows.
    item->DoPopup();
    item->RebuildHandle();
    return true;
}

bool TMenuItem::DispatchCommand(UINT Command)
{
    TMenuItem* item = FromCommand(Command);
    if (!item)
        return false;
    item->Click();
    return true;
}

HMENU TMainMenu::CreateMenuHandle()
{
    return CreateMenu();
}

void TPopupMenu::DoPopup()
{
    // Already prepared by PopupAt for this showing.
    if (FPrepared)
        return;
    if (OnPopup)
        OnPopup(this);
}

bool TPopupMenu::PopupAt(HWND Owner, int X, int Y)
{
    DoPopup();
    RebuildHandle();
    // Tracking sends WM_INITMENUPOPUP to the owner, and InitMenuPopup would run OnPopup a second
    // time; the flag makes DoPopup skip it.
    FPrepared = true;
    // With TPM_RETURNCMD the choice comes back as the result instead of a WM_COMMAND, so it is
    // dispatched below; 0 means nothing was chosen.
    UINT command = UINT(TrackPopupMenuEx(Handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, X,
                                         Y, Owner, nullptr));
    // Lowered before the command runs, so a handler that shows this menu again gets a fresh
    // OnPopup.
    FPrepared = false;
    return command && DispatchCommand(command);
}

TMenuItem* TPopupMenu::DefaultItem() const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Default)
            return Items(i);
    return nullptr;
}
