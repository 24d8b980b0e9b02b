/*
 * Turns a picture, a file or clipboard contents into the raw payloads of the QR codes in it, or
 * into a Russian reason when there are none. scanMimeData() picks a source; scanFile() tells a PDF
 * from a picture by its bytes; scanPicture() decodes encoded pictures and passes them to
 * scanImage(). Pictures and rendered PDF pages alike end in decode(), where ZXing is called. Size
 * limits are checked ahead of the costly step they guard. A build without ZXing or Poppler keeps
 * the same functions, which then answer with a refusal.
 */
#include "codescan/codescan.h"

#include "common/fileerror.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <cerrno>
#include <cmath>

#ifdef KVITOR_HAVE_ZXING
#include <ZXing/ReadBarcode.h>
#endif
#ifdef KVITOR_HAVE_POPPLER
#include <poppler-qt6.h>
#endif

namespace kvitor::codescan {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(codescanLog, "kvitor.codescan", QtWarningMsg)

namespace {

const QString noCodeInPicture =
    u"В картинке не найден код платежа (QR-код). Проверьте, что код виден целиком и "
    u"не слишком мелкий: увеличьте документ на экране и сделайте снимок заново."_s;

// The empty payload list is what marks a failure; the reason is only its wording.
Scan refused(const QString& reason) {
    return {{}, reason};
}

// What QImageReader could not do, in words (its own text is English).
QString readerFault(QImageReader::ImageReaderError error) {
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added error. UnknownError leaves the switch for the general text below.
    switch (error) {
    case QImageReader::FileNotFoundError:
        return u"файла нет"_s;
    case QImageReader::DeviceError:
        return u"файл не читается"_s;
    case QImageReader::UnsupportedFormatError:
        return u"это не картинка PNG, JPEG или BMP"_s;
    case QImageReader::InvalidDataError:
        return u"картинка повреждена"_s;
    case QImageReader::UnknownError:
        break;
    }
    return u"картинка повреждена или в незнакомом формате"_s;
}

// Both figures are whole millions, rounded down: 8000x6000 pixels gives 48 against the limit of
// 40.
QString tooLarge(qint64 pixels) {
    return u"Картинка слишком велика (%1 млн точек, можно не больше %2 млн): она не "
           u"просматривается. Сделайте снимок меньшей части экрана."_s.arg(pixels / 1'000'000)
               .arg(maxPicturePixels / 1'000'000);
}

#ifdef KVITOR_HAVE_ZXING
// The picture in shades of grey, no larger than searchedPixels.
QImage searchable(const QImage& image) {
    QImage grey = image;
    // Widened before multiplying: an int product would overflow from about 46341x46341.
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels > searchedPixels) {
        // The root spreads the reduction over both sides. 8000x5000 is 40 million pixels, so the
        // scale is 0.316 and the size asked for is 2529x1581, just under 4 million. qMax keeps a
        // very thin strip from getting a side of 0, which would give a null image.
        const double scale = std::sqrt(double(searchedPixels) / double(pixels));
        grey =
            image.scaled(qMax(1, int(image.width() * scale)), qMax(1, int(image.height() * scale)),
                         Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (grey.hasAlphaChannel()) {
        // A transparent background is the paper: white, not black.
        QImage flat(grey.size(), QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so the fill must come before the drawing; it is
        // also what shows through transparent places.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, grey);
        // Painting has to end before flat is handed on, so that grey takes over a finished image.
        painter.end();
        grey = flat;
    }
    // One byte per pixel, the layout that decode() announces to ZXing as Lum.
    return grey.convertToFormat(QImage::Format_Grayscale8);
}
#endif

// Empty when the picture is null, holds no code, or the build has no ZXing; callers that need to
// tell these apart check beforehand.
QList<QByteArray> decode(const QImage& image) {
    QList<QByteArray> found;
#ifdef KVITOR_HAVE_ZXING
    const QImage grey = searchable(image);
    if (grey.isNull())
        return found;
    // The view borrows the pixels, so grey must live until the search is over. The row stride is
    // passed because QImage pads rows to 4 bytes: 1581 grey pixels take 1584 bytes, and without it
    // each row would be read shifted.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    // Only QR codes are wanted; a document may carry other barcodes, which would otherwise come
    // back as payloads.
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // Bounds the work and the result for a picture full of codes.
    hints.setMaxNumberOfSymbols(8);
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        // The bytes rather than the text, so that no character set is assumed here. They are
        // copied because they belong to result.
        const ZXing::ByteArray& bytes = result.bytes();
        found.append(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
#else
    Q_UNUSED(image);
#endif
    return found;
}

// Reads a picture from the device, refusing one with too many pixels before decoding it.
Scan scanPicture(QIODevice& device) {
    // The reader gets the size from the header, so the pixel limit is applied before memory for
    // the picture is taken.
    QImageReader reader(&device);
    // Applies the orientation stored in the file, as a phone photo often has.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The first words of this refusal matter: scanFile() and scanMimeData() recognise «Файл не» as
    // "not a picture" and react to it. The other refusals on this route must begin differently.
    if (!size.isValid() || !reader.canRead())
        return refused(u"Файл не является картинкой PNG, JPEG или BMP либо повреждён."_s);
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > maxPicturePixels)
        return refused(tooLarge(pixels));
    // A JPEG is scaled while it is decoded; another format after.
    if (pixels > searchedPixels) {
        // The same scale as in searchable(), which then normally has nothing left to shrink.
        const double scale = std::sqrt(double(searchedPixels) / double(pixels));
        reader.setScaledSize(
            QSize(qMax(1, int(size.width() * scale)), qMax(1, int(size.height() * scale))));
    }
    // This can still fail after a good header, for instance when the data is cut short.
    const QImage image = reader.read();
    if (image.isNull())
        return refused(u"Картинку не удалось прочитать: %1."_s.arg(readerFault(reader.error())));
    return scanImage(image);
}

#ifdef KVITOR_HAVE_POPPLER
// Swallows Poppler's messages about faulty files; the user gets the reasons from scanPdf()
// instead.
void quietPoppler(const QString&, const QVariant&) {}

Scan scanPdf(const QByteArray& bytes) {
    Poppler::setDebugErrorFunction(quietPoppler, QVariant());
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document)
        return refused(u"PDF-файл повреждён или не является PDF: его не удалось открыть."_s);
    if (document->isLocked())
        return refused(u"PDF-файл защищён паролем: его страницы не просматриваются."_s);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    const int pages = qMin(document->numPages(), maxPdfPages);
    QList<QByteArray> all;
    for (int number = 0; number < pages; ++number) {
        const std::unique_ptr<Poppler::Page> page = document->page(number);
        if (!page)
            continue;
        const QSizeF points = page->pageSizeF();
        const double longer = qMax(points.width(), points.height());
        // Written as a negation so that NaN is skipped too, not just zero, which would be divided
        // by below.
        if (!(longer > 0))
            continue;
        // Page sizes are in points, 72 to the inch. A4 is 842 points high, which would allow 154
        // dpi, so 150 applies; A3 with 1191 points gets about 109 dpi and comes out 1800 pixels
        // long.
        const double dpi = qMin(150.0, maxPageSide * 72.0 / longer);
        const QList<QByteArray> found = decode(page->renderToImage(dpi, dpi));
        all += found;
        // A payload starting with ST0001 ends the search early. The result still includes the
        // codes found on earlier pages and the others on this one.
        for (const QByteArray& payload : found) {
            if (payload.startsWith("ST0001"))
                return {all, {}};
        }
    }
    // Codes without that prefix count as a result as well; judging them is left to the caller.
    if (!all.isEmpty())
        return {all, {}};
    QString reason = u"В PDF-файле не найден код платежа (QR-код)"_s;
    if (document->numPages() > maxPdfPages)
        reason +=
            u": просмотрены первые %1 страниц из %2"_s.arg(maxPdfPages).arg(document->numPages());
    return refused(reason + u"."_s);
}
#endif

const QStringList encodedPictures{u"image/png"_s, u"image/jpeg"_s, u"image/bmp"_s};

// The first local file of whatever type; scanMimeData() needs it to name an unsuitable file in its
// refusal.
QString localFileOf(const QMimeData& data) {
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

} // namespace

bool readsCodes() {
#ifdef KVITOR_HAVE_ZXING
    return true;
#else
    return false;
#endif
}

bool readsPdf() {
#ifdef KVITOR_HAVE_POPPLER
    // Poppler only renders the pages; finding codes on them takes ZXing as well.
    return readsCodes();
#else
    return false;
#endif
}

bool isScannable(const QString& path) {
    // Only the last suffix counts, in any case: "a.pdf.PNG" is a picture. The file itself is not
    // touched.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf")
        return readsPdf();
    return suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg" || suffix == u"bmp";
}

Scan scanImage(const QImage& image) {
    if (!readsCodes())
        return refused(u"Эта сборка программы не читает коды платежа."_s);
    if (image.isNull())
        return refused(u"Картинка пуста."_s);
    // The picture is already in memory here, so the limit only bounds the cost of the search.
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels > maxPicturePixels)
        return refused(tooLarge(pixels));
    QList<QByteArray> found = decode(image);
    qCDebug(codescanLog, "%lld codes in a picture of %dx%d", qlonglong(found.size()), image.width(),
            image.height());
    if (found.isEmpty())
        return refused(noCodeInPicture);
    return {found, {}};
}

Scan scanFile(const QString& path) {
    if (!readsCodes())
        return refused(u"Эта сборка программы не читает коды платежа."_s);
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    // Refuses folders and missing paths alike.
    if (!QFileInfo(path).isFile())
        return refused(u"«%1» — не файл, его нельзя просмотреть."_s.arg(name));
    if (file.size() > maxFileBytes)
        return refused(
            u"Файл «%1» слишком велик (больше %2 МБ): он не просматривается."_s.arg(name).arg(
                maxFileBytes / (1024 * 1024)));
    if (!file.open(QIODevice::ReadOnly)) {
        // Taken at once, before another call can overwrite errno.
        const int code = errno;
        return refused(u"Файл «%1» не открывается: %2."_s.arg(
            name, describeFileFailure(fileFailureAt(file.fileName(), code, &file)).text()));
    }
    // Read at most one byte beyond the limit, in case the file grew meanwhile.
    QByteArray bytes = file.read(maxFileBytes + 1);
    file.close();
    if (bytes.size() > maxFileBytes)
        return refused(
            u"Файл «%1» слишком велик (больше %2 МБ): он не просматривается."_s.arg(name).arg(
                maxFileBytes / (1024 * 1024)));
    // The first 1024 bytes are searched, not just the start, because a PDF header may follow some
    // leading bytes.
    if (bytes.left(1024).contains("%PDF-")) {
#ifdef KVITOR_HAVE_POPPLER
        return scanPdf(bytes);
#else
        return refused(u"Эта сборка программы не читает PDF-файлы. Откройте документ, сделайте "
                       u"снимок экрана с кодом платежа и вставьте его (Ctrl+V)."_s);
#endif
    }
    // The buffer works on bytes without a copy, so bytes must outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Scan scan = scanPicture(buffer);
    // Replaces only the "not a picture" refusal with one that names the file; reasons such as a
    // missing code stay as they are.
    if (scan.payloads.isEmpty() && scan.reason.startsWith(u"Файл не"))
        scan.reason =
            u"Файл «%1» — не картинка PNG, JPEG или BMP и не PDF, либо он повреждён."_s.arg(name);
    return scan;
}

bool hasPicture(const QMimeData& data) {
    for (const QString& format : encodedPictures) {
        if (data.hasFormat(format))
            return true;
    }
    return data.hasImage();
}

// A local file of any type counts, so that scanMimeData() gets to explain why it cannot be used.
bool hasScannable(const QMimeData& data) {
    return !localFileOf(data).isEmpty() || hasPicture(data);
}

Scan scanMimeData(const QMimeData& data) {
    // The first scannable file settles the outcome: if it is refused, neither later files nor a
    // picture are tried.
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile() && isScannable(url.toLocalFile()))
            return scanFile(url.toLocalFile());
    }
    // The encoded picture first, so that its size is checked before it is decoded.
    for (const QString& format : encodedPictures) {
        if (!data.hasFormat(format))
            continue;
        QByteArray bytes = data.data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        Scan scan = scanPicture(buffer);
        // Moves on only when the data was not recognised as a picture; a picture that is too large
        // or has no code is the final answer.
        if (!scan.payloads.isEmpty() || !scan.reason.startsWith(u"Файл не"))
            return scan;
    }
    if (data.hasImage())
        return scanImage(qvariant_cast<QImage>(data.imageData()));
    if (const QString file = localFileOf(data); !file.isEmpty())
        return refused(u"Файл «%1» — не картинка PNG, JPEG или BMP%2."_s.arg(
            QFileInfo(file).fileName(), readsPdf() ? u" и не PDF"_s : QString()));
    return refused(u"В буфере обмена нет ни картинки, ни файла с кодом платежа."_s);
}

} // namespace kvitor::codescan
