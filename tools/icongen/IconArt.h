#pragma once
// The program's icon: a fan of three cards as the game's card images draw them
// (white faces with a black outline, the suit signs of the card art, the blue
// back with its light border), on a transparent ground.

#include <QImage>

// The icon at size x size pixels (Format_ARGB32). Drawn as shapes at every
// size, so small sizes stay sharp instead of being scaled down from a big one.
QImage DrawIcon(int size);
