/*
 * Turns a drawn image into palette indexes and those into the bytes of a bitmap file. Quantize
 * counts the colours, gives them palette entries directly or through MedianCut, then finds an
 * index for each pixel; BmpBytes lays out that result as headers, palette and rows. Index 0 is set
 * aside for black, and both sorts settle ties in a fixed way, so the same pixels give the same
 * bytes.
 */
#include "Bmp8.h"

#include <algorithm>
#include <map>

namespace {

struct TColorCount {
    QRgb Color;
    int Count;
};

int Channel(QRgb c, int channel) {
    return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
}

// Distance as the eye weighs it, roughly: green counts most, blue least.
int Distance(QRgb a, QRgb b) {
    // A difference of 10 counts 400 in green, 300 in red and 200 in blue. No root is taken, since
    // only the order of distances matters.
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Median cut: splits the colours into at most `capacity` boxes, always cutting
// the box with the widest spread along that channel at its weighted median,
// and gives the weighted mean of each box.
std::vector<QRgb> MedianCut(std::vector<TColorCount> colors, int capacity) {
    // A half-open range of `colors`, End not included. Boxes never overlap, so sorting one range
    // leaves the measurements of the others valid.
    struct Box {
        std::size_t Begin, End;
        int Spread = 0, Channel = 0;
    };
    auto measure = [&](Box box) {
        box.Spread = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (std::size_t i = box.Begin; i < box.End; ++i) {
                lo = std::min(lo, Channel(colors[i].Color, ch));
                hi = std::max(hi, Channel(colors[i].Color, ch));
            }
            if (hi - lo > box.Spread) {
                box.Spread = hi - lo;
                box.Channel = ch;
            }
        }
        return box;
    };
    std::vector<Box> boxes;
    if (!colors.empty()) boxes.push_back(measure({0, colors.size()}));
    while (int(boxes.size()) < capacity) {
        int widest = -1, widestSpread = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            // The colours passed in are distinct, so a box of two or more has a spread above 0,
            // and the loop ends early only when each box is down to one colour.
            if (boxes[b].End - boxes[b].Begin > 1 && boxes[b].Spread > widestSpread) {
                widestSpread = boxes[b].Spread;
                widest = int(b);
            }
        }
        if (widest < 0) break;
        Box box = boxes[std::size_t(widest)];
        const int channel = box.Channel;
        std::sort(colors.begin() + long(box.Begin), colors.begin() + long(box.End),
                  [channel](const TColorCount& a, const TColorCount& b) {
                      const int ca = Channel(a.Color, channel), cb = Channel(b.Color, channel);
                      // std::sort may reorder equal elements, so ties on the channel fall to the
                      // whole colour value.
                      return ca != cb ? ca < cb : a.Color < b.Color;
                  });
        long total = 0;
        for (std::size_t i = box.Begin; i < box.End; ++i)
            total += colors[i].Count;
        long seen = 0;
        std::size_t cut = box.Begin + 1;
        // Stops once the running count reaches half the total, but before the last colour, so both
        // parts keep at least one. Counts 5, 1, 1, 1 cut after the first (2 * 5 >= 8); counts 1,
        // 1, 6 cut after the second, where the loop runs out.
        for (std::size_t i = box.Begin; i + 1 < box.End; ++i) {
            seen += colors[i].Count;
            cut = i + 1;
            if (2 * seen >= total) break;
        }
        boxes[std::size_t(widest)] = measure({box.Begin, cut});
        boxes.push_back(measure({cut, box.End}));
    }
    std::vector<QRgb> result;
    for (const Box& box : boxes) {
        long r = 0, g = 0, b = 0, n = 0;
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            const long w = colors[i].Count;
            r += qRed(colors[i].Color) * w;
            g += qGreen(colors[i].Color) * w;
            b += qBlue(colors[i].Color) * w;
            n += w;
        }
        // Adding n / 2 rounds to the nearest value: 10 used 3 times and 13 used once give (43 + 2)
        // / 4 = 11. No box is empty and counts start at 1, so n is never 0.
        QRgb mean = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
        if (mean == qRgb(0, 0, 0)) mean = qRgb(1, 1, 1); // black belongs to the outline
        result.push_back(mean);
    }
    return result;
}

// Low byte first, whatever the machine's own order: 7990 (0x1F36) goes out as 36 1F.
void Put16(QByteArray& out, int v) {
    out.append(char(v & 255));
    out.append(char((v >> 8) & 255));
}

void Put32(QByteArray& out, int v) {
    Put16(out, v & 0xFFFF);
    Put16(out, (v >> 16) & 0xFFFF);
}

} // namespace

TIndexedImage Quantize(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRgb black = qRgb(0, 0, 0);
    std::map<QRgb, int> histogram;
    // Alpha is forced to 255 so that the keys compare equal to qRgb values, black among them.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++histogram[image.pixel(x, y) | 0xFF000000u];

    std::vector<TColorCount> byUse;
    for (const auto& [color, count] : histogram)
        if (color != black) byUse.push_back({color, count});
    // Puts the most used colours first in line for exact entries; equal counts stay in the map's
    // order, by colour value.
    std::stable_sort(byUse.begin(), byUse.end(),
                     [](const TColorCount& a, const TColorCount& b) { return a.Count > b.Count; });

    TIndexedImage result;
    result.Width = image.width();
    result.Height = image.height();
    result.Palette.fill(black);
    std::map<QRgb, int> exact{{black, 0}};
    int used = 1;

    // Colours that cover a fair area are the art's own; they keep their exact
    // values. Everything else is an edge blend and may move a little.
    const bool allFit = byUse.size() <= 255;
    std::vector<TColorCount> rest;
    for (const TColorCount& c : byUse) {
        // When not all fit, exact entries end at index 191, which leaves at least 64 for
        // MedianCut.
        if (allFit || (c.Count >= 6 && used < 192)) {
            result.Palette[std::size_t(used)] = c.Color;
            exact[c.Color] = used++;
        } else {
            rest.push_back(c);
        }
    }
    for (QRgb c : MedianCut(rest, 256 - used))
        result.Palette[std::size_t(used++)] = c;

    std::map<QRgb, int> nearest;
    result.Pixels.resize(std::size_t(result.Width * result.Height));
    for (int y = 0; y < result.Height; ++y) {
        for (int x = 0; x < result.Width; ++x) {
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            int index = 0;
            if (auto e = exact.find(c); e != exact.end()) {
                index = e->second;
            } else if (auto n = nearest.find(c); n != nearest.end()) {
                index = n->second;
            } else {
                int best = -1;
                // Starts at 1 so that a dark colour never turns into the outline's black. Exact
                // entries compete too, so a colour need not land on its own box's mean; the lowest
                // index wins a tie.
                for (int i = 1; i < used; ++i) {
                    const int d = Distance(c, result.Palette[std::size_t(i)]);
                    if (best < 0 || d < best) {
                        best = d;
                        index = i;
                    }
                }
                nearest[c] = index;
            }
            result.Pixels[std::size_t(y * result.Width + x)] = (unsigned char)index;
        }
    }
    return result;
}

QByteArray BmpBytes(const TIndexedImage& image) {
    // Rounds up to a multiple of four: 71 gives 72, 142 gives 144.
    const int rowBytes = (image.Width + 3) / 4 * 4;
    const int imageSize = rowBytes * image.Height;
    const int offset = 14 + 40 + 256 * 4;
    QByteArray out;
    out.reserve(offset + imageSize);
    // BITMAPFILEHEADER
    out.append("BM", 2);
    Put32(out, offset + imageSize);
    Put32(out, 0);
    Put32(out, offset);
    // BITMAPINFOHEADER: positive height, so the rows run bottom-up
    Put32(out, 40);
    Put32(out, image.Width);
    Put32(out, image.Height);
    Put16(out, 1);         // planes
    Put16(out, 8);         // bits per pixel
    Put32(out, 0);         // BI_RGB, no compression
    Put32(out, imageSize); // size of the pixel data
    Put32(out, 0);         // horizontal resolution, not given
    Put32(out, 0);         // vertical resolution, not given
    Put32(out, 0);         // colours used: 0, all 256 entries
    Put32(out, 0);         // important colours: all
    for (QRgb c : image.Palette) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append('\0');
    }
    // Pixels holds the top row first, so the walk runs backwards to match the positive height.
    for (int y = image.Height - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(&image.Pixels[std::size_t(y * image.Width)]),
                   image.Width);
        out.append(QByteArray(rowBytes - image.Width, '\0'));
    }
    return out;
}
