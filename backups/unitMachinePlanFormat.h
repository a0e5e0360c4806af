#pragma once
// The files between a program at the user's level and the copy of it that
// runs as administrator to change the machine's plugin lists: the plan
// (what to change) and the result (what could not be changed). Both are
// checked values (CRC-32 of the rest at offset 0) written by this program
// alone; anything else is refused. Platform-free: also built natively for
// the fuzz target.
//
// Plan payload: UInt32 signature "VMPL", Int32 version (2), Int32 kind,
//   UInt32 the machine keys' fingerprint when planned.
//   Kind 1 (steps): Int32 step count, each step Int32 action (0 move a key
//   to its parking place, 1 delete a value), string path, string sub-key,
//   string value name, string target path.
//   Kind 2 (restore): Int32 byte count and a whole backup file holding only
//   machine keys.
//   Nothing may follow.
// Result payload: UInt32 signature "VMPR", Int32 version (2), Int32 status,
//   Int32 count and as many Int32 indexes of steps that failed, then a string
//   list of keys that could not be restored. Nothing may follow.
#include "backups/unitBackupFormat.h"

#include <cstdint>
#include <string>
#include <vector>

enum TMachinePlanKind : std::int32_t { mpkSteps = 1, mpkRestore = 2 };
enum TMachineStepAction : std::int32_t { msaMoveKey = 0, msaDeleteValue = 1 };

struct TMachineStep {
    TMachineStepAction Action = msaMoveKey;
    std::wstring Path;
    std::wstring SubKey;
    std::wstring Name;
    std::wstring TargetPath;
    bool operator==(const TMachineStep&) const = default;
};

struct TMachinePlan {
    TMachinePlanKind Kind = mpkSteps;
    // The machine keys as the plan was made from them: its steps or its
    // restore are carried out only while they are still so.
    std::uint32_t Fingerprint = 0;
    std::vector<TMachineStep> Steps;
    TBackup Restore;
    bool operator==(const TMachinePlan&) const = default;
};

enum TMachineRunStatus : std::int32_t {
    mrsCarriedOut = 0,    // every step tried (Failed names those that did not land)
    mrsRefused = 1,       // the plan was not one this program wrote: nothing written
    mrsKeysChanged = 2,   // the machine keys changed since planning: nothing written
    mrsCancelled = 3,     // the restore was cancelled in the copy's window: nothing written
};

struct TMachineResult {
    TMachineRunStatus Status = mrsRefused;
    std::vector<std::int32_t> Failed;
    std::vector<std::wstring> KeysNotRestored;
    bool operator==(const TMachineResult&) const = default;
};

inline constexpr std::uint32_t MachinePlanSignature = 0x4C504D56;   // "VMPL"
inline constexpr std::uint32_t MachineResultSignature = 0x52504D56; // "VMPR"
inline constexpr std::int32_t MachinePlanVersion = 2;
// Bigger files are no plan of the IDE's lists.
inline constexpr std::size_t MaxMachinePlanSize = MaxBackupFileSize + 4096;

TBytes WriteMachinePlan(const TMachinePlan& Plan);
// All or nothing: Plan is replaced only by a whole, undamaged plan.
bool ReadMachinePlan(const std::uint8_t* Data, std::size_t Size, TMachinePlan& Plan);
TBytes WriteMachineResult(const TMachineResult& Result);
bool ReadMachineResult(const std::uint8_t* Data, std::size_t Size, TMachineResult& Result);

// The fingerprint of machine keys as backed up (the trees' bytes alone).
std::uint32_t MachineKeysFingerprint(const std::vector<TBackupTree>& Trees);
