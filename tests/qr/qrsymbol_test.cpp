/*
 * Checks the QR picture from its PNG bytes up to a scan by a real decoder. The first tests take
 * the encoder's output apart chunk by chunk; the next ones follow a payload through encodeSymbol()
 * and renderSymbol() and check modules, margins and printed size. qrPicture() does the whole way
 * in one call and must give the same bytes as those separate steps. The last test writes its
 * picture to disk and reads it back with zbarimg, and is skipped where that is not installed.
 */
#include "qr/png.h"
#include "qr/qrsymbol.h"
#include "records/cp1251.h"
#include "zbar.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace kvitor;
using namespace kvitor::qr;
using namespace Qt::Literals::StringLiterals;

namespace {

// The caller must make sure that four bytes are left from `at`. Each goes through quint8 first: a
// char such as 0x84 may be negative and would otherwise fill the higher bits with ones.
quint32 bigEndian(const QByteArray& bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

struct Chunk {
    QByteArray type;
    QByteArray data;
    bool crcOk = false;
};

// The chunks of a PNG file after its signature, each with its CRC checked.
QList<Chunk> chunksOf(const QByteArray& png) {
    QList<Chunk> chunks;
    qsizetype at = 8;
    // A chunk takes 12 bytes besides its data: length, type and CRC, four each. An IHDR with 13
    // bytes of data thus moves `at` from 8 to 33.
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndian(png, at);
        Chunk chunk;
        chunk.type = png.mid(at + 4, 4);
        chunk.data = png.mid(at + 8, length);
        // The CRC covers the type and the data but not the length field.
        const QByteArray typed = png.mid(at + 4, 4 + length);
        const uLong crc =
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.constData()),
                  uInt(typed.size()));
        chunk.crcOk = crc == bigEndian(png, at + 8 + length);
        chunks.append(chunk);
        at += 12 + length;
    }
    return chunks;
}

TEST(Png, isAOneBitGreyscaleImageWithValidChunksAndThePixelsAsGiven) {
    // 10 × 3 pixels: a row black at both ends, a white row, a black row.
    Bitmap bitmap;
    bitmap.width = 10;
    bitmap.height = 3;
    bitmap.black.assign(30, false);
    bitmap.black[0] = bitmap.black[9] = true;
    // Pixels lie row after row, so the third row of ten starts at index 20.
    for (int x = 0; x < 10; ++x)
        bitmap.black[std::size_t(20 + x)] = true;

    // 15748 dots per metre is about 400 dpi; it comes back below in the pHYs chunk as 0x3d84.
    const QByteArray png = encodePng(bitmap, 15748);

    ASSERT_TRUE(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    const QList<Chunk> chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 4);
    for (const Chunk& chunk : chunks)
        EXPECT_TRUE(chunk.crcOk) << chunk.type.constData();
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 10, height 3, one bit per pixel, colour type 0 for greyscale, then three zero method
    // bytes. The length is passed because the literal holds zero bytes, at which it would
    // otherwise end.
    EXPECT_EQ(chunks[0].data, QByteArray("\0\0\0\x0a\0\0\0\x03\x01\0\0\0\0", 13));
    EXPECT_EQ(chunks[1].type, "pHYs");
    // The same density across and down; the closing 1 says that the unit is the metre.
    EXPECT_EQ(chunks[1].data, QByteArray("\0\0\x3d\x84\0\0\x3d\x84\x01", 9));
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");

    QByteArray raw(64, '\0');
    // Goes in as the room available and comes out as the number of bytes unpacked, to which the
    // buffer is then cut.
    uLongf rawSize = uLongf(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(chunks[2].data.constData()),
                         uLong(chunks[2].data.size())),
              Z_OK);
    // The first row is black, eight white, black: bits 01111111 and 10 followed by six padding
    // ones, hence 7f bf. The last row has ten zeros and the same padding: 00 3f.
    raw.resize(qsizetype(rawSize));
    // Per row the filter byte 0 and two bytes, 1 for white; the padding bits are white.
    EXPECT_EQ(raw, QByteArray("\x00\x7f\xbf"
                              "\x00\xff\xff"
                              "\x00\x00\x3f",
                              9));
}

TEST(Png, emptyOrInconsistentBitmap_givesNothing) {
    EXPECT_TRUE(encodePng(Bitmap{}).isEmpty());
    Bitmap wrong;
    wrong.width = 4;
    wrong.height = 4;
    // One pixel short of the 16 that 4 × 4 needs.
    wrong.black.assign(15, false);
    EXPECT_TRUE(encodePng(wrong).isEmpty());
}

TEST(Symbol, isDrawnWithAQuietZoneOfFourModules) {
    // These 14 bytes are the most that version 1 holds at level M, so one more would change the
    // size checked below.
    const std::optional<Symbol> symbol = encodeSymbol("ST00011|Name=A");
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(symbol->version, 1);
    EXPECT_EQ(symbol->size, 21);

    const Bitmap bitmap = renderSymbol(*symbol);
    const int margin = quietZoneModules * pixelsPerModule;
    ASSERT_EQ(bitmap.width, (21 + 8) * pixelsPerModule);
    ASSERT_EQ(bitmap.height, bitmap.width);
    auto black = [&](int x, int y) {
        return bool(bitmap.black[std::size_t(y) * std::size_t(bitmap.width) + std::size_t(x)]);
    };
    // The picture is square, so one index runs along all four edges: top, left, bottom and right.
    for (int i = 0; i < bitmap.width; ++i) {
        for (int m = 0; m < margin; ++m) {
            ASSERT_FALSE(black(i, m));
            ASSERT_FALSE(black(m, i));
            ASSERT_FALSE(black(i, bitmap.width - 1 - m));
            ASSERT_FALSE(black(bitmap.width - 1 - m, i));
        }
    }
    // The finder pattern's dark corner starts right inside the quiet zone; its ring of
    // light modules lies one module in.
    EXPECT_TRUE(black(margin, margin));
    // The last pixel of the first module is still black; one module further in, on the diagonal,
    // the light ring begins.
    EXPECT_TRUE(black(margin + pixelsPerModule - 1, margin));
    EXPECT_FALSE(black(margin + pixelsPerModule, margin + pixelsPerModule));
}

// The picture is packed straight from the modules; it must be exactly the PNG of the
// drawn bitmap, for symbol sides that fill their last byte and for those that do not.
TEST(Symbol, pictureIsThePngOfTheDrawnBitmap) {
    // With the quiet zone, 1 and 14 bytes give a side of 29 modules, 213 give 65 and 287 give 73.
    for (const int bytes : {1, 14, 60, 213, 287}) {
        const QByteArray payload(bytes, 'x');
        const std::optional<Symbol> symbol = encodeSymbol(payload);
        ASSERT_TRUE(symbol.has_value()) << bytes;
        const std::optional<Picture> picture = qrPicture(payload);
        ASSERT_TRUE(picture.has_value()) << bytes;
        const Bitmap bitmap = renderSymbol(*symbol);
        // The density is stored in the file, so it must round as qrPicture() rounds it. For
        // version 10, 65 modules on 32.5 mm make 2000 modules per metre, times the pixels of a
        // module.
        const auto dotsPerMetre =
            unsigned(std::lround(bitmap.width / printedSideMm(*symbol) * 1000.0));
        EXPECT_EQ(picture->png, encodePng(bitmap, dotsPerMetre)) << bytes;
    }
}

struct SizeCase {
    int bytes;
    int version;
    double sideMm;
};

class PrintedSize : public testing::TestWithParam<SizeCase> {};

// Level M in byte mode: version 10 holds 213 bytes, 11 holds 251, 12 holds 287.
TEST_P(PrintedSize, halfAMillimetrePerModuleUpToTheLargestSide) {
    const SizeCase& c = GetParam();
    const std::optional<Symbol> symbol = encodeSymbol(QByteArray(c.bytes, 'x'));
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(symbol->version, c.version);
    EXPECT_DOUBLE_EQ(printedSideMm(*symbol), c.sideMm);
}

// The lengths sit on both sides of each version's limit. Version 10 is 57 modules plus 8 of quiet
// zone, at half a millimetre 32.5 mm. Version 12 would come to 36.5 mm and is held at 36, as is
// version 21, whose modules shrink to about a third of a millimetre.
INSTANTIATE_TEST_SUITE_P(Versions, PrintedSize,
                         testing::Values(SizeCase{213, 10, 32.5}, SizeCase{214, 11, 34.5},
                                         SizeCase{251, 11, 34.5}, SizeCase{252, 12, 36.0},
                                         SizeCase{700, 21, 36.0}));

// The largest symbol, version 40, takes 2331 bytes at level M. An empty payload is refused as
// well, rather than drawn as an empty symbol.
TEST(Symbol, moreThanTheLargestSymbolHolds_givesNothing) {
    EXPECT_FALSE(encodeSymbol(QByteArray(2400, 'x')).has_value());
    EXPECT_FALSE(qrPicture(QByteArray(2400, 'x')).has_value());
    EXPECT_FALSE(encodeSymbol(QByteArray()).has_value());
}

class Scanned : public testing::TestWithParam<QByteArray> {};

// The picture as it goes into the documents, read back by a real decoder.
TEST_P(Scanned, pictureDecodesToTheSameBytes) {
    if (!test::zbarInstalled())
        GTEST_SKIP() << "zbarimg is not installed";
    const QByteArray& bytes = GetParam();
    const std::optional<Picture> picture = qrPicture(bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_GT(picture->widthMm, 10.0);
    EXPECT_EQ(picture->widthMm, picture->heightMm);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(u"qr.png"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(picture->png);
    // Closing flushes the file, which has to be complete before another process reads it.
    file.close();
    const Result<QList<QByteArray>> codes = test::decodeQrCodes(file.fileName());
    ASSERT_TRUE(codes.ok()) << qPrintable(codes.error());
    EXPECT_EQ(codes.value(), QList<QByteArray>{bytes});
}

// A short cp1251 payload, a UTF-8 one with a star that cp1251 lacks, and a long one of 482 bytes,
// whose symbol is past version 12 and so printed with smaller modules. None may contain a newline,
// because decodeQrCodes() splits the output there.
INSTANTIATE_TEST_SUITE_P(
    Payloads, Scanned,
    testing::Values(
        cp1251::encode(u"ST00011|Name=УФК по г. Москве|PersonalAcc=40101810800000010041|"
                       u"BankName=ГУ Банка России по ЦФО|BIC=044525000|CorrespAcc=0|"
                       u"LastName=Петров|FirstName=Пётр|TechCode=03"_s),
        QStringLiteral(u"ST00012|Name=УФК|PersonalAcc=40101810800000010041|BankName=Сбербанк|"
                       u"BIC=044525225|CorrespAcc=0|PayerAddress=Чилонзор ★|TechCode=03")
            .toUtf8(),
        cp1251::encode(u"ST00011|Name="_s + QString(160, u'Я') +
                       u"|PersonalAcc=40101810800000010041|BankName=Сбербанк|BIC=044525225|"
                       u"CorrespAcc=0|Purpose="_s +
                       QString(210, u'ж') + u"|TechCode=03"_s)));

} // namespace
