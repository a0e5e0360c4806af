// The sizes of the resizable dialogs in the settings key: one checked value
// for all of them, each dialog's size kept beside the others', and a
// damaged value read as none.
#include "settings/unitDialogSizes.h"
#include "settingsRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogSizes, EachDialogKeepsItsOwnSizeInOneValue)
{
    TSettingsScratch scratch{DialogSizesValueName};
    SIZE size{};
    EXPECT_FALSE(ReadDialogSize(L"TReviewForm", size));
    WriteDialogSize(L"TReviewForm", {700, 420});
    WriteDialogSize(L"TCheckForm", {800, 500});
    ASSERT_TRUE(ReadDialogSize(L"TReviewForm", size));
    EXPECT_EQ(size.cx, 700);
    EXPECT_EQ(size.cy, 420);
    ASSERT_TRUE(ReadDialogSize(L"TCheckForm", size));
    EXPECT_EQ(size.cx, 800);
    // Name order, each name, width and height.
    EXPECT_EQ(ReadSettingsValue(DialogSizesValueName),
              Checked(Concat({Int32Bytes(1), Int32Bytes(2), StringBytes(L"TCheckForm"), Int32Bytes(800),
                              Int32Bytes(500), StringBytes(L"TReviewForm"), Int32Bytes(700), Int32Bytes(420)})));
}

TEST(DialogSizes, ADamagedValueReadsAsNoneAndIsWrittenAnew)
{
    TSettingsScratch scratch{DialogSizesValueName};
    // A count that the bytes after it cannot hold.
    WriteSettingsValue(DialogSizesValueName, Checked(Concat({Int32Bytes(1), Int32Bytes(1000)})));
    SIZE size{};
    EXPECT_FALSE(ReadDialogSize(L"TCheckForm", size));
    WriteDialogSize(L"TCheckForm", {640, 355});
    ASSERT_TRUE(ReadDialogSize(L"TCheckForm", size));
    EXPECT_EQ(size.cy, 355);
}

} // namespace
