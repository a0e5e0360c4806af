/*
 * Gives each plugin test an empty set of lists, a real list view in a window and a plugin model
 * working on it. SetUp builds these in order of need, the window before the model that takes its
 * list, and TearDown takes them down in reverse. Tests write registry values, load, and then read
 * the result from the model's records, from the control by window messages, or from the registry
 * again. Callbacks of the model and group messages to the list view are recorded in the fixture
 * for tests to check.
 */
#include "pluginsFixture.h"

#include "common/unitUtils.h"
#include "settings/unitOptions.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "support/toolkitSupport.h"

#include <commctrl.h>

#include <ostream>

namespace {

// The window procedure is static and gets no fixture passed, so it finds the running one here.
// This allows one fixture with a window at a time.
PluginsTest* Current = nullptr;

// The plugin list as the main window sets it up.
class TPluginsForm : public TForm {
public:
    TListView lstPlugins{this, {.Bounds = {0, 0, 780, 460}}};

    TPluginsForm() : TForm(nullptr, {.DesignClientWidth = 780, .DesignClientHeight = 460})
    {
        SetUpPluginList(lstPlugins);
        // The order matters to ItemText: sub-item 0 is the description, sub-item 1 the file name.
        lstPlugins.AddColumn(L"Description", 500);
        lstPlugins.AddColumn(L"File Name", 260);
    }
};

std::string Narrow(const std::wstring& Text)
{
    std::string result;
    for (wchar_t c : Text)
        result.push_back(c < 128 ? static_cast<char>(c) : '?');
    return result;
}

} // namespace

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of TEntry and not
// move into the unnamed one above.
void PrintTo(const TEntry& Entry, std::ostream* Out)
{
    *Out << "{" << int(Entry.Group) << ", \"" << Narrow(Entry.Caption) << "\", \"" << Narrow(Entry.FileName)
         << "\", \"" << Narrow(Entry.Description) << "\", \"" << Narrow(Entry.Personality) << "\", "
         << (Entry.Enabled ? "on" : "off") << "}";
}

void PluginsTest::SetUp()
{
    FRoot = testsupport::ScratchFolder(L"plugins");
    // A fatal assertion leaves only the function it stands in. The wrapper makes SetUp return too,
    // instead of going on without a root.
    ASSERT_NO_FATAL_FAILURE(testsupport::UseStudioRoot(FRoot));
    IsWow64Flag = IsWow64();
    // Also cleared before the test, as a run that was broken off never reached its TearDown.
    testsupport::ClearPluginLists();

    FOptions = std::make_unique<testsupport::TTestOptions>();
    Options->Hooks.AddToRecentDocuments = nullptr;
    Options->Hooks.ClearRecentDocuments = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreateWindows());
    FPlugins = std::make_unique<TPlugins>(*FList);
    // The global is a plain pointer to the model this fixture owns, so it must not outlive
    // FPlugins.
    Plugins = FPlugins.get();
    FPlugins->Hooks.UpdateCaption = [this] { ++FCaptionUpdates; };
    FPlugins->Hooks.UpdateButtons = [this] { ++FButtonUpdates; };
    FPlugins->Hooks.ResetSortSettings = [this] { ++FSortResets; };
    FPlugins->Hooks.SplashStatus = [this](const std::wstring& Text) { FSplash.push_back(Text); };
}

void PluginsTest::TearDown()
{
    // The global goes first, then the model while the list view it was built on still exists.
    Plugins = nullptr;
    FPlugins.reset();
    // The toolkit's own window procedure again before the window goes.
    if (FList && FList->HandleAllocated() && FListViewProc)
        SetWindowLongPtrW(FList->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FListViewProc));
    Current = nullptr;
    FList = nullptr;
    FForm.reset();
    FOptions.reset();
    testsupport::ClearPluginLists();
    testsupport::RemoveTree(FRoot);
}

void PluginsTest::CreateWindows()
{
    testsupport::InitToolkit();
    auto form = CreateForm<TPluginsForm>();
    ASSERT_TRUE(form);
    // Points into the form, which owns the list view as a member. It stays valid when ownership of
    // the form passes to FForm and ends with the form.
    FList = &form->lstPlugins;
    FForm.reset(form.release());
    ASSERT_TRUE(FList->HandleAllocated());
    // Subclassed on top of the toolkit: group messages are seen on the way in.
    Current = this;
    // The previous procedure is kept for two uses: passing messages on, and putting it back in
    // TearDown.
    FListViewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(FList->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListViewProc)));
    FForm->Show();
}

// Notes group messages and then hands every message on, so the control behaves as it would without
// the recording.
LRESULT CALLBACK PluginsTest::ListViewProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    PluginsTest* self = Current;
    if (self && (Message == LVM_INSERTGROUP || Message == LVM_SETGROUPINFO || Message == LVM_REMOVEGROUP)) {
        TGroupMessage seen;
        seen.Message = Message;
        seen.Id = WParam;
        // For a removal WPARAM holds the group id and LPARAM no structure, so nothing is read
        // through it.
        if (Message != LVM_REMOVEGROUP && LParam) {
            const auto* group = reinterpret_cast<const LVGROUP*>(LParam);
            seen.Size = group->cbSize;
            seen.Mask = group->mask;
            seen.GroupId = group->iGroupId;
            seen.State = group->state;
            seen.StateMask = group->stateMask;
            // The header is valid only if the mask says so. It is copied because the sender's
            // buffer need not last beyond the message; the length comes from cchHeader.
            if ((group->mask & LVGF_HEADER) && group->pszHeader)
                seen.Header.assign(group->pszHeader, static_cast<std::size_t>(group->cchHeader));
        }
        self->FGroupMessages.push_back(seen);
    }
    WNDPROC original = self ? self->FListViewProc : nullptr;
    return original ? CallWindowProcW(original, Window, Message, WParam, LParam)
                    : DefWindowProcW(Window, Message, WParam, LParam);
}

void PluginsTest::Put(HKEY Root, const std::wstring& Path, const std::wstring& Name, const std::wstring& Data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(Root, Path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and counts the closing null: "A" is written as 4 bytes. A null inside
    // Data is written along with the rest.
    RegSetValueExW(key, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Data.c_str()),
                   static_cast<DWORD>((Data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// View is added to the access rights and can select the 32-bit or 64-bit registry view. A key that
// cannot be opened gives an empty map, the same as a key without values.
TValues PluginsTest::Values(HKEY Root, const std::wstring& Path, REGSAM View)
{
    TValues values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root, Path.c_str(), 0, KEY_READ | View, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[1024];
        wchar_t data[2048] = {};
        // Both lengths go in as capacity and come out as actual size, so they are set anew in each
        // round.
        DWORD nameLength = 1024;
        DWORD size = sizeof data - sizeof(wchar_t);
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                          &size) != ERROR_SUCCESS)
            break;
        // Turns bytes into characters and drops one closing null: 4 bytes give 2 characters, then
        // "A". Text stored without a null stays whole.
        std::wstring text(data, size / sizeof(wchar_t));
        if (!text.empty() && text.back() == L'\0')
            text.pop_back();
        values[std::wstring(name, nameLength)] = text;
    }
    RegCloseKey(key);
    return values;
}

std::vector<std::wstring> PluginsTest::SubKeys(HKEY Root, const std::wstring& Path)
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root, Path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        // Enough for any key name, which has at most 255 characters, plus the null.
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

bool PluginsTest::KeyExists(HKEY Root, const std::wstring& Path, REGSAM View)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root, Path.c_str(), 0, KEY_READ | View, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The folder has to exist already. An existing file is replaced.
void PluginsTest::MakeFile(const std::wstring& Path)
{
    const HANDLE file = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "MZ", 2, &written, nullptr);
    CloseHandle(file);
}

void PluginsTest::Load(const wchar_t* CommandLineFile)
{
    FPlugins->Load(CommandLineFile);
}

// Gives the records in group order, then list order, without those marked as deleted. The texts
// are copied out, so a result can still be compared after a later load has replaced the records.
std::vector<TEntry> PluginsTest::Entries()
{
    std::vector<TEntry> entries;
    for (TPluginGroupType type : AllPluginGroupTypes) {
        const TPluginGroup& group = Group(type);
        for (int index = 0; index < group.Count(); ++index) {
            const TPlugin& plugin = *group.Items(index);
            if (!plugin.Deleted)
                entries.push_back({type, plugin.Caption.str(), plugin.FileName.str(), plugin.Description.str(),
                                   plugin.Personality.str(), plugin.Enabled});
        }
    }
    return entries;
}

// Looks an expert up by its description and a package by its file name in folded form, such as
// $(BDSBIN)\x.bpl. The first match counts, deleted or not; without one the result is null, which
// callers assert before use.
PPlugin PluginsTest::Find(TPluginGroupType Type, const std::wstring& FileName)
{
    TPluginGroup& group = Group(Type);
    for (int index = 0; index < group.Count(); ++index) {
        const PPlugin plugin = group.Items(index);
        if ((Type == pgtExpert ? plugin->Description : plugin->FileName) == FileName)
            return plugin;
    }
    return nullptr;
}

int PluginsTest::ItemCount() const
{
    return static_cast<int>(SendMessageW(ListView(), LVM_GETITEMCOUNT, 0, 0));
}

std::wstring PluginsTest::ItemText(int Item, int SubItem) const
{
    wchar_t text[1024] = {};
    LVITEMW item{};
    item.iSubItem = SubItem;
    item.pszText = text;
    item.cchTextMax = 1024;
    SendMessageW(ListView(), LVM_GETITEMTEXTW, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&item));
    return text;
}

bool PluginsTest::ItemChecked(int Item) const
{
    const auto state = static_cast<UINT>(
        SendMessageW(ListView(), LVM_GETITEMSTATE, static_cast<WPARAM>(Item), LVIS_STATEIMAGEMASK));
    // State image 2 is the checked box and 1 the unchecked one; a row without a box has 0 and
    // counts as not checked.
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void PluginsTest::ToggleCheckByUser(int Item)
{
    // The check box sits at the left of the item's bounds.
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageW(ListView(), LVM_GETITEMRECT, static_cast<WPARAM>(Item),
                             reinterpret_cast<LPARAM>(&bounds)));
    // Scrolling may move the row, so its rectangle is asked for again afterwards.
    SendMessageW(ListView(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Item), FALSE);
    SendMessageW(ListView(), LVM_GETITEMRECT, static_cast<WPARAM>(Item), reinterpret_cast<LPARAM>(&bounds));
    // 8 pixels in from the left edge at half height: a row from 20 to 40 with its left edge at 0
    // is clicked at (8, 30).
    const LPARAM at = MAKELPARAM(bounds.left + 8, (bounds.top + bounds.bottom) / 2);
    LVHITTESTINFO hit{};
    hit.pt = {bounds.left + 8, (bounds.top + bounds.bottom) / 2};
    SendMessageW(ListView(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // Makes sure the point is on this row's check box; a click beside it would only select the
    // row, and the test would fail later for no visible reason.
    ASSERT_EQ(hit.iItem, Item);
    ASSERT_EQ(hit.flags & LVHT_ONITEMSTATEICON, static_cast<UINT>(LVHT_ONITEMSTATEICON));
    SendMessageW(ListView(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(ListView(), WM_LBUTTONUP, 0, at);
}
