/*
 * Prepares the registry for the backup tests and photographs it for comparison. FillInstallation
 * writes a varied set of plugin lists, and ReadImage turns the lists of both hives and the parking
 * keys into one value that two moments can be compared by. The fixture clears those lists before
 * and after a test and sends the backups to a scratch folder, so a test starts from empty lists.
 * TModelHost adds a plugin model with a list view for tests that need one.
 */
#include "backupsFixture.h"

#include "common/unitUtils.h"
#include "settings/unitOptions.h"
#include "support/toolkitSupport.h"

#include <shlwapi.h>

#include <ostream>

namespace {

constexpr const wchar_t* Lists[] = {L"Disabled IDE Packages", L"Known IDE Packages", L"Disabled Packages",
                                    L"Known Packages",        L"Disabled Experts",   L"Experts"};

// For test output only, and lossy: a character outside 1 to 127 becomes '?', so different names
// can print alike.
std::string Narrow(const std::wstring& Text)
{
    std::string result;
    for (wchar_t c : Text)
        result.push_back(c > 0 && c < 128 ? static_cast<char>(c) : '?');
    return result;
}

void ReadKey(HKEY Key, const std::wstring& Name, TRegistryImage& Image)
{
    // Recorded before any value is read, so a key without values still shows in the image and
    // differs from a missing one.
    Image.Keys.insert(Name);
    for (DWORD index = 0;; ++index) {
        // A value name has at most 16383 characters, plus the zero. The buffer takes 32 KB of
        // stack at each level of the recursion.
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(Key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        // The first call replaced the capacity with the length of the name it found, so the
        // capacity must be set again before the same index is read with its data.
        nameLength = 16384;
        RegEnumValueW(Key, index, name, &nameLength, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        // The default value has an empty name, so its entry ends in the bare "|".
        Image.Values[Name + L"|" + std::wstring(name, nameLength)] = {type, data};
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(Key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        // A subkey that cannot be opened is left out of the image altogether, name included.
        if (RegOpenKeyExW(Key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            ReadKey(sub, Name + L"\\" + std::wstring(name, length), Image);
            RegCloseKey(sub);
        }
    }
}

class THostForm : public TForm {
public:
    TListView lstPlugins{this, {.Bounds = {0, 0, 600, 300}}};
    THostForm() : TForm(nullptr, {.DesignClientWidth = 600, .DesignClientHeight = 300})
    {
        SetUpPluginList(lstPlugins);
        lstPlugins.AddColumn(L"Description", 400);
        lstPlugins.AddColumn(L"File Name", 180);
    }
};

} // namespace

// GoogleTest finds this by its name when a comparison of images fails. It prints sizes, not data:
// two images that differ only in their bytes print the same.
void PrintTo(const TRegistryImage& Image, std::ostream* Out)
{
    for (const std::wstring& key : Image.Keys)
        *Out << "\n  [" << Narrow(key) << "]";
    for (const auto& [name, value] : Image.Values)
        *Out << "\n  " << Narrow(name) << " type " << value.first << ", " << value.second.size() << " bytes";
}

TRegistryImage ReadImage()
{
    TRegistryImage image;
    for (const wchar_t* list : Lists) {
        // Three places for six lists make 18 keys at most. The user's side covers the default
        // environment "BDS" only; changes under another environment do not show.
        const std::pair<HKEY, std::wstring> places[] = {{HKEY_CURRENT_USER, StudioPath + list},
                                                        {HKEY_LOCAL_MACHINE, StudioPath + list},
                                                        {HKEY_LOCAL_MACHINE, ParkingPath + list}};
        for (const auto& [root, path] : places) {
            HKEY key = nullptr;
            // Any failure counts as absent here, a denied read too. Take an image while read
            // access is in place.
            if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                continue;
            ReadKey(key, (root == HKEY_CURRENT_USER ? L"HKCU\\" : L"HKLM\\") + path, image);
            RegCloseKey(key);
        }
    }
    return image;
}

std::vector<BYTE> TextBytes(const std::wstring& Text)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(Text.c_str());
    // The terminating zero is included, as the registry stores text: "A" gives the four bytes 41
    // 00 00 00.
    return std::vector<BYTE>(bytes, bytes + (Text.size() + 1) * sizeof(wchar_t));
}

void MakeKey(HKEY Root, const std::wstring& Path)
{
    HKEY key = nullptr;
    // A fatal assertion returns from this helper only, not from the test that called it. An
    // existing key is opened and keeps its contents.
    ASSERT_EQ(RegCreateKeyExW(Root, Path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
}

void PutRaw(HKEY Root, const std::wstring& Path, const std::wstring& Name, DWORD Type, const std::vector<BYTE>& Data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(Root, Path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    // Not fatal, unlike the check above, so that the key is closed even when the write fails.
    EXPECT_EQ(RegSetValueExW(key, Name.c_str(), 0, Type, Data.empty() ? nullptr : Data.data(),
                             static_cast<DWORD>(Data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void PutText(HKEY Root, const std::wstring& Path, const std::wstring& Name, const std::wstring& Text, DWORD Type)
{
    PutRaw(Root, Path, Name, Type, TextBytes(Text));
}

void DeleteTree(HKEY Root, const std::wstring& Path)
{
    // Takes the subkeys along. The result is ignored, so deleting a key that is not there is no
    // failure.
    SHDeleteKeyW(Root, Path.c_str());
}

void FillInstallation()
{
    // The function writes 18 values in all. The odd ones are deliberate: text with an unexpanded
    // variable, a value without data, and a string of three bytes without a terminator. They
    // survive a backup only if type and raw bytes are kept as they are.
    const std::wstring known = StudioPath + L"Known Packages";
    PutText(HKEY_CURRENT_USER, known, L"$(BDS)\\bin\\dcloffice2k260.bpl", L"Microsoft Office 2000 Sample");
    PutText(HKEY_CURRENT_USER, known, L"C:\\Comps\\Grid.bpl", L"%GRID%\\desc", REG_EXPAND_SZ);
    PutRaw(HKEY_CURRENT_USER, known, L"C:\\Comps\\Dword.bpl", REG_DWORD, {1, 2, 3, 4});
    PutRaw(HKEY_CURRENT_USER, known, L"C:\\Comps\\Binary.bpl", REG_BINARY, {0, 255, 7});
    PutRaw(HKEY_CURRENT_USER, known, L"C:\\Comps\\Multi.bpl", REG_MULTI_SZ,
           {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
    PutRaw(HKEY_CURRENT_USER, known, L"C:\\Comps\\Qword.bpl", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8});
    PutRaw(HKEY_CURRENT_USER, known, L"C:\\Comps\\None.bpl", REG_NONE, {});
    PutRaw(HKEY_CURRENT_USER, known, L"C:\\Comps\\Odd.bpl", REG_SZ, {'x', 0, 'y'}); // no terminator, odd length
    PutText(HKEY_CURRENT_USER, known + L"\\Delphi", L"C:\\Comps\\DelphiOnly.bpl", L"Delphi only");
    PutText(HKEY_CURRENT_USER, known + L"\\CBuilder", L"C:\\Comps\\BuilderOnly.bpl", L"Builder only");
    PutText(HKEY_CURRENT_USER, known + L"\\CBuilder\\Deeper", L"deep", L"not the IDE's");
    MakeKey(HKEY_CURRENT_USER, known + L"\\Empty");
    PutText(HKEY_CURRENT_USER, StudioPath + L"Disabled Packages", L"C:\\Comps\\Off.bpl", L"Switched off");
    MakeKey(HKEY_CURRENT_USER, StudioPath + L"Disabled Experts");
    PutText(HKEY_CURRENT_USER, StudioPath + L"Experts", L"Wizard", L"C:\\Comps\\Wizard.dll");
    PutText(HKEY_CURRENT_USER, StudioPath + L"Known IDE Packages", L"$(BDS)\\bin\\ide.bpl", L"IDE package");
    PutText(HKEY_LOCAL_MACHINE, known, L"C:\\Machine\\M.bpl", L"Machine wide");
    PutText(HKEY_LOCAL_MACHINE, known + L"\\Delphi", L"C:\\Machine\\MD.bpl", L"Machine Delphi");
    PutText(HKEY_LOCAL_MACHINE, ParkingPath + L"Disabled Packages", L"C:\\Machine\\Parked.bpl", L"Parked");
    PutRaw(HKEY_LOCAL_MACHINE, ParkingPath + L"Known IDE Packages", L"C:\\Machine\\P.bpl", REG_BINARY, {9, 9});
}

TModelHost::TModelHost()
{
    testsupport::InitToolkit();
    auto form = CreateForm<THostForm>();
    // Taken while the form's own type is still known, since FForm holds it as a plain TForm. The
    // reference stays good because the release hands over the same object.
    TListView& list = form->lstPlugins;
    FForm.reset(form.release());
    FPlugins = std::make_unique<TPlugins>(list);
    Plugins = FPlugins.get();
    FPlugins->Load(nullptr);
}

TModelHost::~TModelHost()
{
    // Another host may have set the pointer since; its model must not be unhooked here.
    if (Plugins == FPlugins.get())
        Plugins = nullptr;
    // The model works on the form's list view and so has to go first.
    FPlugins.reset();
    FForm.reset();
}

PPlugin TModelHost::Find(TPluginGroupType Type, const std::wstring& FileName)
{
    TPluginGroup& group = FPlugins->Groups(Type);
    for (int i = 0; i < group.Count(); ++i) {
        // Records marked as deleted are passed over, so a name can be found again in a later
        // record. The comparison is exact, case included.
        PPlugin plugin = group.Items(i);
        if (!plugin->Deleted && (Type == pgtExpert ? plugin->Description : plugin->FileName) == FileName)
            return plugin;
    }
    return nullptr;
}

void BackupsTest::SetUp()
{
    FRoot = testsupport::ScratchFolder(L"backups");
    // If the scratch root cannot be set up, SetUp ends here, before any plugin list is cleared.
    ASSERT_NO_FATAL_FAILURE(testsupport::UseStudioRoot(FRoot));
    IsWow64Flag = IsWow64();
    testsupport::ClearPluginLists();
    ClearApplyRecord();
    BackupsFolderOverride = Folder();
    FOptions = std::make_unique<testsupport::TTestOptions>();
    Options->Hooks.AddToRecentDocuments = nullptr;
    Options->Hooks.ClearRecentDocuments = nullptr;
}

// GoogleTest calls this also after a SetUp that failed half-way, so the steps have to cope with a
// test that never ran.
void BackupsTest::TearDown()
{
    FOptions.reset();
    ClearApplyRecord();
    BackupsFolderOverride.clear();
    testsupport::ClearPluginLists();
    // The second environment some tests write to.
    DeleteTree(HKEY_CURRENT_USER, L"Software\\Embarcadero\\Client");
    testsupport::RemoveTree(FRoot);
}

std::vector<std::wstring> BackupsTest::FolderFiles() const
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((Folder() + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Also drops the "." and ".." entries. The names come without the folder and in the order
        // the file system gives them.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}
