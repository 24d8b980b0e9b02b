#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class QMimeData;

// Finding the QR codes in a picture, a picture file or a PDF, within fixed bounds of
// size and time whatever the input: a huge picture is refused before it is decoded, a
// large one is scaled down before it is searched, a PDF is read only up to a size and a
// number of pages and each page is rendered no larger than a fixed size.
namespace kvitor::codescan {

// A picture with more pixels than this is refused before it is decoded (a scan of an A4
// sheet at 600 dpi, 35 million, fits).
inline constexpr qint64 maxPicturePixels = 40'000'000;
// The file read, whether a picture or a PDF.
inline constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
// A larger picture is scaled down to this many pixels before it is searched.
inline constexpr qint64 searchedPixels = 4'000'000;
// The pages of a PDF searched, and the longer side of a rendered page, in pixels
// (an A4 page at 150 dpi is 1754 pixels high).
inline constexpr int maxPdfPages = 20;
inline constexpr int maxPageSide = 1800;

// The payloads found, as raw bytes, in the order found; when none is found, why, as a
// Russian sentence for the user (no code in the picture, a file that is no picture or
// PDF, too large, unreadable).
struct Scan {
    QList<QByteArray> payloads;
    QString reason;
};

// Whether this build reads QR codes at all, and whether it reads PDF files.
bool readsCodes();
bool readsPdf();

// Whether a dropped or pasted file is one to search, by its name: a PNG, JPEG or BMP
// picture, or a PDF where readsPdf().
bool isScannable(const QString& path);

// The codes of a picture already in memory.
Scan scanImage(const QImage& image);

// The codes of a picture file or a PDF (every page up to maxPdfPages, until a page holds
// a payment code). What the file is comes from its bytes, not its name.
Scan scanFile(const QString& path);

// The codes of a clipboard or drop: the first scannable local file among its URLs, else
// its picture. Nothing usable gives a reason.
Scan scanMimeData(const QMimeData& data);

// Whether the clipboard or drop carries a picture, encoded (PNG, JPEG, BMP) or decoded.
bool hasPicture(const QMimeData& data);

// Whether the clipboard or drop carries something scanMimeData() looks at: a local file
// or a picture.
bool hasScannable(const QMimeData& data);

} // namespace kvitor::codescan
