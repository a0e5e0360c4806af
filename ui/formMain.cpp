// The main window's creation: the window and its controls' events, the
// program-wide objects it creates and hands to the plugin model, and the
// after-create message that ends the start.
#include "ui/formMain.h"

#include "common/unitUtils.h"
#include "plugins/unitListKeys.h"
#include "plugins/unitPlugins.h"
#include "backups/unitBackups.h"
#include "backups/unitSafetyNet.h"
#include "backups/unitElevation.h"
#include "backups/unitElevationFolder.h"
#include "checks/unitAddinWorker.h"
#include "checks/unitModuleImports.h"
#include "settings/unitOptions.h"
#include "shell/unitExplorer.h"
#include "shell/unitFileProperties.h"
#include "shell/unitRegedit.h"
#include "startup/unitDialogs.h"
#include "startup/unitStartup.h"
#include "toolkit/tkApplication.h"
#include "tools/unitTools.h"

TMainForm* MainForm = nullptr;
TMainFormHooks MainFormHooks;
TChangeMessageFilter ChangeMessageFilter =
    IsWinVistaOrLater() ? SystemFunction<TChangeMessageFilter>(L"user32.dll", "ChangeWindowMessageFilter") : nullptr;

namespace {

constexpr UINT WM_COPYGLOBALDATA = 0x0049;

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
    // Begun by the start, or now: making the window takes about as long as
    // reading the lists.
    FListKeysReading = TakeListKeysReading();
    ApplicationMainWindow = MainWindowHandle;

    SetUpPluginList(lstPlugins);
    lstPlugins.AddColumn(L"Description", 500);
    lstPlugins.AddColumn(L"File Name", 240).PathEllipsis = true;
    lstPlugins.EmptyText = NoPluginsText;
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
    AllowMessagesFromLowerPrograms();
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
    RemoveLeftoverElevationFolders();
    // Before the lists are read: they may be put back first.
    StartSafetyNet();
    FPlugins = std::make_unique<TPlugins>(lstPlugins);
    Plugins = FPlugins.get();
    ConnectPlugins();
    Plugins->Load(CmdLineFile, FListKeysReading.get());
    FListKeysReading.reset();

    SizeRunButtons();
    UpdateButtons();
    PostMessageW(Handle(), WM_AFTERCREATE, 0, 0);
}

void TMainForm::AllowMessagesFromLowerPrograms()
{
    const TChangeMessageFilter changeFilter = ChangeMessageFilter;
    if (!changeFilter)
        return;
    // Run as administrator (which parking the machine's lists needs), the
    // window still takes what programs at the normal level send: files
    // dropped from Explorer, a second start's hand-over of its file, and
    // Explorer's word that the taskbar came back (for the tray icon).
    changeFilter(WM_COPYGLOBALDATA, MSGFLT_ADD);
    changeFilter(WM_DROPFILES, MSGFLT_ADD);
    changeFilter(WM_COPYDATA, MSGFLT_ADD);
    if (const UINT taskbarCreated = TaskbarCreatedMessage())
        changeFilter(taskbarCreated, MSGFLT_ADD);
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
    WatchBackups();
    InstallElevation(Plugins->Hooks);
    InstallModuleImports(Plugins->Hooks);
    Plugins->Hooks.PlanChanged = [this](const TRegistryPlan& Old, TRegistryPlan& New) {
        return ConfirmChangedPlan(Old, New);
    };
}

void TMainForm::AfterCreate()
{
    FCreated = true;
    RunHook(MainFormHooks.HideSplash);
    if (IsWindowVisible(Handle()))
        Repaint();
    // The filter is first in the tab order, but the list is where the work is.
    if (GetActiveWindow() == Handle())
        lstPlugins.SetFocus();
    if (Options->MonitorRegistry())
        RunHook(MainFormHooks.StartRegistryMonitor);
    // Shown first: the modules are read on a worker.
    if (Options->CheckAddinsOnLoad() && Plugins)
        StartAddinCheck(Handle(), WM_ADDINCHECKDONE, AddinEntries(*Plugins), TModuleSearch::OfStudio());
}
