/*
 * Works out in memory what the list keys look like after a registry plan. ListKeysAfter passes the
 * plan's steps in order to Apply, which edits working copies held by TWorkingKeys. A copy is taken
 * from the starting lists when a step first asks for that key, and later steps see what earlier
 * ones did to it. Result then lays the touched keys, as trees again, over a copy of the starting
 * lists.
 */
#include "plugins/unitPlanOutcome.h"

#include "common/unitText.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace {

// A key as the plan leaves it: values and sub-keys by lower-cased name, as
// the registry finds them (their order does not matter here).
struct TWorkKey {
    std::wstring Name;
    std::unordered_map<std::wstring, TRegRawValue> Values;
    std::map<std::wstring, TWorkKey> SubKeys;
};

TWorkKey WorkKeyOf(const TRegTree& Tree)
{
    TWorkKey key;
    key.Name = Tree.Name;
    key.Values.reserve(Tree.Values.size());
    for (const TRegRawValue& value : Tree.Values)
        key.Values.emplace(LowerText(value.Name), value);
    for (const TRegTree& sub : Tree.SubKeys)
        key.SubKeys.emplace(LowerText(sub.Name), WorkKeyOf(sub));
    return key;
}

TRegTree TreeOf(const TWorkKey& Key)
{
    TRegTree tree;
    tree.Name = Key.Name;
    tree.Values.reserve(Key.Values.size());
    for (const auto& [name, value] : Key.Values)
        tree.Values.push_back(value);
    for (const auto& [name, sub] : Key.SubKeys)
        tree.SubKeys.push_back(TreeOf(sub));
    return tree;
}

// A key below Key by its path ("a\b"), made where missing when Create.
TWorkKey* Below(TWorkKey& Key, const std::wstring& Path, bool Create)
{
    TWorkKey* at = &Key;
    std::size_t start = 0;
    // For "a\b" the first round takes "a" and sets start to 2, the second takes "b" and sets start
    // to 3, the path's length, which ends the loop. An empty path answers Key itself.
    while (at && start < Path.size()) {
        const std::size_t slash = Path.find(L'\\', start);
        const std::wstring name = Path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
        start = slash == std::wstring::npos ? Path.size() : slash + 1;
        const auto found = at->SubKeys.find(LowerText(name));
        if (found != at->SubKeys.end()) {
            at = &found->second;
        } else if (Create) {
            TWorkKey& made = at->SubKeys[LowerText(name)];
            made.Name = name;
            at = &made;
        } else {
            at = nullptr;
        }
    }
    return at;
}

// The bytes RegWriteString stores for a text.
std::vector<BYTE> StringBytes(const std::wstring& Text)
{
    // An empty text is stored as no bytes, any other with its terminating zero: "ab" gives (2 + 1)
    // * 2 = 6 bytes.
    if (Text.empty())
        return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(Text.c_str());
    return std::vector<BYTE>(bytes, bytes + (Text.size() + 1) * sizeof(wchar_t));
}

// Where both sides have a value, the source's type and data win but the target keeps its spelling
// of the name. What only the target has stays.
void Merge(const TWorkKey& Source, TWorkKey& Target)
{
    for (const auto& [name, value] : Source.Values) {
        const auto [found, added] = Target.Values.emplace(name, value);
        if (!added) {
            found->second.Type = value.Type;
            found->second.Data = value.Data;
        }
    }
    for (const auto& [name, sub] : Source.SubKeys)
        Merge(sub, *Below(Target, sub.Name, true));
}

// The keys a plan touches, each taken once from the lists it was made from.
class TWorkingKeys {
public:
    explicit TWorkingKeys(const TListKeys& Start) : FStart(Start) {}
    // The key, made when Create and absent; null when absent.
    TWorkKey* Key(HKEY Root, const std::wstring& Path, bool Create)
    {
        TSlot& slot = Slot(Root, Path);
        if (!slot.Key && Create)
            slot.Key = std::make_unique<TWorkKey>();
        return slot.Key.get();
    }
    // The slot stays, with a null key: Result then hands on a null tree for this place, and a
    // later Key does not fetch the starting tree again.
    void Remove(HKEY Root, const std::wstring& Path) { Slot(Root, Path).Key.reset(); }
    TListKeys Result() const
    {
        TListKeys keys = FStart;
        for (const auto& [place, slot] : FSlots)
            keys.SetTree(place.first, slot.Path, slot.Key ? std::make_shared<const TRegTree>(TreeOf(*slot.Key)) : nullptr);
        return keys;
    }

private:
    struct TSlot {
        std::wstring Path;
        std::unique_ptr<TWorkKey> Key;
    };
    TSlot& Slot(HKEY Root, const std::wstring& Path)
    {
        // Paths that differ only in case share a slot, which keeps the first spelling. The
        // starting tree is looked up just when the slot is new, so edits are not overwritten.
        const auto [found, added] = FSlots.try_emplace({Root, LowerText(Path)});
        if (added) {
            found->second.Path = Path;
            if (const TRegTree* start = FStart.Tree(Root, Path))
                found->second.Key = std::make_unique<TWorkKey>(WorkKeyOf(*start));
        }
        return found->second;
    }

    // Not a copy: the lists must outlive this object, as Plan.Start does in ListKeysAfter.
    const TListKeys& FStart;
    std::map<std::pair<HKEY, std::wstring>, TSlot> FSlots;
};

void Apply(const TPlanStep& Step, TWorkingKeys& Keys)
{
    switch (Step.Action) {
    case paCreateKey:
        Keys.Key(Step.Root, Step.Path, true);
        break;
    case paWriteValue:
        // An unchanged write does not even create its key.
        if (!Step.Unchanged) {
            TWorkKey& key = *Below(*Keys.Key(Step.Root, Step.Path, true), Step.SubKey, true);
            TRegRawValue& value = key.Values[LowerText(Step.Name)];
            // The lookup above makes a missing value with an empty name; an existing value keeps
            // the spelling it had.
            if (value.Name.empty())
                value.Name = Step.Name;
            value.Type = REG_SZ;
            value.Data = StringBytes(Step.Data);
        }
        break;
    case paDeleteValue:
        if (TWorkKey* key = Keys.Key(Step.Root, Step.Path, false))
            if (TWorkKey* sub = Below(*key, Step.SubKey, false))
                sub->Values.erase(LowerText(Step.Name));
        break;
    case paDeleteKey:
        if (TWorkKey* key = Keys.Key(Step.Root, Step.Path, false)) {
            // For "a\b" the parent is "a", and "b" is erased from it with its whole subtree;
            // without a backslash the parent is the key itself.
            const std::size_t slash = Step.SubKey.rfind(L'\\');
            TWorkKey* parent = slash == std::wstring::npos ? key : Below(*key, Step.SubKey.substr(0, slash), false);
            if (parent)
                parent->SubKeys.erase(LowerText(slash == std::wstring::npos ? Step.SubKey : Step.SubKey.substr(slash + 1)));
        }
        break;
    case paMoveKey:
        // Without a source the target is not created either. Otherwise the source is merged over
        // what the target holds, then taken away.
        if (const TWorkKey* source = Keys.Key(Step.Root, Step.Path, false)) {
            const TWorkKey moved = *source;
            Merge(moved, *Keys.Key(Step.Root, Step.TargetPath, true));
            Keys.Remove(Step.Root, Step.Path);
        }
        break;
    case paDeleteFile:
    case paCommit:
        break;
    }
}

} // namespace

TListKeys ListKeysAfter(const TRegistryPlan& Plan)
{
    TWorkingKeys keys(Plan.Start);
    for (const TPlanStep& step : Plan.Steps)
        if (!step.Denied || Plan.ElevateDenied) // a step left is as it was, as the user agreed
            Apply(step, keys);
    return keys.Result();
}
