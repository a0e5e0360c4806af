#pragma once
// The record of an apply (or restore) in progress, kept in the settings
// while the IDE's lists are written: the backup made just before, the
// environment whose lists are written and the process writing them, so that
// a start after a crash can put the lists back, and a start while another
// copy is still writing leaves them alone.
#include <cstdint>
#include <string>

struct TApplyRecord {
    std::wstring BackupFile;
    std::wstring Environment;
    // The writing process: its id and creation time (0 in a record of an
    // earlier version).
    std::uint32_t ProcessId = 0;
    std::uint64_t ProcessCreated = 0;
};

// Writes the record, naming this process as the writer unless it names
// one itself.
bool WriteApplyRecord(const TApplyRecord& Record);
bool ReadApplyRecord(TApplyRecord& Record);
void ClearApplyRecord();
// Whether the process that wrote the record is still running.
bool ApplyRecordWriterRunning(const TApplyRecord& Record);
// What a command says when it finds one: only the window recovers it.
std::wstring UnfinishedApplyText(const TApplyRecord& Record);
inline constexpr const wchar_t* ApplyInProgressText = L"Another copy of the program is applying changes.";
