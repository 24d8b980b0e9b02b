// The key of a new directory record from any last line: either a refusal with a
// message, or a key in range that is one more than the last key.
#include "records/cp1251.h"
#include "records/directoryrecords.h"
#include "records/recordline.h"

#include <cstdint>
#include <cstdlib>

using namespace kvitor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString line =
        cp1251::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const Result<int> key = nextKey(line);
    if (!key) {
        if (key.error().isEmpty())
            std::abort();
        return 0;
    }
    if (*key < 1 || *key > maxKey)
        std::abort();
    const QStringList fields = splitFields(line);
    if (fields.isEmpty() ? *key != 1 : parseKey(fields.first()) != *key - 1)
        std::abort();
    return 0;
}
