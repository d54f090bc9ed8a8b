#pragma once
// The four suit signs as shapes, and the pixel-drawn letters and digits of
// the card indices.

#include "ArtCanvas.h"

#include <QPainterPath>

enum TArtSuit { ArtSpades, ArtDiamonds, ArtClubs, ArtHearts };

// The sign of a suit centred on (0, 0), `width` pixels wide; it points up
// (the spade's tip, the heart's notch at the top).
QPainterPath SuitPath(int suit, double width);

// Draws the sign centred at (cx, cy), turned by 180 degrees when `turned`.
void DrawSuit(TArtCanvas& canvas, int suit, double cx, double cy, double width, bool turned,
              QColor color);

// Red for hearts and diamonds, black for spades and clubs.
QColor SuitColor(int suit);
bool IsRedSuit(int suit);

// The index text of a value: "A", "2" .. "10", "J", "Q", "K".
const char* IndexText(int value);

// Width in pixels of a value's index glyph, as DrawIndexGlyph draws it.
int IndexGlyphWidth(int value);
constexpr int IndexGlyphHeight = 9;

// Draws a value's glyph with its top-left pixel at (x, y), whole pixels
// only, so it stays crisp. When `turned`, the glyph is drawn turned by 180
// degrees about the card's centre.
void DrawIndexGlyph(TArtCanvas& canvas, int value, int x, int y, bool turned, QColor color);

// The small corner signs of spades and clubs at the card's own size: an
// 8-pixel shape averaged down makes the two black signs one blot, so at 1x
// they are drawn pixel by pixel (the spade with its point, the club with its
// three lobes apart). Draws the sign with its top-left pixel at (x, y),
// turned about the card's centre when `turned`; false, drawing nothing, for
// a suit that has no such sign.
constexpr int SmallSuitSize = 9;
bool DrawSmallSuitGlyph(TArtCanvas& canvas, int suit, int x, int y, bool turned, QColor color);
