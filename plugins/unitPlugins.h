#pragma once
// The plugin model: three groups of plugin records (IDE packages, design-time
// packages, experts) and the one object that owns them, the description
// cache and the list view that shows them. Loading from and saving to the
// IDE's registry lists, plugin list files and the list view side live here
// too (unitPluginsRegistry.cpp, unitPluginsFile.cpp, unitPluginsView.cpp).
#include "plugins/unitListKeys.h"
#include "plugins/unitPluginListFormat.h"
#include "plugins/unitRecordIndex.h"
#include "plugins/unitRegistryPlan.h"
#include "common/unitTypes.h"
#include "settings/unitCache.h"
#include "settings/unitLists.h"
#include "settings/unitStreamOptions.h"
#include "common/unitHandles.h"
#include "common/unitRecycleBin.h"
#include "common/unitUtils.h"
#include "startup/unitRegistry.h"
#include "toolkit/tkListView.h"

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TPlugins;
// What planning a save reads and indexes (unitPluginsSavePlan.cpp).
struct TUserKeyContents;
struct TPlanIndex;

// Writes Size bytes to an open file; false, with the last error set, when
// not all of them were written.
bool WriteWholeFile(HANDLE File, const void* Data, DWORD Size);
using TWriteFile = std::function<bool(HANDLE File, const void* Data, DWORD Size)>;

// The overlay (of the list's image list) that marks a record the last
// add-in check found failing.
inline constexpr int PluginWarningOverlay = 1;

// What the model asks of the main window and the splash screen. The main
// window fills them; an empty hook is skipped.
struct TPluginsHooks {
    std::function<void()> UpdateCaption;
    std::function<void()> UpdateButtons;
    std::function<void()> ResetSortSettings;
    // Only called while the start-up load runs.
    std::function<void(const std::wstring& Text)> SplashStatus;
    // The shell parts that the selection's files and keys are handed to.
    std::function<void(const TNameList& Files)> ShowFileProperties;
    std::function<void(const TNameList& Files)> ShowInExplorer;
    std::function<void(const TNameList& Keys)> ShowInRegedit;
    // The write of a plugin list file's bytes; tests let it fail as a full
    // disk would.
    TWriteFile WriteListFile = ::WriteWholeFile;
    // Around the registry writes of a save: Before runs once before the
    // first write, with the list keys as the save found them (false:
    // nothing is written and the save reports it), After once the last
    // write is done. Whoever saves gets both.
    std::function<bool(const TListKeys& Keys)> BeforeRegistryWrite;
    std::function<void()> AfterRegistryWrite;
    // The lists changed between planning and writing and the save was
    // planned again: true to carry out the new plan (which may take over
    // the old one's decisions), false to write nothing (the changes stay
    // pending). Empty: the new plan is carried out.
    std::function<bool(const TRegistryPlan& Old, TRegistryPlan& New)> PlanChanged;
    // Carries out the plan's steps that this program may not write, as
    // administrator, when the plan asks for it; adds what did not land to
    // the report. Called before AfterRegistryWrite.
    std::function<void(const TRegistryPlan& Plan, TSaveReport& Report)> CarryOutDeniedSteps;
    // After each step of a save that wrote something; tests end the process
    // here to leave a save unfinished.
    std::function<void()> AfterWriteStep;
    // Deletes a removed entry's file where the user can take it back (the
    // Recycle Bin); false when it is still there. Tests watch it here.
    std::function<bool(const std::wstring& FileName)> RecycleFile = MoveToRecycleBin;
    // The module names a package's or expert's file imports (its import
    // table), so that the values a save adds to a key of switched-on
    // entries come after those of them they import; empty: list order.
    std::function<std::vector<std::wstring>(const std::wstring& File)> ModuleImports;
    // The order of the items while the main window has sorted them by a
    // column (-1, 0 or 1); empty while they are in the groups' own order.
    // Entries that the filter lets in again take their place by it.
    std::function<int(const TPlugin& Left, const TPlugin& Right)> CompareItems;
};

// The places 0 to n-1 in an order where each comes after the places it
// needs (Needs[place]): depth first in place order; a cycle keeps place
// order where it closes.
std::vector<std::size_t> NeedsFirstOrder(const std::vector<std::vector<std::size_t>>& Needs);

// One group of records, kept in sorted order; owns its records.
class TPluginGroup {
public:
    TPluginGroup(TPlugins* Plugins, TPluginGroupType GroupType);
    ~TPluginGroup();
    TPluginGroup(const TPluginGroup&) = delete;
    TPluginGroup& operator=(const TPluginGroup&) = delete;

    TPluginGroupType GroupType() const { return FGroupType; }
    // Records in list order, removed ones included until the next save.
    int Count() const { return static_cast<int>(FList.size()); }
    PPlugin Items(int Index) const { return FList[static_cast<std::size_t>(Index)].get(); }
    int DeletedCount() const { return FDeleted; }

    // Frees every record; leaves the list view, FChanged and FDeleted alone
    // (whoever reloads a group has emptied the list view first).
    void Clear();
    // Found: what the cache's LookUpFiles found of the file, when it did.
    PPlugin CreatePlugin(TSharedText Personality, const TSharedText& Description, TSharedText FileName,
                         bool Enabled, HKEY Root, TRegistrySource Source, bool RegistryEnabled,
                         const std::optional<TFoundFile>* Found = nullptr);
    // The record CreatePlugin would make, completed by the description
    // cache, without adding it: what an entry would show before it exists.
    std::unique_ptr<TPlugin> MakePlugin(TSharedText Personality, const TSharedText& Description,
                                        TSharedText FileName, bool Enabled, HKEY Root, TRegistrySource Source,
                                        bool RegistryEnabled, const std::optional<TFoundFile>* Found = nullptr) const;
    // Adding from files (unitPluginsAdd.cpp). A new entry of the user's
    // list without personality, switched on and pending until saved, at its
    // place in the group's order; a removed record of the same file comes
    // back instead. Description is what the value holds besides the file
    // (a package's description, an expert's value name).
    PPlugin AddPlugin(const std::wstring& Description, const std::wstring& FileName);
    // The record not removed that names this file (macros expanded, compared
    // as file names), or null.
    PPlugin EntryOfFile(const std::wstring& Path) const;
    // An expert's value name that no record of the group has: Name, else
    // "Name (2)", "Name (3)" ...; Taken holds names given out meanwhile.
    std::wstring UniqueValueName(const std::wstring& Name, const std::vector<std::wstring>& Taken = {}) const;
    // Exactly this personality and the same file name, ignoring case.
    bool PluginExists(std::wstring_view Personality, std::wstring_view FileName) const;
    int GetEnabledCount() const;
    void Enable(PPlugin Plugin, bool Value);
    // Marks the record removed (kept until the next save) and drops its item.
    void Delete(PPlugin Plugin, bool DeleteFile);
    void Sort();
    // Something to save: a pending removal, a loaded file, or an entry whose
    // state differs from the loaded one.
    bool Changed() const;
    // Shown in the list: its type is selected and it has a record left that
    // passes the filter.
    bool Visible() const;
    // Has a list item while the group is shown: not removed and passing the filter.
    bool Listed(const TPlugin& Plugin) const;

    // Registry: loading (unitPluginsRegistry.cpp), planning a save
    // (unitPluginsSavePlan.cpp) and carrying it out (unitPluginsSave.cpp).
    // From the list keys as just read.
    void LoadFromRegistry(const TListKeys& Keys);
    std::wstring GetKeyPath(TRegistrySource Source, bool Enabled, bool Wow64) const;
    // The user's key of a state in the shown environment (GetKeyPath's
    // rsStudio path names the machine's).
    std::wstring UserKeyPath(bool Enabled) const;
    // The entry's key for the registry editor, for example
    // HKEY_LOCAL_MACHINE\Software\Wow6432Node\Embarcadero\BDS\20.0\Known Packages\CBuilder.
    std::wstring RegistryKey(const TPlugin* Plugin) const;
    // Appends what saving this group would do (nothing when it has not
    // changed): the user's edits since Base (the lists as loaded or last
    // saved) carried onto the list keys as they are now (Keys). With a
    // plugin list file loaded the file is the edit: its state as a whole.
    void PlanSave(const TListKeys& Base, const TListKeys& Keys, TRegistryPlan& Plan) const;
    // The entries whose state the IDE goes on reading from a machine key
    // that a move step could not park.
    std::vector<TStepEntry> MachineKeyEntries(const TPlanStep& Step) const;
    // The records take their saved state: removed ones go.
    void CommitChanges();
    // Records a save adds to the group's key of switched-on entries, in the
    // order it writes them, after the values already there: list order,
    // except that each comes after those of them it imports. The IDE loads
    // a key's values in their stored order, so this is their load order.
    std::vector<TPlugin*> InLoadOrder(const std::vector<TPlugin*>& Added) const;
    // A save of the group did not land whole: it has something to save
    // until the next save or load, even where every entry shows what it
    // is to be (the next save tries the rest again).
    void MarkPending();
    // Whether saving the changes needs a machine key that this program may
    // not write (no administrator rights).
    bool NeedsMachineRights() const;

    // Plugin list files (unitPluginsFile.cpp).
    // Appends the records not removed; answers how many were written.
    int SaveToStream(TMemoryStream& Stream) const;
    // Replaces the records by those of the file that belong to this group.
    void LoadFromStream(const TPluginListRecords& Records);

    // List view (unitPluginsView.cpp). The header counts the listed records.
    std::wstring HeaderText() const;
    void UpdateView();
    void CreateHeader();
    void UpdateHeader();
    void DeleteHeader();
    void Reindex();
    void ExpandFileNames();
    void ScrollToFirst();

    // Selection and commands (unitPluginsCommands.cpp).
    // Select or deselect the items of every listed record.
    void SelectAll();
    void SelectNone();
    // Favorite / Required again from the options' lists, removed records included.
    void UpdateFavorites();
    void UpdateRequiredPlugins();
    // The group's clipboard lines: its header, one line per listed record,
    // and an empty line.
    TNameList GetText() const;

private:
    // List view: Action with each listed record and its list item (-1 when
    // it has none), in list order, while the group is shown and until Action
    // answers false.
    void ForEachShownItem(const std::function<bool(TPlugin& Plugin, int Item)>& Action);
    // Loading: the values of the group's keys are read first, in order, and
    // the records made from them afterwards. The texts are the snapshot's,
    // shared; a package's text is made from Raw only as its record is, so
    // that the load leaves no thousands of texts freed behind it.
    struct TReadValue {
        TSharedText Personality;
        const TRegRawValue* Raw = nullptr;
        TSharedText Description; // experts: the value's name
        TSharedText FileName;
        bool Enabled = false;
        HKEY Root = nullptr;
        TRegistrySource Source = rsStudio;
        bool RegistryEnabled = false;
    };
    // Held in the system's pages: given back once the load is done.
    using TReadValues = std::vector<TReadValue, TSystemPages<TReadValue>>;
    void ReadKey(const TRegTree* Key, bool Enabled, HKEY Root, TRegistrySource Source, bool RegistryEnabled,
                 TReadValues& Values) const;
    void ReadValues(const std::vector<TRegRawValue>& Read, const TSharedText& Personality, bool Enabled, HKEY Root,
                    TRegistrySource Source, bool RegistryEnabled, TReadValues& Values) const;
    void AddReadValues(TReadValues& Values);
    // Saving.
    void PlanMachineKeyMove(bool State, const TListKeys& Keys, const TPlanIndex& Index,
                            const std::vector<const TPlugin*>& Written, TRegistryPlan& Plan) const;
    std::vector<TStepEntry> MachineKeyEntries(bool State,
                                              const std::vector<std::pair<std::wstring, std::wstring>>& Contents,
                                              const TPlanIndex& Index) const;
    TPlanIndex MakePlanIndex() const;
    void PlanUserKeyWrites(bool State, TUserKeyContents& Current, const TUserKeyContents& Base,
                           const TPlanIndex& Index, TRegistryPlan& Plan) const;
    void PlanValueWrite(bool State, std::size_t Record, const TRegRawValue* Stored, bool KeyExists,
                        const TPlanIndex& Index, const std::wstring& Path, TRegistryPlan& Plan) const;
    std::vector<std::size_t> InLoadOrder(const std::vector<std::size_t>& Added) const;
    void PlanUserKeyRemovals(bool State, const TUserKeyContents& Current, const TUserKeyContents& Base,
                             const TPlanIndex& Index,
                             TRegistryPlan& Plan) const;
    std::optional<std::vector<const TPlugin*>> RemovalGuards(const TPlanIndex& Index, bool State,
                                                             const std::wstring& Personality,
                                                             const TSharedText& Name) const;
    void PlanParkedKeyPrune(bool State, const TListKeys& Base, const TListKeys& Keys, const TPlanIndex& Index,
                            TRegistryPlan& Plan) const;
    void PlanRemovedFiles(TRegistryPlan& Plan) const;
    std::unordered_set<std::wstring> FilesInUse() const;

    bool FChanged = false;
    bool FPending = false;
    TPluginGroupType FGroupType;
    std::vector<std::unique_ptr<TPlugin>> FList;
    TPlugins* FPlugins;
    int FDeleted = 0;
    // PluginExists without a walk over the list.
    TRecordIndex FIndex;
    // Whether a machine key of the group's lists is there but cannot be
    // written; found out once per load (NeedsMachineRights).
    mutable std::optional<bool> FMachineKeysDenied;
};

using TPluginGroups = std::array<std::unique_ptr<TPluginGroup>, PluginGroupTypeCount>;

// The single plugin model of the program.
class TPlugins {
public:
    // ListView: the main window's plugin list (report view with check boxes);
    // not owned, it outlives the model. The model installs its drawing, image
    // and item-checked handlers on it and removes them when it goes.
    explicit TPlugins(TListView& ListView);
    ~TPlugins();
    TPlugins(const TPlugins&) = delete;
    TPlugins& operator=(const TPlugins&) = delete;

    TPluginsHooks Hooks;

    TListView& ListView() const { return FListView; }
    TPluginGroup& Groups(TPluginGroupType GroupType) const { return *FGroups[GroupType]; }
    TPluginsCache& Cache() const { return *FCache; }
    const std::wstring& FileName() const { return FFileName; }
    bool Loading() const { return FLoading; }
    bool Changed() const;
    // Entries not removed, all groups together.
    int Count() const;

    // The start-up load: the plugin list file named on the command line
    // (or none), else the registry, taking the keys from Reading where the
    // start began reading them early.
    void Load(const wchar_t* CommandLineFile, TListKeysReading* Reading = nullptr);
    void LoadAllFromRegistry(TListKeysReading* Reading = nullptr);
    void RevertToRegistry();
    // Saves every changed group; false when BeforeRegistryWrite refused and
    // nothing was written (the changes stay pending). LastSaveReport tells
    // what could not be done.
    bool SaveToRegistry();
    // The same with a plan made by PlanSave (the one the user reviewed);
    // planned again when the lists changed since (PlanChanged may then
    // refuse it). Afterwards, unless the model is about to go (ModelStays
    // false: the program ends), it follows the registry: when every step
    // landed the lists are the new starting point of edits, else they are
    // loaded again with the changes that did not land still pending.
    bool SaveToRegistry(const TRegistryPlan& Plan, bool ModelStays = true);
    // What SaveToRegistry would do now; reads again the list keys written
    // since they were last read, writes nothing.
    TRegistryPlan PlanSave() const;
    // The list keys as last read.
    const TListKeys& ListKeys() const { return FListKeys; }
    // Carries out a plan made by PlanSave, without the hooks around it.
    void ExecutePlan(const TRegistryPlan& Plan);
    // What the last plan carried out could not do (nothing when it had
    // nothing to do); the steps the user agreed to leave are not in it.
    const TSaveReport& LastSaveReport() const { return FLastSaveReport; }
    bool LastSaveComplete() const { return FLastSaveReport.Complete(); }
    // Whether a save now needs administrator rights for a machine key.
    bool NeedsMachineRights() const;

    // Plugin list files; errors are shown to the user.
    void SaveToFile(const std::wstring& FileName);
    bool LoadFromFile(const std::wstring& FileName);

    // The update bracket: every programmatic change of the list runs inside
    // it, so the list repaints once (the list view's own bracket) and the
    // item-checked handler, detached meanwhile, only sees the user's clicks.
    // Nestable: the outermost end attaches the handler again.
    void BeginUpdate();
    void EndUpdate();
    class TUpdate {
    public:
        explicit TUpdate(TPlugins& Plugins) : FPlugins(Plugins) { FPlugins.BeginUpdate(); }
        ~TUpdate() { FPlugins.EndUpdate(); }
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;

    private:
        TPlugins& FPlugins;
    };

    void UpdateView(TPluginGroupType ScrollTo);
    void ClearListView();
    // Type to filter: only entries whose caption or shown file name holds
    // every word of the text (blanks separate them), ignoring case, get a
    // list item. The records all stay, so
    // saving, loading and Count see every entry; commands on the list see
    // the listed ones. The selection and focus of entries still listed are
    // kept, and the focused selected one (else the first selected) is
    // scrolled into view.
    const std::wstring& Filter() const { return FFilter; }
    void SetFilter(const std::wstring& Text);
    bool PassesFilter(const TPlugin& Plugin) const;
    void UpdateHeaders();
    void Reindex();
    void ExpandFileNames();

    // The list view's events: custom draw (background, grey text, bold),
    // image requests, and check box changes by the user.
    void ListViewCustomDrawItem(int Item, TItemDrawInfo& Draw);
    int ListViewGetImageIndex(int Item);
    void ListViewItemChecked(int Item);

    // The record an item shows (its lParam), or null.
    PPlugin ItemPlugin(int Item) const;
    // The current index of a record's item (the stored one, or found again by
    // lParam after items moved); -1 when it has none.
    int FindListItem(TPlugin* Plugin) const;

    // Selection and commands on the list's selected items, in the order shown
    // (unitPluginsCommands.cpp).
    void EnableSelection(bool Enable);
    void DeleteSelection(bool DeleteFile);
    void SelectAll();
    void SelectNone();
    void InvertSelection();
    void SelectGroupType(TPluginGroupType Group);
    void SelectEnabled(bool Enabled);
    void SelectHighlightType(TPluginHighlightType HighlightType);
    void ScrollToFirstSelected();
    void ScrollToFirstHighlighted();
    void ScrollToFirstNonexistent();
    void ScrollToFirstFavorite();
    // After entries were added: items for the records that have none, the
    // headers, and exactly these entries selected, the first focused and
    // scrolled into view (unitPluginsAdd.cpp).
    void ShowEntries(const std::vector<TPlugin*>& Entries);
    // Tab-separated text as Unicode text; false when the clipboard stays locked.
    bool CopyToClipboard(TPluginCopyType CopyType);
    void ShowProperties();
    void FindFile();
    void FindRegistryKey();
    void AddFavoritePlugins();
    void DeleteFavoritePlugins();
    void UpdateFavoritePlugins();
    void UpdateRequiredPlugins();
    void GetHighlightInfo(THighlightInfo& Info) const;

    // The list's items and their selection.
    int ItemCount() const;
    bool ItemSelected(int Item) const;
    void SetItemSelected(int Item, bool Selected);
    // Selected items in the order shown.
    std::vector<int> SelectedItems() const;

private:
    // What the user changed of an entry, to be carried over a reload.
    struct TEntryIntent {
        TPluginGroupType Group;
        std::wstring Key; // lower-cased personality \ file name
        bool Enabled;
        bool Deleted;
        bool DeleteFile;
        // An entry added from its file, made again when its value did not land.
        bool Added = false;
        std::wstring Description;
        std::wstring FileName;
    };
    std::vector<TEntryIntent> Intents() const;
    void FollowRegistryAfterSave(const TRegistryPlan& Plan, const std::vector<TEntryIntent>& Intents,
                                 bool OutsideChanges);
    // The plan less the machine key moves that ExecutePlan withheld.
    TRegistryPlan WithoutWithheldSteps(const TRegistryPlan& Plan) const;

    TNameList GetTextList(bool Selected) const;
    TNameList GetSelectedCaptions() const;
    TNameList GetSelectedFileNames(bool Expand, bool KeepOrder) const;
    TNameList GetSelectedRegistryKeys() const;
    // Selects exactly the items whose record passes; inside the bracket.
    void SelectWhere(const std::function<bool(const TPlugin&)>& Predicate);
    // Makes the first item (in the order shown) whose record passes fully visible.
    void ScrollToFirstWhere(const std::function<bool(const TPlugin&)>& Predicate);

    // Removes the items of entries the filter no longer passes and, with
    // MayAdd, adds those it passes now at their place in the list's order.
    void Refilter(bool MayAdd);
    void AddListedItems(const std::unordered_set<const TPlugin*>& Present);
    // Text lower-cased into Buffer.
    void Fold(std::wstring_view Text, std::wstring& Buffer) const;

    TListView& FListView;
    TPluginGroups FGroups;
    std::wstring FFilter;
    std::vector<std::wstring> FFilterWords; // lower-cased as LowerText does
    mutable std::wstring FFoldBuffer;
    mutable std::wstring FFileBuffer;
    TStreamOptionsPtr<TPluginsCache> FCache;
    bool FLoading = false;
    std::wstring FFileName;
    TSaveReport FLastSaveReport;
    // A snapshot of the registry, not of the model: bringing it up to date
    // changes nothing the model shows.
    mutable TListKeys FListKeys;
    // The list keys as the model was loaded from them or last saved them:
    // what the user's edits are changes of. Shares the trees of FListKeys
    // that did not change since.
    TListKeys FLoadedKeys;
    // The steps of the last plan carried out that were withheld, by index,
    // and the groups of which a step did not land.
    std::vector<std::size_t> FWithheldSteps;
    std::array<bool, PluginGroupTypeCount> FFailedGroups{};
};

// The list view settings the model relies on (check boxes, groups, several
// selected rows, the selection kept visible); before its window is created.
void SetUpPluginList(TListView& ListView);

// The order of two records within a group: entries without a personality
// first, then by caption and by the file name as shown (user locale), -1, 0
// or 1.
int ComparePlugins(const TPlugin& Left, const TPlugin& Right);

// The program's plugin model (null until the main window creates it).
extern TPlugins* Plugins;

// The message for a plugin list file that cannot be read.
void ShowCorruptedFile(const std::wstring& FileName);

// A colour with Delta added to each of red, green and blue, clamped to
// 0..255. A system colour (high bit set, the low byte its index) is
// resolved first.
COLORREF AdjustColor(DWORD Color, int Delta);
// The image of an entry: 8 x group + 4 (switched on) + 2 (favourite, when
// marked) + 1 (missing file, when marked).
int PluginImageIndex(const TPlugin& Plugin, bool MarkFavorites, bool MarkNonexistent);
