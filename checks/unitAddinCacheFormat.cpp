/*
 * Turns the findings on a list of modules into one checked block of bytes and back. The writer and
 * ReadRecord go through the fields in the same order, with nothing in the bytes to tell one field
 * from the next, so a change to one side needs the same change in the other and a new
 * AddinCacheVersion. ReadAddinCache fills a list of its own and hands it over only when the
 * signature, the version, every record and the end of the data all fit.
 */
#include "checks/unitAddinCacheFormat.h"

#include "settings/unitStreams.h"

namespace {

// The least bytes a record, a string and a unit take: bounds a count
// before anything is read for it.
constexpr std::size_t MinRecordSize = 4 + 16 + 3 + 4 + 4 + 4 + 4 + 4;
// Bits of a record's flags byte: a module with both entry points stores 1 | 2 = 3, the highest
// value ReadRecord takes.
constexpr std::uint8_t ExportsWizardFlag = 1;
constexpr std::uint8_t ExportsLegacyExpertFlag = 2;
constexpr std::size_t MinStringSize = 4;
constexpr std::size_t MinUnitSize = 1 + 4;


void WriteNarrow(TMemoryStream& Stream, const std::string& Text)
{
    std::wstring wide;
    // The cast through unsigned char matters from 0x80 up: 0xE9 becomes the unit 0x00E9, where a
    // signed char would give 0xFFE9, which ReadNarrow refuses.
    for (const char c : Text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    WriteStreamString(Stream, wide);
}

// 8-bit names, stored as strings of the same code units.
bool ReadNarrow(TMemoryStream& Stream, std::string& Text)
{
    std::wstring wide;
    if (!ReadStreamString(Stream, wide))
        return false;
    Text.clear();
    for (const wchar_t unit : wide) {
        // WriteNarrow makes no unit above 0xFF; cutting one down to a byte would quietly give
        // another name.
        if (unit > 0xFF)
            return false;
        Text.push_back(static_cast<char>(unit));
    }
    return true;
}

void WriteNames(TMemoryStream& Stream, const std::vector<std::string>& Names)
{
    Stream.WriteInt32(static_cast<std::int32_t>(Names.size()));
    for (const std::string& name : Names)
        WriteNarrow(Stream, name);
}

bool ReadNames(TMemoryStream& Stream, std::vector<std::string>& Names)
{
    std::size_t count = 0;
    if (!ReadBoundedCount(Stream, MinStringSize, count))
        return false;
    for (std::size_t index = 0; index < count; ++index)
        if (!ReadNarrow(Stream, Names.emplace_back()))
            return false;
    return true;
}

// The low half goes first: 0x100000002 is stored as 2, then 1.
void WriteU64(TMemoryStream& Stream, std::uint64_t Value)
{
    Stream.WriteUInt32(static_cast<std::uint32_t>(Value));
    Stream.WriteUInt32(static_cast<std::uint32_t>(Value >> 32));
}

bool ReadU64(TMemoryStream& Stream, std::uint64_t& Value)
{
    std::uint32_t low = 0, high = 0;
    if (!Stream.ReadUInt32(low) || !Stream.ReadUInt32(high))
        return false;
    // high is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    Value = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
}

bool ReadRecord(TMemoryStream& Stream, TCachedModule& Module)
{
    std::uint8_t kind = 0, flags = 0, packageInfo = 0;
    std::size_t units = 0;
    // The chain reads from left to right and stops at the first field that fails. The kind and
    // package information bytes are checked here, before the casts below, so an enumerator added
    // after OtherMachine or Read needs its limit moved too.
    if (!ReadStreamString(Stream, Module.Path) || !ReadU64(Stream, Module.Size) || !ReadU64(Stream, Module.Time) ||
        !Stream.ReadByte(kind) || kind > static_cast<std::uint8_t>(TModuleKind::OtherMachine) ||
        !Stream.ReadByte(flags) || flags > (ExportsWizardFlag | ExportsLegacyExpertFlag) ||
        !Stream.ReadByte(packageInfo) || packageInfo > static_cast<std::uint8_t>(TPackageInfoState::Read) ||
        !Stream.ReadUInt32(Module.Package.Flags) || !ReadNames(Stream, Module.Imports) ||
        !ReadNames(Stream, Module.Package.Requires) || !ReadBoundedCount(Stream, MinUnitSize, units))
        return false;
    Module.Kind = static_cast<TModuleKind>(kind);
    Module.ExportsWizard = (flags & ExportsWizardFlag) != 0;
    Module.ExportsLegacyExpert = (flags & ExportsLegacyExpertFlag) != 0;
    Module.PackageInfo = static_cast<TPackageInfoState>(packageInfo);
    for (std::size_t index = 0; index < units; ++index) {
        TPackageUnit& unit = Module.Package.Units.emplace_back();
        if (!Stream.ReadByte(unit.Flags) || !ReadNarrow(Stream, unit.Name))
            return false;
    }
    return ReadNarrow(Stream, Module.Package.DcpName);
}

} // namespace

std::vector<std::uint8_t> WriteAddinCache(const std::vector<TCachedModule>& Modules)
{
    return BuildCheckedData([&Modules](TMemoryStream& Stream) {
        Stream.WriteUInt32(AddinCacheSignature);
        Stream.WriteInt32(AddinCacheVersion);
        Stream.WriteInt32(static_cast<std::int32_t>(Modules.size()));
        for (const TCachedModule& module : Modules) {
            WriteStreamString(Stream, module.Path);
            WriteU64(Stream, module.Size);
            WriteU64(Stream, module.Time);
            Stream.WriteByte(static_cast<std::uint8_t>(module.Kind));
            Stream.WriteByte(static_cast<std::uint8_t>((module.ExportsWizard ? ExportsWizardFlag : 0) |
                                                       (module.ExportsLegacyExpert ? ExportsLegacyExpertFlag : 0)));
            Stream.WriteByte(static_cast<std::uint8_t>(module.PackageInfo));
            Stream.WriteUInt32(module.Package.Flags);
            WriteNames(Stream, module.Imports);
            WriteNames(Stream, module.Package.Requires);
            Stream.WriteInt32(static_cast<std::int32_t>(module.Package.Units.size()));
            for (const TPackageUnit& unit : module.Package.Units) {
                Stream.WriteByte(unit.Flags);
                WriteNarrow(Stream, unit.Name);
            }
            WriteNarrow(Stream, module.Package.DcpName);
        }
    });
}

bool ReadAddinCache(const std::uint8_t* Data, std::size_t Size, std::vector<TCachedModule>& Modules)
{
    std::vector<TCachedModule> read;
    const bool ok = ParseCheckedData(Data, Size, [&read](TMemoryStream& Stream) {
        std::uint32_t signature = 0;
        std::int32_t version = 0;
        std::size_t count = 0;
        // A record takes at least 43 bytes (4 + 16 + 3 + 5 * 4), so a count of 3 cannot be true
        // with 100 bytes left.
        if (!Stream.ReadUInt32(signature) || signature != AddinCacheSignature || !Stream.ReadInt32(version) ||
            version != AddinCacheVersion || !ReadBoundedCount(Stream, MinRecordSize, count))
            return false;
        for (std::size_t index = 0; index < count; ++index)
            if (!ReadRecord(Stream, read.emplace_back()))
                return false;
        // Bytes left over mean that the count and the records do not agree.
        return Stream.Remaining() == 0;
    });
    // On failure the caller's list stays as it was, and the records read so far go with the local
    // one.
    if (ok)
        Modules = std::move(read);
    return ok;
}
