#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace kvitor::ooxml {

// A part as a ZIP entry stores it when deflated: the raw deflate stream, with the CRC-32
// and the length of the bytes it holds.
struct DeflatedPart {
    QByteArray stream;
    quint32 crc = 0;
    qint64 size = 0;
};

// Compresses the pieces, in order, as one part, at the level office applications write
// theirs. libdeflate does it in about 55 % of the time zlib takes at the same level on our
// templates' text, for a stream a few per cent longer. Fails, with a sentence fragment,
// only when memory runs out.
Result<DeflatedPart> deflatePieces(const std::vector<QByteArrayView>& pieces);

// Inflates a raw deflate stream that must hold exactly `size` bytes whose CRC-32 is `crc`.
// Fails, with a sentence fragment, on a damaged stream, another length or another CRC.
Result<QByteArray> inflateExactly(QByteArrayView stream, qint64 size, quint32 crc);

} // namespace kvitor::ooxml
