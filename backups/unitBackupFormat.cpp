/*
 * Turns a backup into bytes and back, checking each field it reads because the file may be
 * damaged. Writing and reading mirror each other: the head, the number of trees, then each tree
 * with its contents, which WriteContents and ReadContents handle recursively. A change of order on
 * one side needs the same change on the other. ReadBackup fills a local object and hands it over
 * only on success; ReadBackupHead shares ReadHead with it but stops after the first tree's path.
 */
#include "backups/unitBackupFormat.h"

namespace {

// The least bytes a value and a sub-key take: bounds a count before any
// room is reserved for it.
constexpr std::size_t MinValueSize = 4 + 4 + 4;
// The length of an empty name and the two counts of a key that holds nothing: 12 bytes.
constexpr std::size_t MinSubKeySize = 4 + 4 + 4;
// Root, length of an empty path and the byte for existence: 9 bytes, all that a key which did not
// exist takes.
constexpr std::size_t MinTreeSize = 4 + 4 + 1;

// Writes what the key holds but not its own name: the loop below writes a sub-key's name before
// descending, and the top key is known by its tree's path.
void WriteContents(TMemoryStream& Stream, const TBackupKey& Key)
{
    Stream.WriteInt32(static_cast<std::int32_t>(Key.Values.size()));
    for (const TBackupValue& value : Key.Values) {
        WriteStreamString(Stream, value.Name);
        Stream.WriteUInt32(value.Type);
        Stream.WriteInt32(static_cast<std::int32_t>(value.Data.size()));
        Stream.Write(value.Data.data(), value.Data.size());
    }
    Stream.WriteInt32(static_cast<std::int32_t>(Key.SubKeys.size()));
    for (const TBackupKey& sub : Key.SubKeys) {
        WriteStreamString(Stream, sub.Name);
        WriteContents(Stream, sub);
    }
}


// Stops at the first field that does not fit and leaves Key partly filled, so the caller must
// discard it on false. The top key has depth 1: levels 1 to 16 are read and a 17th is refused,
// which also bounds the recursion.
bool ReadContents(TMemoryStream& Stream, TBackupKey& Key, int Depth)
{
    if (Depth > BackupMaxDepth)
        return false;
    std::size_t values = 0;
    if (!ReadBoundedCount(Stream, MinValueSize, values))
        return false;
    // Grown as the values are read, not by the count: a damaged count
    // never costs more memory than the bytes that follow can fill.
    for (std::size_t index = 0; index < values; ++index) {
        TBackupValue& value = Key.Values.emplace_back();
        std::int32_t size = 0;
        // The sign is tested before the cast, which would turn -1 into a huge size. The test
        // against Remaining keeps the resize below within the bytes the file still has.
        if (!ReadStreamString(Stream, value.Name) || !Stream.ReadUInt32(value.Type) || !Stream.ReadInt32(size) ||
            size < 0 || static_cast<std::size_t>(size) > Stream.Remaining())
            return false;
        value.Data.resize(static_cast<std::size_t>(size));
        if (!Stream.Read(value.Data.data(), value.Data.size()))
            return false;
    }
    std::size_t subKeys = 0;
    if (!ReadBoundedCount(Stream, MinSubKeySize, subKeys))
        return false;
    for (std::size_t index = 0; index < subKeys; ++index) {
        TBackupKey& sub = Key.SubKeys.emplace_back();
        if (!ReadStreamString(Stream, sub.Name) || !ReadContents(Stream, sub, Depth + 1))
            return false;
    }
    return true;
}

bool ReadTree(TMemoryStream& Stream, TBackupTree& Tree)
{
    std::int32_t root = 0;
    std::uint8_t exists = 0;
    if (!Stream.ReadInt32(root) || (root != brtCurrentUser && root != brtLocalMachine) ||
        !ReadStreamString(Stream, Tree.Path) || !Stream.ReadByte(exists) || exists > 1)
        return false;
    Tree.Root = static_cast<TBackupRoot>(root);
    Tree.Exists = exists != 0;
    // A key that did not exist has no contents in the file, so Contents stays empty.
    return !Tree.Exists || ReadContents(Stream, Tree.Contents, 1);
}

// The fields before the keys.
bool ReadHead(TMemoryStream& Stream, TBackup& Backup)
{
    std::uint32_t signature = 0;
    std::int32_t version = 0;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::int32_t reason = 0;
    if (!Stream.ReadUInt32(signature) || signature != BackupSignature || !Stream.ReadInt32(version) ||
        version != BackupVersion || !Stream.ReadUInt32(low) || !Stream.ReadUInt32(high) ||
        !Stream.ReadInt32(reason) || reason < 0 || reason >= BackupReasonCount)
        return false;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. With high 1 and
    // low 2 the time is 0x100000002.
    Backup.Time = (static_cast<std::uint64_t>(high) << 32) | low;
    Backup.Reason = static_cast<TBackupReason>(reason);
    return true;
}

} // namespace

const wchar_t* BackupReasonText(TBackupReason Reason)
{
    switch (Reason) {
    case brAsFound:
        return L"As found";
    case brBeforeOk:
        return L"Before OK";
    case brBeforeRestore:
        return L"Before restore";
    }
    return L"";
}

// Counts recursively: a key with 2 values and two sub-keys holding 3 and 1 gives 6. Keys
// themselves are not counted.
int TBackupKey::ValueCount() const
{
    int count = static_cast<int>(Values.size());
    for (const TBackupKey& sub : SubKeys)
        count += sub.ValueCount();
    return count;
}

int TBackup::EntryCount() const
{
    int count = 0;
    for (const TBackupTree& tree : Trees)
        count += tree.Contents.ValueCount();
    return count;
}

TBytes WriteBackup(const TBackup& Backup)
{
    return BuildCheckedData([&Backup](TMemoryStream& Stream) {
        Stream.WriteUInt32(BackupSignature);
        Stream.WriteInt32(BackupVersion);
        Stream.WriteUInt32(static_cast<std::uint32_t>(Backup.Time));
        Stream.WriteUInt32(static_cast<std::uint32_t>(Backup.Time >> 32));
        Stream.WriteInt32(Backup.Reason);
        Stream.WriteInt32(static_cast<std::int32_t>(Backup.Trees.size()));
        for (const TBackupTree& tree : Backup.Trees) {
            Stream.WriteInt32(tree.Root);
            WriteStreamString(Stream, tree.Path);
            Stream.WriteByte(tree.Exists ? 1 : 0);
            if (tree.Exists)
                WriteContents(Stream, tree.Contents);
        }
    });
}

bool ReadBackup(const std::uint8_t* Data, std::size_t Size, TBackup& Backup)
{
    TBackup read;
    const bool ok = ParseCheckedData(Data, Size, [&read](TMemoryStream& Stream) {
        std::size_t trees = 0;
        if (!ReadHead(Stream, read) || !ReadBoundedCount(Stream, MinTreeSize, trees))
            return false;
        for (std::size_t index = 0; index < trees; ++index)
            if (!ReadTree(Stream, read.Trees.emplace_back()))
                return false;
        // A file that goes on after its last key is not one we wrote.
        return Stream.Remaining() == 0;
    });
    if (ok)
        Backup = std::move(read);
    return ok;
}

bool ReadBackupHead(const std::uint8_t* Data, std::size_t Size, TBackup& Head)
{
    // The checksum covers the whole file and is not looked at here.
    constexpr std::size_t ChecksumSize = 4;
    if (Size < ChecksumSize)
        return false;
    TMemoryStream stream(Data + ChecksumSize, Size - ChecksumSize);
    TBackup read;
    std::size_t trees = 0;
    TBackupTree& first = read.Trees.emplace_back();
    std::int32_t root = 0;
    if (!ReadHead(stream, read) || !ReadBoundedCount(stream, MinTreeSize, trees) || trees == 0 ||
        !stream.ReadInt32(root) || (root != brtCurrentUser && root != brtLocalMachine) ||
        !ReadStreamString(stream, first.Path))
        return false;
    // The byte for existence is not read here, so the tree in Head says Exists = false even when
    // the file says otherwise.
    first.Root = static_cast<TBackupRoot>(root);
    Head = std::move(read);
    return true;
}
