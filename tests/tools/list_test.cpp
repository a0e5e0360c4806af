// The stored "Tools" value byte for byte, the first entries on different
// installations, damaged values, and the list's own rules for changes.
#include "common/unitUtils.h"
#include "toolsFixture.h"

#include "startup/unitStudio.h"
#include "support/settingsBytes.h"

#include <windows.h>

using testsupport::Checked;
using testsupport::Concat;
using testsupport::Int32Bytes;

namespace {

// UTF-16LE code units without a length.
TBytes Utf16(const std::wstring& Text)
{
    // No terminating zero is added, so the result is exactly twice Text.size() bytes, the number
    // Entry writes as a length. The low byte goes first: 0x00E9 becomes E9 00.
    TBytes bytes;
    for (wchar_t c : Text) {
        bytes.push_back(std::uint8_t(c));
        bytes.push_back(std::uint8_t(std::uint16_t(c) >> 8));
    }
    return bytes;
}

// One stored entry written out by hand: two flag bytes, the four byte
// lengths, then the texts.
TBytes Entry(std::uint8_t Enabled, std::uint8_t Separator, const std::wstring& Caption,
             const std::wstring& Command, const std::wstring& Directory, const std::wstring& Parameters)
{
    // The lengths count bytes, not characters, and stand together before the texts in the same
    // order. The fixed part is 2 + 4 * 4 = 18 bytes, so caption "A" and command "a.exe" with the
    // other texts empty give 18 + 2 + 10 = 30 bytes.
    return Concat({{Enabled, Separator}, Int32Bytes(std::int32_t(Caption.size() * 2)),
                   Int32Bytes(std::int32_t(Command.size() * 2)), Int32Bytes(std::int32_t(Directory.size() * 2)),
                   Int32Bytes(std::int32_t(Parameters.size() * 2)), Utf16(Caption), Utf16(Command),
                   Utf16(Directory), Utf16(Parameters)});
}

// Count is taken as given and not derived from Entries, so a case can claim more entries than the
// bytes hold.
TBytes Payload(std::int32_t Count, const TBytes& Entries, std::int32_t Version = 1)
{
    return Concat({Int32Bytes(Version), Int32Bytes(Count), Entries});
}

std::vector<TToolData> Entries(const TExternalTools& Tools)
{
    std::vector<TToolData> entries;
    for (int i = 0; i < Tools.Count(); ++i)
        entries.push_back(Tools.GetItem(i)->Data);
    return entries;
}

// A file beside the program for the length of a scope.
class TFileBesideProgram {
public:
    explicit TFileBesideProgram(const std::wstring& Name)
        : FPath(OwnFileName().substr(0, OwnFileName().find_last_of(L'\\') + 1) + Name)
    {
        // The file stays empty; the tests here need only its presence and path. The handle is
        // closed at once because share mode 0 would keep others from opening the file.
        CloseHandle(CreateFileW(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    ~TFileBesideProgram() { DeleteFileW(FPath.c_str()); }
    const std::wstring& Path() const { return FPath; }

private:
    std::wstring FPath;
};

} // namespace

class ToolsListTest : public ToolsTest {};

TEST_F(ToolsListTest, AValueWrittenByHandReadsBackAndTheListWritesTheSameBytes)
{
    // One plain tool, one separator and one tool with empty texts, the last two switched off.
    const std::vector<TToolData> expected = {
        Tool(L"Run D\x00e9mo", L"C:\\Program Files\\Demo\\demo.exe", L"C:\\Work", L"-a \"b c\""),
        Separator(false),
        Tool(L"Notes", L"notes.txt", L"", L"", false),
    };
    const TBytes stored = Checked(
        Payload(3, Concat({Entry(1, 0, L"Run D\x00e9mo", L"C:\\Program Files\\Demo\\demo.exe", L"C:\\Work",
                                 L"-a \"b c\""),
                           // A separator: 00 01 and sixteen zero bytes.
                           {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                           Entry(0, 0, L"Notes", L"notes.txt", L"", L"")})));
    WriteToolsValue(stored);
    TExternalTools& tools = LoadTools();
    EXPECT_EQ(Entries(tools), expected);
    EXPECT_FALSE(tools.Changed());

    // The same entries added to an empty list are stored as the same bytes.
    WriteToolsValue(Checked(Payload(0, {})));
    // LoadTools saves and frees the previous list before it reads. That list is unchanged, so the
    // save leaves the empty value just written alone; a changed one would put its entries back. A
    // stored count of 0 is a valid empty list and does not bring the defaults.
    TExternalTools& fresh = LoadTools();
    ASSERT_EQ(fresh.Count(), 0);
    for (const TToolData& data : expected)
        fresh.Add(data);
    FreeTools();
    TBytes written;
    ASSERT_TRUE(ReadToolsValue(written));
    EXPECT_EQ(written, stored);
}

// Name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct TDefaultsCase {
    const char* Name;
    bool CBuilder;
    bool DefaultList;
};

class ToolsDefaultsTest : public ToolsTest, public testing::WithParamInterface<TDefaultsCase> {};

TEST_P(ToolsDefaultsTest, TheFirstEntriesFollowTheInstallationAndTheDefaultList)
{
    Install(true, GetParam().CBuilder);
    std::unique_ptr<TFileBesideProgram> defaultList;
    if (GetParam().DefaultList)
        defaultList = std::make_unique<TFileBesideProgram>(L"Default.vorpl");
    const std::wstring bds = Installation().BinDir() + L"\\bds.exe";
    std::vector<TToolData> expected;
    if (defaultList) {
        expected.push_back(Tool(L"Default (Architect) Plugins Configuration", OwnFileName(), L"",
                                L"\"" + defaultList->Path() + L"\""));
        expected.push_back(Separator(true));
    }
    expected.push_back(Tool(L"Run RAD Studio 10.3", bds));
    expected.push_back(Tool(L"Run Delphi 10.3", bds, L"", L"-pDelphi"));
    // The entry is there without C++Builder too, only switched off, so the list has the same
    // length for both kinds of installation.
    expected.push_back(Tool(L"Run C++Builder 10.3", bds, L"", L"-pCBuilder", GetParam().CBuilder));

    TExternalTools& tools = LoadTools();
    EXPECT_EQ(Entries(tools), expected);
    EXPECT_TRUE(tools.Changed()) << "the defaults are written at the next save";
    FreeTools();
    // The file goes before the second load. In the cases with a default list, defaults made anew
    // would now lack the first two entries, so a match shows that the stored ones were read.
    defaultList.reset();

    // Stored: the next start reads them back instead of making them anew.
    TExternalTools& again = LoadTools();
    EXPECT_EQ(Entries(again), expected);
    EXPECT_FALSE(again.Changed());
}

INSTANTIATE_TEST_SUITE_P(Installations, ToolsDefaultsTest,
                         testing::Values(TDefaultsCase{"DelphiOnly", false, false},
                                         TDefaultsCase{"DelphiOnlyWithDefaultList", false, true},
                                         TDefaultsCase{"TwoPersonalities", true, false},
                                         TDefaultsCase{"TwoPersonalitiesWithDefaultList", true, true}),
                         [](const testing::TestParamInfo<TDefaultsCase>& Info) { return std::string(Info.param.Name); });

struct TDamagedCase {
    const char* Name;
    TBytes Payload;
};

class ToolsDamagedTest : public ToolsTest, public testing::WithParamInterface<TDamagedCase> {};

TEST_P(ToolsDamagedTest, ADamagedValueCountsAsCorruptedWhole)
{
    Install(true, true);
    WriteToolsValue(Checked(GetParam().Payload));
    TExternalTools& tools = LoadTools();
    // Both personalities and no default list give three entries. The count alone would not be
    // enough, because one case claims three entries itself; the first caption tells the defaults
    // from the stored ones.
    ASSERT_EQ(tools.Count(), 3) << "the defaults, not a part of the stored entries";
    EXPECT_EQ(tools.GetItem(0)->Data.Caption, L"Run RAD Studio 10.3");
    EXPECT_TRUE(tools.Changed());
}

// A good first entry, then the damage.
TBytes GoodThen(const TBytes& Damage)
{
    // The count of 2 covers the good entry and the damaged one. A reader that kept what it had
    // read before the damage would show "Good" and fail the test.
    return Payload(2, Concat({Entry(1, 0, L"Good", L"good.exe", L"", L""), Damage}));
}

// A header whose caption length is Length, followed by Follow bytes.
TBytes Header(std::int32_t Length, std::size_t Follow)
{
    return Concat({{1, 0}, Int32Bytes(Length), Int32Bytes(0), Int32Bytes(0), Int32Bytes(0), TBytes(Follow, 0x41)});
}

// A length of 3 fits into 4 bytes but ends inside a code unit; 6 runs past the 4 that follow; 4 +
// 4 = 8 runs past 6 although each length fits alone. 0x7FFFFFFE is even and positive, so it has to
// be compared with the bytes left, and adding to it can overflow a signed 32-bit number. Seventeen
// bytes are one short of the 18-byte fixed part. The last case is well formed except for version
// 2.
INSTANTIATE_TEST_SUITE_P(
    Values, ToolsDamagedTest,
    testing::Values(TDamagedCase{"OddLength", GoodThen(Header(3, 4))},
                    TDamagedCase{"NegativeLength", GoodThen(Header(-2, 4))},
                    TDamagedCase{"LengthPastTheEnd", GoodThen(Header(6, 4))},
                    TDamagedCase{"LengthsTogetherPastTheEnd",
                                 GoodThen(Concat({{1, 0}, Int32Bytes(4), Int32Bytes(4), Int32Bytes(0), Int32Bytes(0),
                                                  TBytes(6, 0x41)}))},
                    TDamagedCase{"HugeLength", GoodThen(Header(0x7FFFFFFE, 4))},
                    TDamagedCase{"ShortHeader", GoodThen(TBytes(17, 0))},
                    TDamagedCase{"CountLargerThanTheBytes", Payload(3, Entry(1, 0, L"A", L"a.exe", L"", L""))},
                    TDamagedCase{"HugeCount", Payload(0x7FFFFFFF, Entry(1, 0, L"A", L"a.exe", L"", L""))},
                    TDamagedCase{"OtherVersion", Payload(1, Entry(1, 0, L"A", L"a.exe", L"", L""), 2)}),
    [](const testing::TestParamInfo<TDamagedCase>& Info) { return std::string(Info.param.Name); });

TEST_F(ToolsListTest, OnlyARealDifferenceMarksTheListChanged)
{
    WriteToolsValue(Checked(Payload(2, Concat({Entry(1, 0, L"Editor", L"edit.exe", L"C:\\", L"-n"),
                                               Entry(1, 1, L"", L"", L"", L"")}))));
    TExternalTools& tools = LoadTools();
    ASSERT_EQ(tools.Count(), 2);
    TToolData data;
    // Writing back an entry's own data and switching on what is already on must both leave the
    // list unchanged.
    tools.GetData(tools.GetItem(0), data);
    tools.SetData(tools.GetItem(0), data);
    tools.SetEnabled(tools.GetItem(1), true);
    EXPECT_FALSE(tools.Changed());
    // Nothing changed: saving writes nothing, so a removed value stays away.
    DeleteToolsValue();
    FreeTools();
    TBytes stored;
    EXPECT_FALSE(ReadToolsValue(stored));

    // Case counts as a difference.
    WriteToolsValue(Checked(Payload(1, Entry(1, 0, L"Editor", L"edit.exe", L"C:\\", L"-n"))));
    TExternalTools& again = LoadTools();
    again.GetData(again.GetItem(0), data);
    // The two spellings name the same file on Windows, so a comparison by file name would miss
    // this edit.
    data.Command = L"EDIT.exe";
    again.SetData(again.GetItem(0), data);
    EXPECT_TRUE(again.Changed());
    EXPECT_EQ(again.GetItem(0)->Data.Command, L"EDIT.exe");
}

TEST_F(ToolsListTest, AddMoveAndDeleteKeepTheMenuOrderAndVisibility)
{
    WriteToolsValue(Checked(Payload(0, {})));
    TExternalTools& tools = LoadTools();
    EXPECT_FALSE(tools.Visible()) << "an empty list";

    TToolData separator = Tool(L"ignored", L"ignored.exe", L"C:\\", L"-x");
    separator.Separator = true;
    PToolsItem added = tools.Add(separator);
    EXPECT_EQ(added->Data, Separator(true)) << "a separator keeps empty texts";
    EXPECT_TRUE(tools.Visible()) << "one enabled separator";
    tools.SetEnabled(added, false);
    tools.Add(Tool(L"A", L"a.exe", L"", L"", false));
    EXPECT_FALSE(tools.Visible()) << "all switched off";

    tools.Add(Tool(L"B", L"b.exe"));
    EXPECT_TRUE(tools.Visible());
    // From -, A, B the first move gives -, B, A and the second B, -, A. Each index refers to the
    // order at that moment.
    tools.MoveUp(2);
    tools.MoveDown(0);
    auto captions = [&] {
        std::vector<std::wstring> result;
        for (const TToolData& data : Entries(tools))
            result.push_back(data.Separator ? L"-" : data.Caption);
        return result;
    };
    EXPECT_EQ(captions(), (std::vector<std::wstring>{L"B", L"-", L"A"}));
    // B was the only entry switched on, so its removal hides the list again although two entries
    // remain.
    tools.Delete(0);
    EXPECT_EQ(captions(), (std::vector<std::wstring>{L"-", L"A"}));
    EXPECT_FALSE(tools.Visible());
    FreeTools();

    TExternalTools& stored = LoadTools();
    EXPECT_EQ(Entries(stored), (std::vector<TToolData>{Separator(false), Tool(L"A", L"a.exe", L"", L"", false)}));
}
