/*
 * Tests how a workbook in xlsx form is read, edited and saved through Workbook. The input books
 * are built in memory, loaded through Package, changed by cell address and saved into a temporary
 * directory. The result is then checked from two sides: the raw XML parts of the saved zip, and
 * the values read after loading the copy again. Each test loads a workbook of its own, so edits
 * never carry over. The case tables depend on the positions of strings and styles in the sample
 * data, so entries added there belong at the end.
 */
#include "ooxml/package.h"
#include "ooxml/workbook.h"
#include "ooxmlfixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <sstream>

using namespace Qt::Literals::StringLiterals;
using kvitor::ooxml::Package;
using kvitor::ooxml::Workbook;

namespace {

// Uses EXPECT because the ASSERT macros leave with a bare return, which a function returning a
// value does not allow. The package is moved into the workbook, which owns it from then on.
std::unique_ptr<Workbook> load(const QByteArray& xlsx) {
    kvitor::Reasoned<Package> package = Package::fromBytes(xlsx);
    EXPECT_TRUE(package.ok()) << package.error().text().toStdString();
    kvitor::Result<std::unique_ptr<Workbook>> book = Workbook::load(std::move(package).value());
    EXPECT_TRUE(book.ok()) << book.error().toStdString();
    return std::move(book).value();
}

// The temporary directory is deleted with this object, so the file at path lives only as long as
// the copy does. In a chain such as save(*book)->part(...) the copy lasts to the end of the full
// expression, and part hands back its bytes by value.
struct SavedCopy {
    QTemporaryDir dir;
    QString path;
    QByteArray part(const std::string& name) const { return kvitor::test::zipPart(path, name); }
    // Reads the whole file first and loads from those bytes, so the returned workbook may outlive
    // the directory.
    std::unique_ptr<Workbook> reload() const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return load(file.readAll());
    }
};

// Writes the book to a fresh directory on each call, so copies of the same book do not overwrite
// one another.
std::unique_ptr<SavedCopy> save(Workbook& book, bool onlyActive = false) {
    auto copy = std::make_unique<SavedCopy>();
    copy->path = copy->dir.filePath(u"copy.xlsx"_s);
    const kvitor::Status saved = book.save(copy->path, onlyActive);
    EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
    return copy;
}

// load_buffer copies its input, so the document stays valid after a temporary byte array passed in
// is gone.
pugi::xml_document parse(const QByteArray& xml) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
    return document;
}

// Cells refer to these strings by position: A1 uses 0, B1 uses 1 and H1 uses 2. String 1 is split
// into two formatted runs whose trailing space must survive, and has a phonetic run that is not
// part of the text. String 2 holds a carriage return in its escaped form.
const QString sharedStringsPart =
    u"<si><t>plain</t></si>"
    "<si><r><rPr><b/></rPr><t>Жир</t></r><r><t xml:space=\"preserve\">ный </t></r><rPh sb=\"0\" "
    "eb=\"1\"><t>ふり</t></rPh></si>"
    "<si><t>a_x000D_b</t></si>"_s;

// Row 1 has a cell of each kind the reader must tell apart. Row 2 is absent and row 3 has gaps at
// A3 and C3, which leaves places for inserted cells. B3 has a style but no value, and D3 uses the
// style that is already quoted.
const QString sheetCells =
    u"<row r=\"1\" spans=\"1:8\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"D1\"><v>12.50</v></c>"
    "<c r=\"E1\" t=\"b\"><v>1</v></c><c r=\"F1\" t=\"e\"><v>#DIV/0!</v></c>"
    "<c r=\"G1\"><f>1+1</f><v>2</v></c><c r=\"H1\" t=\"s\"><v>2</v></c></row>"
    "<row r=\"3\"><c r=\"B3\" s=\"1\"/><c r=\"D3\" s=\"2\"><v>5</v></c></row>"_s;

// The s attribute of a cell is an index into this list: 0 is plain, 1 is centred, 2 already has
// the apostrophe mark.
const QString stylesPart =
    u"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyAlignment=\"1\"><alignment "
    "horizontal=\"center\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" quotePrefix=\"1\"/>"_s;

// The first sheet is active after loading and is stored as sheet1.xml. L2 is filled only on the
// second sheet, so reading it shows which sheet is being addressed.
QByteArray sampleBook() {
    return kvitor::test::makeXlsx(
        {{u"lic"_s, sheetCells},
         {u"obor"_s,
          u"<row r=\"2\"><c r=\"L2\" t=\"inlineStr\"><is><t>оборот</t></is></c></row>"_s}},
        sharedStringsPart, stylesPart);
}

// An empty string is not the same as nothing: b3 is a good address that reads as empty, while a0
// is no address at all.
struct ReadCase {
    QString address;
    std::optional<QString> text; // nothing: the address is refused
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.address.toStdString());
}

class SheetReading : public testing::TestWithParam<ReadCase> {};

TEST_P(SheetReading, givesTheCellsContentAsText) {
    const ReadCase c = GetParam();
    std::unique_ptr<Workbook> book = load(sampleBook());
    const kvitor::Result<QString> read = book->cellText(c.address);
    if (c.text) {
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read.value(), *c.text);
    } else {
        EXPECT_FALSE(read.ok());
        // The message has to speak of the address, so a failure for some other reason does not
        // pass as a refusal.
        EXPECT_TRUE(read.error().contains(u"адрес"_s)) << read.error().toStdString();
    }
}

// The last refusals sit just past the sheet's limits: XFE is column 24*676 + 6*26 + 5 = 16385, one
// beyond XFD, and 1048577 is one beyond the last row. zz999 is within the limits, so it reads as
// empty although no such cell is stored. D1 must keep its stored digits, 12.50 and not 12.5.
INSTANTIATE_TEST_SUITE_P(
    Cells, SheetReading,
    testing::Values(ReadCase{u"a1"_s, u"plain"_s}, ReadCase{u"A1"_s, u"plain"_s},
                    ReadCase{u"b1"_s, u"Жирный "_s}, // rich text runs, phonetic run left out
                    ReadCase{u"c1"_s, u"inline"_s}, ReadCase{u"d1"_s, u"12.50"_s},
                    ReadCase{u"E1"_s, u"TRUE"_s}, ReadCase{u"f1"_s, u"#DIV/0!"_s},
                    ReadCase{u"g1"_s, QString()}, // a formula's stored result is not trusted
                    ReadCase{u"h1"_s, u"a\rb"_s}, ReadCase{u"b3"_s, QString()},
                    ReadCase{u"zz999"_s, QString()}, ReadCase{u"1a"_s, std::nullopt},
                    ReadCase{QString(), std::nullopt}, ReadCase{u"a0"_s, std::nullopt},
                    ReadCase{u"a 1"_s, std::nullopt}, ReadCase{u"ЖЖ1"_s, std::nullopt},
                    ReadCase{u"XFE1"_s, std::nullopt}, ReadCase{u"A1048577"_s, std::nullopt}));

struct WriteCase {
    QString address;
    QString text;
    // Differs from text where a leading apostrophe is taken off or line ends are normalised.
    QString readBack;
    bool textEntry;    // stored as an inline string
    bool quoted;       // its style carries the apostrophe mark
    QString styleBase; // the style the new one must be cloned from ("" for no check)
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.address.toStdString() << " = " << testing::PrintToString(c.text.toStdString());
}

class SheetWriting : public testing::TestWithParam<WriteCase> {};

// Reads the value back from memory and from the reloaded copy, then checks how the saved XML
// stores it, since a wrong type or style could still read back correctly.
TEST_P(SheetWriting, storesTextEntriesKeepingTheCellsFormatting) {
    const WriteCase c = GetParam();
    std::unique_ptr<Workbook> book = load(sampleBook());
    ASSERT_TRUE(book->setCellText(c.address, c.text).ok());
    EXPECT_EQ(book->cellText(c.address).value(), c.readBack);
    std::unique_ptr<SavedCopy> copy = save(*book);
    EXPECT_EQ(copy->reload()->cellText(c.address).value(), c.readBack);

    pugi::xml_document sheet = parse(copy->part("xl/worksheets/sheet1.xml"));
    // Addresses are accepted in either case, but the file has to hold them in upper case.
    const std::string ref = c.address.toUpper().toStdString();
    const pugi::xml_node cell = sheet.select_node(("//c[@r='" + ref + "']").c_str()).node();
    // Holds for the emptied d1 too: clearing a value leaves the cell element in place.
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell.child("f"));
    EXPECT_FALSE(cell.child("v"));
    // pugixml gives an empty string for a missing attribute, so a cleared cell must carry no type.
    EXPECT_EQ(std::string(cell.attribute("t").value()), c.textEntry ? "inlineStr" : "");
    pugi::xml_document styles = parse(copy->part("xl/styles.xml"));
    const pugi::xpath_node_set xfs = styles.select_nodes("/styleSheet/cellXfs/xf");
    // A cell without s uses style 0. The check that follows guards the indexing into xfs.
    const size_t style = cell.attribute("s").as_uint(0);
    ASSERT_LT(style, xfs.size());
    EXPECT_EQ(xfs[style].node().attribute("quotePrefix").as_bool(), c.quoted);
    // The count attribute is optional, so its absence passes, but a count that is present must
    // match after clones are added.
    EXPECT_EQ(
        styles.select_node("/styleSheet/cellXfs").node().attribute("count").as_uint(xfs.size()),
        xfs.size());
    // The original is looked up by its old index in the saved list, so this also needs existing
    // styles to keep their positions. For b3 with '0012, the new style without its mark must print
    // exactly like style 1.
    if (!c.styleBase.isEmpty()) {
        // The clone differs from its original in the apostrophe mark alone.
        pugi::xml_node clone = styles.document_element().append_copy(xfs[style].node());
        clone.remove_attribute("quotePrefix");
        const size_t base = c.styleBase.toUInt();
        std::ostringstream a;
        std::ostringstream b;
        // Raw format leaves out indentation, so the two nodes compare by content alone.
        clone.print(a, "", pugi::format_raw);
        xfs[base].node().print(b, "", pugi::format_raw);
        EXPECT_EQ(a.str(), b.str());
    }
}

// Without an apostrophe, 0012 and =1+1 are still stored as text, not as a number or a formula. A
// lone apostrophe gives an empty but quoted text. Both CRLF and a single CR come back as LF. The
// literal _x0041_ must be escaped on writing, or it would read back as the letter A. For k9
// neither row nor cell exists yet, so its style derives from 0.
INSTANTIATE_TEST_SUITE_P(
    Values, SheetWriting,
    testing::Values(
        WriteCase{u"b3"_s, u"'0012"_s, u"0012"_s, true, true, u"1"_s},
        WriteCase{u"B3"_s, u"'"_s, QString(), true, true, u"1"_s},
        WriteCase{u"a1"_s, u"'=1+1"_s, u"=1+1"_s, true, true, u"0"_s},
        WriteCase{u"d3"_s, u"'7"_s, u"7"_s, true, true, QString()}, // already quoted: kept
        WriteCase{u"g1"_s, u"'250,5"_s, u"250,5"_s, true, true, u"0"_s},
        WriteCase{u"b3"_s, u"0012"_s, u"0012"_s, true, false, QString()},
        WriteCase{u"b3"_s, u"=1+1"_s, u"=1+1"_s, true, false, QString()},
        WriteCase{u"b3"_s, u" АО ОАО"_s, u" АО ОАО"_s, true, false, QString()},
        WriteCase{u"b3"_s, u"ул. Полевая,\r\nд. 5\rкв."_s, u"ул. Полевая,\nд. 5\nкв."_s, true,
                  false, QString()},
        WriteCase{u"b3"_s, u"_x0041_ & <b>"_s, u"_x0041_ & <b>"_s, true, false, QString()},
        WriteCase{u"d1"_s, QString(), QString(), false, false, QString()}, // empty clears the value
        WriteCase{u"k9"_s, u"'новая"_s, u"новая"_s, true, true, u"0"_s}));

// One quoted style per original style, however many cells are written.
TEST(Workbook, reusesTheQuotedCloneOfAStyle) {
    std::unique_ptr<Workbook> book = load(sampleBook());
    // b3 needs a clone of style 1 and a1 a clone of style 0. c3 does not exist, so it starts from
    // style 0 and shares the clone of a1. The second write to b3 finds a quoted style and adds
    // nothing.
    for (const QString& address : {u"b3"_s, u"a1"_s, u"c3"_s, u"b3"_s})
        ASSERT_TRUE(book->setCellText(address, u"'x"_s).ok());
    pugi::xml_document styles = parse(save(*book)->part("xl/styles.xml"));
    EXPECT_EQ(styles.select_nodes("/styleSheet/cellXfs/xf").size(),
              5u); // three, plus clones of 1 and 0
}

TEST(Workbook, keepsRowsAndCellsInOrder) {
    std::unique_ptr<Workbook> book = load(sampleBook());
    // The addresses come out of order on purpose. Sorting them as text would put row 1000 before
    // row 2, so rows and columns must be compared by number. C1 already exists and must be
    // replaced, not added a second time.
    for (const QString& address :
         {u"c5"_s, u"a5"_s, u"b2"_s, u"ZZ1"_s, u"a1000"_s, u"b5"_s, u"C1"_s, u"A3"_s})
        ASSERT_TRUE(book->setCellText(address, u"'"_s + address).ok());
    pugi::xml_document sheet = parse(save(*book)->part("xl/worksheets/sheet1.xml"));
    QStringList order;
    for (const pugi::xpath_node& row : sheet.select_nodes("//sheetData/row")) {
        QStringList cells;
        for (const pugi::xml_node& cell : row.node().children("c"))
            cells.append(QString::fromUtf8(cell.attribute("r").value()));
        order.append(QString::fromUtf8(row.node().attribute("r").value()) + u':' +
                     cells.join(u','));
    }
    EXPECT_EQ(order, (QStringList{u"1:A1,B1,C1,D1,E1,F1,G1,H1,ZZ1"_s, u"2:B2"_s, u"3:A3,B3,D3"_s,
                                  u"5:A5,B5,C5"_s, u"1000:A1000"_s}));
    // A row whose cells grew no longer claims its old span.
    EXPECT_FALSE(sheet.select_node("//row[@r='1']").node().attribute("spans"));
}

TEST(Workbook, addressesTheActiveSheetByNameInEitherCase) {
    std::unique_ptr<Workbook> book = load(sampleBook());
    EXPECT_EQ(book->activeSheetName(), u"lic"_s);
    ASSERT_TRUE(book->activate(u"OBOR"_s).ok());
    EXPECT_EQ(book->cellText(u"l2"_s).value(), u"оборот"_s);
    ASSERT_TRUE(book->setCellText(u"l2"_s, u"'новое"_s).ok());
    EXPECT_EQ(book->cellText(u"L2"_s).value(), u"новое"_s);
    ASSERT_TRUE(book->activate(u"lic"_s).ok());
    // Empty here shows that the write to L2 went to the other sheet alone.
    EXPECT_EQ(book->cellText(u"l2"_s).value(), QString());
    EXPECT_EQ(book->cellText(u"a1"_s).value(), u"plain"_s);

    // A failed activation must leave the previously active sheet in place.
    const kvitor::Status missing = book->activate(u"lic2"_s);
    EXPECT_EQ(missing.error(), u"В книге нет листа «lic2»."_s);
    EXPECT_EQ(book->activeSheetName(), u"lic"_s);
}

// The sheet does exist, so it is its hidden state that has to cause the refusal.
TEST(Workbook, refusesToActivateAHiddenSheet) {
    std::unique_ptr<Workbook> book =
        load(kvitor::test::makeXlsx({{u"lic"_s, QString()}, {u"obor"_s, QString(), u"hidden"_s}}));
    EXPECT_FALSE(book->activate(u"obor"_s).ok());
}

// The copy to print shows the active sheet alone and selected; the workbook in memory and
// a later copy to show keep every sheet.
TEST(Workbook, hidesTheOtherSheetsOnlyInTheCopyToPrint) {
    std::unique_ptr<Workbook> book = load(sampleBook());
    ASSERT_TRUE(book->activate(u"obor"_s).ok());
    // Lists the state of each sheet in workbook order, then the zero-based active tab. An empty
    // entry means that the attribute is missing, so the sheet is visible.
    auto states = [](const SavedCopy& copy) {
        pugi::xml_document workbook = parse(copy.part("xl/workbook.xml"));
        QStringList out;
        for (const pugi::xpath_node& sheet : workbook.select_nodes("//sheets/sheet"))
            out.append(QString::fromUtf8(sheet.node().attribute("state").value()));
        out.append(QString::fromUtf8(
            workbook.select_node("//workbookView").node().attribute("activeTab").value()));
        return out;
    };
    // The parsed document is a temporary, so the flag is taken out as a plain bool before it is
    // destroyed.
    auto selected = [](const SavedCopy& copy, const std::string& part) {
        return parse(copy.part(part))
            .select_node("//sheetView")
            .node()
            .attribute("tabSelected")
            .as_bool();
    };
    // The copy to print is saved first on purpose: if hiding changed the workbook in memory, the
    // second copy would show it.
    std::unique_ptr<SavedCopy> printed = save(*book, true);
    EXPECT_EQ(states(*printed), (QStringList{u"hidden"_s, QString(), u"1"_s}));
    EXPECT_FALSE(selected(*printed, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(selected(*printed, "xl/worksheets/sheet2.xml"));
    std::unique_ptr<SavedCopy> shown = save(*book, false);
    EXPECT_EQ(states(*shown), (QStringList{QString(), QString(), u"1"_s}));
}

// A formula's stored result would print stale: the copy has none, the application is told
// to calculate, and the calculation chain that no longer matches goes.
TEST(Workbook, dropsStoredFormulaResults) {
    // Lists G1, the only formula cell in the sample sheet.
    const kvitor::test::Parts chain = {
        {"xl/calcChain.xml",
         "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c "
         "r=\"G1\" i=\"1\"/></calcChain>"}};
    QByteArray xlsx =
        kvitor::test::makeXlsx({{u"lic"_s, sheetCells}}, sharedStringsPart, {}, {}, chain);
    // Register the chain as a real workbook would.
    kvitor::Reasoned<Package> package = Package::fromBytes(xlsx);
    ASSERT_TRUE(package.ok());
    // Takes a copy of the part, which is edited and then put back with setPart.
    QByteArray rels = *package->part("xl/_rels/workbook.xml.rels");
    rels.replace(
        "</Relationships>",
        "<Relationship Id=\"rIdC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
    package.value().setPart("xl/_rels/workbook.xml.rels", rels);
    QByteArray types = *package->part("[Content_Types].xml");
    types.replace(
        "</Types>",
        "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-"
        "officedocument.spreadsheetml.calcChain+xml\"/></Types>");
    package.value().setPart("[Content_Types].xml", types);
    kvitor::Result<std::unique_ptr<Workbook>> book = Workbook::load(std::move(package).value());
    ASSERT_TRUE(book.ok()) << book.error().toStdString();

    std::unique_ptr<SavedCopy> copy = save(*book.value());
    pugi::xml_document sheet = parse(copy->part("xl/worksheets/sheet1.xml"));
    const pugi::xml_node formula = sheet.select_node("//c[@r='G1']").node();
    EXPECT_STREQ(formula.child("f").text().get(), "1+1");
    EXPECT_FALSE(formula.child("v"));
    pugi::xml_document workbook = parse(copy->part("xl/workbook.xml"));
    EXPECT_TRUE(workbook.select_node("//calcPr").node().attribute("fullCalcOnLoad").as_bool());
    // The chain has to go from three places: the part, its relationship and its content type.
    // Dropping the part alone would leave the package pointing at something it does not contain.
    EXPECT_TRUE(copy->part("xl/calcChain.xml").isEmpty());
    EXPECT_FALSE(copy->part("xl/_rels/workbook.xml.rels").contains("calcChain"));
    EXPECT_FALSE(copy->part("[Content_Types].xml").contains("calcChain"));
    // The copy opens again, its other values as they were.
    EXPECT_EQ(copy->reload()->cellText(u"d1"_s).value(), u"12.50"_s);
}

// Rows and cells without their numbers count on from the one before, as the format says.
TEST(Workbook, numbersRowsAndCellsThatOmitTheirAddress) {
    // The first row has no number and counts as row 1, with its cells as A1 and B1. In row 4 the
    // unnumbered cell follows C4 and so becomes D4.
    const QString cells =
        u"<row><c t=\"inlineStr\"><is><t>a1</t></is></c><c "
        u"t=\"inlineStr\"><is><t>b1</t></is></c></row>"
        "<row r=\"4\"><c r=\"C4\" t=\"inlineStr\"><is><t>c4</t></is></c><c t=\"inlineStr\"><is><t>d4</t></is></c></row>"_s;
    std::unique_ptr<Workbook> book = load(kvitor::test::makeXlsx({{u"lic"_s, cells}}));
    EXPECT_EQ(book->cellText(u"b1"_s).value(), u"b1"_s);
    EXPECT_EQ(book->cellText(u"d4"_s).value(), u"d4"_s);
    // The write has to find the unnumbered cell as B1. A second B1 added beside it would leave two
    // cells with one address in the saved row.
    ASSERT_TRUE(book->setCellText(u"b1"_s, u"'x"_s).ok());
    EXPECT_EQ(save(*book)->reload()->cellText(u"b1"_s).value(), u"x"_s);
}

TEST(Workbook, givesAWorkbookWithoutStylesAStyleSheetForTheApostrophe) {
    QByteArray xlsx = kvitor::test::makeXlsx({{u"lic"_s, QString()}});
    kvitor::Reasoned<Package> package = Package::fromBytes(xlsx);
    ASSERT_TRUE(package.ok());
    package.value().removePart("xl/styles.xml");
    // Removing the part is not enough, as the workbook would still have a styles relationship.
    // Both its target and its type are changed, so that nothing leads to a style sheet.
    QByteArray rels = *package->part("xl/_rels/workbook.xml.rels");
    rels.replace("Target=\"styles.xml\"", "Target=\"nothing.xml\"");
    rels.replace("/styles\"", "/customXml\"");
    package.value().setPart("xl/_rels/workbook.xml.rels", rels);
    kvitor::Result<std::unique_ptr<Workbook>> book = Workbook::load(std::move(package).value());
    ASSERT_TRUE(book.ok()) << book.error().toStdString();
    // The apostrophe mark lives in a cell style, so this write forces a style sheet to be created.
    ASSERT_TRUE(book.value()->setCellText(u"a1"_s, u"'007"_s).ok());
    std::unique_ptr<SavedCopy> copy = save(*book.value());
    pugi::xml_document styles = parse(copy->part("xl/styles.xml"));
    EXPECT_TRUE(styles.select_node("//cellXfs/xf[@quotePrefix='1']"));
    EXPECT_TRUE(copy->part("[Content_Types].xml").contains("/xl/styles.xml"));
    EXPECT_EQ(copy->reload()->cellText(u"a1"_s).value(), u"007"_s);
}

} // namespace
