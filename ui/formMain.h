#pragma once
// The program's main window: the plugin list, the buttons under it, the main
// menu and the list's popup menu. It creates the program-wide objects at
// start, hands the list view to the plugin model, keeps caption and buttons
// in step with the model and lays its controls out by hand on every resize.
//   formMain.cpp          creation of the window and the program-wide objects
//   formMainClosing.cpp   closing, the window's own keys, destruction
//   formMainCaption.cpp   caption, buttons and sort state for the model
//   formMainActivation.cpp  showing the window and bringing it forward
//   formMainSteps.cpp     the main block's steps
//   formMainLayout.cpp    Run button widths, minimum size, FormResize
//   formMainMenus.cpp     the menus and the states computed when they open
//   formMainCommands.cpp  commands, the OK sequence, list events and sorting
//   formMainTray.cpp      the notification area icon and its mouse messages
//   formMainTrayMenu.cpp  the icon's menu
//   formMainMessages.cpp  WndProc; second start, bring to front, quit, drops, reload question
//   formMainFilter.cpp    the filter box beside the label and its keys
//   formMainEnvironment.cpp  the IDE environment shown: View > Environment, the OK warning
//   formMainAdd.cpp       adding add-ins from their files: Edit > Add..., dropped .bpl and .dll files
//   formMainQuestions.cpp OK's questions (required packages, a running IDE), Delete File's
//   formMainStatus.cpp    the status bar: counts, what is pending, what was done
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/unitTypes.h"
#include "plugins/unitRegistryPlan.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"
#include "toolkit/tkMenus.h"
#include "ui/unitMonitor.h"

class TExternalTools;
class TListKeysReading;
class TLoadChanges;
struct TReview;
class TOptions;
class TPlugins;

// Start-up complete: posted by the window to itself at the end of FormCreate.
inline constexpr UINT WM_AFTERCREATE = WM_USER + 0x7A;
// The shell's callback for the notification area icon (lParam: the mouse message).
inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 0x7B;

// Show and activate the window: posted by the window to itself.
inline constexpr UINT WM_BRINGTOFRONT = WM_APP + 0x7A;
// End this instance at once: sent by another process, never by the program.
inline constexpr UINT WM_QUITINSTANCE = WM_APP + 0x7B;
// The add-in check's worker is done: lParam is its TAddinCheckResult.
inline constexpr UINT WM_ADDINCHECKDONE = WM_APP + 0x7C;
// A second start handed over a file to open: posted by the window to itself.
inline constexpr UINT WM_OPENHANDEDFILE = WM_APP + 0x7D;
// The message the shell broadcasts when it has re-created the notification area.
UINT TaskbarCreatedMessage();

// The beep that refuses a dropped item; a test may count them.
using TMessageBeep = BOOL(WINAPI*)(UINT Type);
extern TMessageBeep RefuseBeep;

// The shell's notification area call; a test may put a stand-in here.
using TTrayNotifyIcon = BOOL(WINAPI*)(DWORD Message, PNOTIFYICONDATAW Data);
extern TTrayNotifyIcon TrayNotifyIcon;

// The user interface privilege filter of an elevated window (Vista and
// later, found at run time: null where the system has none); a test may
// record the calls here, Wine having no such filter.
using TChangeMessageFilter = BOOL(WINAPI*)(UINT Message, DWORD Flag);
extern TChangeMessageFilter ChangeMessageFilter;

// The address Help, Check for Updates opens; the value "UpdateUrl" (REG_SZ)
// under HKEY_CURRENT_USER "Software\D101Vorlane" overrides it.
inline constexpr const wchar_t* DefaultUpdateUrl = L"https://vorlane.example.org/forum/updates";
inline constexpr const wchar_t* UpdateUrlValueName = L"UpdateUrl";
std::wstring UpdateUrl();

// The question OK asks before it changes the machine's lists while another
// environment than the default is shown.
std::wstring SharedMachineListsText(const std::wstring& Environment);
// Asked by OK before a save with steps below HKEY_LOCAL_MACHINE that this
// program may not write; the entries' names and a question follow.
// Said before the review is shown again: the lists changed while OK waited.
// Whether the model's changes may switch off or remove a package the IDE
// needs: only then are the lists compared for OK's question.
bool MayLoseRequiredPackages(const TPlugins& Plugins);

inline constexpr const wchar_t* ChangedPlanText =
    L"The IDE's plugin lists were changed outside this program while OK waited. Your changes have been planned "
    L"again on the lists as they are now: review them once more before they are applied.";
inline constexpr const wchar_t* ElevationQuestion =
    L"Some changes are to machine-wide entries and need administrator rights: ";

// What OK says before it switches off or removes packages the IDE needs
// (followed by their names), and what it asks while the IDE runs.
inline constexpr const wchar_t* RunningStudioQuestion =
    L"RAD Studio is running; it will see these changes only after a restart. Close it first?";

// The Remove question, and Remove And > Delete File's, which names the
// selected entries' files that exist (they go to the Recycle Bin).
inline constexpr const wchar_t* RemoveQuestion = L"Are you sure you want to remove the selected plugins?";
std::wstring RemoveAndRecycleQuestion(const std::vector<std::wstring>& Files);

// What the empty list says, and what it says when the filter lets nothing through.
inline constexpr const wchar_t* NoPluginsText = L"There are no plugins to display";
std::wstring NoPluginMatchesText(const std::wstring& Words);

// Asked before lists are loaded over changes not yet applied.
bool ConfirmDiscardChanges();
inline constexpr const wchar_t* DiscardChangesQuestion = L"The changes you have not applied will be lost. Continue?";

// The main window's hooks: how it calls the parts of the program that it
// cannot include (registry monitor, IDE tweaks, splash screen); those parts,
// or the program's start, fill them once they exist. An empty hook does
// nothing: no tweak pending, no monitor, no splash screen.
struct TMainFormHooks {
    std::function<bool()> ExtrasPending;
    std::function<void()> ApplyExtras;
    // The Extras dialog; true when it was closed with OK.
    std::function<bool()> ShowExtras;
    std::function<void()> StartRegistryMonitor;
    std::function<void()> StopRegistryMonitor;
    // Create and free ExternalTools and RegistryMonitor (FormCreate, FormDestroy).
    std::function<void()> CreateObjects;
    std::function<void()> FreeObjects;
    std::function<void()> HideSplash;
    std::function<void(const std::wstring& Text)> SplashStatus;
    // The pending IDE tweaks as lines of the review before OK.
    std::function<std::vector<TChangeLine>()> PendingExtrasLines;
};
extern TMainFormHooks MainFormHooks;

// Runs a hook when it is filled; an empty hook does nothing.
template <typename THook, typename... TArgs>
void RunHook(const THook& Hook, TArgs&&... Args)
{
    if (Hook)
        Hook(std::forward<TArgs>(Args)...);
}
// Whether IDE tweaks wait to be applied (never while the hook is empty).
bool HasPendingExtras();

// The items the Edit menu and the list's popup menu share; each pair runs
// the same command and is enabled by the same rule.
struct TSelectionMenu {
    TMenuItem* Enable = nullptr;
    TMenuItem* Disable = nullptr;
    TMenuItem* Add = nullptr;
    TMenuItem* Remove = nullptr;
    TMenuItem* RemoveAnd = nullptr;
    TMenuItem* RemoveAndDeleteFile = nullptr;
    TMenuItem* Copy = nullptr;
    TMenuItem* CopyAll = nullptr;
    TMenuItem* CopySelected = nullptr;
    TMenuItem* CopyDescription = nullptr;
    TMenuItem* CopyFileName = nullptr;
    TMenuItem* Select = nullptr;
    TMenuItem* SelectAll = nullptr;
    TMenuItem* SelectNone = nullptr;
    TMenuItem* SelectIDE = nullptr;
    TMenuItem* SelectDesign = nullptr;
    TMenuItem* SelectExperts = nullptr;
    TMenuItem* SelectEnabled = nullptr;
    TMenuItem* SelectDisabled = nullptr;
    TMenuItem* SelectDefault = nullptr;
    TMenuItem* SelectUser = nullptr;
    TMenuItem* SelectRequired = nullptr;
    TMenuItem* SelectFavorite = nullptr;
    TMenuItem* SelectNonexistent = nullptr;
    TMenuItem* InvertSelection = nullptr;
    TMenuItem* Find = nullptr;
    TMenuItem* FindFile = nullptr;
    TMenuItem* FindRegistry = nullptr;
    TMenuItem* Favorites = nullptr;
    TMenuItem* FavoritesAdd = nullptr;
    TMenuItem* FavoritesDelete = nullptr;
    TMenuItem* Properties = nullptr;
};

class TMainForm : public TForm {
public:
    TMainForm();
    ~TMainForm() override;

    TLabel lblPlugins{this, {.Caption = L"&Plugins:", .Bounds = {10, 10, 0, 0}}};
    TListView lstPlugins{this, {.Bounds = {10, 28, 764, 412}, .PopupMenu = &mnuPlugins}};
    // Type to filter; first in the tab order (filter, list, buttons), while
    // the list keeps the focus at start.
    TEdit edtFilter{this, {.Bounds = {60, 6, 200, 21}}};
    // Empties the filter; shown while it holds text.
    TButton btnClearFilter{this, {.Caption = L"\u00D7", .Bounds = {262, 6, 21, 21}, .Visible = false, .TabStop = false}};
    TButton btnExtras{this, {.Caption = L"E&xtras", .Bounds = {10, 450, 75, 25}}};
    TButton btnDelphi{this, {.Caption = L"OK and Run &Delphi D10.3", .Bounds = {239, 450, 180, 25}, .Tag = 2}};
    TButton btnBuilder{this, {.Caption = L"OK and Run C++&Builder D10.3", .Bounds = {427, 450, 180, 25}, .Tag = 3}};
    TButton btnOk{this, {.Caption = L"&OK", .Bounds = {616, 450, 75, 25}, .Tag = 1}};
    TButton btnCancel{this, {.Caption = L"&Cancel", .Bounds = {699, 450, 75, 25}}};
    // Each group's entries and how many are on, then what is pending or
    // what the last command did (formMainStatus.cpp).
    TStatusBar stbStatus{this};
    TImageList imlPlugins;

    TMainMenu mnuMain;
    TMenuItem* mniFile = nullptr;
    TMenuItem* mniFileRevert = nullptr;
    TMenuItem* mniFileRestore = nullptr;
    TMenuItem* mniFileReview = nullptr;
    TMenuItem* mniFileOpen = nullptr;
    TMenuItem* mniFileReopen = nullptr;
    TMenuItem* mniFileReopenSeparator1 = nullptr;
    TMenuItem* mniFileReopenClear = nullptr;
    TMenuItem* mniFileSaveAs = nullptr;
    TMenuItem* mniFileExit = nullptr;
    TMenuItem* mniEdit = nullptr;
    TSelectionMenu mniEditItems;
    TMenuItem* mniEditFilter = nullptr;
    TMenuItem* mniView = nullptr;
    TMenuItem* mniViewIDEPackages = nullptr;
    TMenuItem* mniViewDesignTimePackages = nullptr;
    TMenuItem* mniViewExperts = nullptr;
    TMenuItem* mniViewAlternateBackground = nullptr;
    TMenuItem* mniViewMarkFavoritePlugins = nullptr;
    TMenuItem* mniViewMarkNonexistentFiles = nullptr;
    TMenuItem* mniViewExpandFileNames = nullptr;
    TMenuItem* mniViewHighlight = nullptr;
    TMenuItem* mniViewEnvironment = nullptr;
    TMenuItem* mniTools = nullptr;
    TMenuItem* mniToolsExtras = nullptr;
    TMenuItem* mniToolsCheckAddins = nullptr;
    TMenuItem* mniToolsSeparator1 = nullptr;
    TMenuItem* mniToolsConfigure = nullptr;
    TMenuItem* mniSettings = nullptr;
    TMenuItem* mniSettingsOptions = nullptr;
    TMenuItem* mniSettingsRequiredPlugins = nullptr;
    TMenuItem* mniSettingsFavorites = nullptr;
    TMenuItem* mniHelp = nullptr;
    TMenuItem* mniHelpUpdate = nullptr;
    TMenuItem* mniHelpAbout = nullptr;

    TPopupMenu mnuPlugins;
    TSelectionMenu mniPluginsItems;

    // The notification area icon's menu (formMainTrayMenu.cpp).
    TPopupMenu mnuTray;
    TMenuItem* mniTrayShow = nullptr;
    TMenuItem* mniTrayReopen = nullptr;
    TMenuItem* mniTrayTools = nullptr;
    TMenuItem* mniTrayExit = nullptr;

    // The model's view of the window (formMainCaption.cpp).
    void UpdateCaption();
    void UpdateButtons();
    void ResetSortSettings();
    // Sorts the list by a column and direction (SortItems: the items are
    // not in that order yet), shows the arrow and keeps the choice for the
    // next run.
    void SortByColumn(int Column, bool Ascending, bool SortItems = true);

    // The status bar (formMainStatus.cpp): the counts and what is pending,
    // or, until the next change, what a command did.
    void UpdateStatus();
    void ShowNotice(const std::wstring& Text);
    const std::wstring& Notice() const { return FNotice; }
    // The texts the bar shows: a part per shown group, then the message.
    std::vector<std::wstring> StatusTexts() const;

    // Shows the window if hidden and brings it forward (formMainActivation.cpp);
    // answers the window that came forward (a popup of it, when one is active).
    HWND ActivateMainWindow(bool Force);
    bool ActivateIfVisible(bool Force);

    // The notification area icon (formMainTray.cpp).
    void CreateTrayIcon();
    void DeleteTrayIcon();
    void UpdateTrayIcon();
    void UpdateTrayTip();
    bool TrayIconVisible() const { return FTrayIconVisible; }
    // Whether a "... to tray" option hides the window: only while the icon
    // is shown, so that a hidden window always has a way back.
    bool HidesToTray(bool Option) const;

    // Menu helpers shared with the tray menu.
    static void ClearDynamicItems(TMenuItem& Parent);
    void BuildReopenMenu(TMenuItem& Parent, const TNotifyEvent& Handler);
    // A separator and the enabled tools (Tag: the tool's index) behind the
    // kept items; nothing when no tool is shown. Without a Handler the items
    // start their tool (mniToolsItemClick).
    void BuildToolsMenu(TMenuItem& Parent, const TNotifyEvent& Handler = {});

    bool Created() const { return FCreated; }
    bool Shutdown() const { return FShutdown; }
    HWND SizeGrip() const { return FSizeGrip.Handle(); }
    bool SizeGripVisible() const { return FSizeGrip.Visible(); }

    // Lays the controls out for the current client size (also on show).
    void FormResize();

    // Adds these packages and experts (formMainAdd.cpp): each examined and
    // checked, the "Add Add-ins" dialog asked, the chosen ones added as
    // pending changes and, with those listed already, selected and shown.
    void AddAddins(const std::vector<std::wstring>& Files);

    // The filter box (formMainFilter.cpp): focus it with its text selected,
    // or empty it, which lists every entry again.
    void FocusFilter();
    void ClearFilter();

protected:
    void CreateParams(TCreateParams& Params) override;
    bool CreateWnd() override;
    void DestroyWindowHandle() override;
    LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Creation (formMain.cpp).
    void FormCreate();
    void AllowMessagesFromLowerPrograms();
    void ApplyStoredPosition();
    void ConnectPlugins();
    void AfterCreate();
    // Closing, the window's own keys, destruction (formMainClosing.cpp).
    void FormClose(TCloseAction& Action);
    // True when nothing unapplied would be lost, or the user lets it go;
    // TweaksToo: pending IDE tweaks count as well (they go with the window).
    bool MayDiscardChanges(bool TweaksToo);
    void FormDestroy();
    void FormKeyDown(WORD& Key, TShiftState Shift);
    // A system setting changed (formMainMessages.cpp).
    void SettingChanged();

    // Layout (formMainLayout.cpp).
    void SizeRunButtons();
    void SetMinimumSize();
    void FitFileNameColumn();
    // WM_SIZE: lays out again only when the client size differs from the last layout.
    void ClientResized();
    void CreateImages();
    void DpiChanged();

    // Tray (formMainTray.cpp).
    void LoadTrayIcon();
    NOTIFYICONDATAW* TrayIconData(UINT Flags);
    void TrayNotify(UINT MouseMessage);
    void ShowTrayIconChanged(bool Show);
    void WMTaskbarCreated();

    // The tray menu (formMainTrayMenu.cpp).
    void CreateTrayMenu();
    void mnuTrayPopup();
    void mniTrayShowClick();
    void mniTrayReopenItemClick(TComponent* Sender);
    void mniTrayExitClick();

    // The filter box (formMainFilter.cpp).
    void CreateFilter();
    void PlaceFilter();
    void edtFilterChange();
    void edtFilterKeyDown(WORD& Key, TShiftState Shift);

    // Messages from the shell, other instances and the monitor (formMainMessages.cpp).
    // The reply to a second start: HandOverDeclined, Taken or Refused.
    LRESULT WMCopyData(const COPYDATASTRUCT* Data);
    // Opens the file a second start handed over, asking first when changes
    // are pending.
    void OpenHandedOverFile();
    std::wstring FHandedOverFile;
    void WMBringToFront();
    [[noreturn]] void WMQuitInstance();
    void WMDropFiles(HDROP Drop);
    // Dropped packages and experts (formMainAdd.cpp): true when every name
    // dropped is a .bpl or .dll file, which are then added.
    bool DropAddins(HDROP Drop);
    void WMRegistryChange();
    // A report that came while the program was busy, asked about later.
    static constexpr UINT_PTR RegistryChangeTimer = 1;
    static constexpr UINT RegistryChangeRetry = 500; // ms
    bool FApplying = false;
    // The review was shown and accepted in the OK under way.
    bool FReviewed = false;
    bool FRegistryChangePending = false;

    // Menus (formMainMenus.cpp).
    void CreateMenus();
    void CreateFileMenu();
    void CreateEditMenu();
    void CreateViewMenu();
    void CreateToolsMenu();
    void CreateSettingsMenu();
    void CreateHelpMenu();
    void CreateSelectionItems(TMenuItem& Parent, TSelectionMenu& Items, bool Popup);
    // "Add..." (formMainAdd.cpp).
    TMenuItem* CreateAddItem(TMenuItem& Parent);
    void mniEditAddClick();
    // Shows the entries' groups and drops a filter that hides them.
    void RevealEntries(const std::vector<TPlugin*>& Entries);
    void mniFileClick();
    void mniFileReopenClick();
    void mniSelectionClick(TSelectionMenu& Items);
    void mniCopyClick(TSelectionMenu& Items);
    void mniSelectClick(TSelectionMenu& Items);
    void mniFindClick(TSelectionMenu& Items);
    void mniFavoritesClick(TSelectionMenu& Items);
    void mniViewClick();
    void mniViewHighlightClick();
    void mniToolsClick();
    // Runs the add-in check, marks the failing entries and shows the dialog.
    void mniToolsCheckAddinsClick();
    void mniToolsConfigureClick();
    void mniToolsItemClick(TComponent* Sender);
    void mniSettingsOptionsClick();
    void mniSettingsRequiredPluginsClick();
    void mniSettingsFavoritesClick();
    void mniHelpAboutClick();

    // The IDE environment shown (formMainEnvironment.cpp).
    void CreateEnvironmentMenu();
    void BuildEnvironmentMenu();
    void mniViewEnvironmentItemClick(TComponent* Sender);
    // Shows another environment's lists; false when the user kept the
    // unapplied changes instead.
    bool SwitchEnvironment(const std::wstring& Environment);
    // Before a save that parks machine lists (itself or through the copy
    // running as administrator) while another environment than the default
    // is shown: true when the user goes on.
    bool ConfirmSharedMachineLists(const TRegistryPlan& Plan);
    std::vector<std::wstring> FEnvironments;

    // Commands (formMainCommands.cpp).
    void mniFileRevertClick();
    // The safety net (formMainBackups.cpp).
    void mniFileRestoreClick();
    void mniFileReviewClick();
    // What OK would do now (or with this plan): the registry's lines, then
    // the tweaks'.
    std::vector<TChangeLine> PendingChanges(const TRegistryPlan* Plan = nullptr) const;
    // The same with what the IDE will load differently, for the review.
    TReview PendingReview(const TRegistryPlan* Plan = nullptr) const;
    // Before an OK when the option asks for it, showing the plan that OK
    // then carries out; true: go on.
    bool ReviewBeforeApply(const TRegistryPlan* Plan);
    // OK's part after the questions: the save of the plan, the tweaks, the
    // IDE; false when the safety net kept the changes pending.
    bool ApplyPlan(const TRegistryPlan* Plan, int Tag);
    // Asks about the steps this program may not write: true to go on (Yes
    // marks them for the copy running as administrator, No leaves them).
    bool AskForDeniedSteps(TRegistryPlan& Plan);
    // The lists changed while OK waited and the save was planned again:
    // the rights question and the review are asked again where the new
    // plan differs from what the user was asked about.
    bool ConfirmChangedPlan(const TRegistryPlan& Old, TRegistryPlan& New);
    // OK's own questions (formMainQuestions.cpp), each true to go on: the
    // required packages the plan would switch off or remove (its changes of
    // what the IDE loads), and a running IDE (Yes waits until it is closed,
    // No applies anyway).
    bool ConfirmRequiredPackages(const TLoadChanges& Changes);
    bool AskAboutRunningStudio();
    // Tag 2 or 3: the IDE in that personality, or the running one brought forward.
    void StartStudio(int Tag);
    void mniFileOpenClick();
    void mniFileReopenItemClick(TComponent* Sender);
    void mniFileSaveAsClick();
    void mniFileExitClick();
    void mniEditEnableClick(TComponent* Sender);
    void mniEditRemoveClick(TComponent* Sender);
    // The selected entries' files that exist, expanded, each once.
    std::vector<std::wstring> SelectedFiles() const;
    void mniEditCopyItemClick(TComponent* Sender);
    void mniEditSelectGroupClick(TComponent* Sender);
    void mniEditSelectEnabledClick(TComponent* Sender);
    void mniEditSelectHighlightClick(TComponent* Sender);
    void mniEditFavoritesAddClick();
    void mniEditFavoritesDeleteClick();
    void RepaintFavorites();
    void mniEditPropertiesClick(TComponent* Sender);
    void mniEditFindFileClick();
    void mniEditFindRegistryClick();
    void mniViewGroupItemClick(TComponent* Sender);
    void mniViewAlternateBackgroundClick();
    void mniViewMarkFavoritePluginsClick();
    void mniViewMarkNonexistentFilesClick();
    void mniViewExpandFileNamesClick();
    void mniViewHighlightItemClick(TComponent* Sender);
    void mniHelpUpdateClick();
    void btnOkClick(TComponent* Sender);
    void btnExtrasClick();
    void InvalidateList();
    void lstPluginsColumnClick(int Column);
    void lstPluginsContextPopup(POINT MousePos, bool& Handled);
    void lstPluginsDblClick(POINT Position);
    void lstPluginsKeyDown(WORD& Key, TShiftState Shift);
    bool lstPluginsNotify(NMHDR& Header, LRESULT& Result);

    // The status bar's message (formMainStatus.cpp).
    std::wstring PendingText() const;
    void PlaceStatusBar(int Width, int Height);
    std::wstring FNotice;
    // The last OK's save kept a backup first.
    bool FBackupKept = false;
    void WatchBackups();
    // After an OK that keeps the window: what it applied.
    void ReportApplied(const std::wstring& Summary);
    // What an OK is about to apply: the lists' changes (none without a
    // plan) and the tweaks.
    std::wstring AppliedSummary(const TLoadChanges* Changes) const;

    static constexpr UINT TrayIconId = 1;
    TOwnedIcon FTrayIcon;
    bool FTrayIconVisible = false;
    NOTIFYICONDATAW FTrayIconData{};
    bool FCreated = false;
    // The client size FormResize last laid the controls out for.
    SIZE FLaidOutClient{};
    bool FShutdown = false;
    // Made after the other controls: the last window, under them all.
    TSizeGrip FSizeGrip{this};
    std::unique_ptr<TOptions> FOptions;   // null when the options existed before the window
    std::unique_ptr<TExternalTools> FExternalTools; // null when the tools existed before the window
    std::unique_ptr<TPlugins> FPlugins;
    // The lists' keys, read while the window is made; null once taken.
    std::unique_ptr<TListKeysReading> FListKeysReading;
};

// The main window while it exists, else null.
extern TMainForm* MainForm;

// The lists' keys being read for the main window: those the start began
// reading, else a reading begun now; null with a plugin list file to open.
std::unique_ptr<TListKeysReading> TakeListKeysReading();

// Order of two plugins in the list by a column (0 "Description", 1 "File
// Name"). The group comes first whatever the direction, so that a list view
// without groups keeps its groups together as one with groups does.
int ComparePluginItems(const TPlugin& Plugin1, const TPlugin& Plugin2, int Column, bool Ascending);

// The main block's steps: prepare the application object, then create the
// main window and run the message loop until the program ends (exit code).
void InitializeApplication();
int RunMainWindow();
// Fills the main block's steps with the two above.
void InstallMainWindowSteps();
