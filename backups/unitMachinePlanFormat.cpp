/*
 * Turns a machine plan and its result into checked bytes and back, and computes the fingerprint
 * that ties a plan to the keys it was made from. Each writer fills a stream inside
 * BuildCheckedData, and its reader takes the same fields in the same order inside
 * ParseCheckedData, so a layout change has to be made on both sides. The readers check each number
 * before it becomes an enum or a length. They fill a local object and hand it over only once the
 * whole payload has been accepted.
 */
#include "backups/unitMachinePlanFormat.h"

#include "settings/unitCRC32.h"

namespace {

// The least bytes a step and an index take: bounds a count before anything
// is read for it.
constexpr std::size_t MinStepSize = 4 + 4 * 4;
constexpr std::size_t IndexSize = 4;


// Plans and results differ in signature but share one version number, so raising it for a new plan
// layout makes older results unreadable too.
bool ReadHead(TMemoryStream& Stream, std::uint32_t Signature)
{
    std::uint32_t signature = 0;
    std::int32_t version = 0;
    return Stream.ReadUInt32(signature) && signature == Signature && Stream.ReadInt32(version) &&
           version == MachinePlanVersion;
}

// The action is compared while still a plain integer, so the enum never holds a value outside its
// two names. A failure can leave the step half filled, which does no harm as the caller drops the
// whole plan.
bool ReadStep(TMemoryStream& Stream, TMachineStep& Step)
{
    std::int32_t action = 0;
    if (!Stream.ReadInt32(action) || (action != msaMoveKey && action != msaDeleteValue))
        return false;
    Step.Action = static_cast<TMachineStepAction>(action);
    return ReadStreamString(Stream, Step.Path) && ReadStreamString(Stream, Step.SubKey) &&
           ReadStreamString(Stream, Step.Name) && ReadStreamString(Stream, Step.TargetPath);
}

bool ReadSteps(TMemoryStream& Stream, TMachinePlan& Plan)
{
    std::size_t steps = 0;
    // A step takes at least 20 bytes, its action and four string lengths, so 100 bytes can hold no
    // more than 5 steps.
    if (!ReadBoundedCount(Stream, MinStepSize, steps))
        return false;
    for (std::size_t index = 0; index < steps; ++index)
        if (!ReadStep(Stream, Plan.Steps.emplace_back()))
            return false;
    return true;
}

// A whole backup inside the plan, itself checked; machine keys only.
bool ReadRestore(TMemoryStream& Stream, TMachinePlan& Plan)
{
    std::int32_t size = 0;
    // The size must fit in what remains, because the backup is read below through a bare pointer,
    // without the stream's own checks.
    if (!Stream.ReadInt32(size) || size < 0 || static_cast<std::size_t>(size) > Stream.Remaining())
        return false;
    const std::uint8_t* bytes = Stream.Bytes().data() + Stream.Position();
    if (!ReadBackup(bytes, static_cast<std::size_t>(size), Plan.Restore))
        return false;
    // ReadBackup worked on the pointer and left the stream where it was. Without this step the
    // backup's own bytes would count as trailing data and the plan would be refused.
    Stream.SetPosition(Stream.Position() + static_cast<std::size_t>(size));
    for (const TBackupTree& tree : Plan.Restore.Trees)
        if (tree.Root != brtLocalMachine)
            return false;
    return true;
}

} // namespace

TBytes WriteMachinePlan(const TMachinePlan& Plan)
{
    return BuildCheckedData([&Plan](TMemoryStream& Stream) {
        Stream.WriteUInt32(MachinePlanSignature);
        Stream.WriteInt32(MachinePlanVersion);
        Stream.WriteInt32(Plan.Kind);
        Stream.WriteUInt32(Plan.Fingerprint);
        if (Plan.Kind == mpkRestore) {
            const TBytes backup = WriteBackup(Plan.Restore);
            Stream.WriteInt32(static_cast<std::int32_t>(backup.size()));
            Stream.Write(backup.data(), backup.size());
            // Ends the payload after the backup: a step count written here would be trailing data
            // to the reader. Steps held by a restore plan are therefore not kept.
            return;
        }
        Stream.WriteInt32(static_cast<std::int32_t>(Plan.Steps.size()));
        for (const TMachineStep& step : Plan.Steps) {
            Stream.WriteInt32(step.Action);
            WriteStreamString(Stream, step.Path);
            WriteStreamString(Stream, step.SubKey);
            WriteStreamString(Stream, step.Name);
            WriteStreamString(Stream, step.TargetPath);
        }
    });
}

bool ReadMachinePlan(const std::uint8_t* Data, std::size_t Size, TMachinePlan& Plan)
{
    if (Size > MaxMachinePlanSize)
        return false;
    TMachinePlan read;
    const bool ok = ParseCheckedData(Data, Size, [&read](TMemoryStream& Stream) {
        std::int32_t kind = 0;
        if (!ReadHead(Stream, MachinePlanSignature) || !Stream.ReadInt32(kind) ||
            (kind != mpkSteps && kind != mpkRestore) || !Stream.ReadUInt32(read.Fingerprint))
            return false;
        read.Kind = static_cast<TMachinePlanKind>(kind);
        if (!(read.Kind == mpkSteps ? ReadSteps(Stream, read) : ReadRestore(Stream, read)))
            return false;
        // A file that goes on after its last field is not one we wrote.
        return Stream.Remaining() == 0;
    });
    if (ok)
        Plan = std::move(read);
    return ok;
}

TBytes WriteMachineResult(const TMachineResult& Result)
{
    return BuildCheckedData([&Result](TMemoryStream& Stream) {
        Stream.WriteUInt32(MachineResultSignature);
        Stream.WriteInt32(MachinePlanVersion);
        Stream.WriteInt32(Result.Status);
        Stream.WriteInt32(static_cast<std::int32_t>(Result.Failed.size()));
        for (const std::int32_t index : Result.Failed)
            Stream.WriteInt32(index);
        WriteStreamStrings(Stream, Result.KeysNotRestored);
    });
}

bool ReadMachineResult(const std::uint8_t* Data, std::size_t Size, TMachineResult& Result)
{
    if (Size > MaxMachinePlanSize)
        return false;
    TMachineResult read;
    const bool ok = ParseCheckedData(Data, Size, [&read](TMemoryStream& Stream) {
        std::int32_t status = 0;
        std::size_t failed = 0;
        // The range test relies on the statuses being numbered without gaps, so a status added
        // after mrsCancelled needs this bound moved.
        if (!ReadHead(Stream, MachineResultSignature) || !Stream.ReadInt32(status) || status < mrsCarriedOut ||
            status > mrsCancelled || !ReadBoundedCount(Stream, IndexSize, failed))
            return false;
        read.Status = static_cast<TMachineRunStatus>(status);
        for (std::size_t index = 0; index < failed; ++index) {
            std::int32_t step = 0;
            // Only the lower end can be checked, since a result does not carry the plan's step
            // count.
            if (!Stream.ReadInt32(step) || step < 0)
                return false;
            read.Failed.push_back(step);
        }
        // Every string takes at least its 4-byte length.
        std::size_t keys = 0;
        if (!ReadBoundedCount(Stream, 4, keys))
            return false;
        for (std::size_t index = 0; index < keys; ++index)
            if (!ReadStreamString(Stream, read.KeysNotRestored.emplace_back()))
                return false;
        return Stream.Remaining() == 0;
    });
    if (ok)
        Result = std::move(read);
    return ok;
}

// Only the trees are filled in, so the time and reason of the backup they came from do not affect
// the fingerprint.
std::uint32_t MachineKeysFingerprint(const std::vector<TBackupTree>& Trees)
{
    TBackup backup;
    backup.Trees = Trees;
    const TBytes bytes = WriteBackup(backup);
    return CalcCRC32(bytes.data(), bytes.size());
}
