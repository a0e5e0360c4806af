#pragma once
// What saving the plugin model will do, step by step, worked out before
// anything is written: the save carries out exactly these steps, and the
// review before OK shows them. A step that depends on earlier writes names
// the records whose values must have landed first (Guards), so that a write
// that fails never costs an entry its old value.
#include <windows.h>

#include <string>
#include <vector>

#include "common/unitTypes.h"
#include "plugins/unitListKeys.h"
#include "startup/unitRegistry.h"

#include <memory>
#include <unordered_set>

enum TPlanAction {
    paMoveKey,     // a machine key of the IDE merged into the parking key, then deleted
    paCreateKey,   // the user's key of a state, opened or created
    paWriteValue,  // one REG_SZ value
    paDeleteValue, // one value
    paDeleteKey,   // a key with everything below it
    paDeleteFile,  // a removed entry's package file
    paCommit       // the group's records take their saved state
};

// What the IDE does with an entry whose change a save could not make.
enum TEntryOutcome {
    eoStillLoaded,  // it was to be switched off or removed
    eoStillMissing, // it was to be switched on
    eoStillListed,  // removed, but its value stays where only this program reads it
    eoFileKept      // a removed entry's file that could not be deleted
};
inline constexpr int EntryOutcomeCount = 4;

// An entry as the user knows it (a package's file name, an expert's name)
// and what a failed step leaves of it.
struct TStepEntry {
    std::wstring Name;
    TEntryOutcome Outcome = eoStillLoaded;
};

struct TPlanStep {
    TPlanAction Action = paCommit;
    TPluginGroupType Group = pgtIDE;
    // The state whose user key the step works in (paCreateKey, paWriteValue
    // and the user key's deletions); -1 for any other key.
    int UserState = -1;
    HKEY Root = nullptr;
    std::wstring Path;         // the key (below Root), or the file
    std::wstring SubKey;       // paWriteValue, paDeleteValue, paDeleteKey: below Path; may be empty
    std::wstring Name;         // the value
    std::wstring Data;         // paWriteValue
    std::wstring TargetPath;   // paMoveKey
    // paMoveKey: the key as read whole for the plan, written to the target
    // as it is; null when it must be copied afresh.
    std::shared_ptr<const TRegTree> Source;
    // paWriteValue: the record written; paCreateKey: whether the key exists.
    const TPlugin* Plugin = nullptr;
    bool Exists = false;
    // paWriteValue: the value already holds exactly these bytes.
    bool Unchanged = false;
    // Carried out only when the values of all these records landed.
    std::vector<const TPlugin*> Guards;
    // paMoveKey and paDeleteKey: the values the key holds, as "sub-key" and
    // name pairs (sub-key relative to the key, empty for its own values).
    std::vector<std::pair<std::wstring, std::wstring>> Contents;
    // A step below HKEY_LOCAL_MACHINE that this program may not write (no
    // administrator rights): never attempted.
    bool Denied = false;
    // The parked values' deletions, and a move this program may not write:
    // the entries whose change needs this step.
    std::vector<TStepEntry> Affected;
};

struct TRegistryPlan {
    std::vector<TPlanStep> Steps;
    // A new step of a group's save, on a key below Root (or on a file).
    TPlanStep& AddStep(TPlanAction Action, TPluginGroupType Group, HKEY Root, const std::wstring& Path)
    {
        TPlanStep& step = Steps.emplace_back();
        step.Action = Action;
        step.Group = Group;
        step.Root = Root;
        step.Path = Path;
        return step;
    }
    // The list keys as the plan found them: its backup is made of them, and
    // a change since shows that the plan is stale.
    TListKeys Start;
    // Start differs from the lists the model was loaded from: someone else
    // wrote them since, and after the save the model is loaded again.
    bool OutsideChanges = false;
    // The entries that the steps this program may not write would change,
    // each once: what "needs administrator rights" means for the user.
    std::vector<std::wstring> DeniedEntries() const;
    // Set by the caller: the steps this program may not write are handed
    // to a copy of it that runs as administrator (the save hook
    // CarryOutDeniedSteps) once the others are done.
    bool ElevateDenied = false;
    // Whether carrying it out parks a machine key: one this program may
    // write, or one the copy will (ElevateDenied).
    bool ParksMachineLists() const;
};

// Carries out one step below HKEY_LOCAL_MACHINE (a key parked or a parked
// value deleted) on its own; false when it did not land.
bool CarryOutMachineStep(const TPlanStep& Step);

// What a save could not do, by entry, each name once per outcome.
class TSaveReport {
public:
    void Add(const TStepEntry& Entry);
    void Add(const std::vector<TStepEntry>& Entries);
    // Every step carried out.
    bool Complete() const;
    // How many entries it names, all outcomes together.
    std::size_t Count() const;
    const std::vector<std::wstring>& Entries(TEntryOutcome Outcome) const { return FEntries[Outcome]; }
    // The message naming them, a line per outcome, after the note.
    std::wstring Text() const;
    // Says first why some of them were not changed (a text of its own
    // paragraph); a report with a note is not complete.
    void SetNote(const std::wstring& Note) { FNote = Note; }
    const std::wstring& Note() const { return FNote; }

private:
    std::wstring FNote;
    std::vector<std::wstring> FEntries[EntryOutcomeCount];
    std::unordered_set<std::wstring> FSeen[EntryOutcomeCount]; // lower-cased
};

// An entry as the user knows it: a package by its file (no folder), an
// expert by its name (the value's name).
std::wstring EntryName(TPluginGroupType Group, const std::wstring& ValueName);
// Names for a message: the first few joined by commas, then how many more.
std::wstring JoinEntryNames(const std::vector<std::wstring>& Names);
// Why a machine key was not parked: the user's key of its group was not
// written whole.
inline constexpr const wchar_t* MachineListsKeptNote =
    L"The user's plugin lists could not be written whole, so the machine-wide lists were left where the IDE "
    L"reads them: it goes on loading their entries as before.";
inline constexpr const wchar_t* NeedsRightsText =
    L"Machine-wide entries can only be changed with administrator rights: ";
// What the review adds to the change of a step this program may not write.
inline constexpr const wchar_t* ChangeNeedsRights = L" (needs administrator rights)";
// What parking the machine's lists means while another environment than
// the default one is written.
std::wstring SharedMachineListsNote(const std::wstring& Environment);

// One line of the review: what changes, where, which value, and where to
// (a moved value's new key, a written value's data).
struct TChangeLine {
    std::wstring Change;
    std::wstring Key;
    std::wstring Value;
    std::wstring To;
    bool operator==(const TChangeLine&) const = default;
};

// The change texts of the review.
inline constexpr const wchar_t* ChangeWrite = L"Write";
inline constexpr const wchar_t* ChangeMove = L"Move";
inline constexpr const wchar_t* ChangeDelete = L"Delete";
inline constexpr const wchar_t* ChangeCreateKey = L"Create key";
inline constexpr const wchar_t* ChangeDeleteKey = L"Delete key";
inline constexpr const wchar_t* ChangeDeleteFile = L"Delete file";

// Path and a key below it ("" for either leaves the other).
std::wstring JoinKey(const std::wstring& Path, const std::wstring& SubKey);
// "HKEY_CURRENT_USER\..." or "HKEY_LOCAL_MACHINE\..." for a key below Root.
std::wstring FullKeyName(HKEY Root, const std::wstring& Path);
// The lines of a plan: one per value written, moved or deleted, per key
// created or deleted, per file deleted; values that already hold what
// would be written are left out.
std::vector<TChangeLine> DescribePlan(const TRegistryPlan& Plan);
