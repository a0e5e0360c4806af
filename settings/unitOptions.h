#pragma once
// The program options: every setting that is not a list of records, each
// group stored as its own value under the settings key with its own change
// flag, so a change rewrites only its group's value.
//   "Options"  12 bytes  TOptionsData           plain REG_BINARY
//   "Position" 25 bytes  TPositionData          plain REG_BINARY
//   "Recent"   checked   six strings + recent files list
//   "Favorites", "Required"  checked  one string list each (name order)
//   "Version"   8 bytes  the program version last seen
//   "MoreOptions"  checked  Int32 version, then one byte per later option
//                  (the list's sort takes two: column, ascending)
//   "RecentAdd" checked   the folder add-ins were last added from
// One object for the whole program (Options), created and freed by the main
// window; the destructor saves (with the window position).
#include "common/unitUtils.h"
#include "common/unitTypes.h"
#include "settings/unitLists.h"
#include "settings/unitStreams.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#pragma pack(push, 1)
// Booleans are stored bytes (0 or 1) and read as "non-zero".
struct TOptionsData {
    std::uint8_t PluginGroups = TPluginGroupTypes::All().ToByte();
    std::uint8_t AlternateBackgroundColor = 0;
    std::uint8_t MarkNonexistentFiles = 1;
    std::uint8_t ExpandFileNames = 0;
    std::uint8_t HighlightType = phtNone;
    std::uint8_t MarkFavoritePlugins = 1;
    std::uint8_t ShowTrayIcon = 0;
    std::uint8_t StartToTray = 0;
    std::uint8_t CloseToTray = 1;
    std::uint8_t MinimizeToTray = 1;
    std::uint8_t CloseOnApply = 1;
    std::uint8_t MonitorRegistry = 1;
};

struct TFormPosition {
    std::int32_t Width;
    std::int32_t Height;
    std::uint8_t Maximized;
};

// The primary screen the position was stored for.
struct TScreenSettings {
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t Resolution; // pixels per inch
};

struct TPositionData {
    TFormPosition MainFormPosition;
    TScreenSettings ScreenSettings;
    std::int32_t DescriptionColumnWidth;
};
#pragma pack(pop)
static_assert(sizeof(TOptionsData) == 12, "stored byte for byte");
static_assert(sizeof(TPositionData) == 25, "stored byte for byte");
static_assert(sizeof(TFileVersion) == 8, "stored byte for byte");

// The shell's recent documents and the program's jump list; on systems
// without them nothing happens. The options ignore failures, but clearing
// answers the shell's result (S_FALSE where there is no jump list): it needs
// OLE on the calling thread, which the program's main block provides.
void AddToRecentDocuments(const std::wstring& FileName);
HRESULT ClearRecentDocuments();

// What setting an option does beyond storing it, filled by the parts that
// own the tray icon, the registry monitor and the main window. An empty hook
// is skipped.
struct TOptionsHooks {
    std::function<void(bool Show)> ShowTrayIcon;        // CreateTrayIcon / DeleteTrayIcon
    std::function<void(bool Monitor)> MonitorRegistry;  // Start / Stop of the monitor
    std::function<HWND()> MainWindow;                   // whose placement Save(true) takes
    std::function<int()> DescriptionColumnWidth;        // width of the list's first column
    std::function<void(const std::wstring&)> AddToRecentDocuments = ::AddToRecentDocuments;
    std::function<void()> ClearRecentDocuments = ::ClearRecentDocuments;
};

class TOptions {
public:
    // Defaults, the program's own version, the stored settings, and the
    // default lists where none were stored.
    TOptions();
    // Saves with the position.
    ~TOptions();
    TOptions(const TOptions&) = delete;
    TOptions& operator=(const TOptions&) = delete;

    TOptionsHooks Hooks;

    // Writes what changed; with SavePosition the main window's position is
    // taken first and written too.
    void Save(bool SavePosition);
    // The stored position belongs to the current primary screen.
    bool ValidFormPosition() const;
    // The program's version differs from the one last saved (or none was).
    bool VersionChanged() const;

    int MainFormWidth() const { return FPosition.MainFormPosition.Width; }
    void SetMainFormWidth(int Value);
    int MainFormHeight() const { return FPosition.MainFormPosition.Height; }
    void SetMainFormHeight(int Value);
    bool MainFormMaximized() const { return FPosition.MainFormPosition.Maximized != 0; }
    void SetMainFormMaximized(bool Value);
    int DescriptionColumnWidth() const { return FPosition.DescriptionColumnWidth; }
    void SetDescriptionColumnWidth(int Value);

    // The view options: each change is saved at once.
    TPluginGroupTypes PluginGroups() const;
    void SetPluginGroups(TPluginGroupTypes Value);
    bool AlternateBackgroundColor() const { return FOptions.AlternateBackgroundColor != 0; }
    void SetAlternateBackgroundColor(bool Value);
    bool MarkNonexistentFiles() const { return FOptions.MarkNonexistentFiles != 0; }
    void SetMarkNonexistentFiles(bool Value);
    bool ExpandFileNames() const { return FOptions.ExpandFileNames != 0; }
    void SetExpandFileNames(bool Value);
    TPluginHighlightType HighlightType() const;
    void SetHighlightType(TPluginHighlightType Value);
    bool MarkFavoritePlugins() const { return FOptions.MarkFavoritePlugins != 0; }
    void SetMarkFavoritePlugins(bool Value);

    // Saved by the options dialog (Save(false)) or at exit.
    bool CloseOnApply() const { return FOptions.CloseOnApply != 0; }
    void SetCloseOnApply(bool Value);
    bool MonitorRegistry() const { return FOptions.MonitorRegistry != 0; }
    void SetMonitorRegistry(bool Value);
    bool ShowTrayIcon() const { return FOptions.ShowTrayIcon != 0; }
    void SetShowTrayIcon(bool Value);
    bool StartToTray() const { return FOptions.StartToTray != 0; }
    void SetStartToTray(bool Value);
    bool CloseToTray() const { return FOptions.CloseToTray != 0; }
    void SetCloseToTray(bool Value);
    bool MinimizeToTray() const { return FOptions.MinimizeToTray != 0; }
    void SetMinimizeToTray(bool Value);
    // Every OK shows the changes first (Review Changes); off by default.
    bool ReviewBeforeApply() const { return FReviewBeforeApply; }
    void SetReviewBeforeApply(bool Value);
    // Check the add-ins after the window is shown, on a worker.
    bool CheckAddinsOnLoad() const { return FCheckAddinsOnLoad; }
    void SetCheckAddinsOnLoad(bool Value);
    // The column the list was last sorted by (0 "Description", 1 "File
    // Name") and its direction; column 0 ascending is the groups' own order.
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    void SetSort(int Column, bool Ascending);

    const std::wstring& RecentOpenPath() const { return FRecentOpenPath; }
    void SetRecentOpenPath(const std::wstring& Value);
    const std::wstring& RecentSavePath() const { return FRecentSavePath; }
    void SetRecentSavePath(const std::wstring& Value);
    const std::wstring& RecentToolPath() const { return FRecentToolPath; }
    void SetRecentToolPath(const std::wstring& Value);
    // Where Edit > Add... opens.
    const std::wstring& RecentAddPath() const { return FRecentAddPath; }
    void SetRecentAddPath(const std::wstring& Value);

    // Recent plugin list files, most recent first, at most 15 after an addition.
    const TNameList& RecentFiles() const { return FRecentFiles; }
    // Adds a file (full name) at the top; names compare without case.
    void RecentFile(const std::wstring& FileName);
    // Whether the reopen list has anything to offer besides the open file.
    bool RecentFilesVisible(const std::wstring& OpenFileName) const;
    // The entry with "&" doubled, for a menu caption.
    std::wstring RecentCaption(int Index) const;
    void ClearRecentFiles();

    // The required and favourite lists as text (one name per CR LF line).
    std::wstring RequiredPlugins() const;
    void SetRequiredPlugins(const std::wstring& Text);
    std::wstring DefaultRequiredPlugins() const;
    std::wstring FavoritePlugins() const;
    void SetFavoritePlugins(const std::wstring& Text);
    std::wstring DefaultFavoritePlugins() const;
    // Names with or without folder; saved at the next save.
    void AddFavoritePlugins(const TNameList& Strings);
    void DeleteFavoritePlugins(const TNameList& Strings);
    // Bare file names, any ASCII case.
    bool IsRequiredPlugin(const std::wstring& Value) const;
    bool IsFavoritePlugin(const std::wstring& Value) const;
    bool IsDefaultPlugin(const std::wstring& Value) const;

    // The ".vorpl" association of this program file (settings/unitAssociation.h):
    // read from the shell's class registration, written there at once.
    bool Associated() const;
    // False when the association does not read as asked afterwards.
    bool SetAssociated(bool Value);

    // The start-up switches: read and set the program-wide record only.
    bool ShowSplashScreen() const;
    void SetShowSplashScreen(bool Value);
    bool MultipleInstances() const;
    void SetMultipleInstances(bool Value);

private:
    void LoadSettings();
    bool ReadRecent(TMemoryStream& Stream);
    void WriteRecent(TMemoryStream& Stream) const;
    void TakeMainFormPosition();
    // Stores a Boolean option; true when it differed.
    bool ChangeOption(std::uint8_t& Field, bool Value);

    bool FOptionsChanged = true;
    bool FPositionChanged = false;
    bool FRecentChanged = true;
    bool FRequiredChanged = true;
    bool FFavoritesChanged = true;
    bool FSavedVersionValid = false;
    // Written only once changed: a first start stores what it always did.
    bool FMoreOptionsChanged = false;
    bool FRecentAddChanged = false;
    bool FReviewBeforeApply = false;
    bool FCheckAddinsOnLoad = false;
    int FSortColumn = 0;
    bool FSortAscending = true;
    TOptionsData FOptions;
    TPositionData FPosition{};
    TFileVersion FCurrentVersion;
    TFileVersion FSavedVersion;
    std::wstring FRecentOpenPath;
    std::wstring FRecentSavePath;
    std::wstring FRecentToolPath;
    std::wstring FRecentReserved1;
    std::wstring FRecentReserved2;
    std::wstring FRecentReserved3;
    TNameList FRecentFiles;
    std::wstring FRecentAddPath;
    TNameList FRequiredPlugins;
    TNameList FFavoritePlugins;
};

// The program's single options object (null until the main window creates it).
extern TOptions* Options;

// The required plugins as stored (or the default list), for the commands,
// which run without the options object and write no settings.
TNameList StoredRequiredPlugins();
