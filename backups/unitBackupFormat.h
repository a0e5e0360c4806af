#pragma once
// The backup file: every value (name, type, raw data) of the registry keys
// that hold the IDE's plugin lists, with everything below them, so that the
// keys can be put back byte for byte. Platform-free: also built natively for
// the fuzz target; taking and restoring the keys live in unitBackups.
//
// Layout, a checked value (CRC-32 of the rest at offset 0) whose payload is:
//   UInt32 signature "VBAK", Int32 version (1), UInt32 time low, UInt32 time
//   high (a FILETIME, UTC), Int32 reason, Int32 key count, then each key:
//   Int32 root, string path, byte 1 when the key existed, and when it did its
//   contents. Contents: Int32 value count, each value a string name, UInt32
//   type, Int32 byte count and the bytes; Int32 sub-key count, each sub-key a
//   string name and its contents. Strings as in the settings values. Nothing
//   may follow the last key.
#include "settings/unitStreams.h"

#include <cstdint>
#include <string>
#include <vector>

enum TBackupReason : std::int32_t { brAsFound = 0, brBeforeOk = 1, brBeforeRestore = 2 };
inline constexpr std::int32_t BackupReasonCount = 3;
// The texts the Restore Backup list shows.
const wchar_t* BackupReasonText(TBackupReason Reason);

// The two hives a backed-up key may live in.
enum TBackupRoot : std::int32_t { brtCurrentUser = 0, brtLocalMachine = 1 };

struct TBackupValue {
    std::wstring Name;
    std::uint32_t Type = 0;
    TBytes Data;
    bool operator==(const TBackupValue&) const = default;
};

struct TBackupKey {
    std::wstring Name; // empty for the top of a backed-up key
    std::vector<TBackupValue> Values;
    std::vector<TBackupKey> SubKeys;
    bool operator==(const TBackupKey&) const = default;
    // Values here and below.
    int ValueCount() const;
};

// One backed-up key: where it lives, whether it existed, what it held.
struct TBackupTree {
    TBackupRoot Root = brtCurrentUser;
    std::wstring Path;
    bool Exists = false;
    TBackupKey Contents;
    bool operator==(const TBackupTree&) const = default;
};

struct TBackup {
    std::uint64_t Time = 0; // FILETIME, UTC
    TBackupReason Reason = brAsFound;
    std::vector<TBackupTree> Trees;
    bool operator==(const TBackup&) const = default;
    // What the list's "Entries" column counts: every value backed up.
    int EntryCount() const;
};

inline constexpr std::uint32_t BackupSignature = 0x4B414256; // "VBAK"
inline constexpr std::int32_t BackupVersion = 1;
// Deeper keys than this are not the IDE's lists; a file claiming them is damaged.
inline constexpr int BackupMaxDepth = 16;

TBytes WriteBackup(const TBackup& Backup);
// All or nothing: Backup is replaced only by a whole, undamaged file.
bool ReadBackup(const std::uint8_t* Data, std::size_t Size, TBackup& Backup);
// The first bytes of a file: its time, reason and the first key's root and
// path (which tell the environment), without its checksum being checked, so
// that sorting the folder reads no whole file. Head gets one tree without
// contents.
bool ReadBackupHead(const std::uint8_t* Data, std::size_t Size, TBackup& Head);
// Enough bytes for ReadBackupHead.
inline constexpr std::size_t BackupHeadSize = 1024;
// A bigger file is not a backup of the IDE's lists.
inline constexpr std::size_t MaxBackupFileSize = 16 * 1024 * 1024;
