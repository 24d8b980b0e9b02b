#pragma once

// Pictures of payment codes made with our own QR writer, for the tests and benchmarks
// of reading them: a screenshot of a notice, a photographed-looking code, a PDF.
// Header-only: the program that includes it links kvitor_qr and QtGui.

#include "qr/qrsymbol.h"

#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QString>

#include <optional>

namespace kvitor::test {

// The symbol of the bytes drawn with its quiet zone, `module` pixels to a module.
inline QImage symbolImage(const QByteArray& bytes, int module) {
    const std::optional<qr::Symbol> symbol = qr::encodeSymbol(bytes);
    if (!symbol)
        return {};
    const int side = (symbol->size + 2 * qr::quietZoneModules) * module;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < symbol->size; ++y) {
        for (int x = 0; x < symbol->size; ++x) {
            if (symbol->dark[std::size_t(y * symbol->size + x)])
                painter.fillRect((x + qr::quietZoneModules) * module,
                                 (y + qr::quietZoneModules) * module, module, module, Qt::black);
        }
    }
    return image;
}

// A screenshot of a notice: text, rules and the code in the lower right, 1920 × 1080.
inline QImage screenshot(const QByteArray& bytes) {
    QImage shot(1920, 1080, QImage::Format_RGB32);
    shot.fill(QColor(238, 238, 238));
    QPainter painter(&shot);
    painter.fillRect(360, 40, 1200, 1000, Qt::white);
    painter.setPen(Qt::black);
    for (int line = 0; line < 20; ++line)
        painter.drawText(400, 100 + line * 40,
                         QStringLiteral("Налоговое уведомление № 12345678 — строка %1").arg(line));
    if (!bytes.isEmpty())
        painter.drawImage(1180, 640, symbolImage(bytes, 3));
    return shot;
}

// The screenshot as a phone would see it: scaled, turned, with noise.
inline QImage photographed(const QByteArray& bytes) {
    QImage shot = symbolImage(bytes, 4);
    QImage turned = shot.scaled(shot.width() * 13 / 10, shot.height() * 13 / 10,
                                Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .transformed(QTransform().rotate(11), Qt::SmoothTransformation);
    QImage photo(turned.width() + 200, turned.height() + 160, QImage::Format_RGB32);
    photo.fill(QColor(200, 196, 188));
    QPainter painter(&photo);
    painter.drawImage(100, 80, turned);
    painter.end();
    QRandomGenerator noise(27);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int shift = int(noise.bounded(61)) - 30;
            const auto add = [shift](int c) { return qBound(0, c + shift, 255); };
            row[x] = qRgb(add(qRed(row[x])), add(qGreen(row[x])), add(qBlue(row[x])));
        }
    }
    return photo;
}

// A PDF of two A4 pages, the code on the second at 0.5 mm a module.
inline void writePdf(const QString& path, const QByteArray& bytes) {
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    QPainter painter(&pdf);
    painter.drawText(200, 200, QStringLiteral("Налоговое уведомление, страница 1"));
    pdf.newPage();
    painter.drawText(200, 200, QStringLiteral("Страница 2"));
    const QImage code = symbolImage(bytes, 6); // 6 dots at 300 dpi: 0.5 mm
    painter.drawImage(1400, 2400, code);
}

} // namespace kvitor::test
