#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvitor::test {

// Whether zbarimg can be run here.
bool zbarInstalled();

// The data of every QR code zbarimg finds in the image, as raw bytes, in the order it
// reports them. An image without any QR code gives an empty list.
Result<QList<QByteArray>> decodeQrCodes(const QString& imagePath);

} // namespace kvitor::test
