/*
 * Turns bytes into a QR symbol and the symbol into a picture with its printed size. qrPicture()
 * runs the whole path: encodeSymbol() fills the module grid, symbolRows() packs it into scanlines
 * and encodePngRows() wraps them as a PNG. renderSymbol() draws the same image as a plain bitmap,
 * so a change to one drawing must be made in the other. Both read modules through darkModule().
 */
#include "qr/qrsymbol.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kvitor::qr {

std::optional<Symbol> encodeSymbol(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    // The library allocates the result, so QRcode_free goes along as the deleter and runs on every
    // return.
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
    // Only the lowest bit of a libqrencode byte tells dark from light; the others describe the
    // module's role.
    for (std::size_t i = 0; i < symbol.dark.size(); ++i)
        symbol.dark[i] = (code->data[i] & 1u) != 0;
    return symbol;
}

namespace {

// Whether the module (mx, my), counted with the quiet zone, is dark.
bool darkModule(const Symbol& symbol, int mx, int my) {
    // Module (4, 4) becomes (0, 0) of the symbol. A coordinate in the margin fails the bounds test
    // and reads as light before any index is formed.
    mx -= quietZoneModules;
    my -= quietZoneModules;
    return mx >= 0 && mx < symbol.size && my >= 0 && my < symbol.size &&
           symbol.dark[std::size_t(my) * std::size_t(symbol.size) + std::size_t(mx)];
}

// The PNG scanlines of the symbol drawn with its quiet zone (encodePngRows()): every
// row of modules packed once and repeated pixelsPerModule times.
QByteArray symbolRows(const Symbol& symbol, int side) {
    const int modules = symbol.size + 2 * quietZoneModules;
    // One filter byte plus the pixels rounded up to whole bytes: a side of 232 pixels takes 29 + 1
    // = 30.
    const qsizetype rowBytes = (side + 7) / 8 + 1;
    QByteArray raw(rowBytes * side, '\0');
    for (int my = 0; my < modules; ++my) {
        char* row = raw.data() + qsizetype(my) * pixelsPerModule * rowBytes;
        row[0] = '\0';
        for (qsizetype byte = 0; byte + 1 < rowBytes; ++byte) {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = int(byte) * 8 + bit;
                const bool white = x >= side || !darkModule(symbol, x / pixelsPerModule, my);
                bits = (bits << 1) | (white ? 1u : 0u);
            }
            row[byte + 1] = char(bits);
        }
        for (int copy = 1; copy < pixelsPerModule; ++copy)
            std::copy(row, row + rowBytes, row + copy * rowBytes);
    }
    return raw;
}

} // namespace

Bitmap renderSymbol(const Symbol& symbol) {
    const int modules = symbol.size + 2 * quietZoneModules;
    Bitmap bitmap;
    bitmap.width = bitmap.height = modules * pixelsPerModule;
    bitmap.black.assign(std::size_t(bitmap.width) * std::size_t(bitmap.height), false);
    for (int y = 0; y < bitmap.height; ++y) {
        const int my = y / pixelsPerModule;
        // The bitmap starts white, so the margin rows need no drawing.
        if (my < quietZoneModules || my >= quietZoneModules + symbol.size)
            continue;
        auto pixel = bitmap.black.begin() + std::ptrdiff_t(y) * bitmap.width;
        for (int mx = 0; mx < modules; ++mx, pixel += pixelsPerModule) {
            if (darkModule(symbol, mx, my))
                std::fill(pixel, pixel + pixelsPerModule, true);
        }
    }
    return bitmap;
}

// A symbol of 21 modules is 29 with its margins, so 14.5 mm; one of 65 is 73, and its 36.5 mm are
// cut to 36.
double printedSideMm(const Symbol& symbol) {
    return std::min(maxSideMm, (symbol.size + 2 * quietZoneModules) * moduleMm);
}

std::optional<Picture> qrPicture(const QByteArray& bytes) {
    const std::optional<Symbol> symbol = encodeSymbol(bytes);
    if (!symbol)
        return std::nullopt;
    // The PNG of renderSymbol()'s bitmap, packed straight from the modules.
    const int pixels = (symbol->size + 2 * quietZoneModules) * pixelsPerModule;
    const double side = printedSideMm(*symbol);
    // Taken from the capped side, so the resolution grows for large symbols: 232 pixels over 14.5
    // mm give 16000, 584 over 36 mm give 16222.
    const auto dotsPerMetre = unsigned(std::lround(pixels / side * 1000.0));
    Picture picture;
    picture.png = encodePngRows(pixels, pixels, symbolRows(*symbol, pixels), dotsPerMetre);
    picture.widthMm = side;
    picture.heightMm = side;
    return picture;
}

} // namespace kvitor::qr
