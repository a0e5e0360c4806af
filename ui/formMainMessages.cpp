// The main window's messages: its window procedure, and its answers to
// messages from outside its own controls: a second start's hand-over
// request, the request to come forward, the request to end at once, dropped
// files and the registry monitor's report.
#include "ui/formMain.h"

#include "checks/unitAddinWorker.h"

#include <cwchar>
#include <utility>

#include "common/unitFiles.h"
#include "common/unitHandles.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitDialogs.h"
#include "startup/unitMessages.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"

TMessageBeep RefuseBeep = MessageBeep;

namespace {

bool SameExpandedName(const std::wstring& A, const std::wstring& B)
{
    const std::wstring expandedA = AbsolutePath(A);
    return !expandedA.empty() && SameFileName(expandedA, AbsolutePath(B));
}

} // namespace

LRESULT TMainForm::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (Msg == TaskbarCreatedMessage() && Msg != 0) {
        WMTaskbarCreated();
        return 0;
    }
    switch (Msg) {
    case WM_COPYDATA:
        return WMCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_OPENHANDEDFILE:
        OpenHandedOverFile();
        return 0;
    case WM_BRINGTOFRONT:
        WMBringToFront();
        return 0;
    case WM_QUITINSTANCE:
        WMQuitInstance(); // ends the process
    case WM_DROPFILES:
        WMDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_REGISTRYCHANGE:
        WMRegistryChange();
        return 0;
    case WM_TIMER:
        if (wParam != RegistryChangeTimer)
            break;
        KillTimer(Handle(), RegistryChangeTimer);
        WMRegistryChange();
        return 0;
    case WM_AFTERCREATE:
        AfterCreate();
        return 0;
    case WM_ADDINCHECKDONE: {
        const std::unique_ptr<TAddinCheckResult> result(reinterpret_cast<TAddinCheckResult*>(lParam));
        if (result && Plugins) {
            MarkAddinProblems(*Plugins, result->Problems);
            InvalidateList();
        }
        return 0;
    }
    case WM_TRAYNOTIFY:
        TrayNotify(static_cast<UINT>(lParam));
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE && HidesToTray(Options && Options->MinimizeToTray())) {
            Hide();
            return 0;
        }
        break;
    case WM_QUERYENDSESSION:
        // The close that follows must not turn into a hide.
        FShutdown = true;
        break;
    case WM_WINDOWPOSCHANGED: {
        LRESULT result = TForm::WndProc(Msg, wParam, lParam);
        FSizeGrip.FollowFormState();
        return result;
    }
    case WM_SETTINGCHANGE: {
        LRESULT result = TForm::WndProc(Msg, wParam, lParam);
        SettingChanged();
        return result;
    }
    case WM_SYSCOLORCHANGE:
        // Common controls learn of new colours from their parent.
        lstPlugins.Perform(Msg, wParam, lParam);
        UpdateTrayIcon();
        break;
    case WM_DISPLAYCHANGE:
    case WM_THEMECHANGED: {
        LRESULT result = TForm::WndProc(Msg, wParam, lParam);
        UpdateTrayIcon();
        return result;
    }
    }
    return TForm::WndProc(Msg, wParam, lParam);
}

void TMainForm::SettingChanged()
{
    UpdateTrayIcon();
    FormResize();
}

LRESULT TMainForm::WMCopyData(const COPYDATASTRUCT* Data)
{
    if (!Data)
        return HandOverDeclined;
    // A second start cannot name an environment: it means the default one,
    // whose lists another window may show.
    if (!IsDefaultStudioEnvironment())
        return HandOverDeclined;
    const bool named = Data->lpData != nullptr;
    std::wstring requested;
    if (named) {
        // Never beyond the bytes the sender said it sent.
        const auto* text = static_cast<const wchar_t*>(Data->lpData);
        requested.assign(text, wcsnlen(text, Data->cbData / sizeof(wchar_t)));
    }
    // Judged against what the window shows, or while it is still starting
    // against what it was started with.
    const std::wstring shown = FCreated ? (Plugins ? Plugins->FileName() : std::wstring())
                                        : std::wstring(CmdLineFile ? CmdLineFile : L"");
    if (!named || (!shown.empty() && SameExpandedName(shown, requested))) {
        PostMessageW(Handle(), WM_BRINGTOFRONT, 0, 0);
        return HandOverTaken;
    }
    const std::wstring file = AbsolutePath(requested);
    if (file.empty())
        return HandOverDeclined;
    // Another file: this window opens it, so that no second window shows
    // the same lists; not while it is starting or a dialog of it is open.
    if (!FCreated || CheckBusy(false))
        return HandOverRefused;
    FHandedOverFile = file;
    PostMessageW(Handle(), WM_OPENHANDEDFILE, 0, 0);
    return HandOverTaken;
}

void TMainForm::OpenHandedOverFile()
{
    const std::wstring file = std::exchange(FHandedOverFile, std::wstring());
    if (file.empty() || !Plugins)
        return;
    FlashAttention(ActivateMainWindow(true));
    if (!MayDiscardChanges(false))
        return;
    Repaint();
    Plugins->LoadFromFile(file);
}

void TMainForm::WMBringToFront()
{
    // A box or modal window of the program comes forward instead.
    if (CheckBusy(true) || !FCreated)
        return;
    FlashAttention(ActivateMainWindow(true));
}

void TMainForm::WMQuitInstance()
{
    DeleteTrayIcon();
    RunHook(MainFormHooks.StopRegistryMonitor);
    // Nothing asked, nothing saved.
    ExitProcess(0);
}

void TMainForm::WMDropFiles(HDROP Drop)
{
    const TScopeGuard finish([Drop] { DragFinish(Drop); });
    if (DropAddins(Drop))
        return;
    constexpr UINT NameBufferLength = 261;
    wchar_t name[NameBufferLength] = {};
    const UINT count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
    // One file only; a name that does not fit, or a folder, is refused.
    if (count != 1 || DragQueryFileW(Drop, 0, nullptr, 0) >= NameBufferLength
        || DragQueryFileW(Drop, 0, name, NameBufferLength) == 0) {
        RefuseBeep(MB_OK);
        return;
    }
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        RefuseBeep(MB_OK);
        return;
    }
    if (Plugins && !Plugins->FileName().empty() && SameFileName(name, Plugins->FileName())) {
        PostMessageW(Handle(), WM_BRINGTOFRONT, 0, 0);
        return;
    }
    if (!MayDiscardChanges(false))
        return;
    Repaint();
    if (Plugins)
        Plugins->LoadFromFile(name);
}

void TMainForm::WMRegistryChange()
{
    // A report queued before OK stopped the monitor waits for the end of
    // the OK, and one during a box or dialog for its end; the monitor stays
    // stopped until the question has been asked.
    if (FApplying) {
        FRegistryChangePending = true;
        return;
    }
    if (CheckBusy(false)) {
        SetTimer(Handle(), RegistryChangeTimer, RegistryChangeRetry, nullptr);
        return;
    }
    // Shown from the tray if need be, so the question has its window.
    ActivateMainWindow(false);
    if (Confirm(L"Registry has been changed. Reload?")) {
        Repaint();
        Plugins->RevertToRegistry();
    }
    // Whatever the answer: the next outside change asks again.
    if (Options->MonitorRegistry())
        RunHook(MainFormHooks.StartRegistryMonitor);
}
