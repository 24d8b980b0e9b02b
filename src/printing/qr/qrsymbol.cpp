/*
 * Turns payload bytes into a picture for print. The encoder library yields a square grid of
 * modules, the grid is enlarged into a bitmap with a blank margin, and the bitmap becomes a PNG
 * whose density matches its size on paper. Only encoding can decline; the later steps work from
 * the finished symbol.
 */
#include "printing/qr/qrsymbol.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kvitor::qr {

std::optional<Symbol> encodeSymbol(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    // Version 0 lets the library pick the smallest version that holds the bytes at level M. The
    // caller owns the result, hence the deleter.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return std::nullopt;
    Symbol symbol;
    symbol.size = code->width;
    symbol.version = code->version;
    symbol.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    // Bit 0 of each library byte is the module's colour; the higher bits describe its role and are
    // dropped.
    for (std::size_t i = 0; i < symbol.dark.size(); ++i)
        symbol.dark[i] = (code->data[i] & 1u) != 0;
    return symbol;
}

Bitmap renderSymbol(const Symbol& symbol) {
    const int modules = symbol.size + 2 * quietZoneModules;
    Bitmap bitmap;
    bitmap.width = bitmap.height = modules * pixelsPerModule;
    bitmap.black.assign(std::size_t(bitmap.width) * std::size_t(bitmap.height), false);
    for (int y = 0; y < bitmap.height; ++y) {
        // Pixel rows map back to module rows, negative inside the top margin; margin rows keep the
        // white set above.
        const int my = y / pixelsPerModule - quietZoneModules;
        if (my < 0 || my >= symbol.size)
            continue;
        for (int x = 0; x < bitmap.width; ++x) {
            const int mx = x / pixelsPerModule - quietZoneModules;
            if (mx >= 0 && mx < symbol.size &&
                symbol.dark[std::size_t(my) * std::size_t(symbol.size) + std::size_t(mx)])
                bitmap.black[std::size_t(y) * std::size_t(bitmap.width) + std::size_t(x)] = true;
        }
    }
    return bitmap;
}

double printedSideMm(const Symbol& symbol) {
    // At the cap a larger symbol gets smaller modules, not a wider picture.
    return std::min(maxSideMm, (symbol.size + 2 * quietZoneModules) * moduleMm);
}

std::optional<Picture> qrPicture(const QByteArray& bytes) {
    const std::optional<Symbol> symbol = encodeSymbol(bytes);
    if (!symbol)
        return std::nullopt;
    const Bitmap bitmap = renderSymbol(*symbol);
    const double side = printedSideMm(*symbol);
    // Pixels per millimetre times 1000: 500 pixels over 25 mm give 20000.
    const auto dotsPerMetre = unsigned(std::lround(bitmap.width / side * 1000.0));
    Picture picture;
    picture.png = encodePng(bitmap, dotsPerMetre);
    picture.widthMm = side;
    picture.heightMm = side;
    return picture;
}

} // namespace kvitor::qr
