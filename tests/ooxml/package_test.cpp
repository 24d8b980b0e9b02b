#include "ooxml/package.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zip.h>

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
    zip_source_keep(buffer);
    for (const Entry& entry : entries) {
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
    kvitor::Result<Package> package = Package::fromBytes(archive);
    ASSERT_TRUE(package.ok()) << package.error().toStdString();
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
    kvitor::Result<Package> again = Package::fromBytes(written);
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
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
    kvitor::Result<Package> package = Package::fromBytes(archive);
    ASSERT_TRUE(package.ok()) << package.error().toStdString();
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

// Parts written anew, whole or in pieces, are read back by libzip, which inflates them with
// zlib and checks their CRC-32: short ones and pictures stored, the rest deflated.
TEST(PackageWrite, partsWrittenAnewReadBackWithTheirCrc) {
    QByteArray noise(100000, '\0');
    quint32 seed = 12345;
    for (char& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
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
        // A short first piece does not make a long part stored.
        {"pieces.xml", {"<a>", QByteArray(), text.left(5000), "</a>"}, ZIP_CM_DEFLATE},
        {"short pieces.xml", {"<a>", QByteArray(500, 'b'), "</a>"}, ZIP_CM_STORE},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        Package package;
        package.setPart("placeholder", "<x/>");
        QByteArray whole;
        Package::Pieces pieces{"placeholder", {}};
        for (const QByteArray& piece : c.pieces) {
            whole += piece;
            pieces.pieces.emplace_back(piece);
        }
        package.setPart(c.name, whole);
        const QString path = dir.filePath(QString::fromUtf8(c.name) + u".zip"_s);
        ASSERT_TRUE(package.writeTo(path).ok()) << c.name;
        Stored part = storedIn(fileBytes(path), c.name);
        EXPECT_EQ(part.method, c.method) << c.name;
        EXPECT_EQ(part.content, whole) << c.name;

        // The same bytes as the pieces of another part.
        const QString inPieces = dir.filePath(QString::fromUtf8(c.name) + u".pieces.zip"_s);
        ASSERT_TRUE(package.writeTo(inPieces, &pieces).ok()) << c.name;
        part = storedIn(fileBytes(inPieces), "placeholder");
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
        const kvitor::Result<Package> read = Package::fromBytes(c.bytes);
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.error(), u"часть «b.xml» не распаковывается"_s) << c.what;
    }
    const kvitor::Result<Package> intact = Package::fromBytes(archive);
    ASSERT_TRUE(intact.ok()) << intact.error().toStdString();
    EXPECT_EQ(*intact->part("b.xml"), text);
}

} // namespace
