#include "ooxml/package.h"

#include "common/fileerror.h"
#include "office/logging.h"
#include "ooxml/deflate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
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

// Owners of libzip's objects: each frees its object unless it was handed on (release()).
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;
struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;
struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using PartFile = std::unique_ptr<zip_file_t, FileClose>;

class ZipError {
public:
    ZipError() { zip_error_init(&m_error); }
    explicit ZipError(int code) { zip_error_init_with_code(&m_error, code); }
    ~ZipError() { zip_error_fini(&m_error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
    zip_error_t* get() { return &m_error; }

private:
    zip_error_t m_error;
};

// libzip's failure in our own words, a sentence fragment; libzip's English text goes to
// the log only. A failure of the system names its cause as file operations do; one of
// the archive itself says what is wrong with it.
Reason zipCause(zip_error_t* error) {
    qCWarning(lcOffice).noquote() << "libzip:" << zip_error_strerror(error);
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return describeFileFailure({.systemError = zip_error_code_system(error)});
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY:
        return describeFileFailure({.systemError = ENOMEM});
    case ZIP_ER_NOZIP:
        return Reason(u"это не архив ZIP"_s);
    case ZIP_ER_INCONS:
        return Reason(u"оглавление архива не сходится с его содержимым"_s);
    case ZIP_ER_EOF:
        return Reason(u"архив обрывается раньше конца"_s);
    case ZIP_ER_CRC:
        return Reason(u"контрольная сумма не совпадает"_s);
    case ZIP_ER_COMPRESSED_DATA:
        return Reason(u"сжатые данные повреждены"_s);
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return Reason(u"архив сжат или зашифрован способом, который программа не читает"_s);
    case ZIP_ER_EXISTS:
        return describeFileFailure({.systemError = EEXIST});
    case ZIP_ER_NOENT:
        return describeFileFailure({.systemError = ENOENT});
    case ZIP_ER_RDONLY:
        return describeFileFailure({.readOnlyVolume = true});
    case ZIP_ER_WRITE:
    case ZIP_ER_SEEK:
    case ZIP_ER_CLOSE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
        return Reason(u"ошибка записи на диск"_s);
    case ZIP_ER_READ:
        return describeFileFailure({.kind = QFileDevice::ReadError});
    default:
        return Reason(u"внутренняя ошибка архиватора"_s);
    }
}

Reason zipCause(zip_t* archive) {
    return zipCause(zip_get_error(archive));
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

// A source for the deflated part; null when libzip cannot make one. The source owns the
// reader: libzip's free command deletes it.
Source deflatedSource(zip_t* archive, DeflatedPart part) {
    auto reader = std::make_unique<DeflatedReader>(std::move(part));
    Source source(zip_source_function(archive, &DeflatedReader::callback, reader.get()));
    if (source)
        (void)reader.release();
    return source;
}

// Reads the part `name` at `index`, which declares `declared` bytes, from an archive of
// `archiveBytes`. A deflated part is inflated by libdeflate, the others by libzip.
Reasoned<QByteArray> readPart(zip_t* archive, qint64 archiveBytes, zip_uint64_t index,
                              const zip_stat_t& stat, qint64 declared, const QString& name) {
    const bool deflated =
        (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_DEFLATE &&
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method == ZIP_EM_NONE &&
        (stat.valid & ZIP_STAT_COMP_SIZE) && (stat.valid & ZIP_STAT_CRC);
    PartFile file(zip_fopen_index(archive, index, deflated ? ZIP_FL_COMPRESSED : 0));
    if (!file)
        return Reason(u"не открывается часть «%1» (%2)"_s.arg(name, zipCause(archive).text()));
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
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + got,
                                        static_cast<zip_uint64_t>(bytes.size() - got));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    file.reset();
    const Reason broken(u"часть «%1» не распаковывается"_s.arg(name));
    if (failed || got != wanted)
        return broken;
    bytes.resize(static_cast<qsizetype>(got));
    if (!deflated)
        return bytes;
    Reasoned<QByteArray> content = inflateExactly(bytes, declared, stat.crc);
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

Reasoned<Package> Package::fromBytes(const QByteArray& bytes, const PackageLimits& limits) {
    if (bytes.size() > limits.maxArchiveBytes)
        return Reason(u"файл больше %1 МБ"_s.arg(limits.maxArchiveBytes / (1024 * 1024)));

    ZipError error;
    Source source(zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, error.get()));
    if (!source)
        return zipCause(error.get());
    const Archive archive(
        zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, error.get()));
    if (!archive)
        return Reason(u"архив ZIP повреждён (%1)"_s.arg(zipCause(error.get()).text()));
    (void)source.release(); // the archive owns it now

    Package package;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > limits.maxParts)
        return Reason(u"в архиве слишком много частей"_s);
    qint64 total = 0;
    package.m_parts.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return Reason(u"не читается оглавление архива"_s);
        std::string name = stat.name;
        if (name.empty() || name.back() == '/')
            continue;
        const qint64 declared = (stat.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(stat.size) : 0;
        if (declared > limits.maxPartBytes || total + declared > limits.maxTotalBytes)
            return Reason(u"часть «%1» слишком велика"_s.arg(QString::fromStdString(name)));
        Reasoned<QByteArray> content = readPart(archive.get(), bytes.size(), index, stat, declared,
                                                QString::fromStdString(name));
        if (!content.ok())
            return content.error();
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

Status Package::writeTo(const QString& path) const {
    const QString shown = QDir::toNativeSeparators(path);
    auto failed = [&](const QString& verb, const Reason& cause) {
        qCWarning(lcOffice).noquote() << "package" << shown << "not written:" << cause.text();
        return Error{u"Не удалось %1 файл «%2»: %3."_s.arg(verb, shown, cause.text())};
    };
    QFile::remove(path);
    // The archive read stays open until the new one is written, as the parts copied from
    // it are read on closing: it is declared first, to be discarded last.
    Archive original;
    if (std::any_of(m_storedIndex.begin(), m_storedIndex.end(), [](qint64 i) { return i >= 0; })) {
        ZipError error;
        Source source(zip_source_buffer_create(
            m_archive.constData(), static_cast<zip_uint64_t>(m_archive.size()), 0, error.get()));
        if (source)
            original.reset(zip_open_from_source(source.get(), ZIP_RDONLY, error.get()));
        if (!original)
            return failed(u"записать"_s, zipCause(error.get()));
        (void)source.release(); // the archive owns it now
    }
    int code = 0;
    const QByteArray nativePath = QFile::encodeName(path);
    Archive archive(zip_open(nativePath.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        ZipError error(code);
        const Reason cause = zipCause(error.get());
        // libzip tells a folder in the file's place only as an unsupported operation.
        return failed(u"создать"_s,
                      QFileInfo(path).isDir() ? describeFileFailure({.isDirectory = true}) : cause);
    }
    for (size_t i = 0; i < m_parts.size(); ++i) {
        const auto& [name, bytes] = m_parts[i];
        const qint64 stored = m_storedIndex[i];
        Source source;
        bool store = false;
        if (stored >= 0) {
            // start 0 and length -1: the whole part, copied without inflating it.
            source.reset(zip_source_zip(archive.get(), original.get(),
                                        static_cast<zip_uint64_t>(stored), 0, 0, -1));
        } else {
            // A short part or a picture is stored uncompressed.
            store = bytes.size() < smallestDeflated || compressedPicture(bytes);
            if (store) {
                source.reset(zip_source_buffer(archive.get(), bytes.constData(),
                                               static_cast<zip_uint64_t>(bytes.size()), 0));
            } else {
                Reasoned<DeflatedPart> deflated = deflatePart(bytes);
                if (!deflated.ok())
                    return failed(u"записать"_s, deflated.error());
                source = deflatedSource(archive.get(), std::move(deflated).value());
            }
        }
        if (!source)
            return failed(u"записать"_s, zipCause(archive.get()));
        const zip_int64_t added =
            zip_file_add(archive.get(), name.c_str(), source.get(), ZIP_FL_ENC_UTF_8);
        if (added < 0)
            return failed(u"записать"_s, zipCause(archive.get()));
        (void)source.release(); // the archive owns it now
        if (store && zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(added),
                                              ZIP_CM_STORE, 0) != 0)
            return failed(u"записать"_s, zipCause(archive.get()));
    }
    if (zip_close(archive.get()) != 0) {
        const Error error = failed(u"записать"_s, zipCause(archive.get()));
        archive.reset();
        QFile::remove(path);
        return error;
    }
    (void)archive.release(); // closed and freed by zip_close()
    return {};
}

} // namespace kvitor::ooxml
