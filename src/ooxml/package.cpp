#include "ooxml/package.h"

#include "ooxml/deflate.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <zip.h>

namespace kvitor::ooxml {

using namespace Qt::Literals::StringLiterals;

namespace {

// Parts shorter than this are stored: deflate saves a few hundred bytes on them, and
// setting it up for a part (its window and tables, a few hundred KiB of fresh memory)
// costs about as much as compressing a page of text.
constexpr qsizetype smallestDeflated = 1024;

// Whether a part starting with these bytes is a picture compressed already (PNG, JPEG,
// GIF), which deflate would not make smaller.
bool compressedPicture(QByteArrayView start) {
    return start.startsWith("\x89PNG\r\n\x1a\n") || start.startsWith("\xFF\xD8\xFF") ||
           start.startsWith("GIF8");
}

QString zipErrorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// A libzip source that hands over a part deflated already, with its CRC-32 and length, so
// that libzip copies the stream as it is instead of compressing the part itself.
class DeflatedReader {
public:
    explicit DeflatedReader(DeflatedPart part)
        : m_part(std::move(part)) {
        zip_error_init(&m_error);
    }
    ~DeflatedReader() { zip_error_fini(&m_error); }
    DeflatedReader(const DeflatedReader&) = delete;
    DeflatedReader& operator=(const DeflatedReader&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<DeflatedReader*>(state)->handle(data, length, command);
    }

private:
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            m_offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const auto left = static_cast<zip_uint64_t>(m_part.stream.size()) - m_offset;
            const zip_uint64_t taken = std::min(left, length);
            std::memcpy(data, m_part.stream.constData() + m_offset, taken);
            m_offset += taken;
            return static_cast<zip_int64_t>(taken);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) {
                zip_error_set(&m_error, ZIP_ER_INVAL, 0);
                return -1;
            }
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = static_cast<zip_uint64_t>(m_part.size);
            stat->comp_size = static_cast<zip_uint64_t>(m_part.stream.size());
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = m_part.crc;
            stat->encryption_method = ZIP_EM_NONE;
            stat->mtime = m_mtime;
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                          ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, length);
        case ZIP_SOURCE_FREE:
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    DeflatedPart m_part;
    zip_uint64_t m_offset = 0;
    time_t m_mtime = time(nullptr);
    zip_error_t m_error;
};

// A source for the deflated part; null when libzip cannot make one.
zip_source_t* deflatedSource(zip_t* archive, DeflatedPart part) {
    auto* reader = new DeflatedReader(std::move(part));
    zip_source_t* source = zip_source_function(archive, &DeflatedReader::callback, reader);
    if (!source)
        delete reader;
    return source;
}

// Reads the part `name` at `index`, which declares `declared` bytes, from an archive of
// `archiveBytes`; a failure is a sentence fragment. A deflated part is inflated by
// libdeflate, the others by libzip.
Result<QByteArray> readPart(zip_t* archive, qint64 archiveBytes, zip_uint64_t index,
                            const zip_stat_t& stat, qint64 declared, const QString& name) {
    const bool deflated =
        (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_DEFLATE &&
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method == ZIP_EM_NONE &&
        (stat.valid & ZIP_STAT_COMP_SIZE) && (stat.valid & ZIP_STAT_CRC);
    zip_file_t* file = zip_fopen_index(archive, index, deflated ? ZIP_FL_COMPRESSED : 0);
    if (!file)
        return Error{u"не открывается часть «%1» (%2)"_s.arg(
            name, QString::fromUtf8(zip_strerror(archive)))};
    // The declared sizes are not trusted: read at most one byte more than declared (a
    // deflated stream: than the archive holds), to see a lie; a deflated stream is inflated
    // into exactly the size declared.
    const qint64 wanted =
        deflated ? std::min(static_cast<qint64>(stat.comp_size), archiveBytes) : declared;
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(wanted) + 1);
    qint64 got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const zip_int64_t n =
            zip_fread(file, bytes.data() + got, static_cast<zip_uint64_t>(bytes.size() - got));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    zip_fclose(file);
    const Error broken{u"часть «%1» не распаковывается"_s.arg(name)};
    if (failed || got != wanted)
        return broken;
    bytes.resize(static_cast<qsizetype>(got));
    if (!deflated)
        return bytes;
    Result<QByteArray> content = inflateExactly(bytes, declared, stat.crc);
    if (!content.ok())
        return broken;
    return content;
}

} // namespace

bool looksLikeZip(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

bool looksLikeCompoundFile(const QByteArray& bytes) {
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

Result<Package> Package::fromBytes(const QByteArray& bytes, const PackageLimits& limits) {
    if (bytes.size() > limits.maxArchiveBytes)
        return Error{u"файл больше %1 МБ"_s.arg(limits.maxArchiveBytes / (1024 * 1024))};

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return Error{text};
    }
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
        if (name.empty() || name.back() == '/')
            continue;
        const qint64 declared = (stat.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(stat.size) : 0;
        if (declared > limits.maxPartBytes || total + declared > limits.maxTotalBytes) {
            zip_discard(archive);
            return Error{u"часть «%1» слишком велика"_s.arg(QString::fromStdString(name))};
        }
        Result<QByteArray> content =
            readPart(archive, bytes.size(), index, stat, declared, QString::fromStdString(name));
        if (!content.ok()) {
            zip_discard(archive);
            return Error{content.error()};
        }
        const qint64 got = content->size();
        total += got;
        // Parts compressed any other way are compressed anew, as office applications
        // read deflated and uncompressed parts only.
        const bool copyable =
            (stat.valid & ZIP_STAT_COMP_METHOD) &&
            (stat.comp_method == ZIP_CM_DEFLATE || stat.comp_method == ZIP_CM_STORE);
        package.m_parts.emplace_back(std::move(name), std::move(content).value());
        package.m_storedIndex.push_back(copyable ? i : -1);
    }
    zip_discard(archive);
    package.m_archive = bytes;
    return package;
}

bool Package::contains(const std::string& name) const {
    return part(name) != nullptr;
}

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
            m_storedIndex[i] = -1;
            return;
        }
    }
    m_parts.emplace_back(name, std::move(bytes));
    m_storedIndex.push_back(-1);
}

void Package::removePart(const std::string& name) {
    for (size_t i = m_parts.size(); i-- > 0;) {
        if (m_parts[i].first == name) {
            m_parts.erase(m_parts.begin() + static_cast<std::ptrdiff_t>(i));
            m_storedIndex.erase(m_storedIndex.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

Status Package::writeTo(const QString& path, const Pieces* replaced) const {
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
    // Parts written anew and stored uncompressed: libzip reads them on closing.
    std::vector<QByteArray> storedAnew;
    storedAnew.reserve(m_parts.size());
    for (size_t i = 0; i < m_parts.size(); ++i) {
        const auto& [name, bytes] = m_parts[i];
        const bool inPieces = replaced && replaced->part == name;
        const qint64 stored = inPieces ? -1 : m_storedIndex[i];
        zip_source_t* source = nullptr;
        bool store = false;
        if (stored >= 0) {
            // start 0 and length -1: the whole part, copied without inflating it.
            source = zip_source_zip(archive, original, static_cast<zip_uint64_t>(stored), 0, 0, -1);
        } else {
            const std::vector<QByteArrayView> pieces =
                inPieces ? replaced->pieces : std::vector<QByteArrayView>{bytes};
            qsizetype size = 0;
            for (const QByteArrayView piece : pieces)
                size += piece.size();
            // A short part or a picture is stored uncompressed.
            store = size < smallestDeflated || compressedPicture(pieces.front());
            if (store) {
                // A whole part is shared, not copied; pieces are put together.
                QByteArray& held = storedAnew.emplace_back(inPieces ? QByteArray() : bytes);
                if (inPieces) {
                    for (const QByteArrayView piece : pieces)
                        held.append(piece);
                }
                source = zip_source_buffer(archive, held.constData(),
                                           static_cast<zip_uint64_t>(held.size()), 0);
            } else {
                Result<DeflatedPart> deflated = deflatePieces(pieces);
                if (!deflated.ok()) {
                    discardAll();
                    return Error{
                        u"Не удалось записать файл «%1»: %2."_s.arg(path, deflated.error())};
                }
                source = deflatedSource(archive, std::move(deflated).value());
            }
        }
        const zip_int64_t added =
            source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (added < 0 ||
            (store && zip_set_file_compression(archive, static_cast<zip_uint64_t>(added),
                                               ZIP_CM_STORE, 0) != 0)) {
            if (source && added < 0)
                zip_source_free(source);
            const QString text = QString::fromUtf8(zip_strerror(archive));
            discardAll();
            return Error{u"Не удалось записать файл «%1»: %2."_s.arg(path, text)};
        }
    }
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
