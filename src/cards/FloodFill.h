#pragma once
// Flood fill up to a border colour, as the cards use it to paint the pixels
// outside their outline in the window's colour.

#include <QImage>
#include <QPoint>
#include <QRgb>

// Paints with `fill` every pixel reachable from `start` through horizontal
// and vertical neighbours without crossing a pixel of colour `border`. A
// start outside the image or on a border pixel changes nothing. Colours
// compare on red, green and blue only. The image must be Format_RGB32 or
// Format_ARGB32; other formats are left unchanged.
void FloodFill(QImage& image, QPoint start, QRgb border, QRgb fill);
