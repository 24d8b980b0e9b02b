/*
 * Reads a ZIP archive from memory into a list of named parts, lets callers look up, replace, add
 * and remove parts, and writes the result as a new ZIP file. Next to the parts runs a parallel
 * list of indexes into the original archive, whose bytes are kept as well. An index of 0 or more
 * means the part is unchanged and can be copied from those bytes in its compressed form; -1 means
 * it has to be added from memory. Writing can also take one part as a series of pieces, streamed
 * to libzip without joining them first.
 */
#include "printing/ooxml/package.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <zip.h>

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

namespace {

// zlib's default level, as office applications write their parts: it takes a filled word
// copy about 40 % less time than libzip's default, the best compression, and gives a file
// about a tenth larger.
constexpr zip_uint32_t compressionLevel = 6;

// Parts shorter than this are stored: deflate saves a few hundred bytes on them, and
// setting it up for a part (its window and tables, about 256 KiB of fresh memory) costs
// about as much as compressing a page of text.
constexpr qsizetype kSmallestDeflated = 1024;

// Whether the part is stored uncompressed: a short one, or a picture compressed already
// (PNG, JPEG, GIF), which deflate would not make smaller.
bool storedUncompressed(const QByteArray& bytes) {
    // The size test comes first: 1023 bytes are stored whatever they hold, while 1024 bytes are
    // deflated unless they begin like one of the pictures.
    return bytes.size() < kSmallestDeflated || bytes.startsWith("\x89PNG\r\n\x1a\n") ||
           bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("GIF8");
}

// Copies the message into a QString, because libzip's text belongs to the error object. Callers
// therefore take the text before zip_error_fini().
QString zipErrorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// A libzip source that reads a part's pieces in order, as one stream.
class PiecesReader {
public:
    // Keeps a reference to the caller's vector, and the views in it own no bytes either. Both must
    // stay alive and unchanged until the archive is closed, since libzip reads the source only
    // then. The sizes are summed here so that a stat request can be answered before anything is
    // read.
    explicit PiecesReader(const std::vector<QByteArrayView>& pieces)
        : m_pieces(pieces) {
        zip_error_init(&m_error);
        for (const QByteArrayView piece : pieces)
            m_size += static_cast<zip_uint64_t>(piece.size());
    }
    ~PiecesReader() { zip_error_fini(&m_error); }
    PiecesReader(const PiecesReader&) = delete;
    PiecesReader& operator=(const PiecesReader&) = delete;

    // libzip calls a plain C function, so the object travels as the state pointer and comes back
    // here. The argument order changes on the way to handle().
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<PiecesReader*>(state)->handle(data, length, command);
    }

private:
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Opening rewinds to the first piece, so a source that is opened again delivers the
            // whole part from its start.
            m_piece = 0;
            m_offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* out = static_cast<char*>(data);
            zip_uint64_t written = 0;
            // Fills the buffer across piece borders. With pieces of 5 and 3 bytes and a length of
            // 6, the first read takes 5 and then 1, leaving m_piece at 1 and m_offset at 1. The
            // next read gives the remaining 2, and the one after gives 0, which libzip takes as
            // the end. An empty piece takes 0 bytes and is stepped over.
            while (written < length && m_piece < m_pieces.size()) {
                const QByteArrayView piece = m_pieces[m_piece];
                const auto left = static_cast<zip_uint64_t>(piece.size()) - m_offset;
                const zip_uint64_t taken = std::min(left, length - written);
                std::memcpy(out + written, piece.data() + m_offset, taken);
                written += taken;
                m_offset += taken;
                if (m_offset == static_cast<zip_uint64_t>(piece.size())) {
                    ++m_piece;
                    m_offset = 0;
                }
            }
            return static_cast<zip_int64_t>(written);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            // libzip gives the size of its buffer; one too small for the structure is refused
            // before anything is written into it.
            if (length < sizeof(zip_stat_t)) {
                zip_error_set(&m_error, ZIP_ER_INVAL, 0);
                return -1;
            }
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = m_size;
            stat->comp_size = m_size;
            // Describes the data as handed over, not as it will lie in the file: the pieces come
            // uncompressed, so both sizes are equal and libzip does any deflating itself.
            stat->comp_method = ZIP_CM_STORE;
            stat->encryption_method = ZIP_EM_NONE;
            stat->mtime = m_mtime;
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                          ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            // Hands over the error recorded by an earlier command that returned -1, so each
            // failing branch sets m_error first.
            return zip_error_to_data(&m_error, data, length);
        case ZIP_SOURCE_FREE:
            // libzip sends this when it drops its last reference to the source. The reader must
            // therefore live on the heap, and nothing may touch it afterwards.
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list ends with -1. Seeking is not offered, so libzip treats the source as one
            // that can only be read from front to back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    const std::vector<QByteArrayView>& m_pieces;
    zip_uint64_t m_size = 0;
    size_t m_piece = 0;
    zip_uint64_t m_offset = 0;
    time_t m_mtime = time(nullptr);
    zip_error_t m_error;
};

// A source for the pieces; null when libzip cannot make one.
zip_source_t* piecesSource(zip_t* archive, const std::vector<QByteArrayView>& pieces) {
    // Once the source exists it owns the reader and deletes it through ZIP_SOURCE_FREE. If none
    // was made, that command never comes, and the reader is deleted here.
    auto* reader = new PiecesReader(pieces);
    zip_source_t* source = zip_source_function(archive, &PiecesReader::callback, reader);
    if (!source)
        delete reader;
    return source;
}

} // namespace

bool looksLikeZip(const QByteArray& bytes) {
    // The first signature begins a local file header; the second is the end record, which comes
    // first only in an archive without entries.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

bool looksLikeCompoundFile(const QByteArray& bytes) {
    // Only the leading bytes are compared, so a match says nothing about the rest of the content.
    // Shorter input gives false.
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

Result<Package> Package::fromBytes(const QByteArray& bytes, const PackageLimits& limits) {
    if (bytes.size() > limits.maxArchiveBytes)
        return Error{u"файл больше %1 МБ"_s.arg(limits.maxArchiveBytes / (1024 * 1024))};

    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It is not copied either, so `bytes` must outlive
    // the archive, which is discarded before the function returns.
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return Error{text};
    }
    // On success the archive takes over the source and frees it with itself; on failure the source
    // still belongs to this function.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return Error{u"архив ZIP повреждён (%1)"_s.arg(text)};
    }
    zip_error_fini(&error);

    Package package;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // The count includes directory entries, which are skipped below but still use up the limit.
    if (count < 0 || count > limits.maxParts) {
        zip_discard(archive);
        return Error{u"в архиве слишком много частей"_s};
    }
    qint64 total = 0;
    package.m_parts.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            zip_discard(archive);
            return Error{u"не читается оглавление архива"_s};
        }
        std::string name = stat.name;
        // Directory entries become no part, so part numbers and archive indexes can differ: after
        // the entries "a/" and "a/b.xml", part 0 has the stored index 1.
        if (name.empty() || name.back() == '/')
            continue;
        const qint64 declared = (stat.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(stat.size) : 0;
        // Both limits are checked before memory is taken for the part. With 90 bytes read so far,
        // a declared 20 and a total limit of 100, the sum of 110 is refused.
        if (declared > limits.maxPartBytes || total + declared > limits.maxTotalBytes) {
            zip_discard(archive);
            return Error{u"часть «%1» слишком велика"_s.arg(QString::fromStdString(name))};
        }
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        if (!file) {
            // The message lives in the archive, so it is copied before the archive is discarded.
            const QString text = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return Error{
                u"не открывается часть «%1» (%2)"_s.arg(QString::fromStdString(name), text)};
        }
        // The declared size is not trusted: read at most one byte more than it, to see a lie.
        QByteArray content;
        content.resize(static_cast<qsizetype>(declared) + 1);
        qint64 got = 0;
        bool failed = false;
        // zip_fread may give fewer bytes than asked for, so reading goes on until the buffer is
        // full, the data ends or an error comes.
        while (got < content.size()) {
            const zip_int64_t n = zip_fread(file, content.data() + got,
                                            static_cast<zip_uint64_t>(content.size() - got));
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        zip_fclose(file);
        // A part declared as 500 bytes has a buffer of 501: reading 501 or 499 bytes both fail
        // here. An entry without a known size counts as 0 and passes only when it is empty.
        if (failed || got != declared) {
            zip_discard(archive);
            return Error{u"часть «%1» не распаковывается"_s.arg(QString::fromStdString(name))};
        }
        content.resize(static_cast<qsizetype>(got));
        total += got;
        // Parts compressed any other way are compressed anew, as office applications
        // read deflated and uncompressed parts only.
        const bool copyable =
            (stat.valid & ZIP_STAT_COMP_METHOD) &&
            (stat.comp_method == ZIP_CM_DEFLATE || stat.comp_method == ZIP_CM_STORE);
        package.m_parts.emplace_back(std::move(name), std::move(content));
        package.m_storedIndex.push_back(copyable ? i : -1);
    }
    zip_discard(archive);
    package.m_archive = bytes;
    return package;
}

bool Package::contains(const std::string& name) const {
    return part(name) != nullptr;
}

// The pointer leads into m_parts, so it must not be kept across setPart() or removePart(). Names
// are compared exactly, including case.
const QByteArray* Package::part(const std::string& name) const {
    for (const auto& [partName, bytes] : m_parts) {
        if (partName == name)
            return &bytes;
    }
    return nullptr;
}

bool Package::copiedAsStored(const std::string& name) const {
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].first == name)
            return m_storedIndex[i] >= 0;
    }
    return false;
}

void Package::setPart(const std::string& name, QByteArray bytes) {
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].first == name) {
            m_parts[i].second = std::move(bytes);
            // The compressed copy in the original archive no longer matches the new bytes; keeping
            // its index would make writeTo() write the old content.
            m_storedIndex[i] = -1;
            return;
        }
    }
    m_parts.emplace_back(name, std::move(bytes));
    m_storedIndex.push_back(-1);
}

void Package::removePart(const std::string& name) {
    // Goes backwards so that erasing an element does not shift those still to be visited. Both
    // lists lose the same position, which keeps them in step.
    for (size_t i = m_parts.size(); i-- > 0;) {
        if (m_parts[i].first == name) {
            m_parts.erase(m_parts.begin() + static_cast<std::ptrdiff_t>(i));
            m_storedIndex.erase(m_storedIndex.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

Status Package::writeTo(const QString& path, const Pieces* replaced) const {
    // The old file goes first, so that a failure further on does not leave an earlier document
    // there to be taken for the new one.
    QFile::remove(path);
    int code = 0;
    const QByteArray nativePath = QFile::encodeName(path);
    zip_t* archive = zip_open(nativePath.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return Error{u"Не удалось создать файл «%1»: %2."_s.arg(path, text)};
    }
    // The archive read stays open until the new one is written: its parts are copied
    // from it on closing.
    zip_t* original = nullptr;
    auto discardAll = [&] {
        zip_discard(archive);
        if (original)
            zip_discard(original);
    };
    // The original is opened again only if at least one part is still to be copied from it.
    if (std::any_of(m_storedIndex.begin(), m_storedIndex.end(), [](qint64 i) { return i >= 0; })) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(
            m_archive.constData(), static_cast<zip_uint64_t>(m_archive.size()), 0, &error);
        original = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        if (!original) {
            if (source)
                zip_source_free(source);
            const QString text = zipErrorText(&error);
            zip_error_fini(&error);
            discardAll();
            return Error{u"Не удалось записать файл «%1»: %2."_s.arg(path, text)};
        }
        zip_error_fini(&error);
    }
    for (size_t i = 0; i < m_parts.size(); ++i) {
        const auto& [name, bytes] = m_parts[i];
        // The pieces win over both the held bytes and the stored copy. They only replace a part
        // already in the list: a name found nowhere in it adds nothing.
        const bool inPieces = replaced && replaced->part == name;
        const qint64 stored = inPieces ? -1 : m_storedIndex[i];
        zip_source_t* source = nullptr;
        bool store = false;
        if (inPieces) {
            source = piecesSource(archive, replaced->pieces);
            qsizetype size = 0;
            for (const QByteArrayView piece : replaced->pieces)
                size += piece.size();
            // Only the total length decides here; the pieces are not looked at for picture
            // signatures.
            store = size < kSmallestDeflated;
        } else if (stored >= 0) {
            // start 0 and length -1: the whole part, copied without inflating it.
            source = zip_source_zip(archive, original, static_cast<zip_uint64_t>(stored), 0, 0, -1);
        } else {
            source = zip_source_buffer(archive, bytes.constData(),
                                       static_cast<zip_uint64_t>(bytes.size()), 0);
            store = storedUncompressed(bytes);
        }
        // A successful add passes the source to the archive. Without the overwrite flag, a name
        // already added makes it fail.
        const zip_int64_t added =
            source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (added < 0 ||
            (stored < 0 && zip_set_file_compression(archive, static_cast<zip_uint64_t>(added),
                                                    store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                    store ? 0 : compressionLevel) != 0)) {
            // Only a source the archive did not take is freed here; freeing one it owns would
            // release it twice.
            if (source && added < 0)
                zip_source_free(source);
            const QString text = QString::fromUtf8(zip_strerror(archive));
            discardAll();
            return Error{u"Не удалось записать файл «%1»: %2."_s.arg(path, text)};
        }
    }
    // The sources are read and the file is written here, so the parts, the pieces and the original
    // must all last until this call. A failed close leaves the archive open, which is why it is
    // still discarded.
    if (zip_close(archive) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(archive));
        discardAll();
        QFile::remove(path);
        return Error{u"Не удалось записать файл «%1»: %2."_s.arg(path, text)};
    }
    if (original)
        zip_discard(original);
    return {};
}

} // namespace kvitor::ooxml
