#pragma once

#include "common/reason.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kvitor::ooxml {

// A part as a ZIP entry stores it when deflated: the raw deflate stream, with the CRC-32
// and the length of the bytes it holds.
struct DeflatedPart {
    QByteArray stream;
    quint32 crc = 0;
    qint64 size = 0;
};

// Compresses a part at libdeflate's fastest level, which takes about half the time
// zlib's default level takes with libdeflate on our templates' text, for a stream half as
// long again. Fails, with the reason, only when memory runs out.
Reasoned<DeflatedPart> deflatePart(QByteArrayView input);

// Inflates a raw deflate stream that must hold exactly `size` bytes whose CRC-32 is `crc`.
// Fails, with the reason, on a damaged stream, another length or another CRC.
Reasoned<QByteArray> inflateExactly(QByteArrayView stream, qint64 size, quint32 crc);

} // namespace kvitor::ooxml
