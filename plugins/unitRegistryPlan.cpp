// The review's lines of a save plan.
#include "plugins/unitRegistryPlan.h"

#include "common/unitPaths.h"
#include "common/unitText.h"

#include <algorithm>
#include <unordered_set>

// With both parts empty the result is empty. The separator goes in only between two non-empty
// parts, so neither should bring a backslash of its own at the join.
std::wstring JoinKey(const std::wstring& Path, const std::wstring& SubKey)
{
    if (Path.empty())
        return SubKey;
    return SubKey.empty() ? Path : Path + L"\\" + SubKey;
}

// Any root other than HKEY_CURRENT_USER is named as HKEY_LOCAL_MACHINE, so only these two may be
// passed. An empty Path leaves the trailing backslash.
std::wstring FullKeyName(HKEY Root, const std::wstring& Path)
{
    return (Root == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") + Path;
}

namespace {

// A long list in a message box would push its buttons off the screen.
constexpr std::size_t NamesShown = 20;

const wchar_t* OutcomeText(TEntryOutcome Outcome)
{
    switch (Outcome) {
    case eoStillLoaded:
        return L"The IDE will still load: ";
    case eoStillMissing:
        return L"The IDE will still not load: ";
    case eoStillListed:
        return L"Removed, but still in this program's list: ";
    case eoFileKept:
        return L"Files that could not be deleted: ";
    }
    // Reached only by a value outside the enumeration, since each outcome returns above.
    return L"";
}

} // namespace

// A TSaveReport serves here only to drop repeated names. All go in under one outcome, whatever
// their own, because repeats are recognised per outcome: an entry met under two would otherwise be
// listed twice.
std::vector<std::wstring> TRegistryPlan::DeniedEntries() const
{
    TSaveReport names;
    for (const TPlanStep& step : Steps)
        if (step.Denied)
            for (const TStepEntry& entry : step.Affected)
                names.Add({entry.Name, eoStillLoaded});
    return names.Entries(eoStillLoaded);
}

bool TRegistryPlan::ParksMachineLists() const
{
    return std::any_of(Steps.begin(), Steps.end(), [this](const TPlanStep& Step) {
        return Step.Action == paMoveKey && Step.Root == HKEY_LOCAL_MACHINE && (!Step.Denied || ElevateDenied);
    });
}

// The lower-cased name decides whether it is new, while the list keeps the first spelling in order
// of arrival: "Foo.bpl" and then "foo.BPL" leave just "Foo.bpl". The outcome indexes both arrays,
// so it must stay below EntryOutcomeCount.
void TSaveReport::Add(const TStepEntry& Entry)
{
    if (FSeen[Entry.Outcome].insert(LowerText(Entry.Name)).second)
        FEntries[Entry.Outcome].push_back(Entry.Name);
}

void TSaveReport::Add(const std::vector<TStepEntry>& Entries)
{
    for (const TStepEntry& entry : Entries)
        Add(entry);
}

bool TSaveReport::Complete() const
{
    if (!FNote.empty())
        return false;
    for (const std::vector<std::wstring>& names : FEntries)
        if (!names.empty())
            return false;
    return true;
}

// An entry added under two outcomes counts twice.
std::size_t TSaveReport::Count() const
{
    std::size_t count = 0;
    for (const std::vector<std::wstring>& names : FEntries)
        count += names.size();
    return count;
}

// Completeness is not checked here: an empty report still gives the sentence about unwritten
// changes, so ask Complete first. Outcomes follow in the enumeration's order.
std::wstring TSaveReport::Text() const
{
    std::wstring text = FNote.empty() ? std::wstring() : FNote + L"\r\n\r\n";
    text += L"Not every change could be written to the registry.";
    for (int outcome = 0; outcome < EntryOutcomeCount; ++outcome)
        if (!FEntries[outcome].empty())
            text += std::wstring(L"\r\n\r\n") + OutcomeText(static_cast<TEntryOutcome>(outcome)) +
                    JoinEntryNames(FEntries[outcome]);
    return text;
}

std::wstring EntryName(TPluginGroupType Group, const std::wstring& ValueName)
{
    return Group == pgtExpert ? ValueName : BareFileName(ValueName);
}

std::wstring JoinEntryNames(const std::vector<std::wstring>& Names)
{
    std::wstring text;
    for (std::size_t index = 0; index < Names.size() && index < NamesShown; ++index)
        text += (index == 0 ? L"" : L", ") + Names[index];
    // 23 names give the first 20 and " and 3 more"; exactly 20 get no tail.
    if (Names.size() > NamesShown)
        text += L" and " + std::to_wstring(Names.size() - NamesShown) + L" more";
    return text;
}

std::wstring SharedMachineListsNote(const std::wstring& Environment)
{
    return L"The machine's plugin lists are shared by all RAD Studio environments. Applying these changes "
           L"takes them over for " + Environment +
           L": the other environments will no longer load the machine's plugins that their own lists do "
           L"not name.";
}

std::vector<TChangeLine> DescribePlan(const TRegistryPlan& Plan)
{
    std::vector<TChangeLine> lines;
    // Full names, lower-cased because the registry ignores case in key names. Several steps may
    // work in the same new key, each with Exists false, and only the first of them may announce
    // it.
    std::unordered_set<std::wstring> createdKeys;
    for (const TPlanStep& step : Plan.Steps) {
        const std::wstring key = FullKeyName(step.Root, JoinKey(step.Path, step.SubKey));
        // A step this program may not write is shown as such, not as done.
        const std::wstring move = step.Denied ? std::wstring(ChangeMove) + ChangeNeedsRights : ChangeMove;
        const std::wstring remove = step.Denied ? std::wstring(ChangeDelete) + ChangeNeedsRights : ChangeDelete;
        switch (step.Action) {
        case paMoveKey:
            // The sub-key is relative to the moved key, so it is joined to both ends: Path "A",
            // target "B" and sub-key "S" show a move from "A\S" to "B\S".
            for (const auto& [sub, name] : step.Contents)
                lines.push_back({move, FullKeyName(step.Root, JoinKey(step.Path, sub)), name,
                                 FullKeyName(step.Root, JoinKey(step.TargetPath, sub))});
            // A key without values is still moved, and gets one line with no value name.
            if (step.Contents.empty())
                lines.push_back({move, key, L"", FullKeyName(step.Root, step.TargetPath)});
            break;
        case paCreateKey:
            if (!step.Exists && createdKeys.insert(LowerText(key)).second)
                lines.push_back({ChangeCreateKey, key, L"", L""});
            break;
        case paWriteValue:
            // Tested apart from Unchanged, and first, so that the key's line precedes that of the
            // value written into it.
            if (!step.SubKey.empty() && !step.Exists && createdKeys.insert(LowerText(key)).second)
                lines.push_back({ChangeCreateKey, key, L"", L""});
            if (!step.Unchanged)
                lines.push_back({ChangeWrite, key, step.Name, step.Data});
            break;
        case paDeleteValue:
            lines.push_back({remove, key, step.Name, L""});
            break;
        case paDeleteKey:
            // Contents are relative to the deleted key, which is itself Path joined with SubKey,
            // hence the two joins.
            for (const auto& [sub, name] : step.Contents)
                lines.push_back({ChangeDelete, FullKeyName(step.Root, JoinKey(JoinKey(step.Path, step.SubKey), sub)),
                                 name, L""});
            lines.push_back({ChangeDeleteKey, key, L"", L""});
            break;
        case paDeleteFile:
            // Path is a file name here, so it is shown without a root.
            lines.push_back({ChangeDeleteFile, step.Path, L"", L""});
            break;
        // Changes only the records in memory, so the user has nothing to see.
        case paCommit:
            break;
        }
    }
    return lines;
}
