// The plugin list's pictures.
#include <gtest/gtest.h>

#include <vector>

#include "support/toolkitSupport.h"
#include "toolkit/tkGraphics.h"
#include "ui/formMainImages.h"

namespace {

TEST(PluginImages, AllPicturesAndTheWarningMarkDifferAndHaveTransparentCorners)
{
    std::vector<std::vector<TArgb>> pictures;
    for (int i = 0; i < PluginImageListCount; ++i) {
        TPixelCanvas canvas = DrawPluginImage(i, 16);
        // The top right pixel of a 16 pixel picture. The highest byte of the colour is its alpha,
        // and 0 is fully transparent.
        EXPECT_EQ(canvas.Pixel(15, 0) >> 24, 0u) << i;
        pictures.push_back(canvas.Pixels());
    }
    // Compares each pair once, with j above i, so two indexes drawing the same picture are
    // reported together.
    for (int i = 0; i < PluginImageListCount; ++i)
        for (int j = i + 1; j < PluginImageListCount; ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
}

TEST(PluginImages, ImageListHoldsTheSizeAskedFor)
{
    testsupport::InitToolkit();
    // The 16 pixel picture at 100, 150 and 200 percent scaling. The size is read back from the
    // image list itself.
    for (int size : {16, 24, 32}) {
        TImageList images;
        ASSERT_TRUE(CreatePluginImages(images, size));
        EXPECT_EQ(images.Count(), PluginImageListCount);
        int width = 0, height = 0;
        ImageList_GetIconSize(images.Handle(), &width, &height);
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
    }
}

} // namespace
