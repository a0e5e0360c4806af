#pragma once
// The IDE tweaks: nine four-byte changes to six files of the IDE's Bin
// folder, each made only to a file recognised as exactly the build the
// catalogue was made for (by version and size) and only where the bytes at
// the offset are one of the two known values. The files themselves hold the
// state; the program keeps nothing about the tweaks in its settings.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "common/unitHandles.h"

// The state of one tweak, alive for the whole run.
struct TExtraOption {
    // 0: unavailable (file missing, not recognised, or unexpected bytes);
    // otherwise the build the file was recognised as.
    uint8_t Build = 0;
    bool Current = false; // the file holds NewBytes
    bool Wanted = false;  // what the user asked for
    // File offsets by build number; index 0 is never used.
    std::array<uint32_t, 3> Offsets{};
    std::array<uint8_t, 4> OldBytes{}; // the IDE's own content
    std::array<uint8_t, 4> NewBytes{}; // the content with the tweak on
    // What the check box says, to name the tweak in error messages.
    const wchar_t* Caption = L"";
};

inline constexpr int ExtraOptionCount = 9;
inline constexpr int ExtrasFileCount = 6;

// One file of the catalogue and its tweaks (a run of ExtraOptions).
struct TExtrasFile {
    const wchar_t* FileName;
    // Builds 1 and 2; an empty value never matches.
    std::array<const wchar_t*, 2> Versions;
    std::array<const wchar_t*, 2> Sizes;
    int FirstOption;
    int OptionCount;
};

extern const std::array<TExtrasFile, ExtrasFileCount> ExtrasFiles;
// The nine tweaks in catalogue order.
extern std::array<TExtraOption, ExtraOptionCount> ExtraOptions;
// Whether the IDE files have been read in this run.
extern bool ExtrasLoaded;

enum TExtrasFileMode { efmRead, efmWrite };

std::wstring ExtrasFilePath(const std::wstring& FileName);
std::wstring FileVersionText(const std::wstring& FileName);
// 1 or 2 when Text equals that build's value, else 0 (exact, case-sensitive).
int MatchBuild(const std::wstring& Text, const wchar_t* Build1, const wchar_t* Build2);
// Write mode opens for reading too, with no sharing, so that the bytes can
// be checked again and nobody changes the file while it is written.
bool OpenExtrasFile(const std::wstring& FileName, TExtrasFileMode Mode, TOwnedFile& File);
bool FileSizeText(HANDLE File, std::wstring& Text);

void ReadOption(HANDLE File, TExtraOption& Option, int Build);
bool NeedsWrite(const TExtraOption& Option);

// How the write of one tweak went.
enum TOptionWrite {
    owWritten, // written, or nothing to write
    owFailed,  // nothing changed in the file; the tweak stays pending and
               // the last error tells why (ERROR_WRITE_FAULT for a short
               // write whose bytes were put back)
    owDamaged, // a short write that could not be undone: the four bytes
               // hold neither value, so the tweak is unavailable from now on
};
TOptionWrite WriteOption(HANDLE File, TExtraOption& Option);

// The build a file's tweaks were read from (0: none of them is available).
int ExtrasFileBuild(const TExtrasFile& File);
// Whether a file opened for writing is still what its tweaks were read
// from: VersionText (taken just before it was opened) and its size name the
// same build, and every available tweak's offset holds the bytes read. The
// file may have changed since (an IDE update, another tool).
bool ExtrasFileUnchanged(const TExtrasFile& File, HANDLE Handle, const std::wstring& VersionText);

// The name a catalogue file has in the Bin folder: the catalogue's own, or
// 10.3's spelling with the package suffix 260 (coreide260.bpl for
// coreide240.bpl). Worked out when the file's tweaks are read, of the names
// that exist the first of the catalogue's version; the catalogue's own
// until then.
const std::wstring& ExtrasFileName(const TExtrasFile& File);

// Why a tweak cannot be applied ("coreide260.bpl is not the expected
// build: version 26.0.1.2, size 1,234 bytes."); empty while it can.
std::wstring UnavailableReason(int Option);

// Reads one file's tweaks from scratch: its records back to their
// catalogue values, then what the file holds now.
void ReadExtrasFile(const TExtrasFile& File);
// Reads all files, once per run, under the hourglass.
void LoadExtras();
// Forgets what was read: every record back to its catalogue values and
// ExtrasLoaded off, as at the start of a run.
void ResetExtras();

// The file I/O the tweaks use; a test may put a failing write here.
struct TExtrasFileHooks {
    BOOL(WINAPI* WriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = ::WriteFile;
};
extern TExtrasFileHooks ExtrasFileHooks;
