// Finding codes in hostile or odd input: refused within bounds, each with its message.
#include "codepictures.h"
#include "codescan/codescan.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <zlib.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one PNG chunk: length, four-letter type, data and checksum, both numbers with the high
// byte first. The length counts the data alone, while the checksum covers type and data. Both have
// to be right, or a decoder could refuse the file for its framing before it reaches what the test
// is about.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    const auto size = quint32(data.size());
    // For 13 bytes of data the shifts 24, 16, 8 and 0 give 0, 0, 0 and 13.
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((size >> shift) & 0xFF));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    const auto crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((crc >> shift) & 0xFF));
    return chunk;
}

// A PNG whose header claims width × height grey pixels, with a few bytes of data: a
// decoder that trusted it would allocate the whole picture.
QByteArray claimingPng(quint32 width, quint32 height) {
    QByteArray header;
    for (const quint32 value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((value >> shift) & 0xFF));
    }
    // The explicit length is needed: the bytes contain zeros, at which a plain C string would end.
    header.append("\x08\x00\x00\x00\x00", 5);
    // qCompress() puts a four-byte size before the zlib stream; mid(4) drops it, because IDAT
    // holds the bare stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

// Returns the full path. The local QFile closes when the function returns, so the bytes are on
// disk before the caller scans the file.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return file.fileName();
}

} // namespace

class CodeScanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, and a skip here keeps the
    // body from running.
    void init() {
        if (!codescan::readsCodes())
            QSKIP("this build reads no codes");
    }
    void hostileFiles_areRefusedWithTheirMessage_data();
    void hostileFiles_areRefusedWithTheirMessage();
    void pdfWithManyPages_searchesTheFirstOnly();
    void clipboard_readsAFileOrAnEncodedPicture_notText();
};

// Each row gives a file name, its bytes and a part of the message expected. The name matters too:
// its ending decides whether the row needs PDF support.
void CodeScanTest::hostileFiles_areRefusedWithTheirMessage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    // 100000 × 100000 is 10,000,000,000 pixels, the 10000 million in the message.
    QTest::newRow("a PNG claiming 100000 × 100000 pixels")
        << u"bomb.png"_s << claimingPng(100000, 100000) << u"слишком велика (10000 млн"_s;
    QTest::newRow("text named .png") << u"notice.png"_s << QByteArray("not a picture at all")
                                     << u"не картинка PNG, JPEG или BMP"_s;
    // The signature takes 8 bytes and the header chunk 25, so 40 bytes end inside the next chunk's
    // type, before any pixel data.
    QTest::newRow("a cut PNG") << u"cut.png"_s << claimingPng(400, 300).left(40)
                               << u"не картинка"_s;
    // The header reads, the pixels do not: the reader's own English text stays out.
    QTest::newRow("a PNG with damaged pixels") << u"damaged.png"_s << [] {
        QImage grey(64, 64, QImage::Format_Grayscale8);
        grey.fill(128);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        grey.save(&buffer, "PNG");
        // The first data byte follows the four letters of the type. Overwriting from there spoils
        // the start of the compressed stream and leaves the picture's header whole.
        const qsizetype data = png.indexOf("IDAT") + 4;
        for (qsizetype at = data; at < data + 12 && at < png.size(); ++at)
            png[at] = char(0xFF);
        return png;
    }() << u"Картинку не удалось прочитать: картинка повреждена."_s;
    QTest::newRow("a broken PDF") << u"notice.pdf"_s
                                  << QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog >>\n%%EOF")
                                  << u"PDF-файл повреждён"_s;
    // A sound picture with nothing in it must get a message of its own, not one about damage.
    QTest::newRow("an empty picture") << u"white.png"_s << [] {
        QImage white(300, 200, QImage::Format_RGB32);
        white.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        white.save(&buffer, "PNG");
        return png;
    }() << u"не найден код платежа"_s;
}

void CodeScanTest::hostileFiles_areRefusedWithTheirMessage() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    if (name.endsWith(u".pdf"_s) && !codescan::readsPdf())
        QSKIP("this build reads no PDF");
    QTemporaryDir folder;
    QElapsedTimer clock;
    // The clock also covers writing the fixture. Two seconds leave room for that, but not for work
    // in proportion to the size a header claims.
    clock.start();
    const codescan::Scan scan = codescan::scanFile(writeFile(folder, name, bytes));
    QVERIFY2(clock.elapsed() < 2000, "the refusal took too long");
    QCOMPARE(scan.payloads, QList<QByteArray>());
    QVERIFY2(scan.reason.contains(says), qPrintable(scan.reason));
}

// Both files have 25 numbered pages and differ only in the page that carries the code, so the page
// alone decides the result.
void CodeScanTest::pdfWithManyPages_searchesTheFirstOnly() {
    if (!codescan::readsPdf())
        QSKIP("this build reads no PDF");
    QTemporaryDir folder;
    const QString early = folder.filePath(u"early.pdf"_s);
    const QString late = folder.filePath(u"late.pdf"_s);
    const QByteArray code = "ST00011|Name=X|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0";
    // The code on page 3 is found; on page 25 it lies beyond the pages searched.
    for (const auto& [path, page] : {std::pair{early, 3}, std::pair{late, 25}}) {
        QPdfWriter pdf(path);
        pdf.setResolution(300);
        // Declared after the writer, the painter is destroyed first. That ends the painting and
        // completes the PDF before the scans below open it.
        QPainter painter(&pdf);
        for (int number = 1; number <= 25; ++number) {
            // The writer starts with a page already open; a newPage() for number 1 would move the
            // code one page on.
            if (number > 1)
                pdf.newPage();
            painter.drawText(200, 200, u"Страница %1"_s.arg(number));
            if (number == page)
                painter.drawImage(600, 600, test::symbolImage(code, 6));
        }
    }
    QCOMPARE(codescan::scanFile(early).payloads, QList<QByteArray>{code});
    // Finding nothing is not enough here: the reason must tell the user that pages 21 to 25 were
    // not searched.
    const codescan::Scan beyond = codescan::scanFile(late);
    QCOMPARE(beyond.payloads, QList<QByteArray>());
    QVERIFY2(beyond.reason.contains(u"просмотрены первые 20 страниц из 25"_s),
             qPrintable(beyond.reason));
}

void CodeScanTest::clipboard_readsAFileOrAnEncodedPicture_notText() {
    QTemporaryDir folder;
    const QByteArray code = "ST00011|Name=X|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0";
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    test::symbolImage(code, 4).save(&buffer, "PNG");
    // As when a file is copied in a file manager, the clipboard holds both the address and the
    // name as text. The text must not keep the file from being read.
    QMimeData copied;
    copied.setUrls({QUrl::fromLocalFile(writeFile(folder, u"code.png"_s, png))});
    copied.setText(u"code.png"_s);
    QVERIFY(codescan::hasScannable(copied));
    QCOMPARE(codescan::scanMimeData(copied).payloads, QList<QByteArray>{code});

    // A screenshot tool offers the encoded picture: its size is read before decoding.
    QMimeData shot;
    shot.setData(u"image/png"_s, png);
    QVERIFY(codescan::hasScannable(shot));
    QCOMPARE(codescan::scanMimeData(shot).payloads, QList<QByteArray>{code});
    // The size limit has to hold for clipboard bytes as well as for files.
    QMimeData bomb;
    bomb.setData(u"image/png"_s, claimingPng(100000, 100000));
    QVERIFY(codescan::scanMimeData(bomb).reason.contains(u"слишком велика"_s));

    // The text begins like a payment code on purpose: even so, plain text is not taken as a scan.
    QMimeData text;
    text.setText(u"ST00011|Name=X"_s);
    QVERIFY(!codescan::hasScannable(text));
    QVERIFY(codescan::scanMimeData(text).reason.contains(u"нет ни картинки, ни файла"_s));
}

QTEST_MAIN(CodeScanTest)
#include "codescan_test.moc"
