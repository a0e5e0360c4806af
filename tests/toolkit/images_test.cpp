// The plugin list's pictures and the colour helper.
#include <gtest/gtest.h>

#include <vector>

#include "support/toolkitSupport.h"
#include "toolkit/tkGraphics.h"
#include "ui/formMainImages.h"

namespace {

TEST(AdjustColor, ShiftsEachChannelAndClamps)
{
    EXPECT_EQ(AdjustColor(RGB(255, 255, 255), -10), TColor(RGB(245, 245, 245)));
    EXPECT_EQ(AdjustColor(RGB(5, 200, 255), -10), TColor(RGB(0, 190, 245)));
    EXPECT_EQ(AdjustColor(RGB(250, 0, 128), 10), TColor(RGB(255, 10, 138)));
    // A system colour is resolved first.
    COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(AdjustColor(clWindow, 0), TColor(window));
}

TEST(PluginImages, IndexFollowsGroupStateFavouriteAndMissingFile)
{
    EXPECT_EQ(PluginImageIndex(2, true, true, true), 23);
    EXPECT_EQ(PluginImageIndex(2, true, false, false), 20);
    EXPECT_EQ(PluginImageIndex(0, false, false, false), 0);
    EXPECT_EQ(PluginImageIndex(1, false, true, false), 10);
}

TEST(PluginImages, AllTwentyFourPicturesDifferAndHaveTransparentCorners)
{
    std::vector<std::vector<TArgb>> pictures;
    for (int i = 0; i < PluginImageCount; ++i) {
        TPixelCanvas canvas = DrawPluginImage(i, 16);
        EXPECT_EQ(canvas.Pixel(15, 0) >> 24, 0u) << i;
        pictures.push_back(canvas.Pixels());
    }
    for (int i = 0; i < PluginImageCount; ++i)
        for (int j = i + 1; j < PluginImageCount; ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
}

TEST(PluginImages, ImageListHoldsTheSizeAskedFor)
{
    testsupport::InitToolkit();
    for (int size : {16, 24, 32}) {
        TImageList images;
        ASSERT_TRUE(CreatePluginImages(images, size));
        EXPECT_EQ(images.Count(), PluginImageCount);
        int width = 0, height = 0;
        ImageList_GetIconSize(images.Handle(), &width, &height);
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
    }
}

} // namespace
