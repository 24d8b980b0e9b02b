#pragma once

#include <QByteArray>

#include <vector>

namespace kvitor::qr {

// A black and white image: `width` × `height` pixels, row by row, true for black.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<bool> black;
};

// The bitmap as a PNG file: one bit per pixel, greyscale, no interlacing, the pixels
// per metre set from `dotsPerMetre` (0 leaves the chunk out). Empty for an empty bitmap.
QByteArray encodePng(const Bitmap& bitmap, unsigned dotsPerMetre = 0);

} // namespace kvitor::qr
