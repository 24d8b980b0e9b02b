/*
 * Writes black-and-white images as greyscale PNG files of one bit per pixel. encodePng packs a
 * bitmap into rows and passes them to encodePngRows, which also takes rows already packed,
 * compresses them with zlib and wraps the result in chunks. Sizes that do not match or a failed
 * compression give an empty array.
 */
#include "qr/png.h"

#include <algorithm>
#include <zlib.h>

namespace kvitor::qr {

namespace {

// PNG stores its integers with the highest byte first: 300 becomes 00 00 01 2C.
void appendBigEndian(QByteArray& out, quint32 value) {
    out.append(char((value >> 24) & 0xFF));
    out.append(char((value >> 16) & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// Length, type, data and the CRC over type and data.
void appendChunk(QByteArray& out, const char type[4], const QByteArray& data) {
    // The length covers the data alone, so an empty chunk such as IEND states 0.
    appendBigEndian(out, quint32(data.size()));
    // Type and data are joined in one buffer so that a single CRC pass covers both; the length
    // stays outside it.
    QByteArray typed(type, 4);
    typed.append(data);
    out.append(typed);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.constData()),
                            uInt(typed.size()));
    appendBigEndian(out, quint32(crc));
}

} // namespace

QByteArray encodePng(const Bitmap& bitmap, unsigned dotsPerMetre) {
    // The packing loop advances its iterator width times height steps without checking for the
    // end, so the sizes must agree here.
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.black.size() != std::size_t(bitmap.width) * std::size_t(bitmap.height))
        return {};

    // Each row: filter type 0, then the pixels eight to a byte, the first one in the
    // highest bit; 1 is white in a greyscale image of depth 1.
    const int rowBytes = (bitmap.width + 7) / 8;
    // One more byte per row holds the filter type: 10 by 3 pixels need 3 * (2 + 1) = 9 bytes.
    QByteArray raw(qsizetype(bitmap.height) * (rowBytes + 1), '\0');
    char* out = raw.data();
    auto pixel = bitmap.black.begin();
    for (int y = 0; y < bitmap.height; ++y) {
        *out++ = '\0';
        for (int byte = 0; byte < rowBytes; ++byte) {
            unsigned bits = 0;
            // For a width of 10 the second byte takes 2 pixels. Black then white gives 01, which
            // is shifted by 6 and filled with ones to 01111111.
            const int inByte = std::min(8, bitmap.width - byte * 8);
            for (int bit = 0; bit < inByte; ++bit, ++pixel)
                bits = (bits << 1) | (*pixel ? 0u : 1u);
            // The padding bits are white.
            bits = (bits << (8 - inByte)) | ((1u << (8 - inByte)) - 1u);
            *out++ = char(bits);
        }
    }
    return encodePngRows(bitmap.width, bitmap.height, raw, dotsPerMetre);
}

QByteArray encodePngRows(int width, int height, const QByteArray& raw, unsigned dotsPerMetre) {
    if (width <= 0 || height <= 0 ||
        raw.size() != qsizetype(height) * (qsizetype(width + 7) / 8 + 1))
        return {};
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    // compressBound gives the worst case, and compress2 put the real length in packedSize; without
    // the cut, unused zero bytes would end up in IDAT.
    packed.resize(qsizetype(packedSize));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    header.append(char(1)); // bit depth
    header.append(char(0)); // greyscale
    header.append(char(0)); // deflate
    header.append(char(0)); // adaptive filtering
    header.append(char(0)); // no interlacing
    appendChunk(png, "IHDR", header);
    // With 0 the chunk is left out and the file states no physical size. It has to stand before
    // IDAT.
    if (dotsPerMetre > 0) {
        QByteArray physical;
        appendBigEndian(physical, dotsPerMetre);
        appendBigEndian(physical, dotsPerMetre);
        physical.append(char(1)); // the unit is the metre
        appendChunk(png, "pHYs", physical);
    }
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace kvitor::qr
