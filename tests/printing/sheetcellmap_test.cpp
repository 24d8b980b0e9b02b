/*
 * Checks how printed values become writes to worksheet cells and what the cells hold once those
 * writes are carried out. Each example fills a PrintValues, asks the front or back SheetCellMap
 * for its writes, compares those that touch the cells of interest, then applies the whole list to
 * a fake spreadsheet and reads the cells back. The order of writes matters, because long names are
 * spread word by word with appends that build on each other. Two further tests cover storage as
 * text entries and the splitting of leading and trailing spaces.
 */
#include "printing/sheetcellmap.h"
#include "printing/sheetprint.h"
#include "printing_fake/recordingoffice.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

using Text = PaymentText;

// "set l2 [АБВ]" or "append c3 [ТД]": the brackets show leading and trailing spaces.
QString describe(const SheetCellWrite& write) {
    const QString mode = write.mode == SheetCellWrite::Mode::Set ? u"set"_s : u"append"_s;
    // The multi-argument arg() fills the three places in one pass, so a "%1" inside a cell's text
    // would stay as it is.
    return u"%1 %2 [%3]"_s.arg(mode, write.address, write.text);
}

// One example: what is printed, what the template held before, and the writes and contents that
// must result. A cell named in either operations or cells is watched, so naming it in cells alone
// also demands that nothing is written to it, as with c3 in "emptyName_clearsTheFirstCells".
struct SheetCase {
    const char* name;
    bool front; // "lic", else "obor"
    // Values not listed here stay empty.
    std::vector<std::pair<CellSource, QString>> values;
    std::vector<std::pair<QString, QString>> templateCells; // content before the print
    // The text as the write carries it, before it is applied: a name has no apostrophe yet, while
    // an amount already starts with one.
    QStringList operations; // the operations on the cells listed below, in order
    // Contents as displayed, so without the apostrophe that marks a text entry.
    std::vector<std::pair<QString, QString>> cells; // what those cells show afterwards
};

// GoogleTest finds this function through the namespace of SheetCase, so it has to stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const SheetCase& c, std::ostream* out) {
    *out << c.name;
}

class SheetCellMapCase : public testing::TestWithParam<SheetCase> {};

TEST_P(SheetCellMapCase, operationsAndCellContents) {
    const SheetCase& c = GetParam();
    const SheetCellMap& map = c.front ? SheetCellMap::front() : SheetCellMap::back();
    PrintValues values;
    // The lists get their length first, because the loop below assigns by index and operator[]
    // needs an index that exists. A case may therefore use indexes below 5, 4 and 3 for these
    // three kinds.
    values.recipient = QStringList(5, QString());
    values.bank = QStringList(4, QString());
    values.paymentType = QStringList(3, QString());
    for (const auto& [source, text] : c.values) {
        switch (source.kind) {
        case CellSource::Kind::Recipient:
            values.recipient[source.index] = text;
            break;
        case CellSource::Kind::Bank:
            values.bank[source.index] = text;
            break;
        case CellSource::Kind::PaymentType:
            values.paymentType[source.index] = text;
            break;
        case CellSource::Kind::Text:
            // Here the index is the PaymentText value itself, not a position in a list.
            values.setText(PaymentText(source.index), text);
            break;
        }
    }
    QStringList watched;
    for (const auto& cell : c.cells)
        watched.append(cell.first);
    // The part between the first and second space is the address: "append c3 [ТД]" gives "c3".
    // Spaces inside the brackets come later and do not disturb this.
    for (const QString& operation : c.operations)
        watched.append(operation.section(u' ', 1, 1));

    const QList<SheetCellWrite> writes = map.writes(values);
    QStringList operations;
    for (const SheetCellWrite& write : writes) {
        // Writes to cells the case does not name are passed over. In
        // "eachNameHasItsOwnRunningCount" the recipient's words go to c3 and c16, which are not
        // listed, and the case looks at the bank's cells alone.
        if (watched.contains(write.address))
            operations.append(describe(write));
    }
    EXPECT_EQ(operations, c.operations);

    // Carry the operations out on a workbook that holds the template's content.
    fake::RecordingOffice office;
    // Filled in before the workbook is opened, so that an append finds the template's text to
    // follow and a set has something to replace.
    for (const auto& [address, text] : c.templateCells)
        office.setTemplateSheetCell(map.worksheet(), address, text);
    Result<std::unique_ptr<Spreadsheet>> sheet = office.createSpreadsheet();
    ASSERT_TRUE(sheet.ok());
    ASSERT_TRUE(sheet.value()->openWorkbook(u"pd4.pd4"_s).ok());
    // A write carries an address but no worksheet name, so the right sheet has to be active before
    // the first one is applied.
    ASSERT_TRUE(sheet.value()->activateWorksheet(map.worksheet()).ok());
    // The full list is applied, not just the watched part, and in the map's order: an append adds
    // to what earlier writes left in the cell.
    for (const SheetCellWrite& write : writes)
        ASSERT_TRUE(applySheetWrite(*sheet.value(), write).ok()) << qPrintable(describe(write));
    const fake::RecordingOffice::Application& app = office.applications().first();
    for (const auto& [address, shown] : c.cells) {
        EXPECT_EQ(app.sheetCell(map.worksheet(), address), shown) << qPrintable(address);
        // Every cell the print writes holds a text entry, names included.
        const bool written = operations.join(u'\n').contains(u' ' + address + u" ["_s);
        // The space before the address and the bracket after it make the match whole, so "c1" is
        // not found in "c16 [". A cell that got no write keeps its template entry, which has no
        // apostrophe, and is not checked here.
        if (written) {
            // An append also turns the template's own text into a text entry: "ИФНС" ends as
            // "'ИФНС АО ОАО ЗАО". A cell set to nothing shows an empty string, yet its entry is
            // the apostrophe alone.
            EXPECT_EQ(app.sheetEntry(map.worksheet(), address), u"'"_s + shown)
                << qPrintable(address);
        }
    }
}

// The numbers are positions in the recipient and bank lists of PrintValues; both lists have the
// name at 1.
const CellSource recipientName = CellSource::recipient(1);
const CellSource okato = CellSource::recipient(2);
const CellSource bankName = CellSource::bank(1);
const CellSource payerName = CellSource::text(Text::PayerName);
const CellSource payerAddress = CellSource::text(Text::PayerAddress);

// A name no longer than its limit, spaces included, is set whole: "АБВ ГДЕЖ" is 8. A longer one is
// split at spaces, and word lengths are added up without them: "АО ОАО ЗАО ТД" runs 2, 5, 8, 10,
// so with a limit of 8 the last word moves to the second cells. The count does not fall back, so
// in "Банк Северный филиал ОК" (4, 12, 18, 20) the short "ОК" follows "филиал". The address, with
// a limit of 15, runs 3, 11, 13, 15 and then 18 at "кв.". An empty word adds 0.
INSTANTIATE_TEST_SUITE_P(
    Examples, SheetCellMapCase,
    testing::Values(
        SheetCase{"nameOfExactlyTheLimit_isSetWhole",
                  true,
                  {{recipientName, u"АБВ ГДЕЖ"_s}},
                  {{u"c3"_s, u"шаблон"_s}},
                  {u"set l2 [АБВ ГДЕЖ]"_s, u"set l15 [АБВ ГДЕЖ]"_s},
                  {{u"l2"_s, u"АБВ ГДЕЖ"_s},
                   {u"l15"_s, u"АБВ ГДЕЖ"_s},
                   {u"c3"_s, u"шаблон"_s},
                   {u"c16"_s, u""_s}}},
        SheetCase{"longName_isSpreadByTheRunningCount",
                  true,
                  {{recipientName, u"АО ОАО ЗАО ТД"_s}},
                  {},
                  {u"append l2 [АО]"_s, u"append l15 [АО]"_s, u"append l2 [ОАО]"_s,
                   u"append l15 [ОАО]"_s, u"append l2 [ЗАО]"_s, u"append l15 [ЗАО]"_s,
                   u"append c3 [ТД]"_s, u"append c16 [ТД]"_s},
                  {{u"l2"_s, u" АО ОАО ЗАО"_s},
                   {u"l15"_s, u" АО ОАО ЗАО"_s},
                   {u"c3"_s, u" ТД"_s},
                   {u"c16"_s, u" ТД"_s}}},
        SheetCase{
            "templateContent_staysInFrontOfAppendedWords",
            true,
            {{recipientName, u"АО ОАО ЗАО ТД"_s}},
            {{u"l2"_s, u"ИФНС"_s}, {u"c3"_s, u"г."_s}},
            {u"append l2 [АО]"_s, u"append l2 [ОАО]"_s, u"append l2 [ЗАО]"_s, u"append c3 [ТД]"_s},
            {{u"l2"_s, u"ИФНС АО ОАО ЗАО"_s}, {u"c3"_s, u"г. ТД"_s}}},
        SheetCase{"longFirstWord_leavesTheFirstCellsAsInTheTemplate",
                  true,
                  {{recipientName, u"Управление казначейства"_s}},
                  {{u"l2"_s, u"Получатель:"_s}},
                  {u"append c3 [Управление]"_s, u"append c16 [Управление]"_s,
                   u"append c3 [казначейства]"_s, u"append c16 [казначейства]"_s},
                  {{u"l2"_s, u"Получатель:"_s},
                   {u"l15"_s, u""_s},
                   {u"c3"_s, u" Управление казначейства"_s},
                   {u"c16"_s, u" Управление казначейства"_s}}},
        SheetCase{"shortLastWord_followsTheWordBeforeIt",
                  true,
                  {{bankName, u"Банк Северный филиал ОК"_s}},
                  {},
                  {u"append f7 [Банк]"_s, u"append f20 [Банк]"_s, u"append f7 [Северный]"_s,
                   u"append f20 [Северный]"_s, u"append c8 [филиал]"_s, u"append c21 [филиал]"_s,
                   u"append c8 [ОК]"_s, u"append c21 [ОК]"_s},
                  {{u"f7"_s, u" Банк Северный"_s},
                   {u"f20"_s, u" Банк Северный"_s},
                   {u"c8"_s, u" филиал ОК"_s},
                   {u"c21"_s, u" филиал ОК"_s}}},
        SheetCase{"longNameWithoutSpace_goesWholeIntoTheSecondCells",
                  true,
                  {{recipientName, u"Казначейство"_s}},
                  {},
                  {u"append c3 [Казначейство]"_s, u"append c16 [Казначейство]"_s},
                  {{u"l2"_s, u""_s}, {u"c3"_s, u" Казначейство"_s}}},
        SheetCase{"doubleSpace_givesAnEmptyWordInTheFirstCells",
                  true,
                  {{recipientName, u"АБВГДЕ  ЖЗ"_s}},
                  {},
                  {u"append l2 [АБВГДЕ]"_s, u"append l15 [АБВГДЕ]"_s, u"append l2 []"_s,
                   u"append l15 []"_s, u"append l2 [ЖЗ]"_s, u"append l15 [ЖЗ]"_s},
                  {{u"l2"_s, u" АБВГДЕ  ЖЗ"_s}, {u"c3"_s, u""_s}}},
        SheetCase{"emptyWordAtTheLimit_leavesATrailingSpace",
                  true,
                  {{recipientName, u"АБВГДЕЖЗ  И"_s}},
                  {},
                  {u"append l2 [АБВГДЕЖЗ]"_s, u"append l15 [АБВГДЕЖЗ]"_s, u"append l2 []"_s,
                   u"append l15 []"_s, u"append c3 [И]"_s, u"append c16 [И]"_s},
                  {{u"l2"_s, u" АБВГДЕЖЗ "_s}, {u"c3"_s, u" И"_s}}},
        SheetCase{"emptyName_clearsTheFirstCells",
                  true,
                  {{recipientName, u""_s}},
                  {{u"l2"_s, u"шаблон"_s}, {u"c3"_s, u"шаблон"_s}},
                  {u"set l2 []"_s, u"set l15 []"_s},
                  {{u"l2"_s, u""_s}, {u"l15"_s, u""_s}, {u"c3"_s, u"шаблон"_s}}},
        SheetCase{"emptyPrefixedValue_isTheApostropheAlone",
                  true,
                  {{okato, u""_s}},
                  {{u"i4"_s, u"шаблон"_s}},
                  {u"set i4 [']"_s, u"set i17 [']"_s},
                  {{u"i4"_s, u""_s}, {u"i17"_s, u""_s}}},
        SheetCase{"eachNameHasItsOwnRunningCount",
                  true,
                  {{recipientName, u"Управление казначейства"_s},
                   {bankName, u"Банк Северный филиал ОК"_s}},
                  {},
                  {u"append f7 [Банк]"_s, u"append f20 [Банк]"_s, u"append f7 [Северный]"_s,
                   u"append f20 [Северный]"_s, u"append c8 [филиал]"_s, u"append c21 [филиал]"_s,
                   u"append c8 [ОК]"_s, u"append c21 [ОК]"_s},
                  {{u"f7"_s, u" Банк Северный"_s}, {u"c8"_s, u" филиал ОК"_s}}},
        SheetCase{"payerNameOfExactlyTheLimit_isSetWhole",
                  false,
                  {{payerName, u"Иванов Иван"_s}},
                  {},
                  {u"set e1 [Иванов Иван]"_s, u"set e14 [Иванов Иван]"_s},
                  {{u"e1"_s, u"Иванов Иван"_s}, {u"b2"_s, u""_s}, {u"b15"_s, u""_s}}},
        SheetCase{"payerName_isSpreadOverBothCells",
                  false,
                  {{payerName, u"Фамилия Имя Отчество"_s}},
                  {},
                  {u"append e1 [Фамилия]"_s, u"append e14 [Фамилия]"_s, u"append e1 [Имя]"_s,
                   u"append e14 [Имя]"_s, u"append b2 [Отчество]"_s, u"append b15 [Отчество]"_s},
                  {{u"e1"_s, u" Фамилия Имя"_s},
                   {u"e14"_s, u" Фамилия Имя"_s},
                   {u"b2"_s, u" Отчество"_s},
                   {u"b15"_s, u" Отчество"_s}}},
        SheetCase{"wordBringingTheCountToTheLimit_staysInTheFirstCells",
                  false,
                  {{payerName, u"Фамилия Имя Отчество"_s},
                   {payerAddress, u"ул. Полевая, д. 5, кв. 12"_s}},
                  {},
                  {u"append d3 [ул.]"_s, u"append d16 [ул.]"_s, u"append d3 [Полевая,]"_s,
                   u"append d16 [Полевая,]"_s, u"append d3 [д.]"_s, u"append d16 [д.]"_s,
                   u"append d3 [5,]"_s, u"append d16 [5,]"_s, u"append b4 [кв.]"_s,
                   u"append b17 [кв.]"_s, u"append b4 [12]"_s, u"append b17 [12]"_s},
                  {{u"d3"_s, u" ул. Полевая, д. 5,"_s},
                   {u"d16"_s, u" ул. Полевая, д. 5,"_s},
                   {u"b4"_s, u" кв. 12"_s},
                   {u"b17"_s, u" кв. 12"_s}}},
        // "Лесная\r\nд.1" counts 11 with the two characters of the break, so "кв.12"
        // brings the count to 16 and goes to the second cells; a one-character break
        // would have kept it in the first.
        SheetCase{"lineBreak_staysInItsWordAndCountsTwo",
                  false,
                  {{payerAddress, u"Лесная\r\nд.1 кв.12"_s}},
                  {},
                  {u"append d3 [Лесная\r\nд.1]"_s, u"append d16 [Лесная\r\nд.1]"_s,
                   u"append b4 [кв.12]"_s, u"append b17 [кв.12]"_s},
                  {{u"d3"_s, u" Лесная\r\nд.1"_s}, {u"b4"_s, u" кв.12"_s}}},
        SheetCase{
            "amounts_areWrittenAsTypedAfterTheApostrophe",
            false,
            {{CellSource::text(Text::TaxAmount), u"250,5"_s},
             {CellSource::text(Text::Total), u""_s}},
            {},
            {u"set f8 ['250,5]"_s, u"set f21 ['250,5]"_s, u"set e11 [']"_s, u"set e24 [']"_s},
            {{u"f8"_s, u"250,5"_s}, {u"f21"_s, u"250,5"_s}, {u"e11"_s, u""_s}, {u"e24"_s, u""_s}}}),
    [](const testing::TestParamInfo<SheetCase>& param) { return std::string(param.param.name); });

// A name is stored as a text entry whether it is set whole or spread, so the
// spreadsheet never turns it into a formula or a number.
TEST(SheetCellMap, names_areStoredAsTextEntries) {
    fake::RecordingOffice office;
    Result<std::unique_ptr<Spreadsheet>> sheet = office.createSpreadsheet();
    ASSERT_TRUE(sheet.ok());
    ASSERT_TRUE(sheet.value()->openWorkbook(u"pd4.pd4"_s).ok());
    ASSERT_TRUE(sheet.value()->activateWorksheet(u"lic"_s).ok());

    PrintValues values;
    // Two values a spreadsheet would reinterpret if typed plainly: "=1+1" as a formula, "0012" as
    // the number 12. Both are short enough to be set whole, while the kind of payment below is
    // long enough to be spread, so both ways of writing are covered.
    values.recipient = QStringList{u""_s, u"=1+1"_s};
    values.bank = QStringList{u""_s, u"0012"_s};
    values.paymentType = QStringList{u""_s, u"=cmd|'/c_calc'!A1 АБВ"_s};
    for (const SheetCellWrite& write : SheetCellMap::front().writes(values))
        ASSERT_TRUE(applySheetWrite(*sheet.value(), write).ok());

    const fake::RecordingOffice::Application& app = office.applications().first();
    EXPECT_EQ(app.sheetEntry(u"lic"_s, u"l2"_s), u"'=1+1"_s);
    // f20 is the second copy of the bank name's first cell f7, so this also shows that the
    // repeated write gets its apostrophe.
    EXPECT_EQ(app.sheetEntry(u"lic"_s, u"f20"_s), u"'0012"_s);
    EXPECT_EQ(app.sheetCell(u"lic"_s, u"f20"_s), u"0012"_s);
    // The kind of payment's first word is longer than 12: all of it goes to the second
    // cells, after the apostrophe and the one space of the append.
    EXPECT_EQ(app.sheetEntry(u"lic"_s, u"c11"_s), u"' =cmd|'/c_calc'!A1 АБВ"_s);
    // No write reached this cell, so it lacks even the apostrophe that setting an empty value
    // would leave.
    EXPECT_EQ(app.sheetEntry(u"lic"_s, u"g10"_s), u""_s);
}

TEST(SpreadWords, leadingAndTrailingSpaces_giveEmptyWords) {
    using Mode = SheetCellWrite::Mode;
    // The text splits into "", "АБВ" and "", which bring the count to 0, 3 and 3. That reaches the
    // limit of 3 without passing it, so the words stay in the first cells a1 and a2, and b1 and b2
    // get nothing.
    const QList<SheetCellWrite> writes =
        spreadWords(u" АБВ "_s, 3, u"a1"_s, u"b1"_s, u"a2"_s, u"b2"_s);
    // Both copies of a word are written before the next word starts, and the comparison checks
    // this order too. The empty words must be kept: an append puts a space in front of its word,
    // so they are what carries the outer spaces into the cell.
    const QList<SheetCellWrite> expected{
        {u"a1"_s, Mode::Append, u""_s},    {u"a2"_s, Mode::Append, u""_s},
        {u"a1"_s, Mode::Append, u"АБВ"_s}, {u"a2"_s, Mode::Append, u"АБВ"_s},
        {u"a1"_s, Mode::Append, u""_s},    {u"a2"_s, Mode::Append, u""_s}};
    EXPECT_EQ(writes, expected);
}

} // namespace
