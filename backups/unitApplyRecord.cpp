/*
 * Keeps a record of a running apply in one checked value of the settings key: the backup to go
 * back to, the environment, and the process that wrote it. Writing and reading must keep the same
 * order of fields, as the stream carries no names. ApplyRecordWriterRunning then tells an apply
 * still at work from one that was cut off.
 */
#include "backups/unitApplyRecord.h"

#include "common/unitHandles.h"
#include "common/unitUtils.h"
#include "settings/unitSettingsKey.h"
#include "settings/unitStreams.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"

#include <windows.h>

namespace {

constexpr const wchar_t* ApplyValueName = L"Apply";

} // namespace

bool WriteApplyRecord(const TApplyRecord& Record)
{
    TRegKey key;
    if (!CreateSettingsKey(key))
        return false;
    // A process id of zero stands for this process. The creation time goes with the id because
    // Windows gives ids out again.
    const bool own = Record.ProcessId == 0;
    const std::uint32_t writer = own ? GetCurrentProcessId() : Record.ProcessId;
    const std::uint64_t created = own ? ProcessCreationTime(GetCurrentProcess()) : Record.ProcessCreated;
    SaveCheckedValue(key, ApplyValueName, [&](TMemoryStream& Stream) {
        WriteStreamString(Stream, Record.BackupFile);
        WriteStreamString(Stream, Record.Environment);
        Stream.WriteUInt32(writer);
        // Low half first, as the reader expects: 0x100000002 is written as 2, then 1, and joined
        // again by the shift.
        Stream.WriteUInt32(static_cast<std::uint32_t>(created));
        Stream.WriteUInt32(static_cast<std::uint32_t>(created >> 32));
    });
    // Success is judged by reading the value back, not by the save call.
    TApplyRecord written;
    return ReadApplyRecord(written) && written.BackupFile == Record.BackupFile;
}

bool ReadApplyRecord(TApplyRecord& Record)
{
    TRegKey key;
    // Filled apart from Record, which stays as it was when reading fails halfway.
    TApplyRecord read;
    if (!OpenSettingsKey(key) || !LoadCheckedValue(key, ApplyValueName, [&read](TMemoryStream& Stream) {
            if (!ReadStreamString(Stream, read.BackupFile))
                return false;
            // Records of earlier versions end sooner: no environment (the
            // default one's), no writer.
            if (Stream.Remaining() == 0)
                return true;
            if (!ReadStreamString(Stream, read.Environment))
                return false;
            if (Stream.Remaining() == 0)
                return true;
            std::uint32_t low = 0, high = 0;
            if (!Stream.ReadUInt32(read.ProcessId) || !Stream.ReadUInt32(low) || !Stream.ReadUInt32(high))
                return false;
            read.ProcessCreated = (static_cast<std::uint64_t>(high) << 32) | low;
            return true;
        }))
        return false;
    // An empty or invalid name falls back to the default environment, so callers need not check
    // it.
    if (read.Environment.empty() || !IsValidStudioEnvironmentName(read.Environment))
        read.Environment = DefaultStudioEnvironment;
    Record = std::move(read);
    return true;
}

void ClearApplyRecord()
{
    TRegKey key;
    if (CreateSettingsKey(key))
        RegRemoveValue(key, ApplyValueName);
}

bool ApplyRecordWriterRunning(const TApplyRecord& Record)
{
    if (Record.ProcessId == 0 || Record.ProcessCreated == 0)
        return false;
    // The limited right is Vista's; XP knows only the full one.
    TOwnedKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Record.ProcessId));
    if (!process)
        process.Reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, Record.ProcessId));
    // Another creation time means the id now belongs to a different process.
    if (!process || ProcessCreationTime(process) != Record.ProcessCreated)
        return false;
    // A process that has ended can still be opened while someone holds a handle to it, so its exit
    // code decides.
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

std::wstring UnfinishedApplyText(const TApplyRecord& Record)
{
    return L"An apply to the plugin lists of the RAD Studio environment \"" + Record.Environment +
           L"\" did not finish. Start the program without a command to put them back; nothing was changed.";
}
