#pragma once
// The art of the 64 card images: 52 faces and 12 backs, each 71 x 96 with a
// black outline whose corners are cut by one step; and each again at twice
// that size, 142 x 192, from the same drawing, for high-density screens.

#include "ArtCanvas.h"

#include <QImage>
#include <QString>
#include <QStringList>

// Image names in the order the cards are drawn: "S1".."S13", "D1".."D13",
// "C1".."C13", "H1".."H13", then the backs "STD1" .. "HAND".
QStringList CardImageNames();

// The finished image of a name from CardImageNames (Format_RGB32), at the
// card's size times `factor` (1 or 2).
QImage DrawCardImage(const QString& name, int factor = 1);

// A face: suit 0 spades, 1 diamonds, 2 clubs, 3 hearts; value 1 ace .. 13 king.
QImage DrawFace(int suit, int value, int factor);
// The picture inside the frame of a jack, queen or king.
void DrawCourtPicture(TArtCanvas& canvas, int suit, int value);
// A back: 0 STD1, 1 STD2, 2 FISHES1, 3 FISHES2, 4 BEACH, 5 LEAVES1,
// 6 LEAVES2, 7 ROBOT, 8 ROSES, 9 SHELL, 10 CASTLE, 11 HAND.
QImage DrawBack(int design, int factor);
void DrawBackScene(TArtCanvas& canvas, int design); // the designs with a scene: 4 and up
extern const char* const BackNames[12];

// Black along all four edges; at each corner the corner pixel and its two
// neighbours along the edges lie outside, in `outside`, and the outline
// crosses the corner diagonally. On an image of twice the card's size every
// one of these card pixels is a block of 2 x 2, so the outline looks the same.
void ApplyOutline(QImage& image, QColor outside);
