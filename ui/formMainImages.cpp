/*
 * Paints the plugin list's small pictures from vector shapes in a 16-unit design space and packs
 * them into an image list. TPluginPictureParts draws the group pictures and the marks once for a
 * given size; Compose then copies one group picture, fades it if need be and lays marks over it,
 * as the bits of the index say. DrawPluginImage returns one such picture. CreatePluginImages lays
 * all of them side by side in one colour strip with a matching mask and adds the strip in a single
 * call, so a picture's place in the strip is its image index.
 */
#include "ui/formMainImages.h"

#include "plugins/unitPlugins.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Separate bits of the offset within a block of 8. Index 13 is 8 + 5: group 1, switched on (4) and
// file missing (1), not a favourite.
constexpr int OffsetEnabled = 4;
constexpr int OffsetFavorite = 2;
constexpr int OffsetMissing = 1;

struct TCubeColors {
    TArgb Outline, Top, Left, Right;
};

// The outline hexagon goes first and the three faces are painted over it, slightly inset, so that
// a dark rim remains. The faces meet at (8, 7.5); moving that corner means changing all three.
void DrawCube(TPixelCanvas& canvas, const TCubeColors& colors)
{
    canvas.FillPolygon({{8, 0.4}, {15.4, 4.0}, {15.4, 12.0}, {8, 15.6}, {0.6, 12.0}, {0.6, 4.0}}, colors.Outline);
    canvas.FillPolygon({{8, 1.3}, {14.5, 4.4}, {8, 7.5}, {1.5, 4.4}}, colors.Top);
    canvas.FillPolygon({{1.5, 4.4}, {8, 7.5}, {8, 14.6}, {1.5, 11.5}}, colors.Left);
    canvas.FillPolygon({{8, 7.5}, {14.5, 4.4}, {14.5, 11.5}, {8, 14.6}}, colors.Right);
}

void DrawIdePackage(TPixelCanvas& canvas)
{
    DrawCube(canvas, {Argb(255, 110, 66, 14), Argb(255, 250, 214, 140), Argb(255, 226, 160, 60),
                      Argb(255, 186, 118, 30)});
    // The parcel tape across the lid.
    canvas.FillPolygon({{4.4, 2.8}, {5.6, 2.2}, {12.0, 5.3}, {10.8, 5.9}}, Argb(255, 196, 132, 44));
}

void DrawDesignPackage(TPixelCanvas& canvas)
{
    DrawCube(canvas, {Argb(255, 20, 52, 120), Argb(255, 160, 200, 250), Argb(255, 70, 130, 220),
                      Argb(255, 40, 92, 180)});
    // A component on the front face.
    canvas.FillPolygon({{3.0, 6.9}, {6.5, 8.6}, {6.5, 11.8}, {3.0, 10.1}}, Argb(255, 255, 255, 255));
}

// Tests a design-space point against a gear centred at (8, 8): from hole to root the ring is
// solid, from root to outer only the teeth count.
bool InsideGear(double x, double y, double outer, double root, double hole)
{
    constexpr int teeth = 8;
    double dx = x - 8, dy = y - 8;
    double r = std::hypot(dx, dy);
    if (r < hole || r > outer)
        return false;
    if (r <= root)
        return true;
    double sector = 2 * std::numbers::pi / teeth;
    // atan2 gives negative angles for half the circle and fmod keeps the sign, so a full turn is
    // added first. The result is the angle within one 45 degree sector.
    double angle = std::fmod(std::atan2(dy, dx) + 2 * std::numbers::pi, sector);
    // A tooth reaches 0.24 of a sector to either side of the sector's middle: 22.5 degrees plus or
    // minus 10.8. A point straight to the right of the centre, at angle 0, therefore falls in a
    // gap.
    return std::fabs(angle - sector / 2) < sector * 0.24;
}

void DrawExpert(TPixelCanvas& canvas)
{
    // The darker gear is larger and has the smaller hole, so the green one painted over it leaves
    // a dark edge outside and around the hub.
    canvas.FillShape([](double x, double y) { return InsideGear(x, y, 7.7, 5.9, 1.6); }, Argb(255, 16, 84, 52));
    canvas.FillShape([](double x, double y) { return InsideGear(x, y, 6.9, 5.1, 2.4); }, Argb(255, 52, 168, 104));
    // A light ring around the hub.
    canvas.FillShape([](double x, double y) {
        double r = std::hypot(x - 8, y - 8);
        return r >= 2.4 && r <= 3.6;
    }, Argb(110, 255, 255, 255));
}

// Ten corners 36 degrees apart, alternating between the two radii. The first points straight up,
// as y grows downward: for centre (4.4, 4.6) and outer radius 3.9 it is (4.4, 0.7).
std::vector<TPointF> Star(double cx, double cy, double outer, double inner)
{
    std::vector<TPointF> points;
    for (int i = 0; i < 10; ++i) {
        double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        double radius = i % 2 ? inner : outer;
        points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return points;
}

void DrawFavoriteMark(TPixelCanvas& canvas)
{
    canvas.FillPolygon(Star(4.4, 4.6, 5.0, 2.4), Argb(255, 150, 96, 0));
    canvas.FillPolygon(Star(4.4, 4.6, 3.9, 1.7), Argb(255, 255, 210, 30));
}

void DrawMissingMark(TPixelCanvas& canvas)
{
    // Centre 11.6 plus radius 4.4 is 16, so the disc just touches the right and bottom edges.
    canvas.FillEllipse(11.6, 11.6, 4.4, 4.4, Argb(255, 120, 0, 0));
    canvas.FillEllipse(11.6, 11.6, 3.6, 3.6, Argb(255, 220, 30, 30));
    canvas.DrawLine({10.0, 10.0}, {13.2, 13.2}, 1.3, Argb(255, 255, 255, 255));
    canvas.DrawLine({13.2, 10.0}, {10.0, 13.2}, 1.3, Argb(255, 255, 255, 255));
}

void DrawWarningMark(TPixelCanvas& canvas)
{
    canvas.FillPolygon({{4.4, 8.2}, {8.6, 15.6}, {0.2, 15.6}}, Argb(255, 120, 70, 0));
    canvas.FillPolygon({{4.4, 9.6}, {7.6, 15.0}, {1.2, 15.0}}, Argb(255, 255, 196, 20));
    canvas.DrawLine({4.4, 11.0}, {4.4, 13.0}, 1.1, Argb(255, 40, 24, 0));
    canvas.FillEllipse(4.4, 14.1, 0.6, 0.6, Argb(255, 40, 24, 0));
}

// The pictures' parts, each drawn once per size: the three group pictures
// and the two marks on transparent canvases. Drawing is the costly part;
// the 24 variants are composed from these.
class TPluginPictureParts {
public:
    explicit TPluginPictureParts(int Size)
        : FBases{TPixelCanvas(Size, PluginImageDesignSize), TPixelCanvas(Size, PluginImageDesignSize),
                 TPixelCanvas(Size, PluginImageDesignSize)},
          FFavorite(Size, PluginImageDesignSize), FMissing(Size, PluginImageDesignSize),
          FWarning(Size, PluginImageDesignSize)
    {
        // The order must be that of the group numbers, as Compose picks a base by Index / 8.
        DrawIdePackage(FBases[0]);
        DrawDesignPackage(FBases[1]);
        DrawExpert(FBases[2]);
        DrawFavoriteMark(FFavorite);
        DrawMissingMark(FMissing);
        DrawWarningMark(FWarning);
    }

    TPixelCanvas Compose(int Index) const
    {
        // Must come before the split into group and offset: 24 would give 3, clamped to 2, with
        // offset 0, which is a faded gear.
        if (Index == PluginWarningImage)
            return FWarning;
        const int offset = Index % 8;
        // A copy, so the shared base stays unmarked for the next variant.
        TPixelCanvas canvas = FBases[static_cast<std::size_t>(std::clamp(Index / 8, 0, 2))];
        // Fading comes before the marks are drawn, so star and cross keep their full colours on a
        // switched-off plugin.
        if (!(offset & OffsetEnabled))
            canvas.Desaturate(0.55, 0.25); // a trace of the group's colour stays
        if (offset & OffsetFavorite)
            canvas.Draw(FFavorite);
        if (offset & OffsetMissing)
            canvas.Draw(FMissing);
        return canvas;
    }

private:
    std::array<TPixelCanvas, 3> FBases;
    TPixelCanvas FFavorite;
    TPixelCanvas FMissing;
    TPixelCanvas FWarning;
};

} // namespace

// Draws all the parts for a single picture; a caller that wants the whole set is better served by
// CreatePluginImages, which shares them.
TPixelCanvas DrawPluginImage(int Index, int Size)
{
    return TPluginPictureParts(Size).Compose(Index);
}

bool CreatePluginImages(TImageList& Images, int Size)
{
    if (!Images.Create(Size, PluginImageListCount))
        return false;
    // One strip of all pictures in one call: adding icons one by one costs
    // more than drawing them.
    const TPluginPictureParts parts(Size);
    // At Size 16 the strip is 25 * 16 = 400 pixels wide.
    const int width = Size * PluginImageListCount;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -Size; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TWindowDC screen(nullptr);
    TOwnedBitmap color(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color || !bits)
        return false;
    // The mask marks transparent pixels for displays that ignore alpha.
    const int maskStride = ((width + 15) / 16) * 2;
    // CreateBitmap expects rows padded to 16 bits: 400 pixels take 25 words or 50 bytes, 500
    // pixels take 32 words or 64 bytes. All bits start as 0, which means opaque.
    std::vector<BYTE> mask(static_cast<std::size_t>(maskStride) * Size, 0);
    // The pixels belong to the bitmap, so this pointer is valid only as long as color lives.
    auto* target = static_cast<TArgb*>(bits);
    for (int i = 0; i < PluginImageListCount; ++i) {
        const TPixelCanvas canvas = parts.Compose(i);
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                const TArgb pixel = canvas.Pixel(x, y);
                const int column = i * Size + x;
                // A fully transparent pixel is stored as 0, so it carries no leftover colour.
                target[static_cast<std::size_t>(y) * width + column] = (pixel >> 24) ? pixel : 0;
                // Less than half opaque counts as transparent in the mask. The leftmost pixel is
                // the highest bit: column 10 sets 0x20 in byte 1.
                if ((pixel >> 24) < 0x80)
                    mask[static_cast<std::size_t>(y) * maskStride + column / 8] |= BYTE(0x80 >> (column % 8));
            }
    }
    // The strip was written straight to memory; pending GDI work is finished before GDI reads it.
    GdiFlush();
    TOwnedBitmap maskBitmap(CreateBitmap(width, Size, 1, 1, mask.data()));
    // ImageList_Add answers the index of the first new image, so 0 also proves that the strip
    // starts the list, and the count proves that it was cut into all the pictures. It copies the
    // bitmaps, so both may be freed on return. Last, the triangle is registered as an overlay.
    return maskBitmap && ImageList_Add(Images.Handle(), color, maskBitmap) == 0
           && Images.Count() == PluginImageListCount
           && ImageList_SetOverlayImage(Images.Handle(), PluginWarningImage, PluginWarningOverlay);
}
