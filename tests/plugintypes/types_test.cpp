/*
 * Pins the numbers, names and cleared state of the plugin types, so that reordering an enumerator
 * or widening a type fails here before it can alter stored data. Each test stands alone: it
 * compares with literals and carries nothing over to the next.
 */
#include "common/unitTypes.h"

#include <gtest/gtest.h>

// Menu tags and plugin list files carry these numbers.
TEST(PluginTypes, OrdinalsAreFixed)
{
    EXPECT_EQ(static_cast<int>(pgtIDE), 0);
    EXPECT_EQ(static_cast<int>(pgtDesign), 1);
    EXPECT_EQ(static_cast<int>(pgtExpert), 2);
    EXPECT_EQ(static_cast<int>(phtNone), 0);
    EXPECT_EQ(static_cast<int>(phtDefault), 5);
    EXPECT_EQ(static_cast<int>(phtRequired), 6);
    EXPECT_EQ(static_cast<int>(phtUser), 7);
    EXPECT_EQ(static_cast<int>(phtNonexistent), 8);
    EXPECT_EQ(static_cast<int>(phtFavorite), 11);
    EXPECT_EQ(static_cast<int>(phtFavoriteSelected), 12);
    EXPECT_EQ(static_cast<int>(pctAll), 0);
    EXPECT_EQ(static_cast<int>(pctFile), 3);
    EXPECT_EQ(static_cast<int>(rsVorlane), 1);
    EXPECT_EQ(sizeof(TPluginGroupType), 1u);
    EXPECT_EQ(sizeof(TRegistrySource), 1u);
    // The last highlight ordinal is 12, so a table indexed by it needs 13 slots.
    EXPECT_EQ(THighlightInfo{}.size(), 13u);
}

// The set is stored as one byte of the "Options" value.
TEST(PluginTypes, GroupSetByteLayout)
{
    EXPECT_EQ(TPluginGroupTypes::All().ToByte(), 7);
    EXPECT_EQ((TPluginGroupTypes{pgtIDE, pgtExpert}).ToByte(), 0x05);
    // The ordinal is the bit number: IDE counts 1, design 2, expert 4. Of 0xFA, binary 11111010,
    // only the low three bits are kept, which leaves 2.
    TPluginGroupTypes set = TPluginGroupTypes::FromByte(0xFA);
    EXPECT_EQ(set.ToByte(), 0x02);
    EXPECT_TRUE(set.Contains(pgtDesign));
    EXPECT_FALSE(set.Contains(pgtIDE));
    set.Include(pgtIDE);
    set.Exclude(pgtDesign);
    EXPECT_EQ(set, TPluginGroupTypes{pgtIDE});
    set.Exclude(pgtIDE);
    EXPECT_TRUE(set.Empty());
}

TEST(PluginTypes, GroupNames)
{
    EXPECT_STREQ(PluginGroupName(pgtIDE), L"IDE Packages");
    EXPECT_STREQ(PluginGroupName(pgtDesign), L"Design Time Packages");
    EXPECT_STREQ(PluginGroupName(pgtExpert), L"Experts");
    // An ordinal outside the enumeration gives an empty name, not a null pointer.
    EXPECT_STREQ(PluginGroupName(static_cast<TPluginGroupType>(7)), L"");
}

TEST(PluginTypes, FreshRecordIsCleared)
{
    const TPlugin plugin;
    EXPECT_EQ(plugin.GroupType, pgtIDE);
    EXPECT_FALSE(plugin.Enabled || plugin.Exists || plugin.Deleted || plugin.DeleteFile);
    EXPECT_EQ(plugin.RegistrySource, rsStudio);
    EXPECT_EQ(plugin.RegistryRoot, nullptr);
    EXPECT_EQ(plugin.ListItem, NoListItem);
    EXPECT_TRUE(plugin.FileName.empty() && plugin.Caption.empty());
}
