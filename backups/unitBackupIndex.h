#pragma once
// What pruning needs of each backup file (the time inside it and the
// environment whose lists it holds), remembered in a small file beside the
// backups with each file's size and last write, so that an OK opens only
// the files it has not met before. Only a cache: a missing or damaged index
// is built again from the files themselves.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const wchar_t* BackupIndexName = L"Backups.index";

struct TBackupHead {
    std::wstring Name; // the file's name in the folder
    std::uint64_t Time = 0;
    std::wstring Environment;
};

class TBackupIndex {
public:
    // Reads the folder's index; an unreadable one is empty.
    void Load(const std::wstring& Folder);
    // The head remembered for this file, if its size and last write are
    // still those remembered (it then stays in the index); null otherwise.
    const TBackupHead* Use(const WIN32_FIND_DATAW& File);
    void Put(const WIN32_FIND_DATAW& File, const TBackupHead& Head);
    // A file deleted since it was used or put.
    void Forget(const std::wstring& Name);
    // Writes what was used or put since the load (false when it could not);
    // nothing when that is what the index already held.
    bool Save(const std::wstring& Folder);

private:
    struct TEntry {
        TBackupHead Head;
        std::uint64_t Size = 0;
        std::uint64_t Written = 0;
        bool Used = false;
    };
    std::vector<TEntry> FEntries;
    bool FChanged = false;
};
