#include "ooxml/package.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zip.h>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;
using kvitor::ooxml::Package;

namespace {

struct Entry {
    std::string name;
    QByteArray bytes;
    zip_int32_t method = ZIP_CM_DEFLATE;
    zip_uint32_t level = 0;
};

// An archive whose entries are compressed as each says.
QByteArray makeArchive(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // zip_open_from_source takes over the caller's reference and zip_close drops it; this extra
    // one keeps the buffer alive so that the finished archive can be read out of it below.
    zip_source_keep(buffer);
    for (const Entry& entry : entries) {
        // The last argument of 0 leaves the bytes owned by the entry, and libzip reads them in
        // zip_close, so the entries have to outlive that call.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.constData(),
                                                 static_cast<zip_uint64_t>(entry.bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, 0);
        EXPECT_GE(index, 0);
        EXPECT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.method,
                                           entry.level),
                  0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    QByteArray out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(static_cast<qsizetype>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(out.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// What an archive holds of one entry: its compression method, its bytes as stored and
// inflated; a method of -1 when it lacks the entry.
struct Stored {
    int method = -1;
    QByteArray raw;
    QByteArray content;
};

// With ZIP_FL_COMPRESSED libzip hands out the bytes as they lie in the archive, otherwise the
// inflated ones. The size has to be the matching one of the two, since a short read fails the
// expectation.
QByteArray readEntry(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_uint64_t size) {
    QByteArray out(static_cast<qsizetype>(size), '\0');
    zip_file_t* file = zip_fopen_index(archive, index, flags);
    EXPECT_NE(file, nullptr);
    if (!file)
        return {};
    EXPECT_EQ(zip_fread(file, out.data(), size), static_cast<zip_int64_t>(size));
    zip_fclose(file);
    return out;
}

Stored storedIn(const QByteArray& bytes, const std::string& name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory while
    // opening, so a copy whose headers disagree gives no archive and fails here.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    EXPECT_NE(archive, nullptr);
    Stored out;
    zip_stat_t stat;
    if (!archive)
        return out;
    if (zip_stat(archive, name.c_str(), 0, &stat) == 0) {
        out.method = stat.comp_method;
        out.raw = readEntry(archive, stat.index, ZIP_FL_COMPRESSED, stat.comp_size);
        out.content = readEntry(archive, stat.index, 0, stat.size);
    }
    zip_discard(archive);
    return out;
}

std::vector<std::string> namesIn(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    std::vector<std::string> out;
    // Index order is the order of the central directory, which is what the test of part order
    // compares. A null archive ends the loop at once and gives no names.
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i)
        out.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    if (archive)
        zip_discard(archive);
    return out;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that deflate does not make shorter.
QByteArray noiseBytes(qsizetype size) {
    QByteArray noise(size, '\0');
    quint32 seed = 12345;
    for (char& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    return noise;
}

// Builds rows that compress well and have known content: row 200 holds 1400 % 1000 = 400. The same
// count gives the same bytes each time, so results can be compared with it.
QByteArray repetitiveText(int lines) {
    QByteArray out;
    for (int i = 0; i < lines; ++i)
        out += "<row r=\"" + QByteArray::number(i) + "\"><c><v>" +
               QByteArray::number(i * 7 % 1000) + "</v></c></row>";
    return out;
}

// The parts left alone are copied byte for byte as the template stores them; those
// replaced or added are compressed anew; the order and the removals are kept.
TEST(PackageWrite, copiesUnchangedPartsAsStoredAndCompressesTheChangedOnes) {
    const QByteArray text = repetitiveText(3000);
    // Level 1 stores the text differently from libzip's default level, so a part that was
    // compressed again would not match the template's bytes.
    const QByteArray archive = makeArchive({{"a.xml", text, ZIP_CM_DEFLATE, 1},
                                            {"stored.png", "\x89PNG not compressed", ZIP_CM_STORE},
                                            {"changed.xml", text, ZIP_CM_DEFLATE, 1},
                                            {"removed.xml", "<r/>"},
                                            {"z.xml", "<z/>"}});
    kvitor::Reasoned<Package> package = Package::fromBytes(archive);
    ASSERT_TRUE(package.ok()) << package.error().text().toStdString();
    const QByteArray changed = text + "<more/>";
    package.value().setPart("changed.xml", changed);
    package.value().setPart("added.xml", text);
    package.value().removePart("removed.xml");
    EXPECT_TRUE(package->copiedAsStored("a.xml"));
    EXPECT_TRUE(package->copiedAsStored("stored.png"));
    EXPECT_FALSE(package->copiedAsStored("changed.xml"));
    EXPECT_FALSE(package->copiedAsStored("added.xml"));
    EXPECT_FALSE(package->copiedAsStored("removed.xml"));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"copy.docx"_s);
    ASSERT_TRUE(package->writeTo(path).ok());
    const QByteArray written = fileBytes(path);

    EXPECT_EQ(namesIn(written), (std::vector<std::string>{"a.xml", "stored.png", "changed.xml",
                                                          "z.xml", "added.xml"}));
    for (const std::string name : {"a.xml", "stored.png", "z.xml"}) {
        const Stored before = storedIn(archive, name);
        const Stored after = storedIn(written, name);
        EXPECT_EQ(after.method, before.method) << name;
        EXPECT_EQ(after.raw, before.raw) << name;
        EXPECT_EQ(after.content, before.content) << name;
    }
    const Stored rewritten = storedIn(written, "changed.xml");
    EXPECT_EQ(rewritten.method, ZIP_CM_DEFLATE);
    EXPECT_EQ(rewritten.content, changed);
    EXPECT_NE(rewritten.raw, storedIn(archive, "changed.xml").raw);
    const Stored added = storedIn(written, "added.xml");
    EXPECT_EQ(added.method, ZIP_CM_DEFLATE);
    EXPECT_EQ(added.content, text);
    EXPECT_NE(added.raw, storedIn(archive, "a.xml").raw);

    // The package read back from its own copy copies as stored again.
    kvitor::Reasoned<Package> again = Package::fromBytes(written);
    ASSERT_TRUE(again.ok()) << again.error().text().toStdString();
    EXPECT_TRUE(again->copiedAsStored("changed.xml"));
    const QString second = dir.filePath(u"second.docx"_s);
    ASSERT_TRUE(again->writeTo(second).ok());
    EXPECT_EQ(storedIn(fileBytes(second), "changed.xml").raw, rewritten.raw);
}

// A part compressed in a way office applications may not read is deflated in the copy.
TEST(PackageWrite, deflatesPartsCompressedOtherwise) {
    if (!zip_compression_method_supported(ZIP_CM_BZIP2, 1))
        GTEST_SKIP() << "libzip without bzip2";
    const QByteArray text = repetitiveText(200);
    const QByteArray archive = makeArchive({{"a.xml", text, ZIP_CM_BZIP2}});
    ASSERT_EQ(storedIn(archive, "a.xml").method, ZIP_CM_BZIP2);
    kvitor::Reasoned<Package> package = Package::fromBytes(archive);
    ASSERT_TRUE(package.ok()) << package.error().text().toStdString();
    EXPECT_FALSE(package->copiedAsStored("a.xml"));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"copy.xlsx"_s);
    ASSERT_TRUE(package->writeTo(path).ok());
    const Stored after = storedIn(fileBytes(path), "a.xml");
    EXPECT_EQ(after.method, ZIP_CM_DEFLATE);
    EXPECT_EQ(after.content, text);
}

// A package that was never read from an archive has nothing to copy.
TEST(PackageWrite, writesAPackageBuiltInMemory) {
    Package package;
    package.setPart("a.xml", "<a/>");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"new.xlsx"_s);
    ASSERT_TRUE(package.writeTo(path).ok());
    EXPECT_EQ(storedIn(fileBytes(path), "a.xml").content, QByteArray("<a/>"));
}

// Parts written anew are read back by libzip, which inflates them with
// zlib and checks their CRC-32: short ones and pictures stored, the rest deflated.
TEST(PackageWrite, partsWrittenAnewReadBackWithTheirCrc) {
    const QByteArray noise = noiseBytes(100000);
    const QByteArray text = repetitiveText(40000);
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
        int method;
    };
    const std::vector<Case> cases = {
        {"empty.xml", {QByteArray()}, ZIP_CM_STORE},
        {"short.xml", {QByteArray(1023, 'a')}, ZIP_CM_STORE},
        {"least deflated.xml", {QByteArray(1024, 'a')}, ZIP_CM_DEFLATE},
        {"noise.bin", {noise}, ZIP_CM_DEFLATE},
        {"picture.png", {QByteArray("\x89PNG\r\n\x1a\n") + noise}, ZIP_CM_STORE},
        {"long text.xml", {text}, ZIP_CM_DEFLATE},
        {"text and markup.xml", {"<a>", QByteArray(), text.left(5000), "</a>"}, ZIP_CM_DEFLATE},
        {"short text and markup.xml", {"<a>", QByteArray(500, 'b'), "</a>"}, ZIP_CM_STORE},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        Package package;
        package.setPart("placeholder", "<x/>");
        QByteArray whole;
        for (const QByteArray& piece : c.pieces)
            whole += piece;
        package.setPart(c.name, whole);
        const QString path = dir.filePath(QString::fromUtf8(c.name) + u".zip"_s);
        ASSERT_TRUE(package.writeTo(path).ok()) << c.name;
        const Stored part = storedIn(fileBytes(path), c.name);
        EXPECT_EQ(part.method, c.method) << c.name;
        EXPECT_EQ(part.content, whole) << c.name;
    }
}

// A deflated part is inflated into exactly the size it declares and checked against its
// CRC-32: a part whose headers are changed alike, as a damaged copy may have them, is
// refused naming it.
TEST(PackageRead, refusesADeflatedPartThatIsNotWhatItsHeadersSay) {
    const QByteArray text = repetitiveText(2000);
    const QByteArray archive = makeArchive({{"a.xml", "<a/>"}, {"b.xml", text}});
    ASSERT_EQ(storedIn(archive, "b.xml").method, ZIP_CM_DEFLATE);
    // Offsets in the local header and the central directory entry of b.xml.
    const qsizetype local = archive.indexOf("PK\x03\x04", archive.indexOf("b.xml") - 40);
    const qsizetype central = archive.lastIndexOf("PK\x01\x02");
    ASSERT_GT(local, 0);
    ASSERT_GT(central, local);
    auto changed = [&](qsizetype localOffset, qsizetype centralOffset, quint32 delta) {
        QByteArray out = archive;
        for (const qsizetype at : {local + localOffset, central + centralOffset}) {
            quint32 value = 0;
            std::memcpy(&value, out.constData() + at, 4);
            value += delta;
            std::memcpy(out.data() + at, &value, 4);
        }
        return out;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"another CRC", changed(14, 16, 1)},
        {"one byte more declared", changed(22, 24, 1)},
        {"one byte less declared", changed(22, 24, static_cast<quint32>(-1))},
    };
    for (const auto& c : cases) {
        const kvitor::Reasoned<Package> read = Package::fromBytes(c.bytes);
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.error().text(), u"часть «b.xml» не распаковывается"_s) << c.what;
    }
    const kvitor::Reasoned<Package> intact = Package::fromBytes(archive);
    ASSERT_TRUE(intact.ok()) << intact.error().text().toStdString();
    EXPECT_EQ(*intact->part("b.xml"), text);
}

#ifndef Q_OS_WIN
// Collects what is logged while it lives.
class LogCapture {
public:
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    static QString text() { return s_lines.join(u'\n'); }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& line) {
        s_lines.append(line);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Makes every file written while it lives stop at `bytes`, as a full disk stops it; it
// works for the superuser as well. The signal the limit raises is ignored, so that the
// write fails instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};

// A package that cannot be written fails with a sentence that names the file and says
// why in Russian words, with the system's own text in the log only; it leaves no file at
// the path and nothing else in the folder.
TEST(PackageWrite, failureIsToldInRussianAndLeavesNothing) {
    Package package;
    package.setPart("a.xml", "<a/>");
    package.setPart("noise.bin", noiseBytes(300000));

    struct Case {
        const char* name;
        std::function<QString(const QString& folder)> prepare; // gives the path to write
        QString cause;
        const char* logged; // what the log holds of the system's text
        bool limitSize = false;
    };
    std::vector<Case> cases = {
        {"a folder in place of the file",
         [](const QString& folder) {
             const QString path = QDir(folder).filePath(u"copy.docx"_s);
             EXPECT_TRUE(QDir().mkpath(path + u"/inside"_s));
             return path;
         },
         u"на месте файла находится папка"_s, "libzip:"},
        {"a folder that is not there",
         [](const QString& folder) { return QDir(folder).filePath(u"gone/copy.docx"_s); },
         u"файл или папка не найдены"_s, "No such file"},
        {"a disk that takes no more",
         [](const QString& folder) { return QDir(folder).filePath(u"copy.docx"_s); },
         u"файл получился бы больше наибольшего размера, который допускают диск или система"_s,
         "File too large", true},
    };
    if (geteuid() != 0) {
        // The superuser writes into a read-only folder all the same.
        cases.push_back({"a folder without the right to write",
                         [](const QString& folder) {
                             const QString inner = QDir(folder).filePath(u"locked"_s);
                             EXPECT_TRUE(QDir().mkdir(inner));
                             QFile::setPermissions(inner, QFile::ReadOwner | QFile::ExeOwner);
                             return QDir(inner).filePath(u"copy.docx"_s);
                         },
                         u"нет прав доступа"_s, "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = c.prepare(dir.path());
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const bool folderThere = QFileInfo(path).isDir();
        kvitor::Status written;
        LogCapture log;
        {
            std::optional<FileSizeLimit> limit;
            if (c.limitSize) {
                limit.emplace(64 * 1024);
                ASSERT_TRUE(limit->set());
            }
            written = package.writeTo(path);
        }
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().section(u"»: "_s, 1), c.cause + u'.')
            << written.error().toStdString();
        EXPECT_TRUE(written.error().startsWith(u"Не удалось "_s)) << written.error().toStdString();
        EXPECT_TRUE(written.error().contains(u"«"_s + QDir::toNativeSeparators(path) + u"»"_s));
        EXPECT_TRUE(log.text().contains(QString::fromUtf8(c.logged))) << log.text().toStdString();
        EXPECT_EQ(QFileInfo(path).isDir(), folderThere);
        if (!folderThere) {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QFile::setPermissions(QFileInfo(path).path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}
#endif

} // namespace
