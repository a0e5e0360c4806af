// The backup file: a rejected file (damaged in any way: CRC, signature,
// version, reason, root, a count or length past the remaining bytes, keys
// too deep, bytes after the last key) leaves the backup it was read into as
// it was; an accepted one is exactly what writing it back gives, byte for
// byte, and its head (read without the checksum) agrees with it.
#include "backups/unitBackupFormat.h"
#include "fuzzSupport.h"

namespace {

TBackup Sentinel()
{
    TBackup backup;
    backup.Time = 42;
    backup.Reason = brBeforeRestore;
    TBackupTree& tree = backup.Trees.emplace_back();
    tree.Path = L"sentinel";
    tree.Exists = true;
    tree.Contents.Values.push_back({L"name", 1, {1, 2, 3}});
    return backup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // The head reader meets any bytes too (the folder may hold anything).
    TBackup anyHead = Sentinel();
    if (!ReadBackupHead(Data, Size, anyHead))
        FUZZ_CHECK(anyHead == Sentinel());

    TBackup raw = Sentinel();
    if (!ReadBackup(Data, Size, raw))
        FUZZ_CHECK(raw == Sentinel());
    else
        FUZZ_CHECK(WriteBackup(raw) == TBytes(Data, Data + Size));

    const TBytes value = AsCheckedValue(Data, Size);
    TBackup backup = Sentinel();
    if (!ReadBackup(value.data(), value.size(), backup)) {
        FUZZ_CHECK(backup == Sentinel());
        return 0;
    }
    FUZZ_CHECK(WriteBackup(backup) == value);
    FUZZ_CHECK(backup.EntryCount() >= 0);
    TBackup head = Sentinel();
    if (ReadBackupHead(value.data(), value.size(), head)) {
        FUZZ_CHECK(head.Time == backup.Time && head.Reason == backup.Reason && !backup.Trees.empty());
        FUZZ_CHECK(head.Trees.size() == 1 && head.Trees[0].Path == backup.Trees[0].Path);
    } else {
        FUZZ_CHECK(backup.Trees.empty() && head == Sentinel());
    }
    return 0;
}
