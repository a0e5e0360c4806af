#pragma once
// The plugin list's pictures (imlPlugins): 24 images in 3 blocks of 8, one
// block per plugin group in group order (0 IDE packages: an amber package,
// 1 design time packages: a blue package with a component mark, 2 experts:
// a green gear). Within a block the offset is the sum of
//   4  switched on (otherwise the picture is greyed and faded),
//   2  favourite (a gold star at the top left),
//   1  file missing (a red disc with a white cross at the bottom right),
// so index = 8 * group + offset (PluginImageIndex of the plugin model).
#include "toolkit/tkDrawing.h"
#include "toolkit/tkGraphics.h"

inline constexpr int PluginImageCount = 24;
// After the 24 pictures: a warning triangle at the bottom left, the
// overlay that marks what the add-in check found failing.
inline constexpr int PluginWarningImage = PluginImageCount;
inline constexpr int PluginImageListCount = PluginImageCount + 1;
inline constexpr int PluginImageDesignSize = 16; // pixels at 96 DPI

// One picture at Size x Size pixels.
TPixelCanvas DrawPluginImage(int Index, int Size);
// Fills Images anew with all 24 pictures and the warning overlay at Size x
// Size pixels.
bool CreatePluginImages(TImageList& Images, int Size);
