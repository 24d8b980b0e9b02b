// Templates built to exhaust memory: a part that inflates far beyond what its header
// says, a part declared to be gigabytes, an archive of very many parts, and worksheets
// and documents of millions of cells. Each is opened through the built-in engine in a
// child whose address space is capped at 512 MiB: the engine refuses it with a message
// and never dies for want of memory, and a template at the limits is filled.

#include "ooxml/ooxmlengine.h"
#include "ooxmlfixtures.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <zip.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr rlim_t memoryCeiling = 512u * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Sets the uncompressed (or the compressed) size that the local and the central headers of
// the named part declare, leaving the compressed data as it is.
enum class SizeField { Uncompressed, Compressed };

QByteArray withDeclaredSize(QByteArray zip, const QByteArray& name, quint32 size,
                            SizeField field = SizeField::Uncompressed) {
    const bool compressed = field == SizeField::Compressed;
    for (qsizetype at = 0; (at = zip.indexOf(name, at)) >= 0; at += name.size()) {
        if (at >= 30 && zip.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4))
            put32(zip, at - 30 + (compressed ? 18 : 22), size);
        else if (at >= 46 && zip.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4))
            put32(zip, at - 46 + (compressed ? 20 : 24), size);
    }
    return zip;
}

// The archive with the parts put in or replaced, the worksheet stored and the others
// compressed at the fastest level: compressing megabytes of cells takes seconds.
QByteArray withParts(const QByteArray& archive, const test::Parts& parts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.zip"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
        return {};
    file.close();
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!zip)
        return {};
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source =
            zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
        if (index < 0 ||
            zip_set_file_compression(
                zip, zip_uint64_t(index),
                name == "xl/worksheets/sheet1.xml" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1) != 0) {
            zip_source_free(source);
            zip_discard(zip);
            return {};
        }
    }
    if (zip_close(zip) != 0)
        return {};
    QFile result(path);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

QString cellRows(int rows, int columns) {
    QString data;
    data.reserve(qsizetype(rows) * columns * 24);
    for (int r = 1; r <= rows; ++r) {
        data += u"<row r=\"%1\">"_s.arg(r);
        for (int c = 0; c < columns; ++c)
            data += u"<c r=\"%1%2\"/>"_s.arg(QChar(u'A' + c % 26)).arg(r);
        data += u"</row>"_s;
    }
    return data;
}

QByteArray bigWorksheet(int rows, int columns, test::Parts extra = {}) {
    const QByteArray small = test::makeXlsx({{u"lic"_s, u"<row r=\"1\"/>"_s}});
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>";
    xml += cellRows(rows, columns).toUtf8();
    xml += "</sheetData></worksheet>";
    extra.emplace_back("xl/worksheets/sheet1.xml", std::move(xml));
    return withParts(small, extra);
}

QString tableRows(int rows, int columns) {
    QString body = u"<w:tbl>"_s;
    body.reserve(qsizetype(rows) * columns * 40);
    for (int r = 0; r < rows; ++r) {
        body += u"<w:tr>"_s;
        for (int c = 0; c < columns; ++c)
            body += u"<w:tc><w:p/></w:tc>"_s;
        body += u"</w:tr>"_s;
    }
    return body + u"</w:tbl>"_s;
}

test::Parts manyParts(int count) {
    test::Parts parts;
    for (int i = 0; i < count; ++i)
        parts.emplace_back("docProps/part" + std::to_string(i) + ".xml", QByteArray("<a/>"));
    return parts;
}

struct BombCase {
    const char* name;
    bool spreadsheet;
    QByteArray (*make)();
    QString refusal; // a part of the message; empty: the template is filled
};

class MemoryBomb : public testing::TestWithParam<BombCase> {};

TEST_P(MemoryBomb, isRefusedUnderAFixedCeiling) {
    const BombCase& c = GetParam();
    // AddressSanitizer reserves far more address space than the ceiling: there the
    // refusals run without it, and the templates at the limits, slow to fill, not at all.
    if (underAddressSanitizer && c.refusal.isEmpty())
        GTEST_SKIP() << "needs the memory ceiling, which AddressSanitizer cannot run under";
    const QByteArray bytes = c.make();
    QTemporaryDir work;
    test::handOver(work.path(), 0755);
    const QString path = work.filePath(u"pd4.pd4"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    test::handOver(path, 0644);

    const test::ChildRun run = test::runUnprivileged(
        [&] {
            test::RecordingOutput output;
            OoxmlEngine engine(output, work.filePath(u"spool"_s));
            Status status;
            if (c.spreadsheet) {
                std::unique_ptr<Spreadsheet> app = std::move(engine.createSpreadsheet()).value();
                status = app->openWorkbook(path);
                if (status)
                    status = app->activateWorksheet(u"lic"_s);
                if (status)
                    status = app->setRange(u"a1"_s, u"Имя"_s);
                if (status)
                    status = app->printOut();
                (void)app->quit();
            } else {
                std::unique_ptr<WordProcessor> app =
                    std::move(engine.createWordProcessor()).value();
                status = app->openDocument(path);
                if (status)
                    status = app->setCellText(1, 1, 1, u"Имя"_s);
                if (status)
                    status = app->printOut();
                (void)app->quit();
            }
            return QStringList{status ? u"filled"_s : status.error()};
        },
        std::nullopt, underAddressSanitizer ? std::nullopt : std::optional<rlim_t>(memoryCeiling));

    ASSERT_TRUE(run.ran) << "the engine died under the memory ceiling";
    ASSERT_EQ(run.messages.size(), 1);
    const QString& outcome = run.messages[0];
    if (c.refusal.isEmpty()) {
        EXPECT_EQ(outcome, u"filled"_s) << outcome.toStdString();
    } else {
        EXPECT_TRUE(outcome.startsWith(u"Не удалось открыть шаблон"_s)) << outcome.toStdString();
        EXPECT_TRUE(outcome.contains(c.refusal)) << outcome.toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == bytes) << "the template was written";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryBomb,
    testing::Values(
        // 200 MiB of zeros that the headers declare as 1000 bytes: inflating stops there.
        // 200 MiB of blanks that the headers declare as 1000 bytes: inflating stops there.
        BombCase{"partInflatesBeyondItsHeader", true,
                 [] {
                     const QByteArray zip =
                         bigWorksheet(1, 1, {{"docProps/app.xml", QByteArray(200 << 20, ' ')}});
                     return withDeclaredSize(zip, "docProps/app.xml", 1000);
                 },
                 u"не распаковывается"_s},
        BombCase{"partDeclaredAsThreeGigabytes", false,
                 [] {
                     return withDeclaredSize(test::makeDocx(u"<w:p/>"_s), "word/document.xml",
                                             0xC0000000u);
                 },
                 u"слишком велика"_s},
        // A compressed size past the end of the archive: libzip refuses the archive as it
        // opens it, and the engine would read no further than the archive anyway.
        BombCase{"compressedSizeDeclaredAsTwoGigabytes", false,
                 [] {
                     return withDeclaredSize(test::makeDocx(u"<w:p/>"_s), "word/document.xml",
                                             0x7FFFFFF0u, SizeField::Compressed);
                 },
                 u"архив ZIP повреждён"_s},
        BombCase{"tenThousandParts", false,
                 [] { return test::makeDocx(u"<w:p/>"_s, manyParts(10001)); },
                 u"слишком много частей"_s},
        // Twenty parts of 10 MiB: each is allowed, all together are not.
        BombCase{"partsTogetherTooLarge", true,
                 [] {
                     test::Parts parts;
                     for (int i = 0; i < 20; ++i)
                         parts.emplace_back("docProps/big" + std::to_string(i) + ".xml",
                                            QByteArray(10 << 20, ' '));
                     return bigWorksheet(1, 1, parts);
                 },
                 u"слишком велика"_s},
        BombCase{"worksheetOfTwoMillionCells", true, [] { return bigWorksheet(80000, 26); },
                 u"файл больше 16 МБ"_s},
        BombCase{"documentOfTwoMillionTableCells", false,
                 [] { return test::makeDocx(tableRows(80000, 25)); }, u"слишком велика"_s},
        // The largest the limits allow, a million cells in one part or parts up to the
        // total, is filled under the ceiling.
        BombCase{"worksheetOfAMillionCells", true, [] { return bigWorksheet(38000, 26); }, {}},
        BombCase{"documentOfEightHundredThousandTableCells",
                 false,
                 [] { return test::makeDocx(tableRows(32000, 25)); },
                 {}},
        BombCase{"threePartsAtThePartLimit",
                 true,
                 [] {
                     test::Parts parts;
                     for (int i = 0; i < 3; ++i)
                         parts.emplace_back("docProps/big" + std::to_string(i) + ".xml",
                                            QByteArray((16 << 20) - 4096, ' '));
                     return bigWorksheet(1, 1, parts);
                 },
                 {}}),
    [](const testing::TestParamInfo<BombCase>& param) { return std::string(param.param.name); });

} // namespace
