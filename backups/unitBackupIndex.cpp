/*
 * Remembers between runs what was read from the head of each backup file, keyed by name, size and
 * last write. Load fills the entries with none marked as used; Use and Put mark those that match a
 * file at hand, Forget takes the mark away, and Save drops the unmarked and writes the rest. Hence
 * the order: Load, Use or Put for each file, Forget for the deleted ones, Save last. A Save
 * straight after Load would empty the index.
 */
#include "backups/unitBackupIndex.h"

#include "common/unitFiles.h"
#include "common/unitHandles.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "settings/unitStreams.h"

#include <algorithm>

namespace {

constexpr std::uint32_t IndexSignature = 0x58444956; // "VIDX"
constexpr std::int32_t IndexVersion = 1;
// Far more than the folder keeps: a bigger file is not our index.
constexpr std::size_t MaxIndexSize = 1024 * 1024;

std::uint64_t SizeOf(const WIN32_FIND_DATAW& File)
{
    return (static_cast<std::uint64_t>(File.nFileSizeHigh) << 32) | File.nFileSizeLow;
}

std::uint64_t WrittenOf(const WIN32_FIND_DATAW& File)
{
    return FileTimeValue(File.ftLastWriteTime);
}

void WriteUInt64(TMemoryStream& Stream, std::uint64_t Value)
{
    Stream.WriteUInt32(static_cast<std::uint32_t>(Value));
    Stream.WriteUInt32(static_cast<std::uint32_t>(Value >> 32));
}

bool ReadUInt64(TMemoryStream& Stream, std::uint64_t& Value)
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!Stream.ReadUInt32(low) || !Stream.ReadUInt32(high))
        return false;
    Value = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
}

} // namespace

void TBackupIndex::Load(const std::wstring& Folder)
{
    FEntries.clear();
    FChanged = false;
    TBytes bytes;
    if (!ReadFileBytes(Folder + L"\\" + BackupIndexName, bytes, MaxIndexSize) || bytes.empty())
        return;
    // Parsed into a local list, so that an index that breaks off halfway leaves FEntries empty
    // instead of half filled.
    std::vector<TEntry> entries;
    const bool whole = ParseCheckedData(bytes.data(), bytes.size(), [&entries](TMemoryStream& Stream) {
        std::uint32_t signature = 0;
        std::int32_t version = 0;
        std::int32_t count = 0;
        // Each entry takes at least its two strings' lengths and four numbers.
        constexpr std::size_t MinEntrySize = 4 + 4 + 8 * 3;
        // The count is held against the bytes left before any entry is read: an entry takes at
        // least 32 bytes, so with 320 left a count of 10 passes and 11 is refused. The sign is
        // tested first, because the cast would turn a negative count into a huge one.
        if (!Stream.ReadUInt32(signature) || signature != IndexSignature || !Stream.ReadInt32(version) ||
            version != IndexVersion || !Stream.ReadInt32(count) || count < 0 ||
            static_cast<std::size_t>(count) > Stream.Remaining() / MinEntrySize)
            return false;
        for (std::int32_t index = 0; index < count; ++index) {
            TEntry& entry = entries.emplace_back();
            if (!ReadStreamString(Stream, entry.Head.Name) || !ReadStreamString(Stream, entry.Head.Environment) ||
                !ReadUInt64(Stream, entry.Head.Time) || !ReadUInt64(Stream, entry.Size) ||
                !ReadUInt64(Stream, entry.Written))
                return false;
        }
        return Stream.Remaining() == 0;
    });
    if (whole)
        FEntries = std::move(entries);
}

// The pointer leads into FEntries and holds only until the next Put, which may move the entries. A
// file rewritten under the same name gets null; its old entry stays unmarked and goes at the next
// Save.
const TBackupHead* TBackupIndex::Use(const WIN32_FIND_DATAW& File)
{
    for (TEntry& entry : FEntries)
        if (SameFileName(entry.Head.Name, File.cFileName) && entry.Size == SizeOf(File) &&
            entry.Written == WrittenOf(File)) {
            entry.Used = true;
            return &entry.Head;
        }
    return nullptr;
}

void TBackupIndex::Put(const WIN32_FIND_DATAW& File, const TBackupHead& Head)
{
    FEntries.push_back({Head, SizeOf(File), WrittenOf(File), true});
    FChanged = true;
}

void TBackupIndex::Forget(const std::wstring& Name)
{
    // FChanged need not be set: Save sees the loss of a loaded entry by the smaller count.
    for (TEntry& entry : FEntries)
        if (SameFileName(entry.Head.Name, Name))
            entry.Used = false;
}

bool TBackupIndex::Save(const std::wstring& Folder)
{
    // Files gone since (pruned, or deleted by hand) leave the index too.
    const std::size_t before = FEntries.size();
    std::erase_if(FEntries, [](const TEntry& entry) { return !entry.Used; });
    // Without a Put, entries can only have vanished, so an equal count means an equal index.
    if (!FChanged && FEntries.size() == before)
        return true;
    const TBytes bytes = BuildCheckedData([this](TMemoryStream& Stream) {
        Stream.WriteUInt32(IndexSignature);
        Stream.WriteInt32(IndexVersion);
        Stream.WriteInt32(static_cast<std::int32_t>(FEntries.size()));
        for (const TEntry& entry : FEntries) {
            WriteStreamString(Stream, entry.Head.Name);
            WriteStreamString(Stream, entry.Head.Environment);
            WriteUInt64(Stream, entry.Head.Time);
            WriteUInt64(Stream, entry.Size);
            WriteUInt64(Stream, entry.Written);
        }
    });
    // Written in place, without a partial file: one cut short by a crash fails the check in Load
    // and counts as empty.
    TOwnedFile file(CreateFileW((Folder + L"\\" + BackupIndexName).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}
