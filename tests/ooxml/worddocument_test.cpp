/*
 * Builds small Word documents in memory, edits their cells and bookmarks through WordDocument,
 * saves them and examines the copy. tc(), p() and tableOf() compose ordinary markup, while
 * docxOf() and withCells() take raw bytes so that odd markup reaches the loader unchanged. Edits
 * come first and roundTrip() after them, since it saves the document as it stands and loads the
 * result anew. What the engine reads back is backed by pugixml or by strictCells(), which do not
 * depend on WordDocument, so an error made alike in writing and reading still shows.
 */
#include "office/office.h"
#include "ooxml/package.h"
#include "ooxml/worddocument.h"
#include "ooxmlfixtures.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kvitor::ooxml::Package;
using kvitor::ooxml::WordDocument;

namespace {

// `props` goes behind the width inside the cell's properties and `content` behind them. Both are
// given to one arg() call, which fills the two places at once, so a percent sign and digit inside
// `props` is not taken for a place to fill.
QString tc(const QString& content, const QString& props = {}) {
    return u"<w:tc><w:tcPr><w:tcW w:w=\"500\" w:type=\"dxa\"/>%1</w:tcPr>%2</w:tc>"_s.arg(props,
                                                                                          content);
}

// The text goes in as it is, without escaping, so a caller has to pass text that is valid inside
// XML. An empty string still gives a paragraph with a run and an empty w:t.
QString p(const QString& text) {
    return u"<w:p><w:r><w:t>%1</w:t></w:r></w:p>"_s.arg(text);
}

// Each string is one whole row with its cells already joined: one string made of two cells gives a
// row of two columns, while two strings of one cell each give two rows.
QString tableOf(const QStringList& rows) {
    QString out = u"<w:tbl><w:tblPr/>"_s;
    for (const QString& row : rows)
        out += u"<w:tr>"_s + row + u"</w:tr>"_s;
    return out + u"</w:tbl>"_s;
}

// Opens the package and the document with the default way of editing, and hands the document to
// the caller. A failure is reported here with its reason, so the tests need no checks of their
// own.
std::unique_ptr<WordDocument> load(const QByteArray& docx) {
    kvitor::Reasoned<Package> package = Package::fromBytes(docx);
    // gtest evaluates what follows the check only when it fails, so error() is not asked of a good
    // result.
    EXPECT_TRUE(package.ok()) << package.error().text().toStdString();
    kvitor::Result<std::unique_ptr<WordDocument>> document =
        WordDocument::load(std::move(package).value());
    EXPECT_TRUE(document.ok()) << document.error().toStdString();
    return std::move(document).value();
}

// Saves the document and loads the written copy again, as a reader of the file sees it.
std::unique_ptr<WordDocument> roundTrip(WordDocument& document, QByteArray* mainPart = nullptr) {
    // The directory goes away on return, so the copy is read into memory in full and the new
    // document is loaded from those bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"copy.docx"_s);
    const kvitor::Status saved = document.save(path);
    EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
    // The bytes as saved, taken before the copy is parsed again, for checks that must not go
    // through WordDocument.
    if (mainPart)
        *mainPart = kvitor::test::zipPart(path, "word/document.xml");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return load(file.readAll());
}

// A text box holding a table comes before the main text's first table; a second
// table follows; the first table holds merged, vertically merged and nested cells.
QString addressingBody() {
    // The box has one table in its Choice and one in its Fallback, both ahead of the main tables.
    // If either were counted, table 1 would read BOX or BOX2 and not A.
    const QString textBox =
        u"<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>"_s +
        tableOf({tc(p(u"BOX"_s))}) +
        u"</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>"_s +
        tableOf({tc(p(u"BOX2"_s))}) +
        u"</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>"_s;
    // Placed in front of the paragraph E in its cell, so that both the nested text and a wrong
    // count of rows or cells would show.
    const QString nested = tableOf({tc(p(u"N1"_s)) + tc(p(u"N2"_s))});
    // Rows by cell: A B C, then V D E, then a continuation with F G, then a continuation with H. A
    // spans two grid columns, so row 1 covers four of them with three cells, and asking for cell 4
    // must fail. The merge begun at V runs down through both continuations, one written without a
    // value and one with "continue".
    const QString first = tableOf({
        tc(p(u"A"_s), u"<w:gridSpan w:val=\"2\"/>"_s) + tc(p(u"B"_s)) + tc(p(u"C"_s)),
        tc(p(u"V"_s), u"<w:vMerge w:val=\"restart\"/>"_s) + tc(p(u"D"_s)) + tc(nested + p(u"E"_s)),
        tc(p(QString()), u"<w:vMerge/>"_s) + tc(p(u"F"_s)) + tc(p(u"G"_s)),
        tc(p(QString()), u"<w:vMerge w:val=\"continue\"/>"_s) + tc(p(u"H"_s)),
    });
    // The first table sits inside a content control and still has to count as table 1; the one
    // holding X, directly in the body, is then table 2.
    return textBox + p(u"Текст"_s) + u"<w:sdt><w:sdtContent>"_s + first +
           u"</w:sdtContent></w:sdt>"_s + tableOf({tc(p(u"X"_s))}) + u"<w:sectPr/>"_s;
}

struct AddressCase {
    int table;
    int row;
    int column;
    // An optional and not an empty string, because an empty cell can be addressed and reads as
    // empty text.
    std::optional<QString> text; // nothing: the cell cannot be addressed
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << "table " << c.table << " row " << c.row << " cell " << c.column;
}

class WordAddressing : public testing::TestWithParam<AddressCase> {};

// Reads, writes and reads back one address, or checks that both calls refuse it in the same words.
TEST_P(WordAddressing, countsCellsAsTheWordProcessorDoes) {
    const AddressCase c = GetParam();
    // The header has a table of its own. Only the main text is counted, so HDR must not appear
    // under any number, and table 3 must not exist.
    const kvitor::test::Parts header = {
        {"word/header1.xml", "<w:hdr "
                             "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                             "main\"><w:tbl><w:tr><w:tc><w:p><w:r>"
                             "<w:t>HDR</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:hdr>"}};
    std::unique_ptr<WordDocument> document = load(kvitor::test::makeDocx(addressingBody(), header));
    // Read before the write, which replaces the text that the case expects.
    const kvitor::Result<QString> read = document->cellText(c.table, c.row, c.column);
    const kvitor::Status written = document->setCellText(c.table, c.row, c.column, u"new"_s);
    if (c.text) {
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read.value(), *c.text);
        EXPECT_TRUE(written.ok());
        // Looked up under the same address in the copy, which shows that the write reached the
        // intended cell in the file and did not shift the count.
        EXPECT_EQ(roundTrip(*document)->cellText(c.table, c.row, c.column).value(), u"new"_s);
    } else {
        // Reading and writing must give the exact shared message, with the address that was asked
        // for.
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

// With no table in the text, even the first address is refused with the usual message and not with
// one of its own.
TEST(WordDocument, aDocumentWithoutTablesHasNoCells) {
    std::unique_ptr<WordDocument> document = load(kvitor::test::makeDocx(p(u"x"_s)));
    EXPECT_EQ(document->setCellText(1, 1, 1, u"a"_s).error(), kvitor::noSuchCellMessage(1, 1, 1));
}

// These three strings are compared with what pugixml prints in raw format, so they must keep its
// spelling: double quotes, no space before the closing slash and no whitespace between elements.
const QString cellProperties =
    u"<w:tcW w:w=\"500\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:fill=\"FFFF00\"/>"_s;
// The paragraph mark has size 30 while the run below has 18, so a new run that took its formatting
// from the mark would be noticed.
const QString paragraphProperties =
    u"<w:pPr><w:jc w:val=\"center\"/><w:rPr><w:sz w:val=\"30\"/></w:rPr></w:pPr>"_s;
const QString runProperties = u"<w:rPr><w:b/><w:sz w:val=\"18\"/></w:rPr>"_s;

// A text to write and what it must become. CR LF counts as one break and a lone CR or LF as one
// too, so "a, CR LF, CR LF, b, CR LF" has three breaks and gives four paragraphs: a, an empty one,
// b, and an empty one at the end.
struct TextCase {
    QString text;
    QStringList paragraphs; // as read back: line breaks as character 11
};

// PrintToString shows control characters as escapes, which keeps cases that differ only in a line
// end apart in the output.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text.toStdString());
}

class WordCellText : public testing::TestWithParam<TextCase> {};

// The cell keeps its properties; every new paragraph takes the first paragraph's properties
// and every run the first run's, whatever the old content was.
TEST_P(WordCellText, replacesTheContentKeepingTheFormatting) {
    const TextCase c = GetParam();
    // Everything after the first run differs from it on purpose: an italic run, a right-aligned
    // second paragraph and a nested table. Formatting taken from the wrong place, or old content
    // left behind, then fails a comparison below.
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
    // cellText() joins paragraphs with CR, so the expected list is joined the same way.
    EXPECT_EQ(copy->cellText(1, 1, 1).value(), c.paragraphs.join(u'\r'));

    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
    // The first match in document order is the outer cell, even if the nested table were still
    // there.
    const pugi::xml_node tcNode = parsed.select_node("//w:tbl/w:tr/w:tc").node();
    // Prints a node with its attributes and children as one string. A node that is not there
    // prints as nothing, so lost properties fail the comparison instead of being skipped.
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
        // Every run is checked, not just the first, because a text with breaks or tabs may be
        // spread over more than one.
        for (const pugi::xml_node& run : paragraph.children("w:r"))
            EXPECT_EQ(serialized(run.child("w:rPr")), runProperties);
    }
    // Counted in the markup, separately from the text read back, so an extra paragraph cannot hide
    // behind the way cellText() joins them.
    EXPECT_EQ(paragraphs, c.paragraphs.size());
}

// Character 11 and the tab are read back as themselves, while character 1, which XML 1.0 cannot
// hold, is dropped: "a, 1, b, <&>" becomes "ab<&>". An empty text still leaves one empty paragraph
// in the cell.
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
    // The paragraph has no run to copy from; its only character formatting is in the properties of
    // its mark.
    const QString cell =
        u"<w:tc><w:tcPr/><w:p><w:pPr><w:rPr><w:b/><w:sz w:val=\"16\"/></w:rPr></w:pPr></w:p></w:tc>"_s;
    std::unique_ptr<WordDocument> document = load(kvitor::test::makeDocx(tableOf({cell})));
    ASSERT_TRUE(document->setCellText(1, 1, 1, u"7"_s).ok());
    QByteArray xml;
    // Only the bytes are wanted here; the reloaded document is dropped.
    roundTrip(*document, &xml);
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
    const pugi::xml_node run = parsed.select_node("//w:tc/w:p/w:r").node();
    EXPECT_TRUE(run.child("w:rPr").child("w:b"));
    // pugixml gives an empty string for a node or attribute that does not exist, so a lost size
    // fails the comparison and does not pass a null pointer to it.
    EXPECT_STREQ(run.child("w:rPr").child("w:sz").attribute("w:val").value(), "16");
    EXPECT_STREQ(run.child("w:t").text().get(), "7");
}

// Documents whose writer chose another prefix for the WordprocessingML namespace.
TEST(WordDocument, readsAnyNamespacePrefix) {
    // The prefix is bound to the same namespace address, so the elements mean the same as with w.
    // The package is also reduced to this one part, without content types, and has to load all the
    // same.
    const QByteArray xml = "<x:document "
                           "xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                           "main\"><x:body><x:tbl><x:tr>"
                           "<x:tc><x:p><x:r><x:t>one</x:t></x:r></x:p></x:tc><x:tc><x:p/></x:tc></"
                           "x:tr></x:tbl></x:body></x:document>";
    std::unique_ptr<WordDocument> document =
        load(kvitor::test::makeZip({{"word/document.xml", xml}}));
    EXPECT_EQ(document->cellText(1, 1, 1).value(), u"one"_s);
    ASSERT_TRUE(document->setCellText(1, 1, 2, u"two"_s).ok());
    // The second cell held an empty paragraph element, so the write had to create its run and
    // text. They are found again only if the new elements are recognised under the prefix x.
    EXPECT_EQ(roundTrip(*document)->cellText(1, 1, 2).value(), u"two"_s);
}

// The cells of the main text's first table, as a strict XML reader of our own reads them:
// each cell's paragraphs joined by CR, with references resolved by the reader alone. Empty
// when the text is not well-formed XML.
std::vector<std::vector<QString>> strictCells(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    std::vector<std::vector<QString>> rows;
    // 1 inside the main table and 2 or more inside a nested one, whose rows and text are left out.
    int tableDepth = 0;
    int propertiesDepth = 0; // paragraphs in a cell's properties are not its text
    bool firstTableDone = false;
    bool inText = false;
    bool paragraphSeen = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // A view into the reader's own data, good until the next readNext(), so it is fetched anew
        // for each token.
        const QStringView name = reader.qualifiedName();
        if (reader.isStartElement()) {
            // Raised before `outer` is worked out, so the elements that follow are judged with the
            // depth they are at.
            if (name == u"w:tbl"_s)
                ++tableDepth;
            if (name == u"w:tcPr"_s)
                ++propertiesDepth;
            const bool outer = tableDepth == 1 && propertiesDepth == 0 && !firstTableDone;
            if (outer && name == u"w:tr"_s)
                rows.emplace_back();
            else if (outer && name == u"w:tc"_s) {
                rows.back().emplace_back();
                // Reset for each cell, so the first paragraph of a cell adds no CR. Two paragraphs
                // give "first, CR, second", while a cell with one empty paragraph stays an empty
                // string.
                paragraphSeen = false;
            } else if (outer && name == u"w:p"_s) {
                if (paragraphSeen)
                    rows.back().back().append(u'\r');
                paragraphSeen = true;
            }
            // Set anew at each start tag, so characters count only when they stand directly in a
            // w:t of the outer table and whitespace between elements is ignored.
            inText = outer && name == u"w:t"_s;
        } else if (reader.isEndElement()) {
            inText = false;
            if (name == u"w:tcPr"_s)
                --propertiesDepth;
            // The depth is lowered only for the end of a table, as the name is tested first. The
            // end of a nested table goes from 2 to 1 and changes nothing else; going from 1 to 0
            // closes the first table, and tables after it are ignored.
            if (name == u"w:tbl"_s && --tableDepth == 0)
                firstTableDone = true;
        } else if (reader.isCharacters() && inText) {
            // Appended and not assigned, because the reader may hand over one text in several
            // pieces, for example around a CDATA section.
            rows.back().back().append(reader.text());
        }
    }
    // An error also ends the loop above, with the rows read so far. They are thrown away so that
    // half a table cannot pass for a result.
    if (reader.hasError())
        return {};
    return rows;
}

// Only w and wp are declared. strictCells() treats an undeclared prefix as an error, so any other
// prefix that an inserted picture uses has to be declared within the picture's own markup.
const QByteArray rootStart =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">";

QByteArray docxOf(const QByteArray& main) {
    return kvitor::test::makeZip(
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
          "Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
         {"word/document.xml", main}});
}

// A table of one row: an empty cell, then `cells`; then a bookmark before a paragraph.
QByteArray withCells(const QByteArray& cells, const QByteArray& before = {},
                     const QByteArray& after = {}) {
    // The tests write to column 1, which is the same plain cell in each case, and to column 2,
    // where `cells` begins. The properties of the last paragraph are empty but present, unlike in
    // the case that tests an empty paragraph element.
    return before + rootStart + "<w:body><w:tbl><w:tr><w:tc><w:p/></w:tc>" + cells +
           "</w:tr></w:tbl><w:bookmarkStart w:id=\"1\" w:name=\"Mark\"/><w:p><w:pPr/></w:p>"
           "</w:body></w:document>" +
           after;
}

QByteArray withNul() {
    static const char cells[] = "<w:tc><w:p><w:r><w:t>a\0b</w:t></w:r></w:p></w:tc>";
    // The array size counts the NUL in the middle as well as the terminator, and one is taken off
    // for the latter. A plain conversion from the pointer would stop after "a" and leave nothing
    // to test.
    return withCells(QByteArray(cells, sizeof(cells) - 1));
}

// Main texts that writers do not write: each is refused with a reason that names the part,
// or filled into a copy that a strict reader takes, with the written cells as written.
struct HostileCase {
    const char* name;
    QByteArray main;
    // True when load() must fail. False promises more than a successful load: the saved copy has
    // to be well-formed to a strict reader.
    bool refused;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileText : public testing::TestWithParam<HostileCase> {};

// Takes one of two paths by the outcome of the load. A refused text must name its part; an
// accepted one gets two writes and a picture, and its copy is then read without the engine.
TEST_P(HostileText, isRefusedOrGivesAWellFormedCopy) {
    const HostileCase& c = GetParam();
    kvitor::Reasoned<Package> package = Package::fromBytes(docxOf(c.main));
    ASSERT_TRUE(package.ok()) << package.error().text().toStdString();
    kvitor::Result<std::unique_ptr<WordDocument>> loaded =
        WordDocument::load(std::move(package).value());
    // Compares both directions, so a text that loads although it should be refused fails here just
    // as the reverse does.
    ASSERT_EQ(loaded.ok(), !c.refused) << (loaded ? "" : loaded.error().toStdString());
    if (!loaded) {
        EXPECT_TRUE(loaded.error().contains(u"word/document.xml"_s))
            << loaded.error().toStdString();
        return;
    }
    WordDocument& document = *loaded.value();
    ASSERT_TRUE(document.setCellText(1, 1, 1, u"x"_s).ok());
    // Holds the characters that mean something in markup. strictCells() must give back the same
    // string, which it does only if they were written as references exactly once.
    ASSERT_TRUE(document.setCellText(1, 1, 2, u"y & <z> \"'"_s).ok());
    const kvitor::Result<kvitor::PictureOutcome> placed = document.insertPicture(
        u"Mark"_s, {QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'q'), 20, 20});
    ASSERT_TRUE(placed.ok()) << placed.error().toStdString();
    EXPECT_EQ(placed.value(), kvitor::PictureOutcome::Inserted);
    QByteArray xml;
    roundTrip(document, &xml);
    const std::vector<std::vector<QString>> cells = strictCells(xml);
    // One row is expected. A copy that is not well-formed gives no rows at all, and the message
    // then shows its bytes.
    ASSERT_EQ(cells.size(), 1u) << "not well-formed:\n" << xml.toStdString();
    // At least two and not exactly two, since the drawing id case has a third cell.
    ASSERT_GE(cells[0].size(), 2u);
    EXPECT_EQ(cells[0][0], u"x"_s);
    EXPECT_EQ(cells[0][1], u"y & <z> \"'"_s);
    // No case accepted here has a drawing id that is a number, " x" included, so numbering starts
    // at 1. The search is for exact bytes, so the id has to be the first attribute.
    EXPECT_TRUE(xml.contains("<wp:docPr id=\"1\"")) << xml.toStdString();
}

// What is refused includes markup pugixml cannot parse, such as unmatched tags or attributes
// without quotes, but also a second root, a NUL and a text without a body. The rest must load and
// leave as strict XML, even where the template was not: a document type, a stray ampersand or text
// after the root must not spoil the copy.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostileText,
    testing::Values(
        HostileCase{"a document type declaration",
                    withCells("<w:tc><w:p/></w:tc>", "<!DOCTYPE w:document>"), false},
        HostileCase{"an entity XML does not define",
                    withCells("<w:tc><w:p><w:r><w:t>a&nbsp;b</w:t></w:r></w:p></w:tc>"), false},
        HostileCase{"a bare ampersand",
                    withCells("<w:tc><w:p><w:r><w:t>a & b</w:t></w:r></w:p></w:tc>"), false},
        HostileCase{"an ampersand in an attribute", withCells("<w:tc><w:p w:x=\"a&b\"/></w:tc>"),
                    false},
        HostileCase{"a less-than sign in an attribute",
                    withCells("<w:tc><w:p w:x=\"a<b\"/></w:tc>"), false},
        HostileCase{"a reference to a character XML forbids",
                    withCells("<w:tc><w:p><w:r><w:t>&#1;&#xD800;</w:t></w:r></w:p></w:tc>"), false},
        HostileCase{"]]> in the text",
                    withCells("<w:tc><w:p><w:r><w:t>a]]>b</w:t></w:r></w:p></w:tc>"), false},
        HostileCase{"a comment that is not UTF-8",
                    withCells("<w:tc><!-- \xF4\xC3\xDE --><w:p/></w:tc>"), false},
        HostileCase{"a control character in a processing instruction",
                    withCells("<w:tc><?kvitor \x01?><w:p/></w:tc>"), false},
        HostileCase{"two dashes in a comment", withCells("<w:tc><!-- a -- b --><w:p/></w:tc>"),
                    false},
        // pugixml would read its bytes as UTF-8 and write our UTF-8 text among them.
        HostileCase{
            "an encoding pugixml does not decode",
            withCells("<w:tc><w:p/></w:tc>", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"),
            true},
        // Read as UTF-8, written as UTF-8: the copy must not say UTF-16.
        HostileCase{"a UTF-16 declaration over UTF-8 bytes",
                    withCells("<w:tc><w:p/></w:tc>", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"),
                    false},
        HostileCase{
            "a declaration with a broken attribute",
            withCells("<w:tc><w:p/></w:tc>", "<?xml version=\"1.0\" standalone=\x84\"yes\"?>"),
            true},
        HostileCase{"a declaration after whitespace",
                    withCells("<w:tc><w:p/></w:tc>", " <?xml version=\"1.0\"?>"), false},
        HostileCase{"a byte order mark", withCells("<w:tc><w:p/></w:tc>", "\xEF\xBB\xBF"), false},
        HostileCase{"a NUL byte", withNul(), true},
        HostileCase{"an end tag that does not match", withCells("<w:tc><w:p></w:r></w:tc>"), true},
        HostileCase{"an unclosed element", withCells("<w:tc><w:p>").left(120), true},
        HostileCase{"a second root", withCells("<w:tc><w:p/></w:tc>", {}, "<w:document/>"), true},
        HostileCase{"text after the root", withCells("<w:tc><w:p/></w:tc>", {}, "tail"), false},
        HostileCase{"an attribute without quotes", withCells("<w:tc><w:p w:x=1/></w:tc>"), true},
        HostileCase{"attributes without a space between",
                    withCells("<w:tc><w:p w:x=\"1\"w:y=\"2\"/></w:tc>"), true},
        HostileCase{"a drawing id that is not a plain number",
                    withCells("<w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:drawing><wp:docPr id=\" x\"/>"
                              "</w:drawing></w:r></w:p></w:tc>"),
                    false},
        HostileCase{"a paragraph after the bookmark as an empty element",
                    rootStart + "<w:body><w:tbl><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc>"
                                "</w:tr></w:tbl><w:bookmarkStart w:id=\"1\" w:name=\"Mark\"/><w:p/>"
                                "</w:body></w:document>",
                    false},
        HostileCase{"a cell with two properties",
                    withCells("<w:tc><w:tcPr><w:tcW w:w=\"1\"/></w:tcPr><w:p/>"
                              "<w:tcPr><w:shd w:fill=\"FF0000\"/></w:tcPr></w:tc>"),
                    false},
        HostileCase{"a paragraph among a cell's properties",
                    withCells("<w:tc><w:tcPr><w:p/></w:tcPr><w:p><w:r><w:t>odd</w:t></w:r></w:p>"
                              "</w:tc>"),
                    false},
        HostileCase{"a run among a paragraph's properties",
                    withCells("<w:tc><w:p><w:pPr><w:r/></w:pPr><w:r><w:t>odd</w:t></w:r></w:p>"
                              "</w:tc>"),
                    false},
        HostileCase{"no body", rootStart + "<w:tbl/></w:document>", true}));

// References in the template are read as the characters they stand for, wherever they
// stand: in a cell's text, in a bookmark's name, in the formatting a write copies; and
// the copy keeps them so that a strict reader reads the same characters.
TEST(WordDocument, readsReferencesAsTheCharactersTheyStandFor) {
    // The first cell mixes named, decimal and hexadecimal references with a CDATA section, the
    // second has references inside formatting, and the third inside a bookmark's name.
    const QByteArray main =
        rootStart +
        "<w:body><w:tbl><w:tr>"
        "<w:tc><w:p><w:r><w:t>&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos; &#1071;&#x44F;"
        "<![CDATA[<d>&amp;]]></w:t></w:r></w:p></w:tc>"
        "<w:tc><w:p><w:pPr><w:pStyle w:val=\"&lt;s&gt;\"/></w:pPr><w:r><w:rPr>"
        "<w:rFonts w:ascii=\"A&amp;B &quot;Sans&quot;\"/></w:rPr><w:t>old</w:t></w:r></w:p></w:tc>"
        "<w:tc><w:p><w:bookmarkStart w:id=\"1\" w:name=\"Qr&lt;1&gt;&amp;&#x42F;\"/></w:p></w:tc>"
        "</w:tr></w:tbl></w:body></w:document>";
    std::unique_ptr<WordDocument> document = load(docxOf(main));
    // 1071 and hexadecimal 44F are the capital and small forms of the same Cyrillic letter.
    // Nothing is resolved inside CDATA, so its "&amp;" stays five characters and the text ends
    // with it.
    const QString decoded = u"<a> & \"b\" 'c' Яя<d>&amp;"_s;
    EXPECT_EQ(document->cellText(1, 1, 1).value(), decoded);

    // The CR makes two paragraphs, so the style and the font with references in them have to be
    // copied twice.
    ASSERT_TRUE(document->setCellText(1, 1, 2, u"first\rsecond"_s).ok());
    const kvitor::Picture picture{QByteArray("\x89PNG\r\n\x1a\n", 8), 20, 20};
    // The name in the file reads "Qr<1>&" and a capital letter, while the search uses small
    // letters throughout: names match without regard to case, after references are resolved.
    EXPECT_EQ(document->insertPicture(u"qr<1>&я"_s, picture).value(),
              kvitor::PictureOutcome::Inserted);
    // Near misses: the name as spelled in markup, the name with its angle brackets swapped, and
    // one with a single reference left unresolved. Each is a successful call that reports no such
    // bookmark.
    for (const QString& other : {u"qr&lt;1&gt;&amp;я"_s, u"qr>1<&я"_s, u"qr<1>&amp;я"_s})
        EXPECT_EQ(document->insertPicture(other, picture).value(),
                  kvitor::PictureOutcome::NoSuchMark)
            << other.toStdString();

    QByteArray xml;
    std::unique_ptr<WordDocument> copy = roundTrip(*document, &xml);
    // This cell was not written to, so it shows that saving alone neither resolves a reference
    // twice nor escapes it twice. The strict reader below confirms the same from the bytes.
    EXPECT_EQ(copy->cellText(1, 1, 1).value(), decoded);
    const std::vector<std::vector<QString>> cells = strictCells(xml);
    ASSERT_EQ(cells.size(), 1u) << xml.toStdString();
    ASSERT_EQ(cells[0].size(), 3u);
    EXPECT_EQ(cells[0][0], decoded);
    EXPECT_EQ(cells[0][1], u"first\rsecond"_s);

    // Both new paragraphs carry the old formatting, read back as its characters.
    QXmlStreamReader reader(xml);
    // Values are collected in document order, with references resolved by the reader and not by
    // the engine.
    QStringList styles;
    QStringList fonts;
    QStringList marks;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.qualifiedName() == u"w:pStyle"_s)
            styles.append(attributes.value(u"w:val"_s).toString());
        else if (reader.qualifiedName() == u"w:rFonts"_s)
            fonts.append(attributes.value(u"w:ascii"_s).toString());
        else if (reader.qualifiedName() == u"w:bookmarkStart"_s)
            marks.append(attributes.value(u"w:name"_s).toString());
    }
    // Checked ahead of the lists, because an error ends the loop early and would otherwise appear
    // only as values that are too few.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(styles, QStringList({u"<s>"_s, u"<s>"_s}));
    EXPECT_EQ(fonts, QStringList({u"A&B \"Sans\""_s, u"A&B \"Sans\""_s}));
    // Found once and with its capital letters, so neither the search nor the picture put beside it
    // changed the name.
    EXPECT_EQ(marks, QStringList{u"Qr<1>&Я"_s});
}

} // namespace
