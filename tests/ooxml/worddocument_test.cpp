#include "ooxmlfixtures.h"
#include "office/office.h"
#include "ooxml/package.h"
#include "ooxml/worddocument.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <sstream>

using namespace Qt::Literals::StringLiterals;
using kvitor::ooxml::Package;
using kvitor::ooxml::WordDocument;

namespace {

QString tc(const QString& content, const QString& props = {}) {
    return u"<w:tc><w:tcPr><w:tcW w:w=\"500\" w:type=\"dxa\"/>%1</w:tcPr>%2</w:tc>"_s.arg(props,
                                                                                          content);
}

QString p(const QString& text) {
    return u"<w:p><w:r><w:t>%1</w:t></w:r></w:p>"_s.arg(text);
}

QString tableOf(const QStringList& rows) {
    QString out = u"<w:tbl><w:tblPr/>"_s;
    for (const QString& row : rows)
        out += u"<w:tr>"_s + row + u"</w:tr>"_s;
    return out + u"</w:tbl>"_s;
}

std::unique_ptr<WordDocument> load(const QByteArray& docx) {
    kvitor::Result<Package> package = Package::fromBytes(docx);
    EXPECT_TRUE(package.ok()) << package.error().toStdString();
    kvitor::Result<std::unique_ptr<WordDocument>> document =
        WordDocument::load(std::move(package).value());
    EXPECT_TRUE(document.ok()) << document.error().toStdString();
    return std::move(document).value();
}

// Saves the document and loads the written copy again, as a reader of the file sees it.
std::unique_ptr<WordDocument> roundTrip(WordDocument& document, QByteArray* mainPart = nullptr) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"copy.docx"_s);
    const kvitor::Status saved = document.save(path);
    EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
    if (mainPart)
        *mainPart = kvitor::test::zipPart(path, "word/document.xml");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return load(file.readAll());
}

// A text box holding a table comes before the main text's first table; a second
// table follows; the first table holds merged, vertically merged and nested cells.
QString addressingBody() {
    const QString textBox =
        u"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>"_s +
        tableOf({tc(p(u"BOX"_s))}) +
        u"</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>"_s +
        tableOf({tc(p(u"BOX2"_s))}) +
        u"</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>"_s;
    const QString nested = tableOf({tc(p(u"N1"_s)) + tc(p(u"N2"_s))});
    const QString first = tableOf({
        tc(p(u"A"_s), u"<w:gridSpan w:val=\"2\"/>"_s) + tc(p(u"B"_s)) + tc(p(u"C"_s)),
        tc(p(u"V"_s), u"<w:vMerge w:val=\"restart\"/>"_s) + tc(p(u"D"_s)) + tc(nested + p(u"E"_s)),
        tc(p(QString()), u"<w:vMerge/>"_s) + tc(p(u"F"_s)) + tc(p(u"G"_s)),
        tc(p(QString()), u"<w:vMerge w:val=\"continue\"/>"_s) + tc(p(u"H"_s)),
    });
    return textBox + p(u"Текст"_s) + u"<w:sdt><w:sdtContent>"_s + first +
           u"</w:sdtContent></w:sdt>"_s + tableOf({tc(p(u"X"_s))}) + u"<w:sectPr/>"_s;
}

struct AddressCase {
    int table;
    int row;
    int column;
    std::optional<QString> text; // nothing: the cell cannot be addressed
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << "table " << c.table << " row " << c.row << " cell " << c.column;
}

class WordAddressing : public testing::TestWithParam<AddressCase> {};

TEST_P(WordAddressing, countsCellsAsTheWordProcessorDoes) {
    const AddressCase c = GetParam();
    const kvitor::test::Parts header = {
        {"word/header1.xml", "<w:hdr "
                             "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                             "main\"><w:tbl><w:tr><w:tc><w:p><w:r>"
                             "<w:t>HDR</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:hdr>"}};
    std::unique_ptr<WordDocument> document = load(kvitor::test::makeDocx(addressingBody(), header));
    const kvitor::Result<QString> read = document->cellText(c.table, c.row, c.column);
    const kvitor::Status written = document->setCellText(c.table, c.row, c.column, u"new"_s);
    if (c.text) {
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read.value(), *c.text);
        EXPECT_TRUE(written.ok());
        EXPECT_EQ(roundTrip(*document)->cellText(c.table, c.row, c.column).value(), u"new"_s);
    } else {
        const QString message = kvitor::noSuchCellMessage(c.table, c.row, c.column);
        EXPECT_EQ(read.error(), message);
        EXPECT_EQ(written.error(), message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, WordAddressing,
    testing::Values(AddressCase{1, 1, 1, u"A"_s}, // a merged cell is one cell
                    AddressCase{1, 1, 2, u"B"_s}, AddressCase{1, 1, 3, u"C"_s},
                    AddressCase{1, 1, 4, std::nullopt}, // beyond the row
                    AddressCase{1, 2, 1, u"V"_s},       // the first cell of a vertical merge
                    AddressCase{1, 2, 3, u"E"_s},       // a nested table is not the cell's text
                    AddressCase{1, 3, 1, std::nullopt}, // continuation keeps its slot, fails
                    AddressCase{1, 3, 2, u"F"_s}, AddressCase{1, 3, 3, u"G"_s},
                    AddressCase{1, 4, 1, std::nullopt}, AddressCase{1, 4, 2, u"H"_s},
                    AddressCase{1, 5, 1, std::nullopt}, // beyond the table
                    AddressCase{2, 1, 1, u"X"_s},       // the text box's tables do not count
                    AddressCase{3, 1, 1, std::nullopt}, AddressCase{0, 1, 1, std::nullopt},
                    AddressCase{1, 0, 1, std::nullopt}, AddressCase{1, 1, 0, std::nullopt}));

TEST(WordDocument, aDocumentWithoutTablesHasNoCells) {
    std::unique_ptr<WordDocument> document = load(kvitor::test::makeDocx(p(u"x"_s)));
    EXPECT_EQ(document->setCellText(1, 1, 1, u"a"_s).error(), kvitor::noSuchCellMessage(1, 1, 1));
}

const QString cellProperties =
    u"<w:tcW w:w=\"500\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:fill=\"FFFF00\"/>"_s;
const QString paragraphProperties =
    u"<w:pPr><w:jc w:val=\"center\"/><w:rPr><w:sz w:val=\"30\"/></w:rPr></w:pPr>"_s;
const QString runProperties = u"<w:rPr><w:b/><w:sz w:val=\"18\"/></w:rPr>"_s;

struct TextCase {
    QString text;
    QStringList paragraphs; // as read back: line breaks as character 11
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text.toStdString());
}

class WordCellText : public testing::TestWithParam<TextCase> {};

// The cell keeps its properties; every new paragraph takes the first paragraph's properties
// and every run the first run's, whatever the old content was.
TEST_P(WordCellText, replacesTheContentKeepingTheFormatting) {
    const TextCase c = GetParam();
    const QString cell =
        u"<w:tc><w:tcPr>"_s + cellProperties + u"</w:tcPr><w:p>"_s + paragraphProperties +
        u"<w:r>"_s + runProperties +
        u"<w:t>old</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>er</w:t></w:r></w:p>"_s +
        u"<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>second</w:t></w:r></w:p>"_s +
        tableOf({tc(p(u"inner"_s))}) + u"</w:tc>"_s;
    std::unique_ptr<WordDocument> document =
        load(kvitor::test::makeDocx(tableOf({cell}) + u"<w:sectPr/>"_s));
    ASSERT_TRUE(document->setCellText(1, 1, 1, c.text).ok());
    QByteArray xml;
    std::unique_ptr<WordDocument> copy = roundTrip(*document, &xml);
    EXPECT_EQ(copy->cellText(1, 1, 1).value(), c.paragraphs.join(u'\r'));

    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
    const pugi::xml_node tcNode = parsed.select_node("//w:tbl/w:tr/w:tc").node();
    auto serialized = [](const pugi::xml_node& node) {
        std::ostringstream out;
        node.print(out, "", pugi::format_raw);
        return QString::fromStdString(out.str());
    };
    EXPECT_EQ(serialized(tcNode.child("w:tcPr")), u"<w:tcPr>"_s + cellProperties + u"</w:tcPr>"_s);
    EXPECT_FALSE(tcNode.child("w:tbl")) << "the nested table is part of the replaced content";
    int paragraphs = 0;
    for (const pugi::xml_node& paragraph : tcNode.children("w:p")) {
        ++paragraphs;
        EXPECT_EQ(serialized(paragraph.child("w:pPr")), paragraphProperties);
        for (const pugi::xml_node& run : paragraph.children("w:r"))
            EXPECT_EQ(serialized(run.child("w:rPr")), runProperties);
    }
    EXPECT_EQ(paragraphs, c.paragraphs.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WordCellText,
    testing::Values(TextCase{u"Иванов"_s, {u"Иванов"_s}},
                    TextCase{u"ул. Полевая\r\nд. 5"_s, {u"ул. Полевая"_s, u"д. 5"_s}},
                    TextCase{u"a\rb"_s, {u"a"_s, u"b"_s}}, TextCase{u"a\nb"_s, {u"a"_s, u"b"_s}},
                    TextCase{u"a\r\n\r\nb\r\n"_s, {u"a"_s, QString(), u"b"_s, QString()}},
                    TextCase{u"a\u000bb"_s, {u"a\u000bb"_s}}, TextCase{u"a\tb"_s, {u"a\tb"_s}},
                    TextCase{QString(), {QString()}},
                    TextCase{u"  два  пробела "_s, {u"  два  пробела "_s}},
                    TextCase{u"a\u0001b<&>"_s, {u"ab<&>"_s}}));

// Text written into an empty paragraph takes the formatting of its paragraph mark, as
// typing into it would.
TEST(WordDocument, anEmptyCellGivesItsParagraphMarkFormattingToTheText) {
    const QString cell =
        u"<w:tc><w:tcPr/><w:p><w:pPr><w:rPr><w:b/><w:sz w:val=\"16\"/></w:rPr></w:pPr></w:p></w:tc>"_s;
    std::unique_ptr<WordDocument> document = load(kvitor::test::makeDocx(tableOf({cell})));
    ASSERT_TRUE(document->setCellText(1, 1, 1, u"7"_s).ok());
    QByteArray xml;
    roundTrip(*document, &xml);
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
    const pugi::xml_node run = parsed.select_node("//w:tc/w:p/w:r").node();
    EXPECT_TRUE(run.child("w:rPr").child("w:b"));
    EXPECT_STREQ(run.child("w:rPr").child("w:sz").attribute("w:val").value(), "16");
    EXPECT_STREQ(run.child("w:t").text().get(), "7");
}

// Documents whose writer chose another prefix for the WordprocessingML namespace.
TEST(WordDocument, readsAnyNamespacePrefix) {
    const QByteArray xml = "<x:document "
                           "xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                           "main\"><x:body><x:tbl><x:tr>"
                           "<x:tc><x:p><x:r><x:t>one</x:t></x:r></x:p></x:tc><x:tc><x:p/></x:tc></"
                           "x:tr></x:tbl></x:body></x:document>";
    std::unique_ptr<WordDocument> document =
        load(kvitor::test::makeZip({{"word/document.xml", xml}}));
    EXPECT_EQ(document->cellText(1, 1, 1).value(), u"one"_s);
    ASSERT_TRUE(document->setCellText(1, 1, 2, u"two"_s).ok());
    EXPECT_EQ(roundTrip(*document)->cellText(1, 1, 2).value(), u"two"_s);
}

} // namespace
