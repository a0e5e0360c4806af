#pragma once
// A small anti-aliased canvas for the program's own pictures (list icons,
// button arrows): shapes in a square design space of DesignSize units are
// rendered to Size x Size pixels with straight (not premultiplied) alpha, so
// the same drawing serves every DPI.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// 0xAARRGGBB
using TArgb = std::uint32_t;
constexpr TArgb Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (TArgb(a) << 24) | (TArgb(r) << 16) | (TArgb(g) << 8) | TArgb(b);
}

struct TPointF {
    double X;
    double Y;
};

class TPixelCanvas {
public:
    explicit TPixelCanvas(int Size, double DesignSize = 16.0);

    int Size() const { return FSize; }
    void FillPolygon(const std::vector<TPointF>& Points, TArgb Color);
    void FillEllipse(double CenterX, double CenterY, double RadiusX, double RadiusY, TArgb Color);
    // A straight stroke of the given width with square ends.
    void DrawLine(TPointF From, TPointF To, double Width, TArgb Color);
    // Any shape given by an inside test in design units.
    void FillShape(const std::function<bool(double X, double Y)>& Inside, TArgb Color);

    // Moves every pixel toward grey of its luminance, keeping Saturation
    // (0..1) of its colour, and scales its opacity.
    void Desaturate(double Opacity, double Saturation = 0);
    // Draws another canvas of the same size over this one.
    void Draw(const TPixelCanvas& Other);

    TArgb Pixel(int X, int Y) const;
    std::vector<TArgb> Pixels() const;
    // A 32-bit icon with alpha and a matching mask for displays without it.
    HICON CreateIcon() const;

private:
    struct TPixel {
        double A = 0, R = 0, G = 0, B = 0;
    };
    void Blend(TPixel& Target, TArgb Color, double Coverage) const;

    int FSize;
    double FScale; // design units per pixel
    std::vector<TPixel> FPixels;
};
