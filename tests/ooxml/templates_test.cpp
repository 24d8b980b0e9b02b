// Our own templates, filled through the engine as the print operations fill them and
// read back cell by cell from the filled copy.
#include "office/office.h"
#include "ooxml/ooxmlengine.h"
#include "ooxml/package.h"
#include "ooxml/worddocument.h"
#include "ooxml/workbook.h"
#include "ooxmlfixtures.h"
#include "printing/printvalues.h"
#include "printing/templateboxes.h"
#include "printing/wordcellmap.h"
#include "testfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <sstream>

using namespace Qt::Literals::StringLiterals;

namespace {

QString templatePath(const QString& name) {
    return kvitor::test::templatePath(name);
}

// A file that cannot be opened reads as empty, the same as a file of no bytes, so the tests that
// compare whole files first assert that the template's bytes are not empty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns one. A failed package is recorded with its reason before the value is
// taken.
std::unique_ptr<kvitor::ooxml::WordDocument> loadWord(const QByteArray& bytes) {
    kvitor::Reasoned<kvitor::ooxml::Package> package = kvitor::ooxml::Package::fromBytes(bytes);
    EXPECT_TRUE(package.ok()) << package.error().text().toStdString();
    return std::move(kvitor::ooxml::WordDocument::load(std::move(package).value())).value();
}

std::unique_ptr<kvitor::ooxml::Workbook> loadBook(const QByteArray& bytes) {
    kvitor::Reasoned<kvitor::ooxml::Package> package = kvitor::ooxml::Package::fromBytes(bytes);
    EXPECT_TRUE(package.ok()) << package.error().text().toStdString();
    return std::move(kvitor::ooxml::Workbook::load(std::move(package).value())).value();
}

// Rows and columns count from 1 within the first table. A per-character item starts at its column
// and takes one cell per character: "7106066700" at row 4, column 3 fills cells 3 to 12.
struct Item {
    int row;
    int column;
    bool perCharacter;
    QString value;
};

// Every item of the word template's map, upper half, with values of the longest lengths
// the form takes.
const std::vector<Item> wordItems = {
    {2, 3, false, u"УФК по Тульской области (Межрайонная ИФНС России № 12)"_s},
    {4, 3, true, u"7106066700"_s},
    {4, 16, true, u"70401000000"_s},
    {6, 3, true, u"40101810700000010107"_s},
    {6, 24, false, u"Отделение Тула"_s},
    {8, 4, true, u"047003001"_s},
    {8, 14, true, u"30101810400000000225"_s},
    {10, 3, false, u"Земельный налог"_s},
    {10, 5, false, u"18210606012021000110"_s},
    {12, 4, false, u"Петрова Анна Сергеевна"_s},
    {14, 4, false, u"г. Тула, ул. Ленина,\r\nд. 1, кв. 2"_s},
    {16, 4, true, u"710600112233"_s},
    {16, 17, true, u"00000000000000012345"_s},
    {18, 4, false, u"01.12.2026"_s},
    {18, 6, false, u"250,5"_s},
    {20, 4, false, QString()},
    {20, 6, false, u"0"_s},
    {20, 8, false, u"250,5"_s},
};

// The writes the print operation makes: whole items upper then lower, per-character items
// alternating upper and lower cell for each character.
std::vector<std::tuple<int, int, QString>> wordWrites() {
    std::vector<std::tuple<int, int, QString>> out;
    for (const Item& item : wordItems) {
        // A whole item makes one write per half even when its value is empty, so the empty value
        // of row 20, cell 4 is really written. An empty per-character value would make no writes.
        const qsizetype count = item.perCharacter ? item.value.size() : 1;
        for (qsizetype k = 0; k < count; ++k) {
            const QString text = item.perCharacter ? item.value.mid(k, 1) : item.value;
            // "710600112233" starting at cell 4 puts its last digit, k = 11, in cell 15.
            const int column = item.column + static_cast<int>(k);
            out.emplace_back(item.row, column, text);
            // The lower half repeats the upper one 23 rows further down, so row 2 pairs with row
            // 25 and row 20 with row 43.
            out.emplace_back(item.row + 23, column, text);
        }
    }
    return out;
}

// Every cell of the first table as (row, column) -> text, and the rows' cell counts.
std::map<std::pair<int, int>, QString> allCells(kvitor::ooxml::WordDocument& document,
                                                std::map<int, int>* counts) {
    std::map<std::pair<int, int>, QString> out;
    // The limits are wider than the form. A row number past the end of the table yields no
    // readable cell, so it leaves no entry in the map or in the counts.
    for (int row = 1; row <= 60; ++row) {
        int last = 0;
        for (int column = 1; column <= 80; ++column) {
            const kvitor::Result<QString> text = document.cellText(1, row, column);
            if (text.ok()) {
                // Cells are stored under the number the engine addresses them by, so the result
                // can be looked up directly with the rows and columns of wordWrites().
                out[{row, column}] = text.value();
                last = column;
            } else if (text.error() == kvitor::noSuchCellMessage(1, row, column) && column > 1) {
                // A continuation of a vertical merge keeps its slot; the end of the row is the
                // first missing slot after the last addressable one.
                const kvitor::Result<QString> next = document.cellText(1, row, column + 1);
                // One missing slot is skipped and two in a row end the scan. A missing first slot
                // never gets here, because the condition asks for a column above 1; so row 2,
                // whose cell 1 belongs to the merged cashier column, is still read from cell 2 on.
                if (!next.ok())
                    break;
            }
        }
        // The count is the number of the last readable slot, not how many cells were read, so a
        // skipped merge slot is included. This makes it comparable with the column numbers of the
        // map.
        if (last > 0 && counts)
            (*counts)[row] = last;
    }
    return out;
}

TEST(WordTemplate, offersEveryCellOfTheMapEmptyAndNoCellBeyondTheLongestValues) {
    std::unique_ptr<kvitor::ooxml::WordDocument> document =
        loadWord(fileBytes(templatePath(u"pd4n.pd4"_s)));
    std::map<int, int> counts;
    const std::map<std::pair<int, int>, QString> cells = allCells(*document, &counts);
    for (const auto& [row, column, text] : wordWrites()) {
        const auto found = cells.find({row, column});
        // Stops the test here, since the next line dereferences the iterator.
        ASSERT_NE(found, cells.end()) << "row " << row << " cell " << column;
        EXPECT_EQ(found->second, QString()) << "row " << row << " cell " << column;
    }
    // The cashier column is one merged cell per title; the map never reaches it.
    EXPECT_EQ(document->cellText(1, 2, 1).error(), kvitor::noSuchCellMessage(1, 2, 1));
    // The titles stand in the first row of each half, 1 and 24, which is the same distance of 23
    // rows that wordWrites() uses.
    EXPECT_EQ(document->cellText(1, 1, 1).value(), u"Извещение"_s);
    EXPECT_EQ(document->cellText(1, 24, 1).value(), u"Квитанция"_s);
    // Per-character rows end with their longest values: one more character has no cell.
    for (int half : {0, 23}) {
        // The 20-digit value of row 8 starts at cell 14, so its last digit is in cell 14 + 20 - 1
        // = 33.
        EXPECT_EQ(counts[8 + half], 33) << "row " << 8 + half;
        // By the same sum the 20 characters that start at cell 17 end in cell 36; the fill test
        // below relies on cell 37 being absent.
        EXPECT_EQ(counts[16 + half], 36) << "row " << 16 + half;
        // Row 4 needs at least 26 cells, because 11 digits start at cell 16. More are allowed
        // here, as only a lower bound is checked.
        EXPECT_GE(counts[4 + half], 26);
        EXPECT_EQ(counts[6 + half], 24);
    }
    // The map is ordered by row, so its last key is the lowest row found. The last written row is
    // 20 + 23 = 43.
    EXPECT_GE(counts.rbegin()->first, 43);
}

// The print counts the boxes of each code in the template before it starts: in ours
// they are exactly as many as the code has characters, in both halves, and the label and
// gap cells around them are not counted.
TEST(WordTemplate, boxesCountedFromTheFile_areTheCodesLengths) {
    // Records what the engine hands over for printing. Its empty call list after the read shows
    // that counting boxes sends nothing to the output.
    kvitor::test::RecordingOutput output;
    QTemporaryDir work;
    kvitor::OoxmlEngine engine(output, work.path());
    const std::optional<kvitor::TemplateRows> rows =
        engine.readWordTemplateRows(templatePath(u"pd4n.pd4"_s), kvitor::boxRows());
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(output.calls.isEmpty());
    EXPECT_TRUE(QDir(work.path()).isEmpty()) << "reading the template made a folder";

    kvitor::PrintValues values;
    for (const Item& item : wordItems) {
        if (!item.perCharacter)
            continue;
        // Start columns of the other items in the same row, which boxCount() is given beside the
        // item's own column. For the item at row 8, cell 4 the list is {14}, and the expected
        // count is the 9 characters of its value.
        QList<int> others;
        for (const Item& other : wordItems) {
            if (other.row == item.row && other.column != item.column)
                others.append(other.column);
        }
        // The rows were read once for both halves, so a template whose lower half lost a box fails
        // here with its row number, even if the upper half is right.
        for (const int row : {item.row, item.row + 23}) {
            EXPECT_EQ(kvitor::boxCount(rows->value(row), item.column, others), item.value.size())
                << "row " << row << " cell " << item.column;
        }
    }
    // A payer's INN typed with spaces runs into the "№ л/сч." label: refused.
    values.setText(kvitor::PaymentText::PayerInn, u"7701 0000 0000"_s);
    // The spaces count as characters: 4 + 1 + 4 + 1 + 4 = 14, against the 12 boxes in cells 4 to
    // 15. The whole message is compared, including the file name passed as the last argument.
    EXPECT_EQ(kvitor::boxProblems(*rows, values, u"pd4n.pd4"),
              QStringList{u"«ИНН плательщика» не помещается в шаблон «pd4n.pd4»: знаков в нём 14, "
                          u"а клеток для него 12 (без пробелов и других знаков между цифрами)."_s});
    // The same digits without the spaces are exactly 12, so the value fits and the list of
    // problems is empty.
    values.setText(kvitor::PaymentText::PayerInn, u"770100000000"_s);
    EXPECT_TRUE(kvitor::boxProblems(*rows, values, u"pd4n.pd4").isEmpty());
}

// The old binary format can only be read by converting it, which starts LibreOffice:
// the boxes are not counted before the print then, and nothing is started.
TEST(WordTemplate, oldBinaryTemplate_isNotReadBeforeThePrint) {
    kvitor::test::RecordingOutput output;
    QTemporaryDir work;
    kvitor::OoxmlEngine engine(output, work.path());
    const QString path = work.filePath(u"pd4n.pd4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(512, '\0'));
    // Closing flushes QFile's buffer, so the engine finds the complete content when it opens the
    // path itself.
    file.close();

    EXPECT_FALSE(engine.readWordTemplateRows(path, kvitor::boxRows()).has_value());
    // A file that does not exist gives the same empty optional as an old binary one. The caller
    // cannot tell the two apart from the result alone.
    EXPECT_FALSE(engine.readWordTemplateRows(work.filePath(u"missing"_s), {4}).has_value());
    EXPECT_TRUE(output.calls.isEmpty());
}

TEST(WordTemplate, isFilledWithTheWholeDocumentAndNothingElseChanges) {
    const QString path = templatePath(u"pd4n.pd4"_s);
    const QByteArray original = fileBytes(path);
    ASSERT_FALSE(original.isEmpty()) << path.toStdString();
    // Starts as the template's own content and is overwritten cell by cell along with the writes.
    // Comparing the whole map at the end therefore also catches a change in a cell that nobody
    // wrote.
    std::map<std::pair<int, int>, QString> expected = allCells(*loadWord(original), nullptr);

    QTemporaryDir work;
    kvitor::test::RecordingOutput output;
    kvitor::OoxmlEngine engine(output, work.path());
    std::unique_ptr<kvitor::WordProcessor> app = std::move(engine.createWordProcessor()).value();
    ASSERT_TRUE(app->openDocument(path).ok());
    ASSERT_TRUE(app->setVisible(false).ok());
    const auto writes = wordWrites();
    // The sum is 11 whole items followed by the lengths of the seven per-character values in map
    // order: 113 writes per half, 226 together. Changing a value's length or adding an item to
    // wordItems means changing this line too.
    ASSERT_EQ(writes.size(), 2u * (11 + 10 + 11 + 20 + 9 + 20 + 12 + 20));
    for (const auto& [row, column, text] : writes) {
        ASSERT_TRUE(app->setCellText(1, row, column, text).ok())
            << "row " << row << " cell " << column;
        // Follows the write order, so if two writes hit the same cell the later text would be the
        // expected one, as in the document.
        expected[{row, column}] = text;
    }
    // A value one character too long for its row fails on the cell that is not there.
    EXPECT_EQ(app->setCellText(1, 16, 37, u"1"_s).error(), kvitor::noSuchCellMessage(1, 16, 37));
    ASSERT_TRUE(app->printOut().ok());
    ASSERT_TRUE(app->closeDocument().ok());
    ASSERT_TRUE(app->quit().ok());
    // The engine must fill a copy: after printing, closing and quitting, the template on disk
    // still has the bytes it had at the start.
    EXPECT_EQ(fileBytes(path), original);

    // The path is the one the recording output was handed at printOut(). It is read after quit(),
    // so the copy has to outlive the application object, and `work` has to stay in scope until
    // here.
    const QByteArray filled = fileBytes(output.handedPath);
    std::map<std::pair<int, int>, QString> actual = allCells(*loadWord(filled), nullptr);
    // The address is written with a CR LF break, but the document reads back a single CR. The
    // expected texts are brought to that form before the maps are compared.
    for (auto& [cell, text] : expected)
        text.replace(u"\r\n"_s, u"\r"_s);
    EXPECT_EQ(actual, expected);
    // Pins the line break as a literal, independent of the replacement made in the loop above.
    EXPECT_EQ(actual.at({14, 4}), u"г. Тула, ул. Ленина,\rд. 1, кв. 2"_s);
    // Row 43 is row 20 of the lower half, whose item has an empty value: the cell must still exist
    // and read as empty.
    EXPECT_EQ(actual.at({43, 4}), QString());
}

// With `append` the text is added after the cell's current content and a space; without it the
// content is replaced. A leading apostrophe in the text marks the cell as text and is not part of
// what is read back.
struct SheetOp {
    QString address;
    bool append;
    QString text;
};

struct SheetCase {
    QString sheet;
    // Order matters: appends to the same address build on the result of the earlier ones.
    std::vector<SheetOp> operations;
    std::map<QString, QString> expected; // address -> content; every other cell as in the template
    // The cells written with a leading apostrophe. Both halves are listed by hand, so a new
    // apostrophe write in an upper cell needs two addresses here, the second 13 rows lower.
    std::set<QString> prefixed;
};

// gtest finds this function by argument-dependent lookup, so it has to stay in the namespace of
// SheetCase. Without it a failing case would be shown as raw bytes instead of the sheet's name.
void PrintTo(const SheetCase& c, std::ostream* out) {
    *out << c.sheet.toStdString();
}

// Puts the lower-half write straight after its upper one, 13 rows down: "l9" is followed by "l22".
// The column is taken as one letter, so an address such as "aa5" would not survive the split.
std::vector<SheetOp> both(std::vector<SheetOp> upper) {
    std::vector<SheetOp> out;
    for (const SheetOp& op : upper) {
        out.push_back(op);
        const QString column = op.address.left(1);
        out.push_back(
            {column + QString::number(op.address.mid(1).toInt() + 13), op.append, op.text});
    }
    return out;
}

// The same shift of 13 rows for the expected contents, with the same limit to one-letter columns.
// The loop reads `upper` and writes to `out`, so added entries are not shifted again.
std::map<QString, QString> bothHalves(const std::map<QString, QString>& upper) {
    std::map<QString, QString> out = upper;
    for (const auto& [address, text] : upper)
        out[address.left(1) + QString::number(address.mid(1).toInt() + 13)] = text;
    return out;
}

// The appended cells are empty in the template, so their first append leaves a leading space: l2
// goes from "" to " АО", then " АО ОАО" and " АО ОАО ЗАО". The long codes are written with an
// apostrophe and must come back digit for digit, leading zeros included.
SheetCase frontSide() {
    return {u"lic"_s,
            both({{u"l2"_s, true, u"АО"_s},
                  {u"l2"_s, true, u"ОАО"_s},
                  {u"l2"_s, true, u"ЗАО"_s},
                  {u"c3"_s, true, u"ТД"_s},
                  {u"i4"_s, false, u"'70401000000"_s},
                  {u"e5"_s, false, u"'7106066700"_s},
                  {u"k6"_s, false, u"'40101810700000010107"_s},
                  {u"f7"_s, true, u"Банк"_s},
                  {u"f7"_s, true, u"Северный"_s},
                  {u"c8"_s, true, u"филиал"_s},
                  {u"c8"_s, true, u"ОК"_s},
                  {u"d9"_s, false, u"'047003001"_s},
                  {u"l9"_s, false, u"'30101810400000000225"_s},
                  {u"g10"_s, false, u"Налог"_s},
                  {u"j12"_s, false, u"'18210606012021000110"_s}}),
            bothHalves({{u"l2"_s, u" АО ОАО ЗАО"_s},
                        {u"c3"_s, u" ТД"_s},
                        {u"i4"_s, u"70401000000"_s},
                        {u"e5"_s, u"7106066700"_s},
                        {u"k6"_s, u"40101810700000010107"_s},
                        {u"f7"_s, u" Банк Северный"_s},
                        {u"c8"_s, u" филиал ОК"_s},
                        {u"d9"_s, u"047003001"_s},
                        {u"l9"_s, u"30101810400000000225"_s},
                        {u"g10"_s, u"Налог"_s},
                        {u"j12"_s, u"18210606012021000110"_s}}),
            {u"i4"_s, u"e5"_s, u"k6"_s, u"d9"_s, u"l9"_s, u"j12"_s, u"i17"_s, u"e18"_s, u"k19"_s,
             u"d22"_s, u"l22"_s, u"j25"_s}};
}

// Two edge cases sit here. The CR LF inside b4 reads back as a single LF, and e9 gets a lone
// apostrophe, which leaves it empty but still listed among the prefixed cells.
SheetCase backSide() {
    return {u"obor"_s,
            both({{u"e1"_s, true, u"Фамилия"_s},
                  {u"e1"_s, true, u"Имя"_s},
                  {u"b2"_s, true, u"Отчество"_s},
                  {u"d3"_s, true, u"ул."_s},
                  {u"d3"_s, true, u"Полевая,"_s},
                  {u"d3"_s, true, u"д."_s},
                  {u"d3"_s, true, u"5,"_s},
                  {u"b4"_s, true, u"кв."_s},
                  {u"b4"_s, true, u"12\r\nподъезд"_s},
                  {u"d5"_s, false, u"'710600112233"_s},
                  {u"g6"_s, false, u"'00000000000000012345"_s},
                  {u"c7"_s, false, u"'01.12.2026"_s},
                  {u"f8"_s, false, u"'250,5"_s},
                  {u"e9"_s, false, u"'"_s},
                  {u"e10"_s, false, u"'0"_s},
                  {u"e11"_s, false, u"'250,5"_s}}),
            bothHalves({{u"e1"_s, u" Фамилия Имя"_s},
                        {u"b2"_s, u" Отчество"_s},
                        {u"d3"_s, u" ул. Полевая, д. 5,"_s},
                        {u"b4"_s, u" кв. 12\nподъезд"_s},
                        {u"d5"_s, u"710600112233"_s},
                        {u"g6"_s, u"00000000000000012345"_s},
                        {u"c7"_s, u"01.12.2026"_s},
                        {u"f8"_s, u"250,5"_s},
                        {u"e9"_s, QString()},
                        {u"e10"_s, u"0"_s},
                        {u"e11"_s, u"250,5"_s}}),
            {u"d5"_s, u"g6"_s, u"c7"_s, u"f8"_s, u"e9"_s, u"e10"_s, u"e11"_s, u"d18"_s, u"g19"_s,
             u"c20"_s, u"f21"_s, u"e22"_s, u"e23"_s, u"e24"_s}};
}

// Holds nothing but the parameter. The parameterised tests run under the name
// "Sides/SheetTemplate", so the plain tests named SheetTemplate further down form a suite of their
// own and need not use this fixture.
class SheetTemplate : public testing::TestWithParam<SheetCase> {};

TEST_P(SheetTemplate, isFilledCellByCellKeepingEverythingElse) {
    const SheetCase& c = GetParam();
    const QString path = templatePath(u"pd4.pd4"_s);
    const QByteArray original = fileBytes(path);
    ASSERT_FALSE(original.isEmpty()) << path.toStdString();

    QTemporaryDir work;
    kvitor::test::RecordingOutput output;
    kvitor::OoxmlEngine engine(output, work.path());
    std::unique_ptr<kvitor::Spreadsheet> app = std::move(engine.createSpreadsheet()).value();
    ASSERT_TRUE(app->openWorkbook(path).ok());
    ASSERT_TRUE(app->setVisible(false).ok());
    // range() and setRange() take an address without a sheet, so the worksheet has to be activated
    // before the first of them.
    ASSERT_TRUE(app->activateWorksheet(c.sheet).ok());
    for (const SheetOp& op : c.operations) {
        QString text = op.text;
        if (op.append) {
            // The current content is read back through the application rather than tracked in the
            // test, so consecutive appends also check that a read sees the writes made before it.
            const kvitor::Result<QString> current = app->range(op.address);
            ASSERT_TRUE(current.ok()) << current.error().toStdString();
            text = current.value() + u' ' + op.text;
        }
        ASSERT_TRUE(app->setRange(op.address, text).ok()) << op.address.toStdString();
    }
    ASSERT_TRUE(app->printOut().ok());
    ASSERT_TRUE(app->closeWorkbook().ok());
    ASSERT_TRUE(app->quit().ok());
    EXPECT_EQ(fileBytes(path), original);

    // Content: the written cells as expected, all others as in the template.
    std::unique_ptr<kvitor::ooxml::Workbook> before = loadBook(original);
    std::unique_ptr<kvitor::ooxml::Workbook> after = loadBook(fileBytes(output.handedPath));
    ASSERT_TRUE(before->activate(c.sheet).ok());
    ASSERT_TRUE(after->activate(c.sheet).ok());
    // The scan goes to row 30 and column p, beyond the print area of A1:N26, so a write that lands
    // just outside the form is noticed as well.
    for (int row = 1; row <= 30; ++row) {
        for (char column = 'a'; column <= 'p'; ++column) {
            const QString address = QChar::fromLatin1(column) + QString::number(row);
            const auto written = c.expected.find(address);
            // Cells that were not written are compared with the template as loaded before the
            // print, so the test does not have to list the form's captions.
            const QString want =
                written != c.expected.end() ? written->second : before->cellText(address).value();
            EXPECT_EQ(after->cellText(address).value(), want) << address.toStdString();
        }
    }

    // Formatting: a prefixed cell's style is its template style plus the apostrophe mark;
    // every other cell keeps its style number.
    const QString sheetPart =
        c.sheet == u"lic" ? u"xl/worksheets/sheet1.xml"_s : u"xl/worksheets/sheet2.xml"_s;
    // Maps a cell's address to its style number. Addresses are lower-cased to match those of the
    // cases, and a cell without the `s` attribute gets 0, which is the default style in the file
    // format.
    auto styleOf = [](const QByteArray& sheetXml) {
        std::map<QString, unsigned> out;
        pugi::xml_document xml;
        xml.load_buffer(sheetXml.constData(), static_cast<size_t>(sheetXml.size()));
        for (const pugi::xpath_node& cell : xml.select_nodes("//sheetData/row/c"))
            out[QString::fromUtf8(cell.node().attribute("r").value()).toLower()] =
                cell.node().attribute("s").as_uint();
        return out;
    };
    // Lists the cell formats by index, each split into its quotePrefix flag and the rest as raw
    // XML. With the flag taken out, a marked format can be compared as text with the one it was
    // derived from.
    auto formats = [](const QByteArray& stylesXml) {
        std::vector<std::pair<bool, std::string>> out;
        pugi::xml_document xml;
        xml.load_buffer(stylesXml.constData(), static_cast<size_t>(stylesXml.size()));
        for (const pugi::xpath_node& xf : xml.select_nodes("/styleSheet/cellXfs/xf")) {
            // The copy goes into this local document, and the node set was selected before the
            // loop, so the appended nodes do not join the iteration.
            pugi::xml_node copy = xml.append_copy(xf.node());
            const bool quoted = copy.attribute("quotePrefix").as_bool();
            copy.remove_attribute("quotePrefix");
            std::ostringstream text;
            copy.print(text, "", pugi::format_raw);
            out.emplace_back(quoted, text.str());
        }
        return out;
    };
    kvitor::Reasoned<kvitor::ooxml::Package> templatePackage =
        kvitor::ooxml::Package::fromBytes(original);
    const std::map<QString, unsigned> stylesBefore =
        styleOf(*templatePackage->part(sheetPart.toStdString()));
    const std::map<QString, unsigned> stylesAfter =
        styleOf(kvitor::test::zipPart(output.handedPath, sheetPart.toStdString()));
    const auto xfsBefore = formats(*templatePackage->part("xl/styles.xml"));
    const auto xfsAfter = formats(kvitor::test::zipPart(output.handedPath, "xl/styles.xml"));
    // Equal sizes mean that the print added no cell elements: the writes went to cells the
    // template already stores.
    ASSERT_EQ(stylesBefore.size(), stylesAfter.size())
        << "the written cells all lie inside the form";
    for (const auto& [address, style] : stylesBefore) {
        const unsigned now = stylesAfter.at(address);
        if (c.prefixed.count(address)) {
            // Guards the index used in the next two checks, since a marked style may have a number
            // that the template's list did not have.
            ASSERT_LT(now, xfsAfter.size());
            EXPECT_TRUE(xfsAfter[now].first) << address.toStdString();
            // The style number itself may change. What has to stay equal is the format behind it:
            // font, borders, alignment and the other settings kept in the xf element.
            EXPECT_EQ(xfsAfter[now].second, xfsBefore[style].second) << address.toStdString();
        } else {
            // Here the numbers are compared directly, so the engine may add formats but must not
            // renumber the existing ones.
            EXPECT_EQ(now, style) << address.toStdString();
        }
    }
    // The worksheet that was not activated is marked hidden in the copy. The search is for exact
    // bytes, so it also depends on the order of the attributes, with `state` after `r:id`.
    const QByteArray workbook = kvitor::test::zipPart(output.handedPath, "xl/workbook.xml");
    EXPECT_TRUE(workbook.contains(
        c.sheet == u"lic" ? "name=\"obor\" sheetId=\"2\" r:id=\"rId2\" state=\"hidden\""
                          : "name=\"lic\" sheetId=\"1\" r:id=\"rId1\" state=\"hidden\""))
        << workbook.constData();
}

// Runs the test twice, as case 0 for the front side and case 1 for the back side.
INSTANTIATE_TEST_SUITE_P(Sides, SheetTemplate, testing::Values(frontSide(), backSide()));

TEST(SheetTemplate, holdsBothWorksheetsWithTheirPrintAreas) {
    std::unique_ptr<kvitor::ooxml::Workbook> book = loadBook(fileBytes(templatePath(u"pd4.pd4"_s)));
    EXPECT_EQ(book->sheetNames(), (QStringList{u"lic"_s, u"obor"_s}));
    kvitor::Reasoned<kvitor::ooxml::Package> package =
        kvitor::ooxml::Package::fromBytes(fileBytes(templatePath(u"pd4.pd4"_s)));
    const QByteArray workbook = *package->part("xl/workbook.xml");
    // The 26 rows of the print area are the two halves of 13 rows, which matches the shift used by
    // both() and bothHalves().
    EXPECT_TRUE(workbook.contains("lic!$A$1:$N$26"));
    EXPECT_TRUE(workbook.contains("obor!$A$1:$N$26"));
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
        const QByteArray sheet = *package->part(part);
        EXPECT_TRUE(sheet.contains("paperSize=\"9\"")) << part;
        // The forms hold no formulas, so what a cell shows is the content written to it.
        EXPECT_FALSE(sheet.contains("<f>")) << part;
    }
}

} // namespace

namespace {

// Just the eight bytes of the PNG signature, with the length given explicitly. It cannot be
// decoded as an image, so it suits tests that look at where a picture is placed and whether its
// bytes are stored unchanged.
kvitor::Picture qrStandIn() {
    return kvitor::Picture{QByteArray("\x89PNG\r\n\x1a\n", 8), 36, 36};
}

// The word template's QR bookmarks lie in the cashier column, in the "Кассир" cell of
// each half (row 12 of the upper half, row 35 of the lower one).
TEST(WordTemplate, hasAQrBookmarkInTheCashierCellOfEachHalf) {
    std::unique_ptr<kvitor::ooxml::WordDocument> document =
        loadWord(fileBytes(templatePath(u"pd4n.pd4"_s)));
    for (const QString& mark : {u"QrUpper"_s, u"QrLower"_s}) {
        const kvitor::Result<kvitor::PictureOutcome> placed =
            document->insertPicture(mark, qrStandIn());
        ASSERT_TRUE(placed.ok()) << qPrintable(placed.error());
        EXPECT_EQ(placed.value(), kvitor::PictureOutcome::Inserted) << qPrintable(mark);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"copy.docx"_s);
    // The document object gives back text but not the position of pictures, so the test saves it
    // and looks for the drawings in the XML.
    ASSERT_TRUE(document->save(path).ok());
    pugi::xml_document xml;
    const QByteArray main = kvitor::test::zipPart(path, "word/document.xml");
    ASSERT_TRUE(xml.load_buffer(main.constData(), size_t(main.size())));

    // The first table in document order, counted from 1 in rows and cells below like the first
    // argument of cellText().
    const pugi::xml_node table = xml.select_node("//w:tbl").node();
    std::vector<std::pair<int, int>> places; // (row, cell) of each drawing
    int rowNumber = 0;
    for (const pugi::xml_node& row : table.children("w:tr")) {
        ++rowNumber;
        int cellNumber = 0;
        // A vertically merged cell has its own w:tc element in each row it covers, so counting the
        // elements keeps the numbers in step with the slots the engine addresses.
        for (const pugi::xml_node& cell : row.children("w:tc")) {
            ++cellNumber;
            // Adds one entry per drawing, so two pictures in the same cell would appear twice and
            // fail the comparison.
            for (size_t i = 0; i < cell.select_nodes(".//w:drawing").size(); ++i)
                places.emplace_back(rowNumber, cellNumber);
        }
    }
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{12, 1}, {35, 1}}));
    // The text is read after the insertion: a break and then the caption, so the picture itself
    // adds no characters to the cell.
    EXPECT_EQ(document->cellText(1, 12, 1).value(), u"\rКассир"_s);
    EXPECT_EQ(document->cellText(1, 35, 1).value(), u"\rКассир"_s);
}

// The print of the word template changes the main text, adds the pictures with their
// relationships and content type, and copies every other part as the template stores it;
// a strict XML reader takes every part it wrote.
TEST(WordTemplate, filledCopy_keepsEveryOtherPartAndIsStrictXml) {
    const QByteArray original = fileBytes(templatePath(u"pd4n.pd4"_s));
    ASSERT_FALSE(original.isEmpty());
    std::unique_ptr<kvitor::ooxml::WordDocument> document = loadWord(original);
    for (const auto& [row, column, text] : wordWrites())
        ASSERT_TRUE(document->setCellText(1, row, column, text).ok());
    for (const QString& mark : {u"QrUpper"_s, u"QrLower"_s}) {
        const kvitor::Result<kvitor::PictureOutcome> placed =
            document->insertPicture(mark, qrStandIn());
        EXPECT_TRUE(placed.ok() && placed.value() == kvitor::PictureOutcome::Inserted);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"copy.docx"_s);
    ASSERT_TRUE(document->save(path).ok());

    const kvitor::Reasoned<kvitor::ooxml::Package> read =
        kvitor::ooxml::Package::fromBytes(original);
    ASSERT_TRUE(read.ok());
    const std::set<std::string> changed = {"word/document.xml", "word/_rels/document.xml.rels",
                                           "[Content_Types].xml"};
    // Walks the template's parts, so a part that the copy lost is caught as well. Parts that were
    // added, such as the pictures, are not seen by this loop and are checked at the end.
    for (const auto& [name, content] : read->parts()) {
        if (!changed.count(name)) {
            EXPECT_EQ(kvitor::test::zipPart(path, name), content) << name;
        }
    }
    for (const char* name :
         {"word/document.xml", "word/_rels/document.xml.rels", "[Content_Types].xml"}) {
        QXmlStreamReader reader(kvitor::test::zipPart(path, name));
        // atEnd() also turns true when the reader meets an error, so malformed XML ends the loop
        // and is reported by the check after it.
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << name << ": " << reader.errorString().toStdString();
    }
    // Each bookmark gets a picture part of its own, although both were given the same bytes.
    EXPECT_EQ(kvitor::test::zipPart(path, "word/media/kvitor-picture1.png"), qrStandIn().png);
    EXPECT_EQ(kvitor::test::zipPart(path, "word/media/kvitor-picture2.png"), qrStandIn().png);
}

// The spreadsheet template names the first "Кассир" cell of each half of the front side.
TEST(SheetTemplate, namesTheQrCellsOfTheFrontSideOnly) {
    std::unique_ptr<kvitor::ooxml::Workbook> book = loadBook(fileBytes(templatePath(u"pd4.pd4"_s)));
    ASSERT_TRUE(book->activate(u"obor"_s).ok());
    // Marks are looked up on the active worksheet: with the back side active, a name that belongs
    // to the front side is reported as missing, and that is an outcome rather than an error.
    EXPECT_EQ(book->insertPicture(u"QrUpper"_s, qrStandIn()).value(),
              kvitor::PictureOutcome::NoSuchMark);
    ASSERT_TRUE(book->activate(u"lic"_s).ok());
    for (const QString& mark : {u"QrUpper"_s, u"QrLower"_s})
        EXPECT_EQ(book->insertPicture(mark, qrStandIn()).value(), kvitor::PictureOutcome::Inserted);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"copy.xlsx"_s);
    ASSERT_TRUE(book->save(path, true).ok());
    pugi::xml_document drawing;
    const QByteArray bytes = kvitor::test::zipPart(path, "xl/drawings/drawing1.xml");
    ASSERT_TRUE(drawing.load_buffer(bytes.constData(), size_t(bytes.size())));
    std::vector<std::pair<int, int>> cells;
    // The anchors count from 0, column first: {0, 6} is cell A7 and {0, 19} is A20, again 13 rows
    // apart.
    for (const pugi::xpath_node& from : drawing.select_nodes("//xdr:from"))
        cells.emplace_back(from.node().child("xdr:col").text().as_int(),
                           from.node().child("xdr:row").text().as_int());
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 6}, {0, 19}}));
    EXPECT_TRUE(kvitor::test::zipPart(path, "xl/worksheets/sheet1.xml").contains("<drawing "));
    // The refused insertion on the back side must leave no trace there, so its sheet has no
    // drawing element.
    EXPECT_FALSE(kvitor::test::zipPart(path, "xl/worksheets/sheet2.xml").contains("<drawing"));
}

} // namespace

namespace {

// Every part of the package, concatenated: where our captions live.
QByteArray allParts(const QString& name) {
    const QByteArray bytes = fileBytes(templatePath(name));
    kvitor::Reasoned<kvitor::ooxml::Package> package = kvitor::ooxml::Package::fromBytes(bytes);
    EXPECT_TRUE(package.ok()) << package.error().text().toStdString();
    // The parts are joined without separators, which is enough for finding or counting a caption
    // but does not tell which part it came from. A caption is found only if it stands unbroken in
    // the XML.
    QByteArray all;
    for (const auto& [part, content] : package->parts())
        all += content;
    return all;
}

// The territory code has been the ОКТМО since 2014; our templates name it as the current
// form does, in both halves.
TEST(Templates, nameTheTerritoryCodeOktmo) {
    const QByteArray word = allParts(u"pd4n.pd4"_s);
    EXPECT_EQ(word.count(QStringLiteral("(код ОКТМО)").toUtf8()), 2);
    const QByteArray sheet = allParts(u"pd4.pd4"_s);
    // Checked for presence, not counted: a workbook can store a text once in its shared strings
    // however many cells use it.
    EXPECT_TRUE(sheet.contains(QStringLiteral("Код ОКТМО").toUtf8()));
    for (const QByteArray& parts : {word, sheet})
        EXPECT_FALSE(parts.contains(QStringLiteral("ОКАТО").toUtf8()));
}

} // namespace
