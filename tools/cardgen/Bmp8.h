#pragma once
// The card images' file format: a Windows bitmap of 71 x 96 pixels at 8 bits
// per pixel with its own palette of 256 colours, rows stored bottom-up. The
// bytes are written here field by field, so a run always gives the same file.

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <array>
#include <vector>

struct TIndexedImage {
    int Width = 0;
    int Height = 0;
    std::array<QRgb, 256> Palette{};   // unused entries are black
    std::vector<unsigned char> Pixels; // Width * Height indexes, top row first
};

// Reduces an RGB image to 256 colours. Pure black stays at index 0 and only
// pure black maps to it, so the cards' black outline stays exact; the most
// used colours are kept exactly and the rare ones (antialiased edges) share
// the remaining entries, found by median cut.
TIndexedImage Quantize(const QImage& image);

// The bitmap file: 14-byte file header, 40-byte information header, the
// palette of 256 entries (blue, green, red, 0) and the rows, each padded to a
// multiple of four bytes.
QByteArray BmpBytes(const TIndexedImage& image);

// Size of the file BmpBytes writes for a card: 14 + 40 + 1024 + 96 * 72.
constexpr int CardBmpFileSize = 7990;
