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

// The same PNG from its scanlines already packed: per row the filter byte 0, then the
// pixels eight to a byte, the first one in the highest bit, 1 for white. Empty when
// `rows` does not hold `height` rows of that width.
QByteArray encodePngRows(int width, int height, const QByteArray& rows, unsigned dotsPerMetre = 0);

} // namespace kvitor::qr
