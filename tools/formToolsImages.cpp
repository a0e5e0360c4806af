/*
 * Draws the pictures as shapes on a fixed design grid, turns each canvas into an icon and adds it
 * to an image list created for the wanted pixel size. The drawing coordinates do not depend on
 * that size.
 */
#include "tools/formToolsImages.h"

#include "toolkit/tkDrawing.h"

namespace {

// A small program window: title bar and a frame.
void DrawTool(TPixelCanvas& Canvas)
{
    Canvas.FillPolygon({{1, 2}, {15, 2}, {15, 14}, {1, 14}}, Argb(255, 40, 70, 130));
    Canvas.FillPolygon({{2, 5}, {14, 5}, {14, 13}, {2, 13}}, Argb(255, 250, 250, 250));
    Canvas.DrawLine({4, 8}, {7, 10}, 1.4, Argb(255, 40, 70, 130));
    Canvas.DrawLine({7, 10}, {4, 12}, 1.4, Argb(255, 40, 70, 130));
}

// A line across, as the menu shows a separator.
void DrawSeparator(TPixelCanvas& Canvas)
{
    Canvas.DrawLine({1, 8}, {15, 8}, 2.0, Argb(255, 90, 90, 90));
}

bool AddCanvas(TImageList& Images, const TPixelCanvas& Canvas)
{
    // Both steps may fail: no icon could be made, or the image list answers with a negative index.
    TOwnedIcon icon(Canvas.CreateIcon());
    return icon && Images.AddIcon(icon) >= 0;
}

} // namespace

bool CreateToolImages(TImageList& Images, int Size)
{
    if (!Images.Create(Size, ToolImageCount))
        return false;
    for (int index = 0; index < ToolImageCount; ++index) {
        TPixelCanvas canvas(Size, ToolImageDesignSize);
        // Bit 1 of the index picks the separator and bit 0 the enabled look, so 0 and 2 come out
        // desaturated.
        if (index & 2)
            DrawSeparator(canvas);
        else
            DrawTool(canvas);
        if (!(index & 1))
            canvas.Desaturate(0.45);
        if (!AddCanvas(Images, canvas))
            return false;
    }
    return true;
}

bool CreateArrowImage(TImageList& Images, int Size, bool Up, bool Enabled)
{
    if (!Images.Create(Size, 1))
        return false;
    TPixelCanvas canvas(Size, ArrowImageDesignSize);
    const TArgb color = Enabled ? Argb(255, 30, 30, 30) : Argb(255, 160, 160, 160);
    // Both triangles are centred on 6.5, half of the 13-unit grid.
    if (Up)
        canvas.FillPolygon({{6.5, 3}, {11.5, 9}, {1.5, 9}}, color);
    else
        canvas.FillPolygon({{1.5, 4}, {11.5, 4}, {6.5, 10}}, color);
    return AddCanvas(Images, canvas);
}
