// Reads arbitrary bytes as a record file and checks that nothing is lost on the way
// back: decoding is lossless, every line splits and joins back to itself, and writing
// the lines gives a file that reads back as the same lines, or, for a line holding a
// lone CR or LF, a refusal with a message.
#include "records/cp1251.h"
#include "records/recordfile.h"
#include "records/recordline.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace kvitor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (cp1251::encode(cp1251::decode(bytes)) != bytes)
        std::abort();

    const QStringList lines = parseLines(bytes);
    for (const QString& line : lines) {
        const QStringList fields = splitFields(line);
        if (joinFields(fields) != line)
            std::abort();
        if (line.isEmpty() != fields.isEmpty())
            std::abort();
    }

    // A lone CR or LF stays inside its line when read, and such a line is refused on
    // writing, since it would come back as two; every other line is written losslessly.
    const bool strayBreak = std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(u'\r') || line.contains(u'\n');
    });
    const Result<QByteArray> written = serializeLines(lines);
    if (strayBreak) {
        if (written || written.error().isEmpty())
            std::abort();
        return 0;
    }
    if (!written)
        std::abort(); // every decoded character encodes again
    const QStringList reread = parseLines(written.value());
    if (lines.isEmpty() ? reread != QStringList{QString()} : reread != lines)
        std::abort();
    return 0;
}
