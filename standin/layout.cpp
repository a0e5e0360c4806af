// The generator's registry side and the installation as a whole.
#include "standin/layout.h"
#include "standin/layout/internal.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace standin {
namespace {

class TKey {
public:
    TKey() = default;
    ~TKey()
    {
        if (FKey)
            RegCloseKey(FKey);
    }
    // A copy would close the same handle a second time.
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    // For calls that fill in a handle. Use it on an empty TKey only: a handle already held would
    // be overwritten and never closed.
    HKEY* Put() { return &FKey; }
    HKEY Get() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

// Opens the key if it exists and otherwise creates it with its missing parents, so callers can
// name a deep path at once.
bool CreateKey(HKEY root, const std::wstring& path, TKey& key)
{
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE, nullptr, key.Put(), nullptr) == ERROR_SUCCESS;
}

bool WriteString(HKEY root, const std::wstring& path, const std::wstring& name,
                 const std::wstring& data)
{
    TKey key;
    if (!CreateKey(root, path, key))
        return false;
    // The size is in bytes and includes the terminating null: "Delphi" has 6 characters and is
    // written as 14 bytes.
    return RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool KeyExists(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Deletes a key only when it has neither sub-keys nor values.
void DeleteKeyIfEmpty(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD subKeys = 0, values = 0;
    LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                      &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    // RegDeleteKeyW refuses a key with sub-keys but would delete one that still holds values, so
    // the value count is what protects those. A failed query counts as not empty.
    if (status == ERROR_SUCCESS && subKeys == 0 && values == 0)
        RegDeleteKeyW(root, path.c_str());
}

// Copies a user key with everything below it; a missing source copies nothing.
bool CopyUserKey(const std::wstring& source, const std::wstring& target)
{
    TKey from;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, source.c_str(), 0, KEY_READ, from.Put()) != ERROR_SUCCESS)
        return true;
    TKey to;
    return CreateKey(HKEY_CURRENT_USER, target, to) && SHCopyKeyW(from.Get(), nullptr, to.Get(), 0) == ERROR_SUCCESS;
}

const wchar_t* MarkerName = L"\\standin.marker";

bool FolderExists(const std::wstring& folder)
{
    return GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes a folder of ours and the parents that were made for it, as its
// marker file counts them.
bool RemoveFolder(const std::wstring& folder)
{
    std::vector<char> marker;
    // No readable marker means the folder is not ours, or not there, which is a success with
    // nothing to do.
    if (folder.empty() || !detail::ReadWholeFile(folder + MarkerName, marker))
        return true;
    // Read before the tree is deleted, since the marker lies inside it. The digit '2' becomes 2;
    // an empty marker means that no parents were made.
    int madeParents = marker.empty() ? 0 : marker[0] - '0';
    if (!detail::DeleteFolderTree(folder))
        return false;
    std::wstring parent = detail::ParentFolder(folder);
    // RemoveDirectoryW fails on a folder that is not empty, so the climb ends at the first parent
    // somebody else uses. With a count of 2, C:\A\B\C takes B and then A with it. A parent that
    // stays is not a failure.
    for (int level = 0; level < madeParents && RemoveDirectoryW(parent.c_str()); ++level)
        parent = detail::ParentFolder(parent);
    return true;
}

// Prepares a folder for a lay-out: an earlier one of ours is removed, a new
// one is created and marked as ours; a foreign folder is used as it is.
bool PrepareFolder(const std::wstring& folder)
{
    if (!RemoveFolder(folder))
        return false;
    // A folder that is still here had no marker. It gets none now either, so a later RemoveFolder
    // passes over it.
    if (FolderExists(folder))
        return true;
    // Counts the missing parents before EnsureFolder creates them; afterwards they could not be
    // told apart. For C:\X\Studio\20.0 with only the drive present, Studio and X make 2. The climb
    // stops at the drive, whose path has at most 3 characters, and at 9, so that the count fits
    // the marker's single digit.
    int madeParents = 0;
    for (std::wstring parent = detail::ParentFolder(folder);
         parent.size() > 3 && !FolderExists(parent) && madeParents < 9;
         parent = detail::ParentFolder(parent))
        ++madeParents;
    return detail::EnsureFolder(folder) &&
           detail::WriteWholeFile(folder + MarkerName, {static_cast<char>('0' + madeParents)});
}

std::wstring WithoutTrailingDelimiter(std::wstring path)
{
    // Paths of up to 3 characters are kept, because "C:\" without its delimiter would mean the
    // drive's current folder.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

} // namespace

HKEY HiveRoot(Hive hive)
{
    return hive == Hive::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

std::wstring PluginListName(PluginList list)
{
    switch (list) {
    case PluginList::KnownIDEPackages: return L"Known IDE Packages";
    case PluginList::DisabledIDEPackages: return L"Disabled IDE Packages";
    case PluginList::KnownPackages: return L"Known Packages";
    case PluginList::DisabledPackages: return L"Disabled Packages";
    case PluginList::Experts: return L"Experts";
    case PluginList::DisabledExperts: return L"Disabled Experts";
    }
    return L"";
}

std::wstring PluginListPath(PluginList list, const std::wstring& personality)
{
    std::wstring path = std::wstring(StudioKeyPath) + L"\\" + PluginListName(list);
    return personality.empty() ? path : path + L"\\" + personality;
}

bool AddEntry(Hive hive, PluginList list, const std::wstring& personality,
              const std::wstring& name, const std::wstring& data)
{
    return WriteString(HiveRoot(hive), PluginListPath(list, personality), name, data);
}

bool CreateListKey(Hive hive, PluginList list, const std::wstring& personality)
{
    TKey key;
    return CreateKey(HiveRoot(hive), PluginListPath(list, personality), key);
}

bool ReadEntry(Hive hive, PluginList list, const std::wstring& personality,
               const std::wstring& name, std::wstring& data)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HiveRoot(hive), PluginListPath(list, personality).c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    // The first call passes no buffer and asks just for type and size; a value of another type
    // than REG_SZ is refused and leaves data unchanged.
    bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              type == REG_SZ;
    if (ok) {
        // One character more than stored, so the text ends in a null even if the registry data has
        // none. For "Delphi", 14 bytes give 8 characters.
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        ok = RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                              reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS;
        // Going through c_str() cuts the text at its first null; the buffer's spare characters
        // would otherwise become part of data.
        data = buffer.c_str();
    }
    RegCloseKey(key);
    return ok;
}

bool WriteRootDir(const std::wstring& rootDir)
{
    return WriteString(HKEY_CURRENT_USER, StudioKeyPath, L"RootDir", rootDir);
}

bool WritePersonalities(bool delphi, bool cbuilder)
{
    const std::wstring path = std::wstring(StudioKeyPath) + L"\\Personalities";
    TKey key;
    // Created on its own so that the key exists even when both flags are off and no value follows.
    if (!CreateKey(HKEY_CURRENT_USER, path, key))
        return false;
    return (!delphi || WriteString(HKEY_CURRENT_USER, path, L"Delphi.Win32", L"Delphi")) &&
           (!cbuilder || WriteString(HKEY_CURRENT_USER, path, L"BCB", L"C++Builder"));
}

std::wstring EnvironmentKeyPath(const std::wstring& environment)
{
    return L"Software\\Embarcadero\\" + environment + L"\\20.0";
}

bool CreateEnvironment(const std::wstring& environment, const std::wstring& rootDir)
{
    const std::wstring path = EnvironmentKeyPath(environment);
    if (!WriteString(HKEY_CURRENT_USER, path, L"RootDir", rootDir))
        return false;
    for (PluginList list : AllPluginLists) {
        TKey key;
        if (!CreateKey(HKEY_CURRENT_USER, path + L"\\" + PluginListName(list), key))
            return false;
    }
    return true;
}

bool AddEnvironmentEntry(const std::wstring& environment, PluginList list, const std::wstring& personality,
                         const std::wstring& name, const std::wstring& data)
{
    std::wstring path = EnvironmentKeyPath(environment) + L"\\" + PluginListName(list);
    if (!personality.empty())
        path += L"\\" + personality;
    return WriteString(HKEY_CURRENT_USER, path, name, data);
}

bool ReadEnvironmentEntry(const std::wstring& environment, PluginList list, const std::wstring& personality,
                          const std::wstring& name, std::wstring& data)
{
    std::wstring path = EnvironmentKeyPath(environment) + L"\\" + PluginListName(list);
    if (!personality.empty())
        path += L"\\" + personality;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    wchar_t buffer[1024] = {};
    // Holds back the last character, which stays zero and ends the text. A value of more than 2046
    // bytes makes the query fail, and data is then left as it was.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    const bool ok = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
    RegCloseKey(key);
    if (ok)
        data = buffer;
    return ok;
}

bool RemoveEnvironment(const std::wstring& environment)
{
    const std::wstring path = L"Software\\Embarcadero\\" + environment;
    // Takes the whole key of that name, not just its "20.0" part. The result is ignored because a
    // missing key is fine; KeyExists below decides.
    SHDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    DeleteKeyIfEmpty(HKEY_CURRENT_USER, L"Software\\Embarcadero");
    return !KeyExists(HKEY_CURRENT_USER, path);
}

bool RemoveStudioKeys()
{
    bool ok = true;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        SHDeleteKeyW(root, StudioKeyPath);
        // The deeper parent goes first: "Embarcadero" can only be empty once "BDS" is gone.
        DeleteKeyIfEmpty(root, L"Software\\Embarcadero\\BDS");
        DeleteKeyIfEmpty(root, L"Software\\Embarcadero");
        ok = ok && !KeyExists(root, StudioKeyPath);
    }
    return ok;
}

std::wstring DefaultRootDir()
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return L"C:\\Program Files\\Embarcadero\\Studio\\20.0";
    return std::wstring(folder) + L"\\Embarcadero\\Studio\\20.0";
}

Layout LayoutFor(const InstallOptions& options)
{
    Layout layout;
    layout.RootDir = WithoutTrailingDelimiter(options.RootDir.empty() ? DefaultRootDir()
                                                                      : options.RootDir);
    layout.BinDir = layout.RootDir + L"\\Bin";
    layout.PackageSuffix = options.PackageSuffix;
    layout.ThirdPartyDir = WithoutTrailingDelimiter(
        options.ThirdPartyDir.empty() ? detail::ParentFolder(layout.RootDir) + L"\\ThirdParty"
                                      : options.ThirdPartyDir);
    return layout;
}

bool LayOut(const InstallOptions& options, Layout& layout)
{
    layout = LayoutFor(options);
    // The root comes before the third-party folder, so when both are new, a missing parent they
    // share is counted in the root's marker. RemoveLayout therefore works in the opposite order.
    if (!RemoveStudioKeys() || !PrepareFolder(layout.RootDir) ||
        !PrepareFolder(layout.ThirdPartyDir) || !detail::EnsureFolder(layout.BinDir))
        return false;
    if (options.BdsExe && !WriteBdsExe(layout.BinDir))
        return false;
    if (options.TweakFiles && !WriteTweakFiles(layout.BinDir, options.PackageSuffix))
        return false;
    // Without the key nothing below applies: Realistic, ExtraEntries and Environments are ignored
    // even when set.
    if (!options.StudioKey)
        return true;
    // Makes the key exist even if every option that writes below it is off.
    TKey key;
    if (!CreateKey(HKEY_CURRENT_USER, StudioKeyPath, key))
        return false;
    if (options.RootDirValue && !WriteRootDir(layout.RootDir))
        return false;
    if (options.PersonalitiesKey && !WritePersonalities(options.Delphi, options.CBuilder))
        return false;
    if (options.Realistic && !detail::LayOutRealistic(layout))
        return false;
    if (options.ExtraEntries > 0 && !detail::LayOutExtraEntries(layout, options.ExtraEntries))
        return false;
    // Comes last because CopyUserKey takes the default lists as they are by now, extra entries
    // included.
    for (const std::wstring& environment : options.Environments) {
        RemoveEnvironment(environment);
        // Recorded before it is created, so that RemoveLayout also clears an environment that was
        // only half made.
        layout.Environments.push_back(environment);
        if (!CreateEnvironment(environment, layout.RootDir))
            return false;
        // An environment made from the default one starts with its lists.
        for (PluginList list : AllPluginLists)
            if (options.Realistic && !CopyUserKey(PluginListPath(list),
                                                  EnvironmentKeyPath(environment) + L"\\" + PluginListName(list)))
                return false;
    }
    return true;
}

bool RemoveLayout(const Layout& layout)
{
    bool environments = true;
    // RemoveEnvironment stands left of the && so that it still runs for the remaining names after
    // one has failed.
    for (const std::wstring& environment : layout.Environments)
        environments = RemoveEnvironment(environment) && environments;
    bool keys = RemoveStudioKeys() && environments;
    // The third-party folder may lie in a parent made for the root: it goes first.
    bool thirdParty = RemoveFolder(layout.ThirdPartyDir);
    bool root = RemoveFolder(layout.RootDir);
    // The results are joined only here, so one failed step does not keep the others from running.
    return keys && root && thirdParty;
}

Installation::Installation(const InstallOptions& options)
{
    // A failure is kept for Ok() instead of thrown: the destructor still runs and clears a partial
    // lay-out, which it would not do after a throwing constructor.
    FOk = LayOut(options, FLayout);
}

Installation::~Installation()
{
    RemoveLayout(FLayout);
}

} // namespace standin
