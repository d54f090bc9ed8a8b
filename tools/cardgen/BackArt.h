#pragma once
// Shared measures of the card backs: every design fills the same field
// inside a white margin, clipped to it.

#include "ArtCanvas.h"

namespace Back {
constexpr double X = 3, Y = 3, W = 65, H = 90; // the design's field
constexpr double CX = X + W / 2, CY = Y + H / 2;
} // namespace Back

// A thin line just inside the field's edge.
void BackBorder(TArtCanvas& canvas, QColor color, double inset = 1.5, double width = 1.0);
