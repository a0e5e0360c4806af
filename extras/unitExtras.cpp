// The tweak catalogue, the recognition of the IDE files and the reading and
// writing of one tweak.
#include "extras/unitExtras.h"

#include <cstdio>

#include "common/unitUtils.h"
#include "settings/unitLists.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"

namespace {

// Catalogue values of the nine records, in catalogue order.
const std::array<TExtraOption, ExtraOptionCount> CatalogueOptions = {{
    {.Offsets = {0, 0x412FB1, 0}, .OldBytes = {0xB2, 0x01, 0x8B, 0x06}, .NewBytes = {0xB2, 0x00, 0x8B, 0x06},
     .Caption = L"Don't show splash screen"},
    {.Offsets = {0, 0x19879C, 0}, .OldBytes = {0x55, 0x8B, 0xEC, 0x83}, .NewBytes = {0xC3, 0x8B, 0xEC, 0x83},
     .Caption = L"Don't create .local files"},
    {.Offsets = {0, 0x492990, 0}, .OldBytes = {0x2E, 0x00, 0x73, 0x00}, .NewBytes = {0x3F, 0x00, 0x73, 0x00},
     .Caption = L"Don't create .stat files"},
    {.Offsets = {0, 0x01E54E, 0}, .OldBytes = {0x74, 0x37, 0x8B, 0xD3}, .NewBytes = {0xEB, 0x37, 0x8B, 0xD3},
     .Caption = L"Don't create .~bpl files"},
    {.Offsets = {0, 0x0B73C4, 0}, .OldBytes = {0x74, 0x24, 0x6A, 0xFF}, .NewBytes = {0xEB, 0x24, 0x6A, 0xFF},
     .Caption = L"Don't load additional .NET crap (disables refactor!)"},
    {.Offsets = {0, 0x020FDB, 0}, .OldBytes = {0x75, 0x07, 0x8B, 0xC7}, .NewBytes = {0xEB, 0x07, 0x8B, 0xC7},
     .Caption = L"Don't link DVCLAL resource in GUI mode"},
    {.Offsets = {0, 0x020F1F, 0}, .OldBytes = {0x75, 0x07, 0x8B, 0xC7}, .NewBytes = {0xEB, 0x07, 0x8B, 0xC7},
     .Caption = L"Don't link DVCLAL resource in command-line mode"},
    {.Offsets = {0, 0x0156A3, 0}, .OldBytes = {0x75, 0x0A, 0x8B, 0xC3}, .NewBytes = {0xEB, 0x0A, 0x8B, 0xC3},
     .Caption = L"Don't link DVCLAL resource"},
    {.Offsets = {0, 0x01A35F, 0}, .OldBytes = {0x00, 0x69, 0x00, 0x64}, .NewBytes = {0x00, 0x3F, 0x00, 0x64},
     .Caption = L"Don't create .identcache files"},
}};

// Must be the exact text FileVersionText produces, since MatchBuild compares whole strings. The
// linker carries its own version number and so does not use this one.
constexpr const wchar_t* IdeVersion = L"26.0.32429.4364";

// With a null high part, the offset is a single signed 32-bit distance and
// INVALID_SET_FILE_POINTER can only mean failure.
bool SeekTo(HANDLE File, uint32_t Offset)
{
    return SetFilePointer(File, static_cast<LONG>(Offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

} // namespace

// The last two numbers select a run of ExtraOptions, so the runs must follow the catalogue's order
// without gaps: 0-2, 3-4, then 5, 6, 7 and 8. Reordering CatalogueOptions means changing them too.
// The second build is empty throughout, so only build 1 can match.
const std::array<TExtrasFile, ExtrasFileCount> ExtrasFiles = {{
    {L"coreide240.bpl", {IdeVersion, L""}, {L"13875304", L""}, 0, 3},
    {L"delphicoreide240.bpl", {IdeVersion, L""}, {L"4155400", L""}, 3, 2},
    {L"DCC32240.dll", {IdeVersion, L""}, {L"1780232", L""}, 5, 1},
    {L"DCC32.exe", {IdeVersion, L""}, {L"1667592", L""}, 6, 1},
    {L"ilink32.exe", {L"6.75.5919.35793", L""}, {L"376328", L""}, 7, 1},
    {L"Borland.Studio.Refactoring.dll", {IdeVersion, L""}, {L"395272", L""}, 8, 1},
}};

// The working copy. CatalogueOptions stays untouched so that one file's records, or all of them,
// can be restored from it.
std::array<TExtraOption, ExtraOptionCount> ExtraOptions = CatalogueOptions;
bool ExtrasLoaded = false;
TExtrasFileHooks ExtrasFileHooks;

namespace {
// By catalogue index: the name each file was found under (empty: not read).
std::array<std::wstring, ExtrasFileCount> FoundNames;

std::size_t CatalogueIndex(const TExtrasFile& File)
{
    return static_cast<std::size_t>(&File - ExtrasFiles.data());
}

std::wstring FindExtrasFileName(const TExtrasFile& File)
{
    const std::wstring shipped = ShippedSpelling(File.FileName);
    std::wstring existing;
    for (const std::wstring& name : {std::wstring(File.FileName), shipped}) {
        if (name.empty() || !FileExists(ExtrasFilePath(name)))
            continue;
        if (MatchBuild(FileVersionText(name), File.Versions[0], File.Versions[1]) != 0)
            return name;
        if (existing.empty())
            existing = name;
    }
    return existing.empty() ? std::wstring(File.FileName) : existing;
}
} // namespace

const std::wstring& ExtrasFileName(const TExtrasFile& File)
{
    static const std::array<std::wstring, ExtrasFileCount> catalogueNames = [] {
        std::array<std::wstring, ExtrasFileCount> names;
        for (std::size_t i = 0; i < ExtrasFileCount; ++i)
            names[i] = ExtrasFiles[i].FileName;
        return names;
    }();
    const std::size_t index = CatalogueIndex(File);
    return FoundNames[index].empty() ? catalogueNames[index] : FoundNames[index];
}

std::wstring ExtrasFilePath(const std::wstring& FileName)
{
    // No separator is added, so StudioBinPath must already end with one.
    return StudioBinPath + FileName;
}

std::wstring FileVersionText(const std::wstring& FileName)
{
    TFileVersion version;
    GetFileVersion(ExtrasFilePath(FileName), version);
    wchar_t text[32];
    // Plain decimals without padding, the form the catalogue uses: 26, 0, 32429 and 4364 give
    // "26.0.32429.4364".
    swprintf(text, std::size(text), L"%d.%d.%d.%d", version.MajorHi, version.MajorLo, version.MinorHi,
             version.MinorLo);
    return text;
}

int MatchBuild(const std::wstring& Text, const wchar_t* Build1, const wchar_t* Build2)
{
    // An empty catalogue value stands for a build that does not exist.
    if (Build1 && *Build1 && Text == Build1)
        return 1;
    if (Build2 && *Build2 && Text == Build2)
        return 2;
    return 0;
}

bool OpenExtrasFile(const std::wstring& FileName, TExtrasFileMode Mode, TOwnedFile& File)
{
    const DWORD access = Mode == efmRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // Others may read the file while its tweaks are read, but the open fails if someone already
    // has it open for writing.
    const DWORD sharing = Mode == efmRead ? FILE_SHARE_READ : 0;
    File.Reset(CreateFileW(ExtrasFilePath(FileName).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(File);
}

bool FileSizeText(HANDLE File, std::wstring& Text)
{
    const DWORD size = GetFileSize(File, nullptr);
    if (size == INVALID_FILE_SIZE)
        return false;
    // Sizes become plain digits so that MatchBuild can compare them just as it does versions.
    Text = std::to_wstring(size);
    return true;
}

// Fills in the record only when everything succeeds. On failure it is left alone, so the caller
// must have reset it for Build 0 to mean unavailable.
void ReadOption(HANDLE File, TExtraOption& Option, int Build)
{
    if (Build < 1 || Build > 2 || !SeekTo(File, Option.Offsets[Build]))
        return;
    std::array<uint8_t, 4> bytes{};
    DWORD read = 0;
    // Reading past the end of a file succeeds with fewer bytes, so the count needs its own check.
    if (!ReadFile(File, bytes.data(), 4, &read, nullptr) || read < 4)
        return;
    if (bytes != Option.OldBytes && bytes != Option.NewBytes)
        return;
    Option.Build = static_cast<uint8_t>(Build);
    Option.Current = bytes == Option.NewBytes;
    // A fresh read leaves nothing pending: NeedsWrite is false until the user chooses otherwise.
    Option.Wanted = Option.Current;
}

bool NeedsWrite(const TExtraOption& Option)
{
    // Testing Build first keeps an unavailable tweak from being written at the unused offset 0.
    return Option.Build != 0 && Option.Current != Option.Wanted;
}

TOptionWrite WriteOption(HANDLE File, TExtraOption& Option)
{
    if (!NeedsWrite(Option))
        return owWritten;
    const uint32_t offset = Option.Offsets[Option.Build];
    if (!SeekTo(File, offset))
        return owFailed;
    const std::array<uint8_t, 4>& bytes = Option.Wanted ? Option.NewBytes : Option.OldBytes;
    DWORD written = 0;
    if (!ExtrasFileHooks.WriteFile(File, bytes.data(), 4, &written, nullptr))
        return owFailed;
    if (written == 4) {
        // Updated only once all four bytes are written, so after a failure NeedsWrite still holds
        // and the tweak can be tried again.
        Option.Current = Option.Wanted;
        return owWritten;
    }
    // Half a change is neither value: put back what was there.
    const std::array<uint8_t, 4>& before = Option.Current ? Option.NewBytes : Option.OldBytes;
    // Only the bytes that were overwritten are restored. If 2 of the splash screen tweak's bytes
    // B2 00 8B 06 were written, the first two old ones, B2 01, go back at the same offset.
    const DWORD partial = written;
    DWORD undone = 0;
    const bool putBack =
        partial == 0
        || (SeekTo(File, offset) && ExtrasFileHooks.WriteFile(File, before.data(), partial, &undone, nullptr)
            && undone == partial);
    // A short write reports success and so sets no error of its own. This comes after the undo,
    // whose calls could replace the code.
    SetLastError(ERROR_WRITE_FAULT);
    if (putBack)
        return owFailed;
    // The file no longer holds a known value there; as a new read would.
    Option.Build = 0;
    Option.Current = false;
    Option.Wanted = false;
    return owDamaged;
}

// The first available tweak speaks for the whole file, because ReadExtrasFile reads a file's
// tweaks with one build number.
int ExtrasFileBuild(const TExtrasFile& File)
{
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i)
        if (ExtraOptions[i].Build != 0)
            return ExtraOptions[i].Build;
    return 0;
}

bool ExtrasFileUnchanged(const TExtrasFile& File, HANDLE Handle, const std::wstring& VersionText)
{
    const int build = ExtrasFileBuild(File);
    std::wstring size;
    // Build 0 has to be refused first: MatchBuild also returns 0 for an unknown text, and the two
    // zeros would pass as a match.
    if (build == 0 || MatchBuild(VersionText, File.Versions[0], File.Versions[1]) != build
        || !FileSizeText(Handle, size) || MatchBuild(size, File.Sizes[0], File.Sizes[1]) != build)
        return false;
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i) {
        const TExtraOption& option = ExtraOptions[i];
        if (option.Build == 0)
            continue;
        std::array<uint8_t, 4> bytes{};
        DWORD read = 0;
        // Compared with Current, not Wanted, because a pending choice is not in the file yet.
        if (!SeekTo(Handle, option.Offsets[build]) || !ReadFile(Handle, bytes.data(), 4, &read, nullptr)
            || read < 4 || bytes != (option.Current ? option.NewBytes : option.OldBytes))
            return false;
    }
    return true;
}

namespace {

// 1234567 as "1,234,567": a size the user can read at a glance.
std::wstring GroupedNumber(const std::wstring& Digits)
{
    std::wstring text;
    for (std::size_t i = 0; i < Digits.size(); ++i) {
        if (i > 0 && (Digits.size() - i) % 3 == 0)
            text += L',';
        text += Digits[i];
    }
    return text;
}

const TExtrasFile* FileOfOption(int Option)
{
    for (const TExtrasFile& file : ExtrasFiles)
        if (Option >= file.FirstOption && Option < file.FirstOption + file.OptionCount)
            return &file;
    return nullptr;
}

} // namespace

std::wstring UnavailableReason(int Option)
{
    const TExtrasFile* file = Option >= 0 && Option < ExtraOptionCount ? FileOfOption(Option) : nullptr;
    if (!file || ExtraOptions[static_cast<std::size_t>(Option)].Build != 0)
        return {};
    std::wstring name = ExtrasFileName(*file);
    if (!FileExists(ExtrasFilePath(name))) {
        // Named as 10.3 ships it.
        if (const std::wstring shipped = ShippedSpelling(name); !shipped.empty())
            name = shipped;
        return name + L" is not in the IDE's Bin folder.";
    }
    const std::wstring version = FileVersionText(name);
    TOwnedFile handle;
    std::wstring size;
    if (!OpenExtrasFile(name, efmRead, handle) || !FileSizeText(handle, size))
        return name + L" cannot be read: " + SystemErrorText(GetLastError());
    const int build = MatchBuild(version, file->Versions[0], file->Versions[1]);
    if (build == 0 || MatchBuild(size, file->Sizes[0], file->Sizes[1]) != build)
        return name + L" is not the expected build: version " + version + L", size " + GroupedNumber(size) +
               L" bytes.";
    wchar_t offset[16] = {};
    swprintf(offset, std::size(offset), L"0x%06X", ExtraOptions[static_cast<std::size_t>(Option)].Offsets[build]);
    return name + L" holds other bytes at " + offset + L" than the IDE's or the tweak's: another tool may have "
                  L"changed it.";
}

void ReadExtrasFile(const TExtrasFile& File)
{
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i)
        ExtraOptions[i] = CatalogueOptions[i];
    FoundNames[CatalogueIndex(File)] = FindExtrasFileName(File);
    const std::wstring& name = ExtrasFileName(File);
    const int build = MatchBuild(FileVersionText(name), File.Versions[0], File.Versions[1]);
    if (build == 0)
        return;
    TOwnedFile handle;
    if (!OpenExtrasFile(name, efmRead, handle))
        return;
    std::wstring size;
    if (!FileSizeText(handle, size) || MatchBuild(size, File.Sizes[0], File.Sizes[1]) != build)
        return;
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i)
        ReadOption(handle, ExtraOptions[i], build);
}

void LoadExtras()
{
    // Reading again would reset the records and lose the user's pending choices.
    if (ExtrasLoaded)
        return;
    // Set first: the files are read at most once in a run, whatever happens.
    ExtrasLoaded = true;
    THourglass hourglass;
    for (const TExtrasFile& file : ExtrasFiles)
        ReadExtrasFile(file);
}

void ResetExtras()
{
    ExtraOptions = CatalogueOptions;
    ExtrasLoaded = false;
    FoundNames = {};
}
