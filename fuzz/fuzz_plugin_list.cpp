// The plugin list file reader: a refused file leaves the records as they
// were; an accepted one holds only known group types, exactly the counted
// records, and writes back to bytes that read to the same records. Raw
// inputs exercise the header and checksum; the same input behind a right
// header and checksum exercises the records.
#include "fuzzSupport.h"
#include "plugins/unitPluginListFormat.h"

namespace {

// The input as a file: magic, checksum, version 1, then the input itself
// (its first four bytes act as the record count).
TBytes AsPluginList(const std::uint8_t* Data, std::size_t Size)
{
    TMemoryStream stream;
    stream.Write(PluginListMagic, sizeof PluginListMagic);
    stream.WriteUInt32(0);
    stream.WriteUInt32(PluginListVersion);
    stream.Write(Data, Size);
    TBytes bytes = std::move(stream.Bytes());
    const std::uint32_t crc = CalcCRC32(bytes.data() + 8, bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return bytes;
}

const TPluginListRecords Untouched = {{1, true, L"untouched.bpl", L"Untouched", L"Delphi"}};

void Check(const TBytes& File)
{
    TPluginListRecords records = Untouched;
    if (!ParsePluginList(File.data(), File.size(), records)) {
        FUZZ_CHECK(records == Untouched);
        return;
    }
    FUZZ_CHECK(IsPluginListHeader(File.data(), File.size()));
    const std::uint32_t count = File[12] | File[13] << 8 | File[14] << 16 | std::uint32_t(File[15]) << 24;
    FUZZ_CHECK(records.size() == count);
    std::size_t bytes = PluginListHeaderSize;
    for (const TPluginListRecord& record : records) {
        FUZZ_CHECK(record.GroupType < PluginListGroupCount);
        bytes += PluginListRecordHeadSize +
                 2 * (record.FileName.size() + record.Description.size() + record.Personality.size());
    }
    FUZZ_CHECK(bytes <= File.size());
    const TBytes written = BuildPluginList(records);
    FUZZ_CHECK(written.size() == bytes);
    TPluginListRecords again;
    FUZZ_CHECK(ParsePluginList(written.data(), written.size(), again));
    FUZZ_CHECK(again == records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    Check(TBytes(Data, Data + Size));
    Check(AsPluginList(Data, Size));
    return 0;
}
