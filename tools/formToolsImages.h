#pragma once
// The tools dialog's pictures: the list's four images (imlTools: 0 tool
// switched off, 1 tool, 2 separator switched off, 3 separator) and the
// arrows of the two move buttons, enabled and disabled.
#include "toolkit/tkGraphics.h"

inline constexpr int ToolImageCount = 4;
inline constexpr int ToolImageDesignSize = 16; // pixels at 96 DPI
inline constexpr int ArrowImageDesignSize = 13;

// Fills Images anew with the four list images at Size x Size pixels.
bool CreateToolImages(TImageList& Images, int Size);
// One arrow (Up, else down) at Size x Size pixels.
bool CreateArrowImage(TImageList& Images, int Size, bool Up, bool Enabled);
