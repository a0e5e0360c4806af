// The byte layouts of stored settings, independent of the registry.
#include "settings/unitCRC32.h"
#include "settings/unitStreams.h"
#include "settingsRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CRC32, KnownValues)
{
    const char* check = "123456789";
    // The standard check value of CRC-32 for the digits 1 to 9.
    EXPECT_EQ(CalcCRC32(check, std::strlen(check)), 0xCBF43926u);
    // With length 0 the pointer is not needed, so null is accepted and the result is 0.
    EXPECT_EQ(CalcCRC32(nullptr, 0), 0u);
    const std::uint8_t emptyListFile[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CalcCRC32(emptyListFile, 8), 0xA988DFF7u);
}

TEST(StreamString, WrittenBytes)
{
    // The prefix counts bytes, not characters: "ab" is stored as length 4 and two little-endian
    // UTF-16 units. The accented letter and the euro sign take one unit apiece, so that text has
    // length 4 too.
    const struct {
        std::wstring Text;
        TBytes Bytes;
    } cases[] = {
        {L"ab", {0x04, 0, 0, 0, 0x61, 0, 0x62, 0}},
        {L"", {0, 0, 0, 0}},
        {L"\u00e9\u20ac", {0x04, 0, 0, 0, 0xE9, 0x00, 0xAC, 0x20}},
    };
    for (const auto& c : cases) {
        TMemoryStream stream;
        WriteStreamString(stream, c.Text);
        EXPECT_EQ(stream.Bytes(), c.Bytes);
        // Writing leaves the position at the end, so reading back needs a rewind.
        stream.SetPosition(0);
        // The old text shows that a successful read replaces the string, even with an empty one.
        std::wstring read = L"old";
        EXPECT_TRUE(ReadStreamString(stream, read));
        EXPECT_EQ(read, c.Text);
        EXPECT_EQ(stream.Remaining(), 0u);
    }
}

TEST(StreamString, MalformedLengthsFailAndStick)
{
    // The huge length 0x7FFFFFFE is even and positive, so only a comparison with the bytes left
    // can refuse it. The negative row holds -2, and "past the end" asks for 6 bytes where 4
    // follow.
    const struct {
        const char* What;
        TBytes Bytes;
    } cases[] = {
        {"odd length", {0x03, 0, 0, 0, 0x61, 0, 0x62, 0}},
        {"negative length", {0xFE, 0xFF, 0xFF, 0xFF, 0x61, 0}},
        {"past the end", {0x06, 0, 0, 0, 0x61, 0, 0x62, 0}},
        {"huge length", {0xFE, 0xFF, 0xFF, 0x7F}},
        {"truncated length", {0x02, 0}},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.Bytes);
        std::wstring read = L"kept";
        EXPECT_FALSE(ReadStreamString(stream, read)) << c.What;
        EXPECT_EQ(read, L"kept") << c.What;
        EXPECT_TRUE(stream.Failed()) << c.What;
        std::int32_t next = 7;
        // In the odd-length row four bytes follow the length, enough for an integer. The read has
        // to fail because the earlier failure sticks to the stream.
        EXPECT_FALSE(stream.ReadInt32(next)) << c.What;
    }
}

// Strings are added behind those already in the list, but only when the whole block is readable.
// With a count of 3 and two strings present, the two good ones are dropped as well and "first"
// remains alone. A negative count reads as zero strings and succeeds.
TEST(StreamStrings, ReadAppendsAllOrNothing)
{
    const struct {
        const char* What;
        TBytes Bytes;
        bool Ok;
        std::vector<std::wstring> Result;
    } cases[] = {
        {"two", Concat({Int32Bytes(2), StringBytes(L"x"), StringBytes(L"yz")}), true,
         {L"first", L"x", L"yz"}},
        {"empty", Int32Bytes(0), true, {L"first"}},
        {"negative count", Int32Bytes(-5), true, {L"first"}},
        {"count past the end", Concat({Int32Bytes(3), StringBytes(L"x"), StringBytes(L"y")}),
         false, {L"first"}},
        {"last string past the end",
         Concat({Int32Bytes(2), StringBytes(L"x"), Int32Bytes(8), StringBytes(L"y")}), false,
         {L"first"}},
        {"huge count", Int32Bytes(0x7FFFFFFF), false, {L"first"}},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.Bytes);
        std::vector<std::wstring> list = {L"first"};
        EXPECT_EQ(ReadStreamStrings(stream, list), c.Ok) << c.What;
        EXPECT_EQ(list, c.Result) << c.What;
    }
}

TEST(StreamStrings, WrittenBytes)
{
    TMemoryStream stream;
    WriteStreamStrings(stream, {L"ab", L""});
    // An empty string is just its zero length, hence the trailing Int32Bytes(0).
    EXPECT_EQ(stream.Bytes(), Concat({Int32Bytes(2), StringBytes(L"ab"), Int32Bytes(0)}));
    TMemoryStream empty;
    WriteStreamStrings(empty, {});
    EXPECT_EQ(empty.Bytes(), Int32Bytes(0));
}

TEST(CheckedData, BuildAndParse)
{
    const TBytes value = BuildCheckedData([](TMemoryStream& s) { WriteStreamString(s, L"ab"); });
    EXPECT_EQ(value, Checked(StringBytes(L"ab")));

    std::wstring read;
    auto reader = [&read](TMemoryStream& s) { return ReadStreamString(s, read); };
    EXPECT_TRUE(ParseCheckedData(value.data(), value.size(), reader));
    EXPECT_EQ(read, L"ab");

    // Covers the checksum bytes as well as the payload: 12 positions, 4 from Checked and 8 for the
    // string.
    for (std::size_t i = 0; i < value.size(); ++i) {
        TBytes flipped = value;
        flipped[i] ^= 0x10;
        EXPECT_FALSE(ParseCheckedData(flipped.data(), flipped.size(), reader)) << "byte " << i;
    }
    const TBytes header = Checked({});
    EXPECT_EQ(header.size(), 4u);
    // The reader would accept anything, so the refusal comes from ParseCheckedData itself: a
    // checksum with no payload behind it is not a value.
    EXPECT_FALSE(ParseCheckedData(header.data(), header.size(), [](TMemoryStream&) { return true; }));
}

TEST(CheckedData, ReaderThatIgnoresAFailedReadIsStillRejected)
{
    const TBytes value = Checked(Int32Bytes(1));
    // The payload holds one integer, so the second read fails, yet the reader reports success. The
    // checksum matches too, which leaves the stream's failed state as the ground for refusal.
    auto careless = [](TMemoryStream& s) {
        std::int32_t a = 0, b = 0;
        s.ReadInt32(a);
        s.ReadInt32(b);
        return true;
    };
    EXPECT_FALSE(ParseCheckedData(value.data(), value.size(), careless));
}
