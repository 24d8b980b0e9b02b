#pragma once

#include "office/picture.h"
#include "qr/png.h"

#include <QByteArray>

#include <optional>

namespace kvitor::qr {

// The printed size of the symbol: every module 0.5 mm while the symbol with its quiet
// zone fits in maxSideMm, otherwise the whole picture maxSideMm wide.
inline constexpr double moduleMm = 0.5;
inline constexpr double maxSideMm = 36.0;
// The light margin around the symbol, in modules.
inline constexpr int quietZoneModules = 4;
// Picture pixels per module: at 0.5 mm a module this gives about 400 dpi.
inline constexpr int pixelsPerModule = 8;

// The modules of one QR symbol, `size` × `size`, row by row, true for dark.
struct Symbol {
    int size = 0;
    int version = 0;
    std::vector<bool> dark;
};

// Encodes the bytes with libqrencode: 8-bit byte mode, error correction level M, the
// smallest version that holds them. Nothing when they do not fit in any version.
std::optional<Symbol> encodeSymbol(const QByteArray& bytes);

// The symbol drawn with the quiet zone, pixelsPerModule pixels to a module.
Bitmap renderSymbol(const Symbol& symbol);

// The side of the printed picture in millimetres, quiet zone included.
double printedSideMm(const Symbol& symbol);

// The symbol as a PNG picture at its printed size; nothing when the bytes fit no symbol.
std::optional<Picture> qrPicture(const QByteArray& bytes);

} // namespace kvitor::qr
