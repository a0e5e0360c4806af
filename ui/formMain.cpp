// The main window's life: creation of the window and of the program-wide
// objects, the after-create message, the window messages it handles,
// closing and destruction, caption and buttons.
#include "ui/formMain.h"

#include "common/unitText.h"
#include "common/unitUtils.h"
#include "plugins/unitPlugins.h"
#include "backups/unitBackups.h"
#include "settings/unitOptions.h"
#include "shell/unitExplorer.h"
#include "shell/unitFileProperties.h"
#include "shell/unitRegedit.h"
#include "startup/unitDialogs.h"
#include "startup/unitMessages.h"
#include "startup/unitProgram.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"
#include "tools/unitTools.h"
#include "ui/formMainExtras.h"
#include "ui/formSplash.h"
#include "toolkit/tkHintWindow.h"

TMainForm* MainForm = nullptr;
TMainFormHooks MainFormHooks;

namespace {

// The user interface privilege filter (Vista and later), looked up at run time.
constexpr UINT WM_COPYGLOBALDATA = 0x0049;
using TChangeWindowMessageFilter = BOOL(WINAPI*)(UINT, DWORD);

HWND MainWindowHandle()
{
    return MainForm ? MainForm->Handle() : nullptr;
}

} // namespace

bool HasPendingExtras()
{
    return MainFormHooks.ExtrasPending && MainFormHooks.ExtrasPending();
}

TMainForm::TMainForm()
    : TForm(nullptr, {.Caption = ProgramCaption,
                      .WindowClassName = MainFormClassName,
                      .Position = poScreenCenter,
                      .DesignClientWidth = 784,
                      .DesignClientHeight = 485,
                      .Menu = &mnuMain,
                      .KeyPreview = true})
{
    MainForm = this;
    ApplicationMainWindow = MainWindowHandle;

    SetUpPluginList(lstPlugins);
    lstPlugins.AddColumn(L"Description", 500);
    lstPlugins.AddColumn(L"File Name", 240);
    lstPlugins.EmptyText = L"There are no plugins to display";
    lstPlugins.OnNotify = [this](TListView*, NMHDR& Header, LRESULT& Result) {
        return lstPluginsNotify(Header, Result);
    };
    lstPlugins.OnColumnClick = [this](TListView*, int Column) { lstPluginsColumnClick(Column); };
    lstPlugins.OnContextPopup = [this](TComponent*, POINT MousePos, bool& Handled) {
        lstPluginsContextPopup(MousePos, Handled);
    };
    lstPlugins.OnKeyDown = [this](TComponent*, WORD& Key, TShiftState Shift) { lstPluginsKeyDown(Key, Shift); };

    btnExtras.OnClick = [this](TComponent*) { btnExtrasClick(); };
    btnDelphi.OnClick = [this](TComponent* Sender) { btnOkClick(Sender); };
    btnBuilder.OnClick = [this](TComponent* Sender) { btnOkClick(Sender); };
    btnOk.OnClick = [this](TComponent* Sender) { btnOkClick(Sender); };
    btnCancel.OnClick = [this](TComponent*) { mniFileExitClick(); };

    CreateMenus();
    CreateTrayMenu();

    OnCreate = [this](TComponent*) { FormCreate(); };
    OnShow = [this](TComponent*) { FormResize(); };
    OnClose = [this](TComponent*, TCloseAction& Action) { FormClose(Action); };
    OnDestroy = [this](TComponent*) { FormDestroy(); };
    OnKeyDown = [this](TComponent*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
    OnDpiChanged = [this](TComponent*) { DpiChanged(); };
}

TMainForm::~TMainForm()
{
    if (MainForm == this) {
        MainForm = nullptr;
        ApplicationMainWindow = nullptr;
    }
}

// ---- The window handle -------------------------------------------------------

void TMainForm::CreateParams(TCreateParams& Params)
{
    TForm::CreateParams(Params);
    Params.ExStyle |= WS_EX_ACCEPTFILES;
}

bool TMainForm::CreateWnd()
{
    // A further instance lets Windows place it instead of covering the first.
    if (!FirstInstance)
        SetPosition(poDefaultPosOnly);
    if (!TForm::CreateWnd())
        return false;
    // A second start finds the running window by this property.
    SetPropW(Handle(), ProgramWindowProperty, reinterpret_cast<HANDLE>(1));
    return true;
}

void TMainForm::DestroyWindowHandle()
{
    if (HandleAllocated())
        RemovePropW(Handle(), ProgramWindowProperty);
    TForm::DestroyWindowHandle();
}

// ---- Creation ------------------------------------------------------------------

void TMainForm::FormCreate()
{
    AllowDroppedFiles();
    SetSystemFont(Font);
    if (!Options) {
        FOptions = std::make_unique<TOptions>();
        Options = FOptions.get();
    }
    Options->Hooks.MainWindow = [this] { return Handle(); };
    Options->Hooks.DescriptionColumnWidth = [this] { return lstPlugins.ColumnWidth(0); };
    Options->Hooks.ShowTrayIcon = [this](bool Show) { ShowTrayIconChanged(Show); };
    Options->Hooks.MonitorRegistry = [](bool Monitor) {
        RunHook(Monitor ? MainFormHooks.StartRegistryMonitor : MainFormHooks.StopRegistryMonitor);
    };
    ApplyStoredPosition();
    SetMinimumSize();
    // Installed only now, so that fixing the sizes laid nothing out.
    OnResize = [this](TComponent*) { ClientResized(); };

    if (Options->ShowTrayIcon())
        CreateTrayIcon();
    Application.ShowMainForm = !(HidesToTray(Options->StartToTray()) && !CmdLineFile);

    if (!ExternalTools) {
        FExternalTools = std::make_unique<TExternalTools>();
        FExternalTools->Load();
        ExternalTools = FExternalTools.get();
    }
    RunHook(MainFormHooks.CreateObjects);
    CreateFilter();
    CreateImages();
    // Before the lists are read: they may be put back first.
    StartSafetyNet();
    FPlugins = std::make_unique<TPlugins>(lstPlugins);
    Plugins = FPlugins.get();
    ConnectPlugins();
    Plugins->Load(CmdLineFile);

    SizeRunButtons();
    UpdateButtons();
    PostMessageW(Handle(), WM_AFTERCREATE, 0, 0);
}

void TMainForm::AllowDroppedFiles()
{
    if (!IsWinVistaOrLater())
        return;
    auto changeFilter = SystemFunction<TChangeWindowMessageFilter>(L"user32.dll", "ChangeWindowMessageFilter");
    if (!changeFilter)
        return;
    // Files dropped from a less privileged process.
    changeFilter(WM_COPYGLOBALDATA, MSGFLT_ADD);
    changeFilter(WM_DROPFILES, MSGFLT_ADD);
}

void TMainForm::ApplyStoredPosition()
{
    if (!Options->ValidFormPosition())
        return;
    lstPlugins.SetColumnWidth(0, Options->DescriptionColumnWidth());
    // Only the size: the place follows the position rule.
    SetWindowPos(Handle(), nullptr, 0, 0, Options->MainFormWidth(), Options->MainFormHeight(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Options->MainFormMaximized())
        SetWindowState(wsMaximized);
}

void TMainForm::ConnectPlugins()
{
    Plugins->Hooks.UpdateCaption = [this] { UpdateCaption(); };
    Plugins->Hooks.UpdateButtons = [this] { UpdateButtons(); };
    Plugins->Hooks.ResetSortSettings = [this] { ResetSortSettings(); };
    Plugins->Hooks.SplashStatus = [](const std::wstring& Text) { RunHook(MainFormHooks.SplashStatus, Text); };
    Plugins->Hooks.ShowFileProperties = ShowFileProperties;
    Plugins->Hooks.ShowInExplorer = ShowInExplorer;
    Plugins->Hooks.ShowInRegedit = ShowInRegedit;
    InstallSafetyNet(Plugins->Hooks);
}

void TMainForm::AfterCreate()
{
    FCreated = true;
    RunHook(MainFormHooks.HideSplash);
    if (IsWindowVisible(Handle()))
        Repaint();
    if (Options->MonitorRegistry())
        RunHook(MainFormHooks.StartRegistryMonitor);
}

// ---- Closing -----------------------------------------------------------------

void TMainForm::FormClose(TCloseAction& Action)
{
    if (FShutdown || !Options)
        return;
    // Closing to the tray only hides; unapplied changes stay.
    if (HidesToTray(Options->CloseToTray())) {
        Action = caNone;
        Hide();
    }
}

void TMainForm::FormDestroy()
{
    DeleteTrayIcon();
    if (Plugins == FPlugins.get())
        Plugins = nullptr;
    FPlugins.reset();
    if (FExternalTools) {
        // Written while the list still exists, only when it changed.
        FExternalTools->Save();
        ExternalTools = nullptr;
        FExternalTools.reset();
    }
    if (FOptions) {
        // Its destruction stores the window's size and the column width.
        FOptions.reset();
        Options = nullptr;
    } else if (Options) {
        Options->Save(true);
        Options->Hooks.MainWindow = nullptr;
        Options->Hooks.DescriptionColumnWidth = nullptr;
        Options->Hooks.ShowTrayIcon = nullptr;
        Options->Hooks.MonitorRegistry = nullptr;
    }
    RunHook(MainFormHooks.FreeObjects);
}

void TMainForm::FormKeyDown(WORD& Key, TShiftState Shift)
{
    if (Key == 'F' && Shift == ssCtrl) {
        Key = 0;
        FocusFilter();
    } else if (Key == VK_ESCAPE && Shift == 0) {
        Key = 0;
        // A narrowed list comes back whole first: the user is mid-search,
        // and closing might drop changes not yet applied.
        if (!edtFilter.Text().empty())
            ClearFilter();
        else
            Close();
    }
}

// ---- Messages ----------------------------------------------------------------

LRESULT TMainForm::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (Msg == TaskbarCreatedMessage() && Msg != 0) {
        WMTaskbarCreated();
        return 0;
    }
    switch (Msg) {
    case WM_COPYDATA:
        return WMCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? 1 : 0;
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
    case WM_AFTERCREATE:
        AfterCreate();
        return 0;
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

// ---- Caption, buttons, sort state ----------------------------------------------

void TMainForm::UpdateCaption()
{
    const std::wstring fileName = Plugins ? Plugins->FileName() : std::wstring();
    std::wstring caption = fileName.empty() ? std::wstring(ProgramCaption)
                                            : BareFileName(fileName) + L" - " + ProgramCaption;
    if (!IsDefaultStudioEnvironment())
        caption += L" (" + StudioEnvironment + L")";
    SetCaption(caption);
    UpdateTrayTip();
}

void TMainForm::UpdateButtons()
{
    const bool changed = HasPendingExtras() || (Plugins && Plugins->Changed());
    btnDelphi.SetEnabled(changed && DelphiPersonality);
    btnBuilder.SetEnabled(changed && CBuilderPersonality);
    btnOk.SetEnabled(changed && (DelphiPersonality || CBuilderPersonality));
    // A button that loses its enabled state drops the focus: give it to the list.
    HWND focus = GetFocus();
    if (HandleAllocated() && (!focus || (IsChild(Handle(), focus) && !IsWindowEnabled(focus)))
        && GetActiveWindow() == Handle())
        lstPlugins.SetFocus();
}

void TMainForm::ResetSortSettings()
{
    // The natural order: ascending by description.
    lstPlugins.Columns[0].Tag = 1;
    lstPlugins.Columns[1].Tag = 0;
    if (Plugins)
        Plugins->Hooks.CompareItems = nullptr;
}

// ---- Activation ----------------------------------------------------------------

HWND TMainForm::ActivateMainWindow(bool Force)
{
    if (!IsWindowVisible(Handle()))
        Show();
    return ForceActivateWindow(Handle(), Force);
}

bool TMainForm::ActivateIfVisible(bool Force)
{
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return false;
    ActivateMainWindow(Force);
    return true;
}

// ---- The main block's steps ------------------------------------------------------

void InitializeApplication()
{
    Application.Initialize();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Kept for the whole run: every window class of the program uses them.
    static TOwnedIcon big(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                        GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)));
    static TOwnedIcon small(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                          GetSystemMetrics(SM_CXSMICON),
                                                          GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    Application.Icon = big;
    Application.SmallIcon = small;
}

int RunMainWindow()
{
    TFormPtr<TMainForm> form = CreateForm<TMainForm>();
    if (!form)
        return 0;
    Application.MainForm = form.get();
    Application.Run();
    form.reset();
    return 0;
}

void InstallMainWindowSteps()
{
    ProgramSteps.InstallHintWindow = InstallHintWindow;
    ProgramSteps.InitializeApplication = InitializeApplication;
    ProgramSteps.RunMainWindow = RunMainWindow;
    InstallExtrasHooks();
    InstallRegistryMonitor();
    InstallSplashScreen();
}
