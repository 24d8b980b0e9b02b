#include "ooxml/deflate.h"

#include <libdeflate.h>
#include <memory>
#include <mutex>

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

namespace {

// The fastest level: a filled copy is read once, by the office that prints it, and lives
// seconds. On the word template's filled main text (272 KB) it takes half the time of
// level 6 for a stream of 9.9 KB instead of 6.8 KB.
constexpr int compressionLevel = 1;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// One compressor is kept for the process between parts: a new one's tables (a few hundred
// KiB) are fresh memory, whose page faults cost a filled word copy about a tenth of its
// time. A part compressed while another thread holds it gets a compressor of its own.
std::mutex keptMutex;
Compressor kept;

class KeptCompressor {
public:
    KeptCompressor() {
        {
            const std::lock_guard lock(keptMutex);
            m_compressor = std::move(kept);
        }
        if (!m_compressor)
            m_compressor.reset(libdeflate_alloc_compressor(compressionLevel));
    }
    ~KeptCompressor() {
        const std::lock_guard lock(keptMutex);
        if (!kept)
            kept = std::move(m_compressor);
    }
    KeptCompressor(const KeptCompressor&) = delete;
    KeptCompressor& operator=(const KeptCompressor&) = delete;

    explicit operator bool() const { return m_compressor != nullptr; }
    libdeflate_compressor* get() const { return m_compressor.get(); }

private:
    Compressor m_compressor;
};

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

} // namespace

Reasoned<DeflatedPart> deflatePart(QByteArrayView input) {
    KeptCompressor compressor;
    if (!compressor)
        return Reason(u"не хватает памяти для сжатия части"_s);
    const auto length = static_cast<size_t>(input.size());
    DeflatedPart part;
    part.stream.resize(
        static_cast<qsizetype>(libdeflate_deflate_compress_bound(compressor.get(), length)));
    // The bound is the longest stream the input can give: compressing into it cannot fail.
    const size_t written =
        libdeflate_deflate_compress(compressor.get(), input.data(), length, part.stream.data(),
                                    static_cast<size_t>(part.stream.size()));
    if (written == 0 && length > 0)
        return Reason(u"часть не сжимается"_s);
    part.stream.resize(static_cast<qsizetype>(written));
    part.crc = libdeflate_crc32(0, input.data(), length);
    part.size = input.size();
    return part;
}

Reasoned<QByteArray> inflateExactly(QByteArrayView stream, qint64 size, quint32 crc) {
    const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor)
        return Reason(u"не хватает памяти для распаковки"_s);
    QByteArray content;
    content.resize(static_cast<qsizetype>(size));
    size_t used = 0;
    size_t got = 0;
    // Into exactly `size` bytes: a stream that holds more stops at the end of the buffer
    // instead of filling memory.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor.get(), stream.data(), static_cast<size_t>(stream.size()), content.data(),
        static_cast<size_t>(size), &used, &got);
    if (result != LIBDEFLATE_SUCCESS || got != static_cast<size_t>(size))
        return Reason(u"сжатые данные повреждены"_s);
    if (libdeflate_crc32(0, content.constData(), static_cast<size_t>(size)) != crc)
        return Reason(u"контрольная сумма не совпадает"_s);
    return content;
}

} // namespace kvitor::ooxml
