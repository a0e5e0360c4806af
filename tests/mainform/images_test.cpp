// The list's image list holds exactly the pictures drawn one by one.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "support/toolkitSupport.h"
#include "ui/formMainImages.h"

namespace {

// The colour bits (with alpha) of one image of an image list.
std::vector<TArgb> ImageBits(HIMAGELIST Images, int Index, int Size)
{
    std::vector<TArgb> bits(static_cast<std::size_t>(Size) * Size);
    HICON icon = ImageList_GetIcon(Images, Index, ILD_NORMAL);
    // On failure the result is empty, which cannot equal a picture of Size * Size pixels, so the
    // comparison fails instead of passing unnoticed.
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return {};
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = Size;
    // A negative height asks for rows from the top down, the order the drawn picture's pixels are
    // compared in.
    header.bmiHeader.biHeight = -Size;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(Size), bits.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // GetIconInfo hands out copies of both bitmaps that the caller must delete, in addition to the
    // icon itself.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return bits;
}

TEST(PluginImageList, EveryImageIsItsPictureAtEverySize)
{
    testsupport::InitToolkit();
    for (int size : {16, 24}) {
        TImageList images;
        ASSERT_TRUE(CreatePluginImages(images, size));
        // The 24 pictures and the warning overlay.
        ASSERT_EQ(images.Count(), PluginImageListCount);
        for (int i = 0; i < PluginImageListCount; ++i) {
            // A fully transparent pixel comes back from the image list as 0, whatever colour was
            // drawn there. The expected pixels are levelled the same way: 0x00FF0000 becomes 0,
            // while 0x01FF0000 keeps its colour.
            std::vector<TArgb> expected = DrawPluginImage(i, size).Pixels();
            for (TArgb& pixel : expected)
                if (!(pixel >> 24))
                    pixel = 0;
            EXPECT_EQ(ImageBits(images.Handle(), i, size), expected) << "image " << i << " at " << size;
        }
    }
}

} // namespace
