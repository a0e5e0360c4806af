/*
 * Renders shapes into a square grid of floating-point pixels and turns the result into colour
 * values or an icon. Lines become polygons, and polygons and ellipses become inside tests for
 * FillShape, which measures how much of each pixel is covered and hands that to Blend. Shapes are
 * laid over each other in the order of the calls. Colours stay as fractions from 0 to 1 until
 * Pixel rounds them to bytes, which Pixels and CreateIcon rely on.
 */
#include "toolkit/tkDrawing.h"

#include <algorithm>
#include <cmath>

#include "toolkit/tkHandles.h"

namespace {

// Gives 16 samples per pixel, so coverage moves in steps of 1/16.
constexpr int Samples = 4; // per axis, for anti-aliasing

// Follows a ray from the point to the right and flips the answer at each edge it crosses; an odd
// number of crossings means inside. Where a polygon overlaps itself, an area covered twice
// therefore counts as outside.
bool InsidePolygon(const std::vector<TPointF>& points, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const TPointF& a = points[i];
        const TPointF& b = points[j];
        // The first test skips horizontal edges, so the division never meets a zero, and it counts
        // a corner shared by two edges consistently.
        if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X)
            inside = !inside;
    }
    return inside;
}

double Channel(TArgb color, int shift) { return ((color >> shift) & 0xFF) / 255.0; }

std::uint8_t ToByte(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

} // namespace

// A size below 1 is raised to 1, which keeps the division valid. With 32 pixels for 16 design
// units FScale is 0.5. The pixels start fully transparent.
TPixelCanvas::TPixelCanvas(int Size, double DesignSize)
    : FSize(std::max(Size, 1)), FScale(DesignSize / std::max(Size, 1)), FPixels(size_t(FSize) * FSize)
{
}

void TPixelCanvas::Blend(TPixel& Target, TArgb Color, double Coverage) const
{
    double source = Channel(Color, 24) * Coverage;
    if (source <= 0)
        return;
    // Puts the colour over the pixel and divides by the joint alpha, since the channels are not
    // premultiplied. Opaque red at coverage 0.5 over opaque blue gives source 0.5, rest 0.5 and
    // alpha 1, so R and B both become 0.5. The early return above keeps alpha greater than zero.
    double rest = Target.A * (1 - source);
    double alpha = source + rest;
    Target.R = (Channel(Color, 16) * source + Target.R * rest) / alpha;
    Target.G = (Channel(Color, 8) * source + Target.G * rest) / alpha;
    Target.B = (Channel(Color, 0) * source + Target.B * rest) / alpha;
    Target.A = alpha;
}

void TPixelCanvas::FillShape(const std::function<bool(double X, double Y)>& Inside, TArgb Color)
{
    for (int py = 0; py < FSize; ++py)
        for (int px = 0; px < FSize; ++px) {
            int hits = 0;
            // Samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 of the
            // pixel. Four hits out of 16 blend with coverage 0.25.
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx)
                    hits += Inside((px + (sx + 0.5) / Samples) * FScale, (py + (sy + 0.5) / Samples) * FScale);
            if (hits)
                Blend(FPixels[size_t(py) * FSize + px], Color, double(hits) / (Samples * Samples));
        }
}

void TPixelCanvas::FillPolygon(const std::vector<TPointF>& Points, TArgb Color)
{
    if (Points.size() < 3)
        return;
    FillShape([&](double x, double y) { return InsidePolygon(Points, x, y); }, Color);
}

void TPixelCanvas::FillEllipse(double CenterX, double CenterY, double RadiusX, double RadiusY, TArgb Color)
{
    FillShape([=](double x, double y) {
        double dx = (x - CenterX) / RadiusX, dy = (y - CenterY) / RadiusY;
        return dx * dx + dy * dy <= 1;
    }, Color);
}

void TPixelCanvas::DrawLine(TPointF From, TPointF To, double Width, TArgb Color)
{
    double dx = To.X - From.X, dy = To.Y - From.Y;
    double length = std::hypot(dx, dy);
    if (length <= 0)
        return;
    // Half-width normal and a half-width extension at both ends.
    double nx = -dy / length * Width / 2, ny = dx / length * Width / 2;
    // A line from 2,8 to 10,8 of width 2 has the normal 0,1 and the extension 1,0, giving a
    // rectangle from 1,7 to 11,9.
    double ex = dx / length * Width / 2, ey = dy / length * Width / 2;
    FillPolygon({{From.X - ex + nx, From.Y - ey + ny}, {To.X + ex + nx, To.Y + ey + ny},
                 {To.X + ex - nx, To.Y + ey - ny}, {From.X - ex - nx, From.Y - ey - ny}}, Color);
}

void TPixelCanvas::Desaturate(double Opacity, double Saturation)
{
    for (TPixel& p : FPixels) {
        // The weights add up to 1, so grey stays grey. Pure red has a grey of 0.3; with Saturation
        // 0.5 it becomes 0.65, 0.15, 0.15.
        double grey = 0.30 * p.R + 0.59 * p.G + 0.11 * p.B;
        p.R = grey + (p.R - grey) * Saturation;
        p.G = grey + (p.G - grey) * Saturation;
        p.B = grey + (p.B - grey) * Saturation;
        p.A *= Opacity;
    }
}

void TPixelCanvas::Draw(const TPixelCanvas& Other)
{
    // Canvases of different sizes are not scaled; the call then draws nothing.
    if (Other.FSize != FSize)
        return;
    for (size_t i = 0; i < FPixels.size(); ++i) {
        const TPixel& p = Other.FPixels[i];
        // The source alpha goes in as coverage of an opaque colour, so it is not rounded to a byte
        // as the colour channels are.
        Blend(FPixels[i], Argb(255, ToByte(p.R), ToByte(p.G), ToByte(p.B)), p.A);
    }
}

TArgb TPixelCanvas::Pixel(int X, int Y) const
{
    // There is no range check: X and Y must lie between 0 and FSize - 1.
    const TPixel& p = FPixels[size_t(Y) * FSize + X];
    return Argb(ToByte(p.A), ToByte(p.R), ToByte(p.G), ToByte(p.B));
}

std::vector<TArgb> TPixelCanvas::Pixels() const
{
    std::vector<TArgb> result;
    result.reserve(FPixels.size());
    for (int y = 0; y < FSize; ++y)
        for (int x = 0; x < FSize; ++x)
            result.push_back(Pixel(x, y));
    return result;
}

HICON TPixelCanvas::CreateIcon() const
{
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = FSize;
    header.bV5Height = -FSize; // top-down
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // The masks match the layout of TArgb, so pixels can be stored without rearranging them.
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    TWindowDC screen(nullptr);
    TOwnedBitmap color(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color || !bits)
        return nullptr;

    // The mask marks transparent pixels for displays that ignore alpha.
    const int maskStride = ((FSize + 15) / 16) * 2;
    // Mask rows are padded to whole 16-bit words, as CreateBitmap expects: 20 pixels take 4 bytes.
    std::vector<BYTE> mask(size_t(maskStride) * FSize, 0);
    auto* target = static_cast<TArgb*>(bits);
    for (int y = 0; y < FSize; ++y)
        for (int x = 0; x < FSize; ++x) {
            TArgb pixel = Pixel(x, y);
            bool transparent = (pixel >> 24) < 0x80;
            // A pixel with zero alpha may still carry a colour, for instance after Desaturate with
            // Opacity 0; it is stored as plain zero.
            target[size_t(y) * FSize + x] = (pixel >> 24) ? pixel : 0;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
            if (transparent)
                mask[size_t(y) * maskStride + x / 8] |= BYTE(0x80 >> (x % 8));
        }
    GdiFlush();
    TOwnedBitmap maskBitmap(CreateBitmap(FSize, FSize, 1, 1, mask.data()));
    if (!maskBitmap)
        return nullptr;
    ICONINFO info{TRUE, 0, 0, maskBitmap, color};
    // The system copies both bitmaps, so the local ones need not outlive the call. The caller owns
    // the icon and must destroy it.
    return CreateIconIndirect(&info);
}
