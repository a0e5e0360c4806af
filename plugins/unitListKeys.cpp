/*
 * Reads the registry keys that hold the plugin lists into a snapshot, tells which parts of it have
 * gone stale, and compares snapshots. ReadListKey turns one place into a TListKey; the Read
 * overloads lead from environment to places to keys, while Refresh replaces just the entries that
 * StillCurrent turns down. TListKeysReading does the same reading on a thread: its constructor
 * starts Run, which fills the keys and the folder listings, and Take waits, brings both up to date
 * and hands over the keys. The two threads share these members without a lock, so nothing may
 * touch them before the wait is over.
 */
#include "plugins/unitListKeys.h"

#include "common/unitIdentity.h"
#include "common/unitText.h"
#include "plugins/unitMacros.h"
#include "startup/unitStudio.h"

#include <algorithm>
#include <unordered_map>

TListKey ReadListKey(const TListKeyPlace& Place)
{
    TListKey key;
    key.Place = Place;
    TRegKey opened;
    const TRegOpenResult result = RegOpenKeyReadResult(Place.Root, Place.Path, opened);
    // A result of rorFailed gives Exists true, Readable false and a null Tree, so a key that
    // cannot be opened is not mistaken for an absent one, which counts as readable.
    key.Exists = result != rorNotFound;
    key.Readable = result != rorFailed;
    if (result != rorOpened)
        return key;
    auto tree = std::make_shared<TRegTree>();
    key.Readable = RegReadTree(std::move(opened), *tree, ListKeyMaxDepth);
    key.Tree = std::move(tree);
    return key;
}

namespace {

bool SameValues(const std::vector<TRegRawValue>& Left, const std::vector<TRegRawValue>& Right)
{
    return std::equal(Left.begin(), Left.end(), Right.begin(), Right.end(),
                      [](const TRegRawValue& left, const TRegRawValue& right) {
                          return left.Name == right.Name && left.Type == right.Type && left.Data == right.Data;
                      });
}

bool SameTree(const TRegTree& Left, const TRegTree& Right)
{
    // SameTree passes itself on for the sub-keys, so the order and the letter case of names count
    // at every depth.
    return Left.Name == Right.Name && SameValues(Left.Values, Right.Values) &&
           std::equal(Left.SubKeys.begin(), Left.SubKeys.end(), Right.SubKeys.begin(), Right.SubKeys.end(), SameTree);
}

// Names compare as the registry compares them.
bool SameTreeInAnyOrder(const TRegTree& Left, const TRegTree& Right)
{
    // Names within a key are unique, so with equal counts it is enough to find each of Right's
    // names in Left: nothing can then be left over in Left.
    if (Left.Values.size() != Right.Values.size() || Left.SubKeys.size() != Right.SubKeys.size())
        return false;
    std::unordered_map<std::wstring, const TRegRawValue*> values;
    for (const TRegRawValue& value : Left.Values)
        values.emplace(LowerText(value.Name), &value);
    for (const TRegRawValue& value : Right.Values) {
        const auto found = values.find(LowerText(value.Name));
        if (found == values.end() || found->second->Type != value.Type || found->second->Data != value.Data)
            return false;
    }
    std::unordered_map<std::wstring, const TRegTree*> subKeys;
    for (const TRegTree& sub : Left.SubKeys)
        subKeys.emplace(LowerText(sub.Name), &sub);
    return std::ranges::all_of(Right.SubKeys, [&](const TRegTree& Sub) {
        const auto found = subKeys.find(LowerText(Sub.Name));
        return found != subKeys.end() && SameTreeInAnyOrder(*found->second, Sub);
    });
}

// Whether a key read earlier still holds what was read: an existing key is
// asked through the handle its reading kept open, an absent one is looked for.
bool StillCurrent(const TListKey& Key, const TListKeyPlace& Place)
{
    // A key that was not read whole is tried again on each refresh. The place is compared because
    // the user's path changes with the environment, while the machine's keys can be kept.
    if (!Key.Readable || Key.Place.Root != Place.Root || !SameFileName(Key.Place.Path, Place.Path))
        return false;
    if (Key.Exists)
        return Key.Tree && RegTreeCurrent(*Key.Tree);
    TRegKey opened;
    // A key that has appeared since, or whose opening now fails, is not current; reading it again
    // records which of the two it is.
    return RegOpenKeyReadResult(Place.Root, Place.Path, opened) == rorNotFound;
}

} // namespace

std::vector<TListKeyPlace> ListKeyPlaces()
{
    return ListKeyPlaces(StudioEnvironment);
}

std::vector<TListKeyPlace> ListKeyPlaces(const std::wstring& Environment)
{
    // List number i takes the indexes 3i to 3i + 2, so index 4 is the machine's "Known IDE
    // Packages". Refresh and SameKeys pair keys by index and rely on this order.
    std::vector<TListKeyPlace> places;
    for (const wchar_t* list : PluginListKeyNames) {
        places.push_back({HKEY_CURRENT_USER, StudioUserKey(Environment) + L"\\" + list});
        places.push_back({HKEY_LOCAL_MACHINE, std::wstring(StudioKey) + L"\\" + list});
        places.push_back({HKEY_LOCAL_MACHINE, std::wstring(VorlaneKey) + L"\\" + list});
    }
    return places;
}

void TListKeys::Read()
{
    Read(StudioEnvironment);
}

void TListKeys::Read(const std::wstring& Environment)
{
    Read(ListKeyPlaces(Environment));
}

void TListKeys::Read(const std::vector<TListKeyPlace>& Places)
{
    FKeys.clear();
    FKeys.reserve(Places.size());
    for (const TListKeyPlace& place : Places)
        FKeys.push_back(ReadListKey(place));
}

void TListKeys::Refresh()
{
    const std::vector<TListKeyPlace> places = ListKeyPlaces();
    // A snapshot never read has 0 keys against 18 places and could not be paired by index.
    if (FKeys.size() != places.size()) {
        Read();
        return;
    }
    for (std::size_t index = 0; index < places.size(); ++index)
        if (!StillCurrent(FKeys[index], places[index]))
            FKeys[index] = ReadListKey(places[index]);
}

bool TListKeys::SameContentsInAnyOrder(const TListKeys& Other) const
{
    return SameKeys(Other, false, SameTreeInAnyOrder);
}

void TListKeys::SetTree(HKEY Root, const std::wstring& Path, std::shared_ptr<const TRegTree> Tree)
{
    for (TListKey& key : FKeys)
        if (key.Place.Root == Root && SameFileName(key.Place.Path, Path)) {
            // Must come before the move below, which empties Tree.
            key.Exists = Tree != nullptr;
            key.Readable = true;
            key.Tree = std::move(Tree);
        }
}

const TListKey* TListKeys::Find(HKEY Root, const std::wstring& Path) const
{
    const auto found = std::find_if(FKeys.begin(), FKeys.end(), [&](const TListKey& key) {
        return key.Place.Root == Root && SameFileName(key.Place.Path, Path);
    });
    // Points into FKeys, so a later Read makes it invalid.
    return found == FKeys.end() ? nullptr : &*found;
}

const TRegTree* TListKeys::Tree(HKEY Root, const std::wstring& Path) const
{
    const TListKey* key = Find(Root, Path);
    // Also null for a key that exists but could not be opened. A partly read tree is returned like
    // a whole one; Readable tells them apart.
    return key && key->Exists ? key->Tree.get() : nullptr;
}

bool TListKeys::Readable() const
{
    // True for a snapshot without keys as well.
    return std::all_of(FKeys.begin(), FKeys.end(), [](const TListKey& key) { return key.Readable; });
}

bool TListKeys::SameContents(const TListKeys& Other) const
{
    return SameKeys(Other, true, SameTree);
}

bool TListKeys::SameKeys(const TListKeys& Other, bool Readability,
                         bool (*SameTrees)(const TRegTree&, const TRegTree&)) const
{
    return std::equal(FKeys.begin(), FKeys.end(), Other.FKeys.begin(), Other.FKeys.end(),
                      [&](const TListKey& left, const TListKey& right) {
                          if (left.Place.Root != right.Place.Root || !SameFileName(left.Place.Path, right.Place.Path) ||
                              left.Exists != right.Exists || (Readability && left.Readable != right.Readable))
                              return false;
                          // Two keys without a tree match, as their Exists was found equal above;
                          // one tree against none does not.
                          if (!left.Tree || !right.Tree)
                              return !left.Tree && !right.Tree;
                          // Copied snapshots share their trees, so the same pointer spares walking
                          // them.
                          return left.Tree == right.Tree || SameTrees(*left.Tree, *right.Tree);
                      });
}

namespace {

void AddFiles(const TRegTree& Tree, bool Experts, TCrowdedFolders& Folders)
{
    for (const TRegRawValue& value : Tree.Values)
        Folders.Add(Experts ? ExpandMacros(RegValueText(value)) : ExpandMacros(value.Name));
}

// The entries' files with their path macros expanded, as the keys name
// them: the value names of package lists, the data of expert lists.
void AddListedFiles(const TListKeys& Keys, TCrowdedFolders& Folders)
{
    for (const TListKey& key : Keys.Keys()) {
        if (!key.Tree)
            continue;
        const std::wstring_view path = key.Place.Path;
        // Both endings are needed: in "\Disabled Experts" a space, not a backslash, stands before
        // "Experts". The case-sensitive test suffices because the places are built from
        // PluginListKeyNames.
        const bool experts = path.ends_with(L"\\Experts") || path.ends_with(L"\\Disabled Experts");
        AddFiles(*key.Tree, experts, Folders);
        // One level of personality sub-keys, as the lists are loaded.
        for (const TRegTree& sub : key.Tree->SubKeys)
            AddFiles(sub, experts, Folders);
    }
}

} // namespace

// ---- TListKeysReading --------------------------------------------------------

// The places are named here, on the window's thread, which owns the
// environment's name.
TListKeysReading::TListKeysReading() : FPlaces(ListKeyPlaces())
{
    // If the thread cannot be started, FThread stays empty and Take reads the keys itself.
    FThread.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
}

TListKeysReading::~TListKeysReading()
{
    // The thread works on this object's members, so they must not be destroyed before it ends.
    WaitForRead();
}

void TListKeysReading::WaitForRead() const
{
    if (FThread)
        WaitForSingleObject(FThread, INFINITE);
}

DWORD WINAPI TListKeysReading::Run(LPVOID Parameter)
{
    auto* reading = static_cast<TListKeysReading*>(Parameter);
    reading->FKeys.Read(reading->FPlaces);
    TCrowdedFolders folders;
    AddListedFiles(reading->FKeys, folders);
    reading->FListings = folders.List();
    return 0;
}

TListKeys TListKeysReading::Take()
{
    if (FThread) {
        WaitForRead();
        // Without its handle the later waits, the destructor's included, return at once.
        FThread.Reset();
        // Names the places again, so an environment changed since the constructor is noticed too.
        FKeys.Refresh();
        DropChangedListings(FListings);
    } else {
        // Also the way of a second Take, whose FKeys were moved out by the first; Read fills them
        // from scratch.
        FKeys.Read();
    }
    return std::move(FKeys);
}
