#pragma once
// The folder through which the program and its copy running as
// administrator hand over the plan and the result: a new one for each run,
// <local application data>\D101Vorlane\Elevation\<process id>-<ticks>-<n>,
// made with a protected DACL that lets in only the user, the administrators
// and the system, and removed afterwards. The copy trusts no path it is
// given: it works only in such a folder of the user who started it, checked
// to be still as it was made, and opens the two files relative to it.
#include "backups/unitBackupFormat.h"
#include "common/unitHandles.h"

#include <string>

inline constexpr const wchar_t* ElevationSubFolder = L"\\D101Vorlane\\Elevation";
inline constexpr const wchar_t* PlanFileName = L"plan.vormp";
inline constexpr const wchar_t* ResultFileName = L"result.vormp";

// The first program's side: the folder with the plan in it, gone with the
// object (the result the copy created in it too).
class TElevationFolder {
public:
    TElevationFolder() = default;
    TElevationFolder(const TElevationFolder&) = delete;
    TElevationFolder& operator=(const TElevationFolder&) = delete;
    ~TElevationFolder();

    // False when no folder could be made (GetLastError tells why); without
    // a local application data folder there is none (never one at the root
    // of a drive), and NoLocalFolder says so.
    bool Create(const TBytes& Plan);
    bool NoLocalFolder() const { return FNoLocalFolder; }
    std::wstring PlanFile() const { return FFolder + L"\\" + PlanFileName; }
    std::wstring ResultFile() const { return FFolder + L"\\" + ResultFileName; }

private:
    std::wstring FFolder;
    bool FNoLocalFolder = false;
};

// The folders that runs ended by a crash left behind: those whose process
// is no longer running go. Runs at the program's start and before each
// new folder.
void RemoveLeftoverElevationFolders();

// The copy's side.
class TCallerFolder {
public:
    // Opens the folder of the two files when they are its plan and result
    // and it is an Elevation folder of the user whose process started this
    // one (else this process's own user): in that user's local application
    // data folder, no network path, no reparse point (a junction, a link),
    // owned by the user and with the DACL it was made with, nothing
    // inherited. The folder cannot be renamed or removed while it is open.
    bool Open(const std::wstring& PlanFile, const std::wstring& ResultFile);
    // The plan, read through the open folder; false when it is missing or
    // too big to be one.
    bool ReadPlan(TBytes& Bytes) const;
    // The result file, created new through the open folder: a file that is
    // already there (a link to another file, whatever it is) is never
    // written; closed when it could not be created.
    TOwnedFile CreateResult() const;

private:
    TOwnedFile FFolder;
};
