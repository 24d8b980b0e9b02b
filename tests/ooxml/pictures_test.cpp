/*
 * Puts pictures into small Word and Excel packages built in memory, saves them and checks the
 * saved archive rather than the objects that wrote it. A successful insertion is followed the way
 * a reader of the package would follow it: from the drawing element through its relationship id to
 * the relationships part, then to the picture's bytes and content type. The helpers at the top do
 * the look-ups for both halves. Where the mark is not found, the saved copy is compared with that
 * of a second object loaded from the same bytes and left alone. The copies live in a
 * QTemporaryDir, so they have to be read before it goes out of scope.
 */
#include "office/office.h"
#include "ooxml/package.h"
#include "ooxml/worddocument.h"
#include "ooxml/workbook.h"
#include "ooxmlfixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <set>

using namespace Qt::Literals::StringLiterals;
using kvitor::Picture;
using kvitor::PictureOutcome;
using kvitor::test::zipPart;

namespace {

constexpr const char* expectedImageType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char* expectedDrawingType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";

// A square picture of 48 bytes: the 8-byte PNG signature and 40 times `fill`. It is not a
// decodable image; the tests compare its bytes only, and a different `fill` tells two pictures
// apart in the archive.
Picture picture(double sideMm, char fill = 'x') {
    return Picture{QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, fill), sideMm, sideMm};
}

// A parse failure is recorded but does not stop the test, because ASSERT macros cannot be used in
// a function that returns a value. The caller then goes on with whatever was parsed, and its own
// look-ups fail in turn. pugixml does not resolve namespaces, so the tests match prefixes such as
// "w:" or "xdr:" literally.
pugi::xml_document parsed(const QByteArray& bytes) {
    pugi::xml_document xml;
    EXPECT_TRUE(xml.load_buffer(bytes.constData(), size_t(bytes.size())))
        << bytes.left(200).constData();
    return xml;
}

// The relationship of this id in a relationships part: (type, target).
std::pair<std::string, std::string> relationship(const QByteArray& rels, const std::string& id) {
    // The document lives only inside this function, so the attributes are returned as std::string
    // copies. An id that is not there gives two empty strings, which then fail the caller's
    // comparison.
    const pugi::xml_document xml = parsed(rels);
    for (const pugi::xml_node& rel : xml.document_element().children("Relationship")) {
        if (id == rel.attribute("Id").value())
            return {rel.attribute("Type").value(), rel.attribute("Target").value()};
    }
    return {};
}

// The content type [Content_Types].xml gives a part.
std::string contentType(const QByteArray& types, const std::string& part) {
    const pugi::xml_document xml = parsed(types);
    // An Override names one part and wins over the Default of its extension. Part names there
    // start with a slash while ZIP entry names do not, hence the "/" put in front.
    for (const pugi::xml_node& entry : xml.document_element().children("Override")) {
        if ("/" + part == entry.attribute("PartName").value())
            return entry.attribute("ContentType").value();
    }
    // For "word/media/kvitor-picture1.png" this is "png". For a name without a dot, rfind gives
    // npos, and adding 1 wraps to 0, so the whole name is taken.
    const std::string extension = part.substr(part.rfind('.') + 1);
    int defaults = 0;
    std::string found;
    // The loop runs on after a match in order to count them: extensions are compared without
    // regard to letter case, so "png" and "PNG" count as two defaults for the same one and fail
    // the check below. An empty result means that the part has no content type.
    for (const pugi::xml_node& entry : xml.document_element().children("Default")) {
        if (QString::fromUtf8(entry.attribute("Extension").value())
                .compare(QString::fromStdString(extension), Qt::CaseInsensitive) == 0) {
            found = entry.attribute("ContentType").value();
            ++defaults;
        }
    }
    EXPECT_LE(defaults, 1) << "one default per extension";
    return found;
}

// Saves under a fixed name in `dir`, so a second call with the same folder writes to the same
// path. The caller keeps `dir` alive for as long as it reads the copy, because QTemporaryDir
// removes the folder when destroyed.
QString savedCopy(QTemporaryDir& dir, const std::function<kvitor::Status(const QString&)>& save) {
    const QString path = dir.filePath(u"copy.zip"_s);
    const kvitor::Status saved = save(path);
    EXPECT_TRUE(saved.ok()) << qPrintable(saved.error());
    return path;
}

// ---------------------------------------------------------------------------- DOCX

std::unique_ptr<kvitor::ooxml::WordDocument> loadWord(const QByteArray& docx) {
    // The package is moved into the document, and the caller owns the document through the
    // returned pointer.
    kvitor::Reasoned<kvitor::ooxml::Package> package = kvitor::ooxml::Package::fromBytes(docx);
    EXPECT_TRUE(package.ok());
    return std::move(kvitor::ooxml::WordDocument::load(std::move(package).value())).value();
}

// The bookmark stands inside the first paragraph, after its w:pPr, and the text is in the second
// paragraph of the same cell. There is no drawing yet, so the first picture is expected to get the
// id 1.
const QString cashierCell =
    u"<w:tbl><w:tr><w:tc><w:tcPr/><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
    u"<w:bookmarkStart w:id=\"0\" w:name=\"QrUpper\"/><w:bookmarkEnd w:id=\"0\"/></w:p>"
    u"<w:p><w:r><w:t>Кассир</w:t></w:r></w:p></w:tc>"
    u"<w:tc><w:tcPr/><w:p><w:r><w:t>B</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"_s;
// The bookmark standing between the cell's paragraphs, a picture already in the document.
const QString betweenParagraphs =
    u"<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/"
    u"drawingml/2006/wordprocessingDrawing\"><wp:docPr id=\"7\" name=\"old\"/>"
    u"</wp:inline></w:drawing></w:r></w:p>"
    u"<w:tbl><w:tr><w:tc><w:tcPr/><w:bookmarkStart w:id=\"3\" w:name=\"QrUpper\"/>"
    u"<w:bookmarkEnd w:id=\"3\"/><w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>"
    u"<w:r><w:t>Кассир</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"_s;

struct WordCase {
    const char* name;
    QString body;
    QString bookmark;
    bool afterTheStart; // in the bookmark's paragraph, else first in the next one
    // The id expected on the new wp:docPr: 1 in a body without drawings, 8 where a drawing with
    // the id 7 is there already, since two drawings must not share one.
    unsigned docPrId;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WordCase; without it a failing case would be printed as raw bytes.
void PrintTo(const WordCase& c, std::ostream* out) {
    *out << c.name;
}

// The parameterised cases run under the prefix Bookmarks/, apart from the plain TEST cases that
// use the same suite name and take no parameter.
class WordPicture : public testing::TestWithParam<WordCase> {};

TEST_P(WordPicture, isAnInlineDrawingInTheBookmarkedCellWithItsMediaPart) {
    const WordCase& c = GetParam();
    std::unique_ptr<kvitor::ooxml::WordDocument> document =
        loadWord(kvitor::test::makeDocx(c.body));
    const Picture qr = picture(34.5);

    const kvitor::Result<PictureOutcome> placed = document->insertPicture(c.bookmark, qr);

    ASSERT_TRUE(placed.ok()) << qPrintable(placed.error());
    EXPECT_EQ(placed.value(), PictureOutcome::Inserted);
    QTemporaryDir dir;
    const QString path = savedCopy(dir, [&](const QString& p) { return document->save(p); });
    const pugi::xml_document xml = parsed(zipPart(path, "word/document.xml"));

    const pugi::xml_node start = xml.select_node("//w:bookmarkStart").node();
    // Searching only inside the table skips the older drawing that betweenParagraphs has in a
    // paragraph before it.
    const pugi::xml_node drawing = xml.select_node("//w:tbl//w:drawing").node();
    ASSERT_TRUE(drawing);
    const pugi::xml_node run = drawing.parent();
    EXPECT_STREQ(run.name(), "w:r");
    // The run's grandparent has to be the cell: run, paragraph, cell. The bookmark is either a
    // direct child of the cell, as in betweenParagraphs, or one level deeper in a paragraph, as in
    // cashierCell.
    EXPECT_EQ(run.parent().parent(), start.parent().name() == std::string("w:tc")
                                         ? start.parent()
                                         : start.parent().parent())
        << "in the bookmarked cell";
    // Inside a paragraph the run comes directly after bookmarkStart, so before bookmarkEnd.
    // Otherwise it opens the next paragraph, but behind w:pPr, which has to remain the paragraph's
    // first child.
    if (c.afterTheStart)
        EXPECT_EQ(run.previous_sibling(), start);
    else
        EXPECT_STREQ(run.previous_sibling().name(), "w:pPr");

    const pugi::xml_node inlined = drawing.child("wp:inline");
    // The declaration is checked by itself because pugixml would accept an undeclared prefix that
    // a namespace-aware reader rejects.
    EXPECT_STREQ(inlined.attribute("xmlns:wp").value(),
                 "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
    // Sizes are in EMU, 36000 to the millimetre: 34.5 mm × 36000 = 1242000. The same size has to
    // stand again in the picture's own a:ext below.
    EXPECT_STREQ(inlined.child("wp:extent").attribute("cx").value(), "1242000");
    EXPECT_STREQ(inlined.child("wp:extent").attribute("cy").value(), "1242000");
    EXPECT_EQ(inlined.child("wp:docPr").attribute("id").as_uint(), c.docPrId);
    const pugi::xml_node pic = inlined.child("a:graphic").child("a:graphicData").child("pic:pic");
    ASSERT_TRUE(pic);
    EXPECT_STREQ(pic.child("pic:spPr").child("a:xfrm").child("a:ext").attribute("cx").value(),
                 "1242000");
    const std::string embed =
        pic.child("pic:blipFill").child("a:blip").attribute("r:embed").value();

    const auto [type, target] = relationship(zipPart(path, "word/_rels/document.xml.rels"), embed);
    EXPECT_EQ(type, expectedImageType);
    // The target is relative to the folder of the part that owns the relationships, here word/, so
    // it leads to word/media/kvitor-picture1.png.
    EXPECT_EQ(target, "media/kvitor-picture1.png");
    EXPECT_EQ(zipPart(path, "word/media/kvitor-picture1.png"), qr.png);
    EXPECT_EQ(contentType(zipPart(path, "[Content_Types].xml"), "word/media/kvitor-picture1.png"),
              "image/png");
    // The copy still opens and its cell reads as before.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const kvitor::Result<QString> text = loadWord(file.readAll())->cellText(1, 1, 1);
    ASSERT_TRUE(text.ok());
    // Only the end of the text is compared, as the paragraph with the picture comes before this
    // one in the cashierCell cases.
    EXPECT_TRUE(text.value().endsWith(u"Кассир"_s)) << qPrintable(text.value());
}

// The case's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores. The second case shows that a bookmark is found whatever its letter case.
INSTANTIATE_TEST_SUITE_P(
    Bookmarks, WordPicture,
    testing::Values(WordCase{"insideAParagraph", cashierCell, u"QrUpper"_s, true, 1},
                    WordCase{"nameInOtherLetterCase", cashierCell, u"qrupper"_s, true, 1},
                    WordCase{"betweenParagraphs_afterAnOlderPicture", betweenParagraphs,
                             u"QrUpper"_s, false, 8}),
    [](const testing::TestParamInfo<WordCase>& param) { return std::string(param.param.name); });

TEST(WordPicture, twoPictures_eachWithItsOwnPartRelationshipAndId) {
    const QString body = cashierCell + u"<w:p><w:bookmarkStart w:id=\"1\" w:name=\"QrLower\"/>"
                                       u"<w:bookmarkEnd w:id=\"1\"/></w:p><w:sectPr/>"_s;
    std::unique_ptr<kvitor::ooxml::WordDocument> document = loadWord(kvitor::test::makeDocx(body));
    ASSERT_EQ(document->insertPicture(u"QrUpper"_s, picture(30, 'a')).value(),
              PictureOutcome::Inserted);
    ASSERT_EQ(document->insertPicture(u"QrLower"_s, picture(30, 'b')).value(),
              PictureOutcome::Inserted);
    QTemporaryDir dir;
    const QString path = savedCopy(dir, [&](const QString& p) { return document->save(p); });

    const pugi::xml_document xml = parsed(zipPart(path, "word/document.xml"));
    const pugi::xpath_node_set pictures = xml.select_nodes("//pic:pic");
    ASSERT_EQ(pictures.size(), 2u);
    const QByteArray rels = zipPart(path, "word/_rels/document.xml.rels");
    // Sets drop duplicates, so a size of 2 proves that the pictures do not share a relationship.
    std::set<std::string> ids;
    std::set<std::string> targets;
    for (const pugi::xpath_node& pic : pictures) {
        const std::string embed =
            pic.node().child("pic:blipFill").child("a:blip").attribute("r:embed").value();
        ids.insert(embed);
        targets.insert(relationship(rels, embed).second);
    }
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(targets,
              (std::set<std::string>{"media/kvitor-picture1.png", "media/kvitor-picture2.png"}));
    EXPECT_EQ(zipPart(path, "word/media/kvitor-picture2.png"), picture(30, 'b').png);
    const pugi::xpath_node_set docPrs = xml.select_nodes("//wp:docPr");
    ASSERT_EQ(docPrs.size(), 2u);
    EXPECT_NE(docPrs[0].node().attribute("id").as_uint(),
              docPrs[1].node().attribute("id").as_uint());
    // Called for the check inside it: two PNG pictures must not leave two defaults for the same
    // extension. The returned type is not needed here.
    contentType(zipPart(path, "[Content_Types].xml"), "word/media/kvitor-picture2.png");
}

TEST(WordPicture, noSuchBookmark_leavesTheDocumentAsItWas) {
    const QByteArray docx = kvitor::test::makeDocx(cashierCell);
    // Both documents are loaded from the same bytes and saved the same way, so anything that
    // saving itself changes is alike in both, and a difference can come only from the failed
    // insertion.
    std::unique_ptr<kvitor::ooxml::WordDocument> untouched = loadWord(docx);
    std::unique_ptr<kvitor::ooxml::WordDocument> document = loadWord(docx);

    const kvitor::Result<PictureOutcome> placed =
        document->insertPicture(u"QrLower"_s, picture(30));

    // A missing bookmark is an ordinary outcome, not an error: the result is ok and carries
    // NoSuchMark.
    ASSERT_TRUE(placed.ok());
    EXPECT_EQ(placed.value(), PictureOutcome::NoSuchMark);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.docx"_s);
    const QString plain = dir.filePath(u"b.docx"_s);
    ASSERT_TRUE(document->save(path).ok());
    ASSERT_TRUE(untouched->save(plain).ok());
    // zipPart gives empty bytes for a missing part, so a part that neither copy has counts as
    // equal.
    for (const char* part :
         {"word/document.xml", "[Content_Types].xml", "word/_rels/document.xml.rels"})
        EXPECT_EQ(zipPart(path, part), zipPart(plain, part)) << part;
    EXPECT_TRUE(zipPart(path, "word/media/kvitor-picture1.png").isEmpty());
}

// ---------------------------------------------------------------------------- XLSX

std::unique_ptr<kvitor::ooxml::Workbook> loadBook(const QByteArray& xlsx) {
    kvitor::Reasoned<kvitor::ooxml::Package> package = kvitor::ooxml::Package::fromBytes(xlsx);
    EXPECT_TRUE(package.ok());
    return std::move(kvitor::ooxml::Workbook::load(std::move(package).value())).value();
}

// A workbook of two sheets, "lic" with one empty cell and "obor" with none. localSheetId counts
// sheets from 0, so in `names` 0 means lic and 1 means obor.
QByteArray bookWithNames(const QString& names, const kvitor::test::Parts& extra = {}) {
    return kvitor::test::makeXlsx(
        {{u"lic"_s, u"<row r=\"1\"><c r=\"A1\"/></row>"_s}, {u"obor"_s, QString()}}, {}, {},
        u"<definedNames>"_s + names + u"</definedNames>"_s, extra);
}

struct SheetCase {
    const char* name;
    QString definedNames;
    int column; // counted from 0, as the anchor counts
    int row;
};

void PrintTo(const SheetCase& c, std::ostream* out) {
    *out << c.name;
}

class SheetPicture : public testing::TestWithParam<SheetCase> {};

// Follows two relationships in a row: the sheet's leads to the drawing part, and the drawing's own
// leads to the media part. Each is looked up in the .rels part that belongs to the part holding
// the id.
TEST_P(SheetPicture, isAnchoredAtTheNamedCellInANewDrawingPart) {
    const SheetCase& c = GetParam();
    std::unique_ptr<kvitor::ooxml::Workbook> book = loadBook(bookWithNames(c.definedNames));
    ASSERT_TRUE(book->activate(u"lic"_s).ok());
    const Picture qr = picture(36);

    const kvitor::Result<PictureOutcome> placed = book->insertPicture(u"QrUpper"_s, qr);

    ASSERT_TRUE(placed.ok()) << qPrintable(placed.error());
    EXPECT_EQ(placed.value(), PictureOutcome::Inserted);
    QTemporaryDir dir;
    const QString path = savedCopy(dir, [&](const QString& p) { return book->save(p, true); });

    const pugi::xml_document sheet = parsed(zipPart(path, "xl/worksheets/sheet1.xml"));
    const pugi::xml_node drawingRef = sheet.document_element().child("drawing");
    ASSERT_TRUE(drawingRef);
    // The order of a worksheet's children is fixed by the schema, and <drawing> has to come after
    // <sheetData>.
    EXPECT_STREQ(drawingRef.previous_sibling().name(), "sheetData");
    const auto [drawingType, drawingTarget] = relationship(
        zipPart(path, "xl/worksheets/_rels/sheet1.xml.rels"), drawingRef.attribute("r:id").value());
    EXPECT_EQ(drawingType, expectedDrawingType);
    EXPECT_EQ(drawingTarget, "../drawings/drawing1.xml");
    const QByteArray types = zipPart(path, "[Content_Types].xml");
    EXPECT_EQ(contentType(types, "xl/drawings/drawing1.xml"),
              "application/vnd.openxmlformats-officedocument.drawing+xml");

    const pugi::xml_document drawing = parsed(zipPart(path, "xl/drawings/drawing1.xml"));
    // This kind of anchor holds a starting cell and a size, not an end cell, so the picture keeps
    // its size whatever the widths and heights of the cells.
    const pugi::xml_node anchor = drawing.document_element().child("xdr:oneCellAnchor");
    ASSERT_TRUE(anchor);
    const pugi::xml_node from = anchor.child("xdr:from");
    EXPECT_EQ(from.child("xdr:col").text().as_int(), c.column);
    EXPECT_EQ(from.child("xdr:row").text().as_int(), c.row);
    EXPECT_EQ(from.child("xdr:colOff").text().as_int(), 36000) << "1 mm inside the cell";
    EXPECT_EQ(from.child("xdr:rowOff").text().as_int(), 36000);
    // 36 mm × 36000 EMU = 1296000.
    EXPECT_STREQ(anchor.child("xdr:ext").attribute("cx").value(), "1296000");
    EXPECT_STREQ(anchor.child("xdr:ext").attribute("cy").value(), "1296000");
    EXPECT_TRUE(anchor.child("xdr:clientData"));
    const std::string embed =
        anchor.child("xdr:pic").child("xdr:blipFill").child("a:blip").attribute("r:embed").value();
    const auto [imageType, imageTarget] =
        relationship(zipPart(path, "xl/drawings/_rels/drawing1.xml.rels"), embed);
    EXPECT_EQ(imageType, expectedImageType);
    EXPECT_EQ(imageTarget, "../media/kvitor-picture1.png");
    EXPECT_EQ(zipPart(path, "xl/media/kvitor-picture1.png"), qr.png);
    EXPECT_EQ(contentType(types, "xl/media/kvitor-picture1.png"), "image/png");
}

// Cell references count from 1 and anchors from 0: $A$7 gives column 0 and row 6, and $B$20:$C$24
// gives 1 and 19 from its first cell. In the last case the name local to obor comes first, so
// taking the first match would miss the expected $D$3, which is column 3 and row 2.
INSTANTIATE_TEST_SUITE_P(
    Names, SheetPicture,
    testing::Values(
        SheetCase{"absoluteCell", u"<definedName name=\"QrUpper\">lic!$A$7</definedName>"_s, 0, 6},
        SheetCase{"quotedSheetAndRange_firstCell",
                  u"<definedName name=\"qrupper\">'lic'!$B$20:$C$24</definedName>"_s, 1, 19},
        SheetCase{"localToTheActiveSheet",
                  u"<definedName name=\"QrUpper\" localSheetId=\"1\">obor!$A$1</definedName>"
                  u"<definedName name=\"QrUpper\" localSheetId=\"0\">lic!$D$3</definedName>"_s,
                  3, 2}),
    [](const testing::TestParamInfo<SheetCase>& param) { return std::string(param.param.name); });

class NoSheetMark : public testing::TestWithParam<QString> {};

TEST_P(NoSheetMark, leavesTheWorkbookAsItWas) {
    const QByteArray xlsx = bookWithNames(GetParam());
    std::unique_ptr<kvitor::ooxml::Workbook> book = loadBook(xlsx);
    std::unique_ptr<kvitor::ooxml::Workbook> untouched = loadBook(xlsx);

    // No sheet is activated here, so the insertion looks at the sheet the workbook opens on, which
    // is lic, the first one.
    const kvitor::Result<PictureOutcome> placed = book->insertPicture(u"QrUpper"_s, picture(36));

    ASSERT_TRUE(placed.ok());
    EXPECT_EQ(placed.value(), PictureOutcome::NoSuchMark);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.xlsx"_s);
    const QString plain = dir.filePath(u"b.xlsx"_s);
    ASSERT_TRUE(book->save(path, false).ok());
    ASSERT_TRUE(untouched->save(plain, false).ok());
    for (const char* part : {"xl/worksheets/sheet1.xml", "[Content_Types].xml"})
        EXPECT_EQ(zipPart(path, part), zipPart(plain, part)) << part;
    EXPECT_TRUE(zipPart(path, "xl/drawings/drawing1.xml").isEmpty());
}

// In turn: no names, only another name, a cell on the other sheet, a name local to the other sheet
// although its cell is on lic, a reference that has been lost, and row 0, which does not exist
// because rows count from 1.
INSTANTIATE_TEST_SUITE_P(
    Names, NoSheetMark,
    testing::Values(u""_s, u"<definedName name=\"QrLower\">lic!$A$20</definedName>"_s,
                    u"<definedName name=\"QrUpper\">obor!$A$7</definedName>"_s,
                    u"<definedName name=\"QrUpper\" localSheetId=\"1\">lic!$A$7</definedName>"_s,
                    u"<definedName name=\"QrUpper\">#REF!</definedName>"_s,
                    u"<definedName name=\"QrUpper\">lic!$A$0</definedName>"_s));

TEST(SheetPicture, secondPicture_joinsTheSheetsDrawing) {
    std::unique_ptr<kvitor::ooxml::Workbook> book =
        loadBook(bookWithNames(u"<definedName name=\"QrUpper\">lic!$A$7</definedName>"
                               u"<definedName name=\"QrLower\">lic!$A$20</definedName>"_s));
    ASSERT_EQ(book->insertPicture(u"QrUpper"_s, picture(36, 'a')).value(),
              PictureOutcome::Inserted);
    ASSERT_EQ(book->insertPicture(u"QrLower"_s, picture(36, 'b')).value(),
              PictureOutcome::Inserted);
    QTemporaryDir dir;
    const QString path = savedCopy(dir, [&](const QString& p) { return book->save(p, false); });

    const pugi::xml_document sheet = parsed(zipPart(path, "xl/worksheets/sheet1.xml"));
    // A worksheet may hold only one <drawing> element, so the second picture has to become another
    // anchor in the drawing part that the first one created.
    EXPECT_EQ(sheet.select_nodes("//drawing").size(), 1u);
    EXPECT_TRUE(zipPart(path, "xl/drawings/drawing2.xml").isEmpty());
    const pugi::xml_document drawing = parsed(zipPart(path, "xl/drawings/drawing1.xml"));
    const pugi::xpath_node_set anchors = drawing.select_nodes("//xdr:oneCellAnchor");
    ASSERT_EQ(anchors.size(), 2u);
    // Anchors stand in the order of insertion, so the second one is QrLower at $A$20, which is row
    // 19 counted from 0.
    EXPECT_EQ(anchors[1].node().child("xdr:from").child("xdr:row").text().as_int(), 19);
    // The leading dot keeps the search inside each anchor; a bare "//" would start from the root
    // and find the same first element both times.
    EXPECT_NE(anchors[0].node().select_node(".//xdr:cNvPr").node().attribute("id").as_uint(),
              anchors[1].node().select_node(".//xdr:cNvPr").node().attribute("id").as_uint());
    EXPECT_EQ(zipPart(path, "xl/media/kvitor-picture2.png"), picture(36, 'b').png);
    const QByteArray types = zipPart(path, "[Content_Types].xml");
    // The drawing part is declared once, however many pictures join it, because a part name may
    // have only one Override.
    EXPECT_EQ(
        parsed(types).select_nodes("//Override[@PartName='/xl/drawings/drawing1.xml']").size(), 1u);
}

} // namespace
