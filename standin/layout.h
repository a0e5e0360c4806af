#pragma once
// The stand-in installation of the IDE (registry version "20.0"): lays out
// its registry keys, its Bin folder with a stand-in bds.exe and package
// files, and the six files that the tweaks patch, in the current Wine
// prefix; and removes all of it again. Used in-process by the tests and by
// standin-gen.exe for the demo and benchmarks.
//
// Everything here reports failure as a result and shows nothing.
#include <windows.h>

#include <cstdint>
#include <string>

#include "standin/layout/peModule.h"
#include "standin/layout/realModules.h"

#include <vector>

namespace standin {

// ---------------------------------------------------------------- registry

// The IDE's key below HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE. A 32-bit
// process writing the machine's key lands in Software\Wow6432Node, as the
// program expects.
inline constexpr const wchar_t* StudioKeyPath = L"Software\\Embarcadero\\BDS\\20.0";

enum class Hive { User, Machine }; // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
HKEY HiveRoot(Hive hive);

enum class PluginList {
    KnownIDEPackages,    // "Known IDE Packages"
    DisabledIDEPackages, // "Disabled IDE Packages"
    KnownPackages,       // "Known Packages"
    DisabledPackages,    // "Disabled Packages"
    Experts,             // "Experts"
    DisabledExperts,     // "Disabled Experts"
};
inline constexpr PluginList AllPluginLists[] = {
    PluginList::KnownIDEPackages, PluginList::DisabledIDEPackages, PluginList::KnownPackages,
    PluginList::DisabledPackages, PluginList::Experts,             PluginList::DisabledExperts};

// Personality sub-key names as the IDE writes them; "" means the list key itself.
inline constexpr const wchar_t* DelphiSubKey = L"Delphi";
inline constexpr const wchar_t* CBuilderSubKey = L"CBuilder";

std::wstring PluginListName(PluginList list);
// StudioKeyPath + "\" + list name [+ "\" + personality].
std::wstring PluginListPath(PluginList list, const std::wstring& personality = L"");

// Writes one REG_SZ value into a list key (created as needed). Packages:
// name = file path (plain or with macros), data = description. Experts:
// name = expert name, data = file path.
bool AddEntry(Hive hive, PluginList list, const std::wstring& personality,
              const std::wstring& name, const std::wstring& data);
// Creates the (empty) list key or personality sub-key.
bool CreateListKey(Hive hive, PluginList list, const std::wstring& personality = L"");
// Reads back one value (any view of the registry the program has), for checks.
bool ReadEntry(Hive hive, PluginList list, const std::wstring& personality,
               const std::wstring& name, std::wstring& data);

// Writes HKCU StudioKeyPath "RootDir".
bool WriteRootDir(const std::wstring& rootDir);
// Writes HKCU StudioKeyPath\Personalities with "Delphi.Win32" and/or "BCB".
bool WritePersonalities(bool delphi, bool cbuilder);
// Deletes the IDE's key tree ("Software\Embarcadero\BDS\20.0") of both
// hives, and the parents "BDS" and "Embarcadero" when they are left empty.
// True when nothing of it remains.
bool RemoveStudioKeys();

// ------------------------------------------------------------- environments

// Started with -r<Name>, the IDE keeps the user's lists (and its other user
// settings) under "Software\Embarcadero\<Name>\20.0" instead of "BDS"; the
// machine's lists stay where they are.
std::wstring EnvironmentKeyPath(const std::wstring& environment);
// The environment's key with "RootDir" and its six user lists, empty, as
// the IDE leaves them on its first start with -r<Name>.
bool CreateEnvironment(const std::wstring& environment, const std::wstring& rootDir);
// One REG_SZ value in a list of the environment (created as needed), as AddEntry.
bool AddEnvironmentEntry(const std::wstring& environment, PluginList list, const std::wstring& personality,
                         const std::wstring& name, const std::wstring& data);
bool ReadEnvironmentEntry(const std::wstring& environment, PluginList list, const std::wstring& personality,
                          const std::wstring& name, std::wstring& data);
// Deletes the environment's key ("Software\Embarcadero\<Name>"); true when
// nothing of it remains.
bool RemoveEnvironment(const std::wstring& environment);

// ------------------------------------------------------------ package files

enum class PackageVariant {
    Full,             // "DESCRIPTION" and a version resource with "FileDescription"
    NoDescription,    // version resource only
    EmptyDescription, // "DESCRIPTION" holding only the terminating null, and a version resource
    NoVersion,        // "DESCRIPTION" only
};

struct FileVersion {
    uint16_t MajorHi = 1, MajorLo = 0, MinorHi = 0, MinorLo = 0;
};

struct PackageFile {
    PackageVariant Variant = PackageVariant::Full;
    // The "DESCRIPTION" text (Full, NoVersion). Empty: "Stand-in package".
    std::wstring Description;
    // The version resource's "FileDescription" (all but NoVersion).
    // Empty: "Stand-in package file".
    std::wstring FileDescription;
    // The fixed file version and the "FileVersion" string (all but NoVersion).
    FileVersion Version;
};

// Writes a real PE resource module at path (folders created as needed).
// Texts are written into the template's slots (up to 220 characters) with
// their exact sizes; a longer Description goes in through the system's
// resource updater (slower), a longer FileDescription fails.
bool WritePackageFile(const std::wstring& path, const PackageFile& file = {});

// --------------------------------------------------------- add-in check set

// A module file written byte by byte (standin/layout/peModule.h).
bool WriteModuleFile(const std::wstring& path, const PeModule& module);

// One entry of the check set: where it goes, its value's name and data,
// and the file it names.
struct CheckAddin {
    PluginList List;
    std::wstring Name;
    std::wstring Data;
    std::wstring File;
};
// Real 32-bit packages and experts for the add-in check, laid out as real
// packages are (standin/layout/realModules.h): in binDir the
// IDE's own rtl260.bpl, vcl260.bpl and designide260.bpl (and acmecore260.bpl,
// which needs a package that is nowhere), in folder a good package and one
// of each kind of fault (built for rtl250, needing a missing package, a
// chain whose second link is missing, two packages with the same unit, a
// 64-bit module, a run-time-only package, the same package in two folders,
// a package without package information, a missing file) and an expert
// with and one without the IDE's entry point. Files only: the entries are
// answered for the caller to add. Packages binDir already has are kept.
std::vector<CheckAddin> LayOutCheckAddins(const std::wstring& binDir, const std::wstring& folder);
// The real-layout set (standin/layout/realModules.h): RealBinModules in
// binDir (those it already has are kept) and RealEntries in folder, the
// entries answered in the IDE's load order for the caller to add.
std::vector<CheckAddin> LayOutRealAddins(const std::wstring& binDir, const std::wstring& folder);

// ------------------------------------------------------------------ bds.exe

// Copies the stand-in bds.exe into binDir (created as needed). It opens a
// top-level window of class "TAppBuilder", ends on WM_CLOSE and appends
// each start to binDir\"bds-starts.txt" (UTF-8 lines "<current dir>\t<command line>").
bool WriteBdsExe(const std::wstring& binDir);

struct BdsStart {
    std::wstring CurrentDir;
    std::wstring CommandLine; // as GetCommandLineW gave it, exe path included
};
std::wstring BdsStartsPath(const std::wstring& binDir);
// Every start recorded so far, oldest first; empty when none.
std::vector<BdsStart> ReadBdsStarts(const std::wstring& binDir);

// ------------------------------------------------------------- tweak files

struct TweakFileInfo {
    const wchar_t* FileName;
    const wchar_t* Version; // "%d.%d.%d.%d"
    uint32_t Size;
};
struct TweakSpot {
    const wchar_t* FileName;
    uint32_t Offset;
    uint8_t OldBytes[4]; // the IDE's own bytes
    uint8_t NewBytes[4];
};
extern const TweakFileInfo TweakFiles[6];
extern const TweakSpot TweakSpots[9];

// Writes the six files into binDir with the catalogue's version and exact
// size and the IDE's own bytes at every tweak offset (about 22 MB), named as
// the catalogue spells them (suffix 240) or as 10.3 ships them (260).
bool WriteTweakFiles(const std::wstring& binDir, const std::wstring& suffix = L"240");
// How one tweak file is laid out, for the cases of its recognition.
enum class TweakFileVariant {
    Catalogue,    // the catalogue's version and size, the IDE's own bytes
    Patched,      // the same with every tweak's new bytes
    OtherSize,    // one byte longer
    OtherVersion, // the other template's version: IDE files the linker's, the linker the IDE's
    OtherBytes,   // the file's first tweak holds neither value (its others the IDE's own)
};
// One of them (a name of TweakFiles), written with the package suffix given.
bool WriteTweakFile(const std::wstring& binDir, const std::wstring& fileName,
                    TweakFileVariant variant = TweakFileVariant::Catalogue, const std::wstring& suffix = L"240");

// ----------------------------------------------------------- package suffix

// The IDE's package names carry its version digits before the extension:
// 10.3 ships rtl260.bpl, while the program's default lists and the tweak
// catalogue spell them 240. A name with 240 there, with suffix instead
// (others unchanged).
std::wstring WithPackageSuffix(const std::wstring& name, const std::wstring& suffix);

// ------------------------------------------------------------- installation

struct InstallOptions {
    // The IDE root folder; empty: DefaultRootDir().
    std::wstring RootDir;
    // Where third-party add-ins live; empty: <parent of RootDir>\"ThirdParty".
    std::wstring ThirdPartyDir;
    bool StudioKey = true;        // HKCU StudioKeyPath at all (false: nothing in the registry)
    bool RootDirValue = true;     // its "RootDir" value
    bool BdsExe = true;           // Bin\bds.exe
    bool PersonalitiesKey = true; // StudioKeyPath\Personalities
    bool Delphi = true;           // value "Delphi.Win32" in it
    bool CBuilder = true;         // value "BCB" in it
    // The IDE's default packages (files in Bin, entries for user and
    // machine with personality sub-keys) plus a few third-party add-ins,
    // some missing on disk. False: an installation without any entries.
    bool Realistic = false;
    // Generated extra entries spread over all lists of both hives, most
    // with a file of their own in ThirdPartyDir\"Scale" (for benchmarks).
    int ExtraEntries = 0;
    bool TweakFiles = false; // the six tweak files in Bin
    // The version digits of the IDE's own package names and of the
    // third-party add-ins: 10.3's own, or "240" as the program's lists and
    // the tweak catalogue spell them.
    std::wstring PackageSuffix = L"260";
    // Further environments of the user (CreateEnvironment each; with
    // Realistic they get a copy of the default environment's user lists).
    std::vector<std::wstring> Environments;
};

std::wstring DefaultRootDir(); // <Program Files>\Embarcadero\Studio\20.0

// What a lay-out produced.
struct Layout {
    std::wstring RootDir;       // without trailing delimiter
    std::wstring BinDir;        // RootDir + "\Bin"
    std::wstring ThirdPartyDir;
    int Entries = 0;            // registry values written into plugin lists
    int Files = 0;              // package files written
    std::wstring PackageSuffix; // as the options gave it
    std::vector<std::wstring> Environments; // removed with the layout
};

// The folders an installation with these options gets (nothing is made).
Layout LayoutFor(const InstallOptions& options);

// Lays out an installation. Removes an earlier one first (the IDE's keys
// and the folders named in options, when they were made by this generator).
bool LayOut(const InstallOptions& options, Layout& layout);
// Removes the IDE's keys and the folders of layout made by this generator
// (marked by a file "standin.marker"; other folders are left alone).
bool RemoveLayout(const Layout& layout);

// Lays out on construction and removes everything on destruction: the
// usual form in tests.
class Installation {
public:
    explicit Installation(const InstallOptions& options = {});
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    bool Ok() const { return FOk; }
    const Layout& Get() const { return FLayout; }
    const std::wstring& RootDir() const { return FLayout.RootDir; }
    const std::wstring& BinDir() const { return FLayout.BinDir; }
    const std::wstring& ThirdPartyDir() const { return FLayout.ThirdPartyDir; }

private:
    Layout FLayout;
    bool FOk = false;
};

// Where bds.exe and the templates were built (a Wine path); the environment
// variable STANDIN_DIR overrides it.
std::wstring BuildDir();

} // namespace standin
