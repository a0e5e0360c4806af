// The main window's notification area icon. The options that hide the
// window (close, minimise and start to the tray) count only while the icon
// is really shown: a window must never be hidden without a way back.
#include "ui/formMain.h"

#include "common/unitUtils.h"
#include "startup/unitDialogs.h"
#include "settings/unitOptions.h"

#include <shellapi.h>

#include <algorithm>

TTrayNotifyIcon TrayNotifyIcon = Shell_NotifyIconW;

namespace {

// The tip field holds 128 characters with its terminating null.
constexpr std::size_t TrayTipLength = 127;

int ScreenColorDepth()
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    const int depth = GetDeviceCaps(memory, BITSPIXEL) * GetDeviceCaps(memory, PLANES);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return depth;
}

} // namespace

bool TMainForm::HidesToTray(bool Option) const
{
    return FTrayIconVisible && Options && Options->ShowTrayIcon() && Option;
}

void TMainForm::LoadTrayIcon()
{
    const wchar_t* name = ScreenColorDepth() > 8 ? L"TRAYICON2" : L"TRAYICON1";
    FTrayIcon.Reset(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
}

NOTIFYICONDATAW* TMainForm::TrayIconData(UINT Flags)
{
    if (Flags == 0)
        return &FTrayIconData;
    FTrayIconData = NOTIFYICONDATAW{};
    FTrayIconData.cbSize = sizeof(NOTIFYICONDATAW);
    FTrayIconData.uFlags = Flags;
    FTrayIconData.uID = TrayIconId;
    FTrayIconData.hWnd = Handle();
    FTrayIconData.uCallbackMessage = WM_TRAYNOTIFY;
    if (Flags & NIF_ICON) {
        LoadTrayIcon();
        FTrayIconData.hIcon = FTrayIcon.Get();
    }
    if (Flags & NIF_TIP) {
        const std::wstring caption = Caption();
        const std::size_t length = std::min(caption.size(), TrayTipLength);
        std::copy_n(caption.begin(), length, FTrayIconData.szTip);
        FTrayIconData.szTip[length] = L'\0';
    }
    return &FTrayIconData;
}

void TMainForm::CreateTrayIcon()
{
    if (FTrayIconVisible)
        return;
    FTrayIconVisible = TrayNotifyIcon(NIM_ADD, TrayIconData(NIF_MESSAGE | NIF_ICON | NIF_TIP)) != FALSE;
}

void TMainForm::DeleteTrayIcon()
{
    if (!FTrayIconVisible)
        return;
    FTrayIconVisible = false;
    TrayNotifyIcon(NIM_DELETE, TrayIconData(0));
    FTrayIcon.Reset();
}

void TMainForm::UpdateTrayIcon()
{
    if (FTrayIconVisible)
        TrayNotifyIcon(NIM_MODIFY, TrayIconData(NIF_ICON));
}

void TMainForm::UpdateTrayTip()
{
    if (FTrayIconVisible)
        TrayNotifyIcon(NIM_MODIFY, TrayIconData(NIF_TIP));
}

UINT TaskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void TMainForm::TrayNotify(UINT MouseMessage)
{
    if (MouseMessage != WM_LBUTTONUP && MouseMessage != WM_RBUTTONUP && MouseMessage != WM_CONTEXTMENU)
        return;
    if (!FCreated || CheckBusy(true))
        return;
    if (MouseMessage == WM_LBUTTONUP) {
        ActivateMainWindow(true);
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // The menu closes on a click elsewhere only when its owner is in front.
    if (!ActivateIfVisible(true))
        SetForegroundWindow(Handle());
    mnuTray.PopupAt(Handle(), cursor.x, cursor.y);
    // Lets the menu's owner switch properly to the next task.
    PostMessageW(Handle(), WM_NULL, 0, 0);
}

void TMainForm::ShowTrayIconChanged(bool Show)
{
    if (Show) {
        CreateTrayIcon();
        return;
    }
    DeleteTrayIcon();
    // Without the icon a hidden window would have no way back.
    if (FCreated && !IsWindowVisible(Handle()))
        ActivateMainWindow(false);
}

void TMainForm::WMTaskbarCreated()
{
    // A restarted shell has forgotten every icon: add ours again.
    if (!Options || !Options->ShowTrayIcon())
        return;
    FTrayIconVisible = false;
    CreateTrayIcon();
    if (!FTrayIconVisible && FCreated && !IsWindowVisible(Handle()))
        ActivateMainWindow(false);
}
