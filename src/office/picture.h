#pragma once

#include <QByteArray>
#include <QString>

namespace kvitor {

// A picture to place into a document: a PNG image and the size it is printed at.
struct Picture {
    QByteArray png;
    double widthMm = 0;
    double heightMm = 0;
};

// A picture and the mark it goes to.
struct MarkedPicture {
    QString mark;
    Picture picture;
};

} // namespace kvitor
