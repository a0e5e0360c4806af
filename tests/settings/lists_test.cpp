// Name order, the default tables and the lookups over them.
#include "settings/unitLists.h"

#include <gtest/gtest.h>

// Names compare by character code after a-z are folded to upper case, and the result is exactly
// -1, 0 or 1. Folding to lower case instead would put '_' (0x5F) before 'z' (0x7A) and reverse the
// first case. Each pair is also compared the other way round, where the sign must flip.
TEST(NameOrder, Cases)
{
    const struct {
        const wchar_t* A;
        const wchar_t* B;
        int Order;
    } cases[] = {
        {L"a_b.bpl", L"az.bpl", 1},   // '_' (0x5F) comes after 'Z' (0x5A)
        {L"ABC.bpl", L"abc.BPL", 0},
        {L"ab", L"abc", -1},
        {L"", L"a", -1},
        {L"\u00e4.bpl", L"\u00c4.bpl", 1}, // only a-z are folded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareNames(c.A, c.B), c.Order) << c.A << " / " << c.B;
        EXPECT_EQ(CompareNames(c.B, c.A), -c.Order) << c.B << " / " << c.A;
    }
}

// AddSortedString keeps the list sorted and free of duplicates. AZ.BPL equals az.bpl without
// regard to case, so it is refused and the first spelling stays, leaving four names out of five.
TEST(NameOrder, SortedInsertAndLookups)
{
    TNameList list;
    for (const wchar_t* name : {L"a_b.bpl", L"az.bpl", L"AZ.BPL", L"b.bpl", L"A.bpl"})
        AddSortedString(list, name);
    EXPECT_EQ(list, (TNameList{L"A.bpl", L"az.bpl", L"a_b.bpl", L"b.bpl"}));
    int index = -1;
    EXPECT_TRUE(FindSortedString(list, L"A_B.BPL", index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(SortedStringExists(list, L"AZ.bpl"));
    // A failed search still sets the index, to the place where the name would go: ay.bpl belongs
    // between A.bpl at 0 and az.bpl at 1.
    EXPECT_FALSE(FindSortedString(list, L"ay.bpl", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(AddSortedString(list, L"B.BPL"));
}

TEST(DefaultLists, SizesAndStrictNameOrder)
{
    // Equal neighbours fail as well as wrongly ordered ones, so a name listed twice in different
    // case is caught too. An empty or one-name table would pass, which is why the sizes are
    // checked first.
    auto strictlyOrdered = [](const auto& names) {
        for (std::size_t i = 1; i < names.size(); ++i)
            if (CompareNames(names[i - 1], names[i]) >= 0)
                return false;
        return true;
    };
    EXPECT_EQ(DefaultPackageTable.size(), 320u);
    EXPECT_EQ(DefaultRequiredList.size(), 15u);
    EXPECT_EQ(DefaultFavoriteList.size(), 19u);
    EXPECT_TRUE(strictlyOrdered(DefaultPackageTable));
    EXPECT_TRUE(strictlyOrdered(DefaultRequiredList));
    EXPECT_TRUE(strictlyOrdered(DefaultFavoriteList));
}

// The whole name must match, apart from case: a leading blank or a folder makes it unknown. A 260
// suffix stands for 240 only directly before the extension, so htmlhelp1260 matches htmlhelp1240
// but rtl2600 matches nothing. dbtest has no suffix in the table, so dbtest260 is unknown.
TEST(DefaultLists, IsDefaultPackage)
{
    const struct {
        const wchar_t* Name;
        bool Found;
    } cases[] = {
        {L"azurecloud240.bpl", true}, {L"dbtest.bpl", true},        {L"adortl240.bpl", true},
        {L"XMLRTL240.BPL", true},     {L"rtl240.bpl", true},        {L"rtl250.bpl", false},
        {L" rtl240.bpl", false},      {L"C:\\x\\rtl240.bpl", false}, {L"", false},
        // 10.3 ships the table's files with the suffix 260.
        {L"rtl260.bpl", true},        {L"AzureCloud260.bpl", true}, {L"htmlhelp1260.bpl", true},
        {L"rtl270.bpl", false},       {L"rtl2600.bpl", false},      {L"C:\\x\\rtl260.bpl", false},
        {L"dbtest260.bpl", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDefaultPackage(c.Name), c.Found) << c.Name;
}

// An empty expectation means that the name has no other spelling. The 260 in C:\x260.y\file stands
// before a dot too, but in the folder part, so it must not be swapped.
TEST(DefaultLists, TheSpellingsOf103)
{
    const struct {
        const wchar_t* Name;
        const wchar_t* Listed;
        const wchar_t* Shipped;
    } cases[] = {
        {L"delphide260.bpl", L"delphide240.bpl", L"delphide260.bpl"},
        {L"delphide240.bpl", L"delphide240.bpl", L"delphide260.bpl"},
        {L"DCC32260.dll", L"DCC32240.dll", L"DCC32260.dll"},
        {L"htmlhelp1240.bpl", L"htmlhelp1240.bpl", L"htmlhelp1260.bpl"},
        {L"dbtest.bpl", L"", L""},
        {L"DCC32.exe", L"", L""},
        {L"260.bpl", L"240.bpl", L"260.bpl"},
        {L"C:\\x260.y\\file", L"", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        const std::wstring name = c.Name;
        const std::wstring listed = ListedSpelling(name);
        const std::wstring shipped = ShippedSpelling(name);
        // The functions may answer with an empty string when there is nothing to change, so the
        // test falls back to the name itself on both sides before comparing.
        EXPECT_EQ(listed.empty() ? name : listed, *c.Listed ? c.Listed : c.Name) << c.Name;
        EXPECT_EQ(shipped.empty() ? name : shipped, *c.Shipped ? c.Shipped : c.Name) << c.Name;
    }
    // The list holds the 240 spellings; a lookup accepts these and their 260 forms. It does not
    // strip a folder, so x\delphide260.bpl is not found.
    const TNameList list = NameList(DefaultRequiredList);
    for (const wchar_t* name : {L"DELPHIDE240.BPL", L"delphide260.bpl", L"CoreProIDE260.bpl"})
        EXPECT_TRUE(SortedNameListed(list, name)) << name;
    for (const wchar_t* name : {L"delphide250.bpl", L"delphide.bpl", L"x\\delphide260.bpl"})
        EXPECT_FALSE(SortedNameListed(list, name)) << name;
}

// In list text each name ends with a line break, the last one included. Splitting takes CR LF, a
// lone CR and a lone LF as one break each and keeps blank lines. A bare name loses surrounding
// blanks and control characters, then what stands up to the last backslash or colon, so a folder
// alone leaves nothing.
TEST(TextForm, LinesAndBareNames)
{
    EXPECT_EQ(NamesText({L"a.bpl", L"b.bpl"}), L"a.bpl\r\nb.bpl\r\n");
    EXPECT_EQ(NamesText({}), L"");
    EXPECT_EQ(SplitLines(L"a\r\nb\rc\nd\r\n\r\ne"), (TNameList{L"a", L"b", L"c", L"d", L"", L"e"}));
    const struct {
        const wchar_t* Line;
        const wchar_t* Name;
    } cases[] = {
        {L"  x.bpl\t", L"x.bpl"}, {L"C:\\Dir\\y.bpl", L"y.bpl"}, {L"C:y.bpl", L"y.bpl"},
        {L"C:\\Dir\\", L""},      {L" \x01 ", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarePluginName(c.Line), c.Name) << c.Line;
}
