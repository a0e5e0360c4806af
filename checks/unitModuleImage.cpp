#include "checks/unitModuleImage.h"

#include <optional>

namespace {

constexpr std::uint16_t MachineI386 = 0x014C;
constexpr std::uint16_t MagicPe32 = 0x010B;
constexpr std::uint16_t MagicPe32Plus = 0x020B;
constexpr std::size_t DirectoryExport = 0;
constexpr std::size_t DirectoryImport = 1;
constexpr std::size_t DirectoryResource = 2;
// More than any real module has: a count beyond it is damage.
constexpr std::size_t MaxSections = 96;
constexpr std::size_t MaxNameLength = 1024;
// Import descriptors and export name pointers take this many bytes each:
// their counts are bounded by the data alone (older linkers write one
// import descriptor per unit, so big modules have thousands).
constexpr std::size_t ImportDescriptorSize = 20;
constexpr std::size_t ExportNameSize = 4;
constexpr std::size_t MaxResourceEntries = 1 << 12;

struct TSection {
    std::uint32_t VirtualAddress = 0;
    std::uint32_t VirtualSize = 0;
    std::uint32_t RawOffset = 0;
    std::uint32_t RawSize = 0;
};

struct TDirectory {
    std::uint32_t Rva = 0;
    std::uint32_t Size = 0;
};

// The module's bytes with the headers read: offsets, RVAs and strings,
// each read checked against the data.
class TPeView {
public:
    explicit TPeView(std::span<const std::uint8_t> Data) : FData(Data) {}

    // Call this once and before any lookup by RVA: it appends to FSections, and without sections
    // no RVA resolves.
    TModuleKind ReadHeaders()
    {
        // "MZ", and "PE\0\0" where the DOS header points.
        const auto peOffset = U32(0x3C);
        if (U16(0) != std::uint16_t{0x5A4D} || !peOffset || U32(*peOffset) != std::uint32_t{0x00004550})
            return TModuleKind::NotModule;
        const auto machine = U16(std::size_t(*peOffset) + 4);
        const auto sections = U16(std::size_t(*peOffset) + 6);
        const auto optionalSize = U16(std::size_t(*peOffset) + 20);
        const std::size_t optional = std::size_t(*peOffset) + 24;
        const auto magic = U16(optional);
        if (!machine || !sections || !optionalSize || !magic || *sections > MaxSections)
            return TModuleKind::Damaged;
        if (*magic != MagicPe32 && *magic != MagicPe32Plus)
            return TModuleKind::Damaged;
        // The directories follow the fixed part of the optional header, with their count in the
        // four bytes before them. With the PE header at 128 and PE32, optional is 152, the
        // directories start at 248 and the count is at 244.
        const std::size_t directories = optional + (*magic == MagicPe32 ? 96 : 112);
        const auto directoryCount = U32(directories - 4);
        if (!directoryCount)
            return TModuleKind::Damaged;
        // Only the first three directories are used. Those that a shorter list leaves out stay
        // zero, which the readers take as absent.
        for (std::size_t index = 0; index < 3 && index < *directoryCount; ++index) {
            const auto rva = U32(directories + index * 8);
            const auto size = U32(directories + index * 8 + 4);
            if (!rva || !size)
                return TModuleKind::Damaged;
            FDirectories[index] = {*rva, *size};
        }
        // The section table is found by the optional header's stated size, not by where the
        // directories end, because that size can vary.
        const std::size_t table = optional + *optionalSize;
        for (std::size_t index = 0; index < *sections; ++index) {
            const std::size_t at = table + index * 40;
            const auto virtualSize = U32(at + 8);
            const auto virtualAddress = U32(at + 12);
            const auto rawSize = U32(at + 16);
            const auto rawOffset = U32(at + 20);
            if (!virtualSize || !virtualAddress || !rawSize || !rawOffset)
                return TModuleKind::Damaged;
            FSections.push_back({*virtualAddress, *virtualSize, *rawOffset, *rawSize});
        }
        return *machine == MachineI386 && *magic == MagicPe32 ? TModuleKind::X86 : TModuleKind::OtherMachine;
    }

    const TDirectory& Directory(std::size_t Index) const { return FDirectories[Index]; }

    // The file offset of an RVA whose Size bytes lie in one section's data.
    std::optional<std::size_t> Offset(std::uint32_t Rva, std::size_t Size) const
    {
        for (const TSection& section : FSections) {
            const std::uint64_t start = section.VirtualAddress;
            // The raw size counts here, not the virtual one: memory beyond the raw data has no
            // bytes in the file.
            const std::uint64_t length = section.RawSize;
            // For a section at 0x1000 with 0x200 raw bytes at file offset 0x400, RVA 0x1010 gives
            // 0x410, while four bytes at 0x11FE are refused because they end at 0x1202. The 64-bit
            // sum keeps an RVA near the top from wrapping.
            if (Rva < start || std::uint64_t(Rva) + Size > start + length)
                continue;
            const std::uint64_t offset = std::uint64_t(section.RawOffset) + (Rva - start);
            if (offset + Size > FData.size())
                return std::nullopt;
            return static_cast<std::size_t>(offset);
        }
        return std::nullopt;
    }

    std::optional<std::uint16_t> U16(std::size_t Offset) const
    {
        if (Offset > FData.size() || FData.size() - Offset < 2)
            return std::nullopt;
        return static_cast<std::uint16_t>(FData[Offset] | (FData[Offset + 1] << 8));
    }
    std::optional<std::uint32_t> U32(std::size_t Offset) const
    {
        if (Offset > FData.size() || FData.size() - Offset < 4)
            return std::nullopt;
        return static_cast<std::uint32_t>(FData[Offset]) | (static_cast<std::uint32_t>(FData[Offset + 1]) << 8) |
               (static_cast<std::uint32_t>(FData[Offset + 2]) << 16) |
               (static_cast<std::uint32_t>(FData[Offset + 3]) << 24);
    }
    std::optional<std::uint32_t> RvaU32(std::uint32_t Rva) const
    {
        const auto offset = Offset(Rva, 4);
        return offset ? U32(*offset) : std::nullopt;
    }
    // A zero-terminated 8-bit string at an RVA, ended within its section.
    std::optional<std::string> RvaString(std::uint32_t Rva) const
    {
        std::string text;
        for (std::size_t index = 0; index < MaxNameLength; ++index) {
            const auto offset = Offset(static_cast<std::uint32_t>(Rva + index), 1);
            if (!offset || Rva + index < Rva)
                return std::nullopt;
            if (FData[*offset] == 0)
                return text;
            text.push_back(static_cast<char>(FData[*offset]));
        }
        return std::nullopt;
    }
    std::span<const std::uint8_t> Bytes(std::size_t Offset, std::size_t Size) const
    {
        return FData.subspan(Offset, Size);
    }
    std::size_t Size() const { return FData.size(); }

private:
    std::span<const std::uint8_t> FData;
    TDirectory FDirectories[3];
    std::vector<TSection> FSections;
};

bool ReadImports(const TPeView& View, std::vector<std::string>& Imports)
{
    const TDirectory& directory = View.Directory(DirectoryImport);
    if (directory.Rva == 0)
        return true;
    for (std::size_t index = 0; index <= View.Size() / ImportDescriptorSize; ++index) {
        const std::uint32_t descriptor = directory.Rva + static_cast<std::uint32_t>(index * ImportDescriptorSize);
        const auto nameRva = View.RvaU32(descriptor + 12);
        const auto firstThunk = View.RvaU32(descriptor + 16);
        if (!nameRva || !firstThunk)
            return false;
        if (*nameRva == 0 && *firstThunk == 0)
            return true;
        const auto name = View.RvaString(*nameRva);
        if (!name)
            return false;
        Imports.push_back(*name);
    }
    return false;
}

bool ReadExports(const TPeView& View, std::vector<std::string>& Exports)
{
    const TDirectory& directory = View.Directory(DirectoryExport);
    if (directory.Rva == 0)
        return true;
    const auto count = View.RvaU32(directory.Rva + 24);
    const auto names = View.RvaU32(directory.Rva + 32);
    if (!count || !names || *count > View.Size() / ExportNameSize)
        return false;
    for (std::uint32_t index = 0; index < *count; ++index) {
        const auto nameRva = View.RvaU32(*names + index * 4);
        const auto name = nameRva ? View.RvaString(*nameRva) : std::nullopt;
        if (!name)
            return false;
        Exports.push_back(*name);
    }
    return true;
}

// Resource directories: entries by number or by name, one level at a time.
class TResourceReader {
public:
    // Base is the file offset of the root directory, from which offsets within the tree count. The
    // view is kept by reference and must outlive the reader.
    TResourceReader(const TPeView& View, std::size_t Base, std::size_t Size) : FView(View), FBase(Base), FSize(Size)
    {
    }

    // The entry's target (a directory or a data entry, offset in the
    // section) matching Id, or Name when it is not empty; the first entry
    // when Any.
    std::optional<std::uint32_t> Find(std::uint32_t Directory, std::uint16_t Id, const std::u16string& Name,
                                      bool Any, bool WantDirectory) const
    {
        // The entries follow the 16-byte directory header, 8 bytes each, so the second one is at
        // Directory + 24.
        const auto named = U16(Directory + 12);
        const auto numbered = U16(Directory + 14);
        if (!named || !numbered || std::size_t(*named) + *numbered > MaxResourceEntries)
            return std::nullopt;
        for (std::uint32_t index = 0; index < std::uint32_t(*named) + *numbered; ++index) {
            const std::uint32_t entry = Directory + 16 + index * 8;
            const auto key = U32(entry);
            const auto target = U32(entry + 4);
            if (!key || !target)
                return std::nullopt;
            // The key's top bit tells the offset of a name from a plain number.
            const bool isName = (*key & 0x80000000u) != 0;
            const bool match = Any || (Name.empty() ? !isName && *key == Id
                                                    : isName && SameName(*key & 0x7FFFFFFFu, Name));
            if (!match)
                continue;
            // The target's top bit marks a subdirectory. A match of the wrong kind ends the
            // search; later entries are not tried.
            if (((*target & 0x80000000u) != 0) != WantDirectory)
                return std::nullopt;
            return *target & 0x7FFFFFFFu;
        }
        return std::nullopt;
    }

    std::span<const std::uint8_t> Data(std::uint32_t Entry) const
    {
        const auto rva = U32(Entry);
        const auto size = U32(Entry + 4);
        if (!rva || !size)
            return {};
        // Unlike the offsets in the tree, a data entry gives an RVA, so it goes through the
        // sections again and may point outside the resource directory.
        const auto offset = FView.Offset(*rva, *size);
        return offset ? FView.Bytes(*offset, *size) : std::span<const std::uint8_t>();
    }

private:
    std::optional<std::uint16_t> U16(std::uint32_t Offset) const
    {
        // Keeps reads within the resource directory even where the file goes on.
        return std::size_t(Offset) + 2 <= FSize ? FView.U16(FBase + Offset) : std::nullopt;
    }
    std::optional<std::uint32_t> U32(std::uint32_t Offset) const
    {
        return std::size_t(Offset) + 4 <= FSize ? FView.U32(FBase + Offset) : std::nullopt;
    }
    // Names are stored as a length and UTF-16 units; case is ignored for ASCII.
    bool SameName(std::uint32_t Offset, const std::u16string& Name) const
    {
        const auto length = U16(Offset);
        if (!length || *length != Name.size())
            return false;
        for (std::uint32_t index = 0; index < *length; ++index) {
            const auto unit = U16(Offset + 2 + index * 2);
            if (!unit || Upper(*unit) != Upper(Name[index]))
                return false;
        }
        return true;
    }
    static char16_t Upper(char16_t Unit) { return Unit >= u'a' && Unit <= u'z' ? Unit - (u'a' - u'A') : Unit; }

    const TPeView& FView;
    std::size_t FBase;
    std::size_t FSize;
};

} // namespace

TModuleImage ReadModuleImage(std::span<const std::uint8_t> Data)
{
    TModuleImage image;
    TPeView view(Data);
    image.Kind = view.ReadHeaders();
    // Import and export tables are laid out alike in PE32 and PE32+, so modules for other
    // processors are read too.
    if (image.Kind != TModuleKind::X86 && image.Kind != TModuleKind::OtherMachine)
        return image;
    if (!ReadImports(view, image.Imports) || !ReadExports(view, image.Exports)) {
        // Drops what was read before the damage, so that a partial list does not pass for a whole
        // one.
        image.Imports.clear();
        image.Exports.clear();
        image.Kind = TModuleKind::Damaged;
    }
    return image;
}

std::span<const std::uint8_t> ModuleResource(std::span<const std::uint8_t> Data, std::uint16_t Type,
                                             const std::u16string& Name)
{
    // Imports and exports are not parsed here, so damage in them does not hide a resource. The
    // returned span points into Data, which must stay alive while it is used.
    TPeView view(Data);
    const TModuleKind kind = view.ReadHeaders();
    const TDirectory& directory = view.Directory(DirectoryResource);
    if ((kind != TModuleKind::X86 && kind != TModuleKind::OtherMachine) || directory.Rva == 0)
        return {};
    const auto base = view.Offset(directory.Rva, 16);
    if (!base)
        return {};
    // The stated size may exceed the file, so it is cut to the bytes from the base to the end.
    const std::size_t size = std::min<std::size_t>(directory.Size, Data.size() - *base);
    const TResourceReader reader(view, *base, size);
    // The tree has three levels: type, name and language, starting at offset 0. The first two must
    // lead to directories and the last to a data entry; a step that fails skips the rest and gives
    // an empty span.
    const auto types = reader.Find(0, Type, {}, false, true);
    const auto names = types ? reader.Find(*types, 0, Name, false, true) : std::nullopt;
    const auto language = names ? reader.Find(*names, 0, {}, true, false) : std::nullopt;
    return language ? reader.Data(*language) : std::span<const std::uint8_t>();
}
