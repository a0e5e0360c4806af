// The options as stored: each group's value read at start and written back
// once it changed, and the main window's position that is saved with them.
#include "settings/unitOptions.h"

#include "settings/unitSettingsKey.h"

TOptions* Options = nullptr;

namespace {

constexpr const wchar_t* OptionsValue = L"Options";
constexpr const wchar_t* PositionValue = L"Position";
constexpr const wchar_t* RecentValue = L"Recent";
constexpr const wchar_t* FavoritesValue = L"Favorites";
constexpr const wchar_t* RequiredValue = L"Required";
constexpr const wchar_t* VersionValue = L"Version";
// The options added after "Options" was fixed at 12 bytes: a checked value
// of its own (Int32 version, then one byte per option), so that the old
// value stays as every earlier version reads it, and a later version may
// append options that this one skips.
constexpr const wchar_t* MoreOptionsValue = L"MoreOptions";
constexpr std::int32_t MoreOptionsVersion = 1;
// Version 2 adds the add-in check at load, version 3 the list's sort
// (column, ascending); earlier values still read.
constexpr std::int32_t MoreOptionsWritten = 3;
// A value of its own, so that "Recent" stays as every version reads it.
constexpr const wchar_t* RecentAddValue = L"RecentAdd";

TFileVersion OwnFileVersion()
{
    TFileVersion version;
    GetFileVersion(OwnFileName(), version);
    return version;
}

TScreenSettings CurrentScreen()
{
    // Zeroed first, so Resolution is 0 when no device context can be had.
    TScreenSettings screen{};
    screen.Width = GetSystemMetrics(SM_CXSCREEN);
    screen.Height = GetSystemMetrics(SM_CYSCREEN);
    if (HDC dc = GetDC(nullptr)) {
        screen.Resolution = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
    return screen;
}

// File names compare without case, lower-cased by the system's rules.

// Stored lists are kept in name order and free of duplicates whatever the
// value holds, so the binary searches stay right.
void AddSortedNames(TNameList& List, const TNameList& Names)
{
    for (const auto& name : Names)
        AddSortedString(List, name);
}

// Names are read into a list of their own first, so a value that breaks off half-way leaves List
// untouched. A good value is merged into List, not put in its place; LoadSettings passes lists
// that are still empty.
bool ReadNameList(HKEY Key, const wchar_t* ValueName, TNameList& List)
{
    return LoadCheckedValue(Key, ValueName, [&List](TMemoryStream& Stream) {
        TNameList read;
        if (!ReadStreamStrings(Stream, read) || Stream.Failed())
            return false;
        AddSortedNames(List, read);
        return true;
    });
}

void WriteNameList(HKEY Key, const wchar_t* ValueName, const TNameList& List)
{
    SaveCheckedValue(Key, ValueName, [&List](TMemoryStream& Stream) { WriteStreamStrings(Stream, List); });
}

} // namespace

TNameList StoredRequiredPlugins()
{
    TNameList names;
    TRegKey key;
    if (OpenSettingsKey(key) && ReadNameList(key, RequiredValue, names))
        return names;
    return NameList(DefaultRequiredList);
}

TOptions::TOptions()
{
    FCurrentVersion = OwnFileVersion();
    LoadSettings();
    // The flag starts true and only a successful read clears it, so here it means that nothing
    // usable was stored. A stored but empty list reads successfully and stays empty, without the
    // defaults. The flag stays set, so the next save stores the defaults.
    if (FRequiredChanged)
        FRequiredPlugins = NameList(DefaultRequiredList);
    if (FFavoritesChanged)
        FFavoritePlugins = NameList(DefaultFavoriteList);
}

TOptions::~TOptions()
{
    Save(true);
}

void TOptions::LoadSettings()
{
    TRegKey key;
    if (!OpenSettingsKey(key))
        return;
    if (ReadBinaryValue(key, OptionsValue, &FOptions, sizeof FOptions))
        FOptionsChanged = false;
    if (FOptions.HighlightType >= PluginHighlightTypeCount)
        FOptions.HighlightType = phtNone;
    if (ReadBinaryValue(key, PositionValue, &FPosition, sizeof FPosition))
        FPositionChanged = false;
    if (LoadCheckedValue(key, RecentValue, [this](TMemoryStream& s) { return ReadRecent(s); }))
        FRecentChanged = false;
    if (ReadNameList(key, FavoritesValue, FFavoritePlugins))
        FFavoritesChanged = false;
    if (ReadNameList(key, RequiredValue, FRequiredPlugins))
        FRequiredChanged = false;
    if (ReadBinaryValue(key, VersionValue, &FSavedVersion, sizeof FSavedVersion))
        FSavedVersionValid = true;
    LoadCheckedValue(key, MoreOptionsValue, [this](TMemoryStream& s) {
        std::int32_t version = 0;
        std::uint8_t review = 0;
        std::uint8_t check = 0;
        std::uint8_t sortColumn = 0;
        std::uint8_t sortAscending = 1;
        if (!s.ReadInt32(version) || version < MoreOptionsVersion || !s.ReadByte(review) ||
            (version >= 2 && !s.ReadByte(check)) ||
            (version >= 3 && (!s.ReadByte(sortColumn) || !s.ReadByte(sortAscending))))
            return false;
        FReviewBeforeApply = review != 0;
        FCheckAddinsOnLoad = check != 0;
        // A column this version does not have sorts as the groups do.
        FSortColumn = sortColumn <= 1 ? sortColumn : 0;
        FSortAscending = sortColumn <= 1 ? sortAscending != 0 : true;
        return true;
    });
    LoadCheckedValue(key, RecentAddValue, [this](TMemoryStream& s) {
        return ReadStreamString(s, FRecentAddPath) && !s.Failed();
    });
}

// Reads in exactly the order WriteRecent writes. Everything goes into locals first, so a failure
// at any point leaves the members unchanged.
bool TOptions::ReadRecent(TMemoryStream& Stream)
{
    std::wstring paths[6];
    for (auto& path : paths)
        if (!ReadStreamString(Stream, path))
            return false;
    TNameList files;
    if (!ReadStreamStrings(Stream, files) || Stream.Failed())
        return false;
    FRecentOpenPath = std::move(paths[0]);
    FRecentSavePath = std::move(paths[1]);
    FRecentToolPath = std::move(paths[2]);
    FRecentReserved1 = std::move(paths[3]);
    FRecentReserved2 = std::move(paths[4]);
    FRecentReserved3 = std::move(paths[5]);
    FRecentFiles.insert(FRecentFiles.end(), files.begin(), files.end());
    return true;
}

// The three reserved strings go back as they were read, so saving does not lose their content.
void TOptions::WriteRecent(TMemoryStream& Stream) const
{
    for (const auto* path : {&FRecentOpenPath, &FRecentSavePath, &FRecentToolPath,
                             &FRecentReserved1, &FRecentReserved2, &FRecentReserved3})
        WriteStreamString(Stream, *path);
    WriteStreamStrings(Stream, FRecentFiles);
}

void TOptions::TakeMainFormPosition()
{
    // Without a hook or a window the size and maximised state keep their last values, and nothing
    // is marked as changed for them.
    HWND window = Hooks.MainWindow ? Hooks.MainWindow() : nullptr;
    if (window) {
        WINDOWPLACEMENT placement{};
        // GetWindowPlacement requires the length to be set before the call.
        placement.length = sizeof placement;
        if (GetWindowPlacement(window, &placement)) {
            // This is the restored rectangle even while the window is maximised or minimised, so
            // the stored size is the one to return to. Left 100 and right 900 give a width of 800.
            const RECT& normal = placement.rcNormalPosition;
            SetMainFormWidth(normal.right - normal.left);
            SetMainFormHeight(normal.bottom - normal.top);
        }
        SetMainFormMaximized(IsZoomed(window) != FALSE);
    }
    if (Hooks.DescriptionColumnWidth)
        SetDescriptionColumnWidth(Hooks.DescriptionColumnWidth());
}

void TOptions::Save(bool SavePosition)
{
    if (SavePosition)
        TakeMainFormPosition();
    const bool versionChanged = VersionChanged();
    const bool writePosition = SavePosition && FPositionChanged;
    if (!versionChanged && !FOptionsChanged && !FRecentChanged && !FRequiredChanged &&
        !FFavoritesChanged && !writePosition && !FMoreOptionsChanged && !FRecentAddChanged)
        return;
    TRegKey key;
    if (!CreateSettingsKey(key))
        return;
    if (writePosition) {
        FPositionChanged = false;
        FPosition.ScreenSettings = CurrentScreen();
        WriteBinaryValue(key, PositionValue, &FPosition, sizeof FPosition);
    }
    if (FOptionsChanged) {
        FOptionsChanged = false;
        WriteBinaryValue(key, OptionsValue, &FOptions, sizeof FOptions);
    }
    if (FRecentChanged) {
        FRecentChanged = false;
        SaveCheckedValue(key, RecentValue, [this](TMemoryStream& s) { WriteRecent(s); });
    }
    if (FFavoritesChanged) {
        FFavoritesChanged = false;
        WriteNameList(key, FavoritesValue, FFavoritePlugins);
    }
    if (FRequiredChanged) {
        FRequiredChanged = false;
        WriteNameList(key, RequiredValue, FRequiredPlugins);
    }
    if (FMoreOptionsChanged) {
        FMoreOptionsChanged = false;
        SaveCheckedValue(key, MoreOptionsValue, [this](TMemoryStream& s) {
            s.WriteInt32(MoreOptionsWritten);
            s.WriteByte(FReviewBeforeApply ? 1 : 0);
            s.WriteByte(FCheckAddinsOnLoad ? 1 : 0);
            s.WriteByte(static_cast<std::uint8_t>(FSortColumn));
            s.WriteByte(FSortAscending ? 1 : 0);
        });
    }
    if (FRecentAddChanged) {
        FRecentAddChanged = false;
        SaveCheckedValue(key, RecentAddValue, [this](TMemoryStream& s) { WriteStreamString(s, FRecentAddPath); });
    }
    if (versionChanged) {
        FSavedVersionValid = true;
        FSavedVersion = FCurrentVersion;
        WriteBinaryValue(key, VersionValue, &FSavedVersion, sizeof FSavedVersion);
    }
}

// All three values must match exactly: a position stored at 1920 by 1080 and 96 pixels per inch is
// not valid on the same screen at 120. If none was ever stored, the zeros match no real screen.
bool TOptions::ValidFormPosition() const
{
    const TScreenSettings screen = CurrentScreen();
    const TScreenSettings& stored = FPosition.ScreenSettings;
    return screen.Width == stored.Width && screen.Height == stored.Height &&
           screen.Resolution == stored.Resolution;
}

bool TOptions::VersionChanged() const
{
    // The saved version is compared only once it has been read or written.
    return !FSavedVersionValid || FSavedVersion != FCurrentVersion;
}

// Position: stored at the next save that includes the position.

void TOptions::SetMainFormWidth(int Value)
{
    if (FPosition.MainFormPosition.Width != Value) {
        FPosition.MainFormPosition.Width = Value;
        FPositionChanged = true;
    }
}

void TOptions::SetMainFormHeight(int Value)
{
    if (FPosition.MainFormPosition.Height != Value) {
        FPosition.MainFormPosition.Height = Value;
        FPositionChanged = true;
    }
}

void TOptions::SetMainFormMaximized(bool Value)
{
    // Compares the meaning, not the byte, so a stored 2 already counts as maximised and setting
    // true changes nothing.
    if (MainFormMaximized() != Value) {
        FPosition.MainFormPosition.Maximized = Value ? 1 : 0;
        FPositionChanged = true;
    }
}

void TOptions::SetDescriptionColumnWidth(int Value)
{
    if (FPosition.DescriptionColumnWidth != Value) {
        FPosition.DescriptionColumnWidth = Value;
        FPositionChanged = true;
    }
}

bool TOptions::ChangeOption(std::uint8_t& Field, bool Value)
{
    // As with the maximised state, any non-zero byte equals true and is left as it is.
    if ((Field != 0) == Value)
        return false;
    Field = Value ? 1 : 0;
    FOptionsChanged = true;
    return true;
}
