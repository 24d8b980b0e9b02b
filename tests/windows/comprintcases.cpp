/*
 * Tests printing of payment forms through Word and Excel by building the expected automation calls
 * and final cells from one fixture and comparing them with a recorded log. Each case picks a
 * button, a preview flag and an optional failure; expectedCalls and expectedCells turn that into
 * text lines and a cell map. readLog parses the tab-separated log into a Recorded, and checkLog
 * holds the two against each other and returns the problems as text, an empty list meaning
 * success. The fixture lists also feed directoryFiles, so input and expectation change together.
 * The order of items in the form maps is part of the expectation, because calls are compared
 * position by position.
 */
#include "comprintcases.h"

#include <QDir>
#include <QFile>

namespace kvitor::comprint {

using namespace Qt::Literals::StringLiterals;

namespace {

// ---- The fixture: the second record of each directory file is chosen.

const QStringList recipient{u"2"_s, u"УФК по Тверской обл. (МИФНС России № 10)"_s, u"28701000000"_s,
                            u"6950000000"_s, u"03100643000000013600"_s};
// The leading "2" is the record number, and the fields keep the order in which directoryFiles
// joins them with semicolons. A value containing a semicolon would therefore split into two
// fields.
const QStringList bank{u"2"_s, u"Отделение Тверь Банка России"_s, u"012809106"_s,
                       u"40102810545370000029"_s};
const QStringList kind{u"2"_s, u"Транспортный налог"_s, u"18210604012021000110"_s};

// These enums index the fixture lists and start at 1 because element 0 holds the record number.
// They are unscoped so that they convert to a list index without a cast, and their order must
// follow the fields above.
enum Recipient { RecipientName = 1, Okato, Inn, Account };
enum Bank { BankName = 1, Bik, CorrAccount };
enum Kind { PaymentName = 1, Kbk };

// Joins folder and file in the platform's separator, so that the expected Open call compares equal
// to a path logged with backslashes.
QString native(const QString& folder, const QString& file) {
    return QDir::toNativeSeparators(QDir(folder).filePath(file));
}

// A text as the stand-in's log shows it: control characters as {13}.
QString shown(const QString& text) {
    // Characters below 32 would break a log of one line per record with tabs between fields.
    // Writing them as numbers keeps a record whole: "д. 1\rкв. 2" becomes "д. 1{13}кв. 2".
    QString result;
    for (const QChar c : text) {
        if (c.unicode() < 32)
            result += u"{%1}"_s.arg(int(c.unicode()));
        else
            result += c;
    }
    return result;
}

// Quotes inside the text are not doubled or escaped; expected and logged lines only need to agree
// in form, they are never parsed back.
QString quoted(const QString& text) {
    return u"\""_s + shown(text) + u"\""_s;
}

// ---- The word form: its cell map, item by item (upper half; the lower is 23 rows down).

struct WordItem {
    // With perCharacter set, row and column name the cell of the first character and the rest
    // follow to the right; otherwise the whole value goes into that one cell.
    QString value;
    bool perCharacter;
    int row;
    int column;
};

// The list order is the order of writing, so moving an entry changes the expected call sequence
// even when the final cells stay the same. Rows and columns are those passed to Word's Cell, which
// count from 1.
QList<WordItem> wordItems() {
    const QStringList& t = wordFormTexts();
    // The address box's line break is a paragraph mark in Word.
    QString address = t[1];
    // Works on a copy, since the shared text list has to keep its line feed as the input that is
    // typed into the form.
    address.replace(u'\n', u'\r');
    return {
        {recipient[RecipientName], false, 2, 3},
        {recipient[Inn], true, 4, 3},
        {recipient[Okato], true, 4, 16},
        {recipient[Account], true, 6, 3},
        {bank[BankName], false, 6, 24},
        {bank[Bik], true, 8, 4},
        {bank[CorrAccount], true, 8, 14},
        {kind[PaymentName], false, 10, 3},
        {kind[Kbk], false, 10, 5},
        {t[0], false, 12, 4},
        {address, false, 14, 4},
        {t[2], true, 16, 4},
        {t[3], true, 16, 17},
        {t[4], false, 18, 4},
        {t[5], false, 18, 6},
        {t[6], false, 20, 4},
        {t[7], false, 20, 6},
        {t[8], false, 20, 8},
    };
}

// One assignment to one table cell, already expanded from a WordItem: both the call list and the
// final cell map are derived from these, so they cannot disagree.
struct WordWrite {
    int row;
    int column;
    QString text;
};

// Expands each item into its upper and lower writes, alternating the halves. For the fixture this
// gives 206 writes: 92 single characters and 11 whole values, each twice.
QList<WordWrite> wordWrites() {
    QList<WordWrite> writes;
    for (const WordItem& item : wordItems()) {
        // A whole value is written even when it is empty, as t[6] is, so its two cells must appear
        // in the log with empty text.
        if (!item.perCharacter) {
            writes.append({item.row, item.column, item.value});
            writes.append({item.row + 23, item.column, item.value});
            continue;
        }
        // The ten digits of the INN "6950000000" start at row 4, column 3, and so fill columns 3
        // to 12 there and in row 27. The upper and lower cell of one character come before the
        // next character. An empty value would give no writes at all here.
        for (int k = 0; k < item.value.size(); ++k) {
            writes.append({item.row, item.column + k, item.value.mid(k, 1)});
            writes.append({item.row + 23, item.column + k, item.value.mid(k, 1)});
        }
    }
    return writes;
}

// Builds the whole sequence of a successful Word run: open, fill the cells, place the pictures,
// then print and close. The preview flag changes the Visible value and drops the last part.
QStringList wordCalls(const QString& folder, bool preview) {
    const QString bool_ = preview ? u"True"_s : u"False"_s;
    QStringList calls{
        u"put Word.DisplayAlerts = 0"_s,
        u"get Word.Documents"_s,
        u"call Word.Documents.Open(FileName:=%1, ConfirmConversions:=False, ReadOnly:=True, "
        u"AddToRecentFiles:=False)"_s.arg(quoted(native(folder, u"pd4n.pd4"_s))),
        u"put Word.Visible = "_s + bool_,
    };
    // Each write costs six calls, because the path to the cell is walked again from the
    // application and no table or document object is kept between writes. checkLog relies on this
    // when it looks at the number of live objects.
    for (const WordWrite& w : wordWrites()) {
        const QString cell =
            u"Word.ActiveDocument.Tables.Item(1).Cell(%1, %2)"_s.arg(w.row).arg(w.column);
        calls << u"get Word.ActiveDocument"_s << u"get Word.ActiveDocument.Tables"_s
              << u"call Word.ActiveDocument.Tables.Item(1)"_s << u"call "_s + cell
              << u"get "_s + cell + u".Range"_s
              << u"put "_s + cell + u".Range.Text = "_s + quoted(w.text);
    }
    // The upper picture comes first, which is also the order checkPictures expects. The asterisks
    // are wildcards for matches(), as the picture's file name and its measured size are not fixed
    // here.
    for (const QString& mark : {u"QrUpper"_s, u"QrLower"_s}) {
        const QString item = u"Word.ActiveDocument.Bookmarks.Item(\"%1\")"_s.arg(mark);
        calls << u"get Word.ActiveDocument"_s << u"get Word.ActiveDocument.Bookmarks"_s
              << u"call Word.ActiveDocument.Bookmarks.Exists(\"%1\")"_s.arg(mark)
              << u"call "_s + item << u"get "_s + item + u".Range"_s
              << u"get "_s + item + u".Range.InlineShapes"_s
              << u"call "_s + item +
                     u".Range.InlineShapes.AddPicture(FileName:=\"*\", LinkToFile:=False, "
                     u"SaveWithDocument:=True)"_s
              << u"put "_s + item + u".Range.InlineShapes.AddPicture.Width = *#"_s
              << u"put "_s + item + u".Range.InlineShapes.AddPicture.Height = *#"_s;
    }
    // A preview leaves the document open for the user, so its sequence ends with the pictures. A
    // printing run waits for the job, since Background is False, before it closes the document and
    // quits.
    if (!preview)
        calls << u"call Word.PrintOut(Background:=False)"_s << u"get Word.ActiveDocument"_s
              << u"call Word.ActiveDocument.Close(SaveChanges:=0)"_s
              << u"call Word.Quit(SaveChanges:=0)"_s;
    return calls;
}

// Keys have the form "row:column", as readLog builds them for table 1, and a later write to the
// same cell would replace the earlier one.
QMap<QString, QString> wordCells() {
    QMap<QString, QString> cells;
    for (const WordWrite& w : wordWrites())
        cells[u"%1:%2"_s.arg(w.row).arg(w.column)] = shown(w.text);
    return cells;
}

// ---- The spreadsheet sides: their operations, item by item.

struct SheetOp {
    // One step on one sheet cell. With append set, the text is added after a blank to what the
    // cell already holds; without it, the cell is overwritten. If name is false, the text already
    // carries its own apostrophe and sheetOps must not add a second one.
    QString address;
    bool append;
    QString text;
    // A name is stored as a text entry, so that Excel never reads it as a number, a
    // date or a formula: its apostrophe goes in front of the whole content.
    bool name = true;
};

// A name the way the word spreading places it: the words that go into the first cells
// and those that go into the second, written out for each fixture value.
void spread(QList<SheetOp>& ops, const QStringList& cells, const QStringList& first,
            const QStringList& second) {
    // The cells come as upper first, lower first, upper second, lower second. Each word goes to
    // both halves before the next word: "УФК" to l2 and l15, then "по" to l2 and l15. The split is
    // given by the caller rather than computed, so the expectation does not repeat the rule under
    // test.
    for (const QString& word : first)
        ops << SheetOp{cells[0], true, word} << SheetOp{cells[1], true, word};
    for (const QString& word : second)
        ops << SheetOp{cells[2], true, word} << SheetOp{cells[3], true, word};
}
// Replaces the content of both halves in one step, with name left at its default so that sheetOps
// puts the apostrophe in front.
void whole(QList<SheetOp>& ops, const QString& upper, const QString& lower, const QString& text) {
    ops << SheetOp{upper, false, text} << SheetOp{lower, false, text};
}
void prefixed(QList<SheetOp>& ops, const QString& upper, const QString& lower,
              const QString& text) {
    // The apostrophe is part of the text here, so name is false. An empty value still gives an
    // operation that writes a lone apostrophe, which leaves an empty text cell and not an
    // untouched one.
    ops << SheetOp{upper, false, u"'"_s + text, false}
        << SheetOp{lower, false, u"'"_s + text, false};
}

// The front side in writing order. The lower half lies 13 rows below the upper, as in l2 and l15,
// and a changed template row has to be changed in both addresses.
QList<SheetOp> frontOps() {
    QList<SheetOp> ops;
    // "УФК"(3) "по"(5) fit the limit 8; "Тверской" brings the count to 13.
    spread(ops, {u"l2"_s, u"l15"_s, u"c3"_s, u"c16"_s}, {u"УФК"_s, u"по"_s},
           {u"Тверской"_s, u"обл."_s, u"(МИФНС"_s, u"России"_s, u"№"_s, u"10)"_s});
    prefixed(ops, u"i4"_s, u"i17"_s, recipient[Okato]);
    prefixed(ops, u"e5"_s, u"e18"_s, recipient[Inn]);
    prefixed(ops, u"k6"_s, u"k19"_s, recipient[Account]);
    // "Отделение"(9) "Тверь"(14) fit the limit 15.
    spread(ops, {u"f7"_s, u"f20"_s, u"c8"_s, u"c21"_s}, {u"Отделение"_s, u"Тверь"_s},
           {u"Банка"_s, u"России"_s});
    prefixed(ops, u"d9"_s, u"d22"_s, bank[Bik]);
    prefixed(ops, u"l9"_s, u"l22"_s, bank[CorrAccount]);
    // "Транспортный" is exactly 12, the limit: it still goes into the first cells.
    spread(ops, {u"g10"_s, u"g23"_s, u"c11"_s, u"c24"_s}, {u"Транспортный"_s}, {u"налог"_s});
    prefixed(ops, u"j12"_s, u"j25"_s, kind[Kbk]);
    return ops;
}

// The back side, filled from the payer's texts alone. The first two operations must stay in front,
// because the back-value-refused case counts calls up to the write into e14.
QList<SheetOp> backOps() {
    const QStringList& t = oldFormTexts();
    QList<SheetOp> ops;
    whole(ops, u"e1"_s, u"e14"_s, t[0]); // exactly 11 characters: set whole
    // ул.(3) Полевая,(11) д.(13) 5,(15): the word that reaches 15 still goes first.
    spread(ops, {u"d3"_s, u"d16"_s, u"b4"_s, u"b17"_s}, {u"ул."_s, u"Полевая,"_s, u"д."_s, u"5,"_s},
           {u"кв."_s, u"12"_s});
    prefixed(ops, u"d5"_s, u"d18"_s, t[2]);
    prefixed(ops, u"g6"_s, u"g19"_s, t[3]);
    prefixed(ops, u"c7"_s, u"c20"_s, t[4]);
    prefixed(ops, u"f8"_s, u"f21"_s, t[5]);
    prefixed(ops, u"e9"_s, u"e22"_s, t[6]);
    prefixed(ops, u"e10"_s, u"e23"_s, t[7]);
    prefixed(ops, u"e11"_s, u"e24"_s, t[8]);
    return ops;
}

// The calls of the operations and the cells they leave, from empty cells.
void sheetOps(const QList<SheetOp>& ops, QStringList& calls, QMap<QString, QString>& cells) {
    // Plays the role of the sheet while the calls are being built: an append has to know what the
    // earlier operations left in the cell in order to predict the next assigned value.
    QMap<QString, QString> content;
    for (const SheetOp& op : ops) {
        const QString range = u"Excel.Range(\"%1\")"_s.arg(op.address);
        // What Excel keeps of a cell: the text without its apostrophe.
        QString text = op.text;
        // An append takes four calls, a plain write two, since the range is fetched once to read
        // and again to write. The blank is added even to an empty cell: "УФК" leaves " УФК" in l2,
        // and "по" then makes it " УФК по".
        if (op.append) {
            calls << u"get "_s + range << u"get "_s + range + u".Value"_s;
            text = content.value(op.address) + u' ' + op.text;
        }
        const QString put = op.name ? u"'"_s + text : text;
        calls << u"get "_s + range << u"put "_s + range + u".Value = "_s + quoted(put);
        // Dropping the first character is right only because every assigned text begins with an
        // apostrophe, added either here or by prefixed(). An operation with neither would lose a
        // real character.
        content[op.address] = put.mid(1);
    }
    // Every cell the sides write is a text entry.
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        cells[it.key().toUpper()] = u"text\t"_s + shown(it.value());
}

QStringList sheetPictureCalls() {
    // The template's names: lic!Print_Area, QrUpper, QrLower.
    QStringList calls;
    // Each picture searches the names again from 1 and stops at its match. QrUpper is second and
    // so reads two names, QrLower is third and reads three; the order in templateNames therefore
    // decides how many calls are expected.
    for (const int found : {2, 3}) {
        const QString names = u"Excel.ActiveWorkbook.Names"_s;
        calls << u"get Excel.ActiveWorkbook"_s << u"get "_s + names
              << u"get "_s + names + u".Count"_s;
        for (int i = 1; i <= found; ++i)
            calls << u"call %1.Item(%2)"_s.arg(names).arg(i)
                  << u"get %1.Item(%2).Name"_s.arg(names).arg(i);
        // The range is asked for its sheet and position, and the sheet's name is compared with the
        // active one before the picture is placed. The last four wildcards stand for left, top,
        // width and height.
        const QString range = u"%1.Item(%2).RefersToRange"_s.arg(names).arg(found);
        calls << u"get "_s + range << u"get Excel.ActiveSheet"_s
              << u"get "_s + range + u".Worksheet"_s << u"get Excel.ActiveSheet.Name"_s
              << u"get "_s + range + u".Worksheet.Name"_s << u"get "_s + range + u".Left"_s
              << u"get "_s + range + u".Top"_s << u"get Excel.ActiveSheet.Shapes"_s
              << u"call Excel.ActiveSheet.Shapes.AddPicture(\"*\", 0, -1, *#, *#, *#, *#)"_s;
    }
    return calls;
}

// Builds the sequence for one side and, if cellsOut is given, also the final cells. Both come from
// a single pass over the operations, which keeps calls and contents in step.
QStringList sheetCalls(const QString& folder, bool front, bool preview,
                       QMap<QString, QString>* cellsOut = nullptr) {
    const QString sheet = front ? u"lic"_s : u"obor"_s;
    QStringList calls{
        u"put Excel.DisplayAlerts = False"_s,
        u"get Excel.Workbooks"_s,
        u"call Excel.Workbooks.Open(%1)"_s.arg(quoted(native(folder, u"pd4.pd4"_s))),
        u"put Excel.Visible = "_s + (preview ? u"True"_s : u"False"_s),
        u"get Excel.Worksheets"_s,
        u"call Excel.Worksheets.Item(\"%1\")"_s.arg(sheet),
        u"call Excel.Worksheets.Item(\"%1\").Activate"_s.arg(sheet),
    };
    QMap<QString, QString> cells;
    QMap<QString, QString> local;
    sheetOps(front ? frontOps() : backOps(), calls, local);
    // The sheet name goes in front of the address, giving keys such as "lic!L2", so a write to the
    // right cell of the wrong sheet shows up as a difference.
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        cells[sheet + u'!' + it.key()] = it.value();
    // Only the front side carries QR codes; checkPictures reports it if the back side gets one.
    if (front)
        calls += sheetPictureCalls();
    if (!preview)
        calls << u"get Excel.ActiveSheet"_s << u"call Excel.ActiveSheet.PrintOut"_s
              << u"get Excel.ActiveWorkbook"_s
              << u"call Excel.ActiveWorkbook.Close(SaveChanges:=False)"_s << u"call Excel.Quit"_s;
    if (cellsOut)
        *cellsOut = cells;
    return calls;
}

QStringList expectedCalls(const Case& c, const QString& folder) {
    return c.button == Button::WordForm
               ? wordCalls(folder, c.preview)
               : sheetCalls(folder, c.button == Button::FrontSide, c.preview);
}

QMap<QString, QString> expectedCells(const Case& c, const QString& folder) {
    if (c.button == Button::WordForm)
        return wordCells();
    // The call list is built and thrown away, as the cell map is a by-product of the same pass.
    QMap<QString, QString> cells;
    (void)sheetCalls(folder, c.button == Button::FrontSide, c.preview, &cells);
    return cells;
}

// ---- The cases

const QStringList wordClose{u"get Word.ActiveDocument"_s,
                            u"call Word.ActiveDocument.Close(SaveChanges:=0)"_s,
                            u"call Word.Quit(SaveChanges:=0)"_s};
// The calls that must follow a failure once a document or workbook is open. They equal the end of
// a printing run without the print call, so a change to the closing steps has to be made in both
// places.
const QStringList sheetClose{u"get Excel.ActiveWorkbook"_s,
                             u"call Excel.ActiveWorkbook.Close(SaveChanges:=False)"_s,
                             u"call Excel.Quit"_s};
// Ends the message when a document was open at the time of the failure. The word-open-fails case
// has a shorter ending, as there is no document to close.
const QString wordEnded = u"\n\nДокумент закрыт без сохранения. Текстовый процессор завершён."_s;
const QString sheetEnded = u"\n\nКнига закрыта без сохранения. Табличный процессор завершён."_s;

} // namespace

QString buttonText(Button button) {
    switch (button) {
    case Button::WordForm:
        return u"Печать"_s;
    case Button::FrontSide:
        return u"Печать лицевой "_s;
    case Button::BackSide:
        return u"Печать оборотной"_s;
    }
    // Reached only by a value outside the enumerators, for which the result is an empty string.
    return {};
}

// The folder is converted first, because the expected texts add the file name with a backslash. A
// case without an expected message gives an empty string.
QString Failure::message(const QString& folder) const {
    return expected ? expected(QDir::toNativeSeparators(folder)) : QString();
}

// The position of a text is its identity: wordItems picks values by index, so a new field in the
// middle would shift all that follow. The list is built on first use and the reference stays valid
// until the program ends.
const QStringList& wordFormTexts() {
    static const QStringList texts{u"Иванов Иван Иванович"_s,
                                   u"г. Тверь, ул. Советская, д. 1\nкв. 2"_s,
                                   u"690100112233"_s,
                                   u"1234567890"_s,
                                   u"01.12.2026"_s,
                                   u"250,5"_s,
                                   u""_s,
                                   u"10"_s,
                                   u"260,5"_s};
    return texts;
}

// Read by index in backOps. Entries 3 and 7 are empty on purpose of coverage only in effect: they
// lead to cells that are written as empty text entries.
const QStringList& oldFormTexts() {
    static const QStringList texts{u"Петров Пётр"_s,
                                   u"ул. Полевая, д. 5, кв. 12"_s,
                                   u"690100112233"_s,
                                   u""_s,
                                   u"01.12.2026"_s,
                                   u"250,5"_s,
                                   u"0"_s,
                                   u""_s,
                                   u"250,5"_s};
    return texts;
}

// Each file has a different first record and the fixture as its second. A program that took the
// first record would therefore put other values into the cells and be noticed.
QList<std::pair<QString, QStringList>> directoryFiles() {
    return {
        {u"polplat.pd4"_s,
         {u"1;УФК по г. Москве (ИФНС России № 1 по г. Москве);45382000;7701000000;"
          u"03100643000000017300"_s,
          recipient.join(u';')}},
        {u"bank.pd4"_s, {u"1;ПАО Сбербанк;044525225;30101810400000000225"_s, bank.join(u';')}},
        {u"vidplat.pd4"_s,
         {u"1;Налог на имущество физических лиц;18210601020041000110"_s, kind.join(u';')}},
    };
}

// The print area comes first, so the marks are names 2 and 3, as sheetPictureCalls counts them.
// Rows 7 and 20 give the distance of 13 rows that checkPictures measures.
QString templateNames() {
    return u"lic!Print_Area=lic!$A$1:$N$26;QrUpper=lic!$A$7;QrLower=lic!$A$20"_s;
}

// Builds the list once, on first use: six successful runs, each button with and without preview,
// and then eight failures. A failure is chosen by call number, by the beginning of the call's
// text, or by the start flag.
const QList<Case>& cases() {
    static const QList<Case> all = [] {
        QList<Case> list;
        for (const Button b : {Button::WordForm, Button::FrontSide, Button::BackSide}) {
            const QString side = b == Button::WordForm    ? u"word"_s
                                 : b == Button::FrontSide ? u"front"_s
                                                          : u"back"_s;
            list.append({side + u"-print"_s, b, false});
            list.append({side + u"-preview"_s, b, true});
        }

        Failure alerts;
        // Call 1 is the assignment to DisplayAlerts. Nothing has been opened yet, so the only call
        // after it is Quit. The code in the message is 0x800A0000 plus the error number: 4605 is
        // 0x11FD, hence 0x800A11FD.
        alerts.call = 1;
        alerts.number = 4605;
        alerts.description = u"Метод или свойство недоступны."_s;
        alerts.tail = {u"call Word.Quit(SaveChanges:=0)"_s};
        alerts.expected = [](const QString&) {
            return u"Не удалось запустить текстовый процессор.\nMicrosoft Word не смог отключить "
                   u"свои предупреждения. «DisplayAlerts»: Метод или свойство недоступны "
                   u"(ошибка 4605, код 0x800A11FD)"_s;
        };
        list.append({u"word-alerts-refused"_s, Button::WordForm, false, alerts});

        Failure open;
        // Open itself fails, so Quit has to follow without a Close; asking for ActiveDocument here
        // would be an extra call and fail the case.
        open.at = u"call Word.Documents.Open("_s;
        open.number = 5174;
        open.description = u"Не удаётся найти этот файл."_s;
        open.tail = {u"call Word.Quit(SaveChanges:=0)"_s};
        open.expected = [](const QString& folder) {
            return u"Не удалось открыть шаблон «pd4n.pd4».\nMicrosoft Word не смог открыть шаблон "
                   u"«%1». «Open»: Не удаётся найти этот файл (ошибка 5174, код 0x800A1436)"
                   u"\n\nТекстовый процессор завершён."_s.arg(folder + u"\\pd4n.pd4"_s);
        };
        list.append({u"word-open-fails"_s, Button::WordForm, false, open});

        Failure cell;
        // Row 12, column 4 holds the payer's name in the upper half. The prefix matches that
        // single assignment, with many cells already filled, so the document must be closed
        // without saving.
        cell.at = u"put Word.ActiveDocument.Tables.Item(1).Cell(12, 4).Range.Text"_s;
        cell.code = 0x80070005; // E_ACCESSDENIED, a bare HRESULT without an exception
        cell.tail = wordClose;
        cell.expected = [](const QString&) {
            return u"Не удалось заполнить ячейку шаблона: таблица 1, строка 12, столбец 4.\n"
                   u"Microsoft Word не смог записать текст в ячейку (таблица 1, строка 12, "
                   u"столбец 4). «Text»: доступ запрещён (код 0x80070005)"_s +
                   wordEnded;
        };
        list.append({u"word-cell-refused"_s, Button::WordForm, false, cell});

        Failure print;
        // Fails after all cells and pictures are in place; the expected tail then closes the
        // document as a successful run does.
        print.at = u"call Word.PrintOut("_s;
        print.number = 4198;
        print.description = u"Не удалось выполнить команду."_s;
        print.tail = wordClose;
        print.expected = [](const QString&) {
            return u"Не удалось отправить документ на печать.\nMicrosoft Word не смог напечатать "
                   u"документ. «PrintOut»: Не удалось выполнить команду (ошибка 4198, код "
                   u"0x800A1066)"_s +
                   wordEnded;
        };
        list.append({u"word-print-fails"_s, Button::WordForm, false, print});

        Failure start;
        // The application never comes up, so there is no tail: checkLog expects an empty call list
        // and the end reason "failed to start".
        start.start = true;
        start.code = 0x8007000E; // E_OUTOFMEMORY from the class factory
        start.expected = [](const QString&) {
            return u"Не удалось запустить текстовый процессор.\nНе удалось запустить Microsoft "
                   u"Word. «Word.Application»: недостаточно памяти (код 0x8007000E)"_s;
        };
        list.append({u"word-start-fails"_s, Button::WordForm, false, start});

        Failure sheet;
        // The text also begins the Activate call, but the first match counts, and that is the
        // plain Item call before it.
        sheet.at = u"call Excel.Worksheets.Item(\"lic\")"_s;
        sheet.code = 0x8002000B; // DISP_E_BADINDEX
        sheet.tail = sheetClose;
        sheet.expected = [](const QString&) {
            return u"Не удалось открыть лист «lic» шаблона «pd4.pd4».\nMicrosoft Excel не смог "
                   u"сделать активным лист «lic». «Item»: индекс вне допустимого диапазона (код "
                   u"0x8002000B)"_s +
                   sheetEnded;
        };
        list.append({u"front-no-sheet"_s, Button::FrontSide, false, sheet});

        // Call 11 of the back side: the payer's name into the lower half's "e14".
        Failure value;
        // The seven opening calls come first, then two for e1 (8 and 9) and two for e14 (10 and
        // 11), so call 11 is the assignment. Any change to the opening sequence shifts this
        // number.
        value.call = 11;
        value.number = 1004;
        value.description = u"Ошибка, определяемая приложением или объектом."_s;
        value.tail = sheetClose;
        value.expected = [](const QString&) {
            return u"Не удалось заполнить ячейку «e14» листа «obor».\nMicrosoft Excel не смог "
                   u"записать текст в ячейку «e14». «Value»: Ошибка, определяемая приложением "
                   u"или объектом (ошибка 1004, код 0x800A03EC)"_s +
                   sheetEnded;
        };
        list.append({u"back-value-refused"_s, Button::BackSide, false, value});

        // With the preview on, a failure still ends the instance it started.
        Failure picture;
        // Matches the first of the two pictures, which is why the message names QrUpper.
        picture.at = u"call Excel.ActiveSheet.Shapes.AddPicture("_s;
        picture.number = 1004;
        picture.description = u"Ошибка, определяемая приложением или объектом."_s;
        picture.tail = sheetClose;
        picture.expected = [](const QString&) {
            return u"Не удалось поместить QR-код в ячейку «QrUpper» листа «lic».\nMicrosoft "
                   u"Excel не смог вставить рисунок в ячейку «QrUpper». «AddPicture»: Ошибка, "
                   u"определяемая приложением или объектом (ошибка 1004, код 0x800A03EC)"_s +
                   sheetEnded;
        };
        list.append({u"front-preview-picture-refused"_s, Button::FrontSide, true, picture});
        return list;
    }();
    return all;
}

// Compares a text with a pattern in which an asterisk stands for any run of characters, even none.
// The part before the first star must match exactly, and the rest is tried at each later position
// by recursion: "a*c" on "abbc" tries "c" against "bbc", "bc" and "c". A star within an expected
// cell text would also act as a wildcard.
bool matches(QStringView pattern, QStringView text) {
    const qsizetype star = pattern.indexOf(u'*');
    if (star < 0)
        return pattern == text;
    if (!text.startsWith(pattern.left(star)))
        return false;
    const QStringView rest = pattern.mid(star + 1);
    // The upper bound includes text.size(), so that the rest is also tried against the empty
    // remainder. Without it a pattern ending in a star could not match.
    for (qsizetype i = star; i <= text.size(); ++i)
        if (matches(rest, text.mid(i)))
            return true;
    return false;
}

// Sorts the log's lines by their first field into a Recorded. Lines of an unknown kind, or with
// too few fields where a number is required, are passed over without a message.
Recorded readLog(const QString& path) {
    Recorded log;
    QFile file(path);
    // An unreadable file returns the fresh object before exists is set, which checkLog reports as
    // its only problem.
    if (!file.open(QIODevice::ReadOnly))
        return log;
    log.exists = true;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.split(u'\t');
        const QString& what = f[0];
        if (what == u"call"_s && f.size() >= 4) {
            // The fields are number, text, count of live objects and an optional "failed"; a
            // successful call may leave the last one out.
            log.calls.append(
                {f[1].toInt(), f[2], f[3].toInt(), f.size() > 4 && f[4] == u"failed"_s});
        } else if (what == u"create"_s) {
            log.created.append(f.mid(1).join(u' '));
        } else if (what == u"end"_s && f.size() >= 2) {
            log.ends.append(f[1]);
        } else if (what == u"state"_s && f.size() >= 3) {
            // A state logged again replaces the earlier value, so the checks see the last one.
            log.state[f[1]] = f[2];
        } else if (what == u"cell"_s && f.size() == 5) {
            // The field count tells a Word cell (table, row, column, text) from a sheet cell
            // (address, kind, text). Table 1 gets bare keys such as "12:4" to agree with
            // wordCells; a write to another table gets a longer key, which no expected map
            // contains, and is reported as unexpected.
            if (f[1] == u"1"_s)
                log.cells[f[2] + u':' + f[3]] = f[4];
            else
                log.cells[u"table "_s + f[1] + u' ' + f[2] + u':' + f[3]] = f[4];
        } else if (what == u"cell"_s && f.size() == 4) {
            // Kind and text are joined by a tab, the same form sheetOps gives its cells, so a
            // number stored in place of text is a difference.
            log.cells[f[1]] = f[2] + u'\t' + f[3];
        } else if (what == u"picture"_s) {
            log.pictures.append(f.mid(1));
        } else if (what == u"alive"_s) {
            log.alive.append(f.mid(1).join(u' '));
        }
    }
    return log;
}

namespace {

void checkState(const Recorded& log, const QString& name, const QString& expected,
                QStringList& problems) {
    // A state that was not logged reads as an empty string and so equals an expected empty one.
    // The sheet preview uses this to require that nothing was printed.
    if (log.state.value(name) != expected)
        problems.append(
            u"state %1 is «%2», expected «%3»"_s.arg(name, log.state.value(name), expected));
}

void checkPictures(const Case& c, const Recorded& log, QStringList& problems) {
    if (c.button == Button::BackSide) {
        if (!log.pictures.isEmpty())
            problems.append(u"the back side got pictures"_s);
        return;
    }
    // Returns early, because the checks below take elements 0 and 1 without testing the size.
    if (log.pictures.size() != 2) {
        problems.append(u"%1 pictures instead of the two QR codes"_s.arg(log.pictures.size()));
        return;
    }
    const QStringList& upper = log.pictures[0];
    const QStringList& lower = log.pictures[1];
    if (c.button == Button::WordForm) {
        // mark, png, width, height
        if (upper.value(0) != u"QrUpper"_s || lower.value(0) != u"QrLower"_s)
            problems.append(u"pictures at «%1» and «%2»"_s.arg(upper.value(0), lower.value(0)));
        if (upper.value(1) != u"png"_s || lower.value(1) != u"png"_s)
            problems.append(u"a QR code is no PNG picture"_s);
        // Width and height may have any positive value but must be the same for both marks.
        if (upper.value(2).toDouble() <= 0 || upper.value(3).toDouble() <= 0 ||
            upper.mid(2) != lower.mid(2))
            problems.append(
                u"QR sizes %1 and %2"_s.arg(upper.mid(2).join(u' '), lower.mid(2).join(u' ')));
        return;
    }
    // sheet, png, left, top, width, height, link, save: both on "lic", the lower one 13
    // rows (of 15 points) below the upper, at the same offset from its named cell.
    if (upper.value(0) != u"lic"_s || lower.value(0) != u"lic"_s || upper.value(1) != u"png"_s ||
        lower.value(1) != u"png"_s)
        problems.append(u"pictures %1 | %2"_s.arg(upper.join(u' '), lower.join(u' ')));
    const double left = upper.value(2).toDouble();
    const double top = upper.value(3).toDouble();
    // Six rows lie above the mark in row 7, so top is at least 6 * 15 = 90 points, and the lower
    // picture is 13 * 15 = 195 points further down. Fields 6 and 7 repeat the 0 and -1 passed to
    // AddPicture.
    if (left < 0 || top < 6 * 15 || left != lower.value(2).toDouble() ||
        lower.value(3).toDouble() - top != 13 * 15 || upper.value(4).toDouble() <= 0 ||
        upper.mid(4) != lower.mid(4) || upper.value(6) != u"0"_s || upper.value(7) != u"-1"_s)
        problems.append(u"QR places %1 | %2"_s.arg(upper.join(u' '), lower.join(u' ')));
}

} // namespace

// Compares one log with its case and returns all problems found, or an empty list. The calls are
// checked for every case, the final states, cells and pictures only where no failure was chosen.
QStringList checkLog(const Case& c, const Recorded& log, const QString& folder) {
    if (!log.exists)
        return {u"the stand-in wrote no log (was it started?)"_s};
    QStringList problems;
    const Failure& f = c.failure;

    // The calls: the whole sequence, or with a failure the sequence up to the failed call
    // and then the calls that close and end the application.
    QStringList expected = expectedCalls(c, folder);
    if (f.start) {
        expected.clear();
    } else if (f.any()) {
        // Call numbers count from 1 and list positions from 0, so call 11 becomes 10. The value -1
        // means that no number was given and the loop looks for the first expected call that
        // begins with the chosen text.
        qsizetype failing = f.call != 0 ? f.call - 1 : -1;
        for (qsizetype i = 0; failing < 0 && i < expected.size(); ++i)
            if (expected[i].startsWith(f.at))
                failing = i;
        // Without a position there is no sequence to compare with, so a misspelt prefix or a
        // number past the end is reported at once.
        if (failing < 0 || failing >= expected.size())
            return {u"the chosen failure is not in the expected calls"_s};
        // The failed call itself is kept, as it is logged too; everything after it gives way to
        // the closing calls.
        expected = expected.mid(0, failing + 1) + f.tail;
        const qsizetype failedIndex = failing;
        // Works in both directions: the chosen call must be marked as failed, and no other call
        // may be, the closing ones included.
        for (qsizetype i = 0; i < log.calls.size(); ++i)
            if (log.calls[i].failed != (i == failedIndex))
                problems.append(u"call %1 %2 unexpectedly"_s.arg(log.calls[i].number)
                                    .arg(log.calls[i].failed ? u"failed"_s : u"succeeded"_s));
    } else {
        for (const RecordedCall& call : log.calls)
            if (call.failed)
                problems.append(u"call %1 failed: %2"_s.arg(call.number).arg(call.text));
    }
    const qsizetype common = std::min(expected.size(), log.calls.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (!matches(expected[i], log.calls[i].text)) {
            // Both texts go into a single arg() call, so a percent sign with a digit in the logged
            // text is not taken for another placeholder. After the first difference the loop
            // stops, since a shifted sequence would differ at nearly every later call.
            problems.append(u"call %1\n  got:      %2\n  expected: %3"_s.arg(i + 1).arg(
                log.calls[i].text, expected[i]));
            break;
        }
    }
    if (expected.size() != log.calls.size())
        problems.append(u"%1 calls, expected %2; the first one beyond: %3"_s.arg(log.calls.size())
                            .arg(expected.size())
                            .arg(expected.size() > log.calls.size()
                                     ? expected[log.calls.size()]
                                     : log.calls[expected.size()].text));

    // Every cell is addressed afresh from the application: when a write begins, the
    // program holds the application object and nothing else.
    for (const RecordedCall& call : log.calls) {
        // The closing quote and bracket pick out the fetch of a range and leave out calls on it
        // such as its Value. An object kept from the previous write would raise the count above 1.
        const bool begins =
            call.text == u"get Word.ActiveDocument"_s ||
            (call.text.startsWith(u"get Excel.Range(\""_s) && call.text.endsWith(u"\")"_s));
        if (begins && call.live != 1) {
            problems.append(u"call %1 (%2) came while %3 objects were alive"_s.arg(call.number)
                                .arg(call.text)
                                .arg(call.live));
            break;
        }
    }

    if (!log.alive.isEmpty())
        problems.append(u"objects still referenced at the end: "_s + log.alive.join(u"; "_s));
    // Only a preview without a failure leaves the application to the user; a failed preview has to
    // quit like a printing run.
    const bool staysOpen = c.preview && !f.any();
    const QString reason = f.start     ? u"failed to start"_s
                           : staysOpen ? u"window closed"_s
                                       : u"quit"_s;
    // Compares whole lists, so a second end record is a problem as much as a missing or different
    // one.
    if (log.ends != QStringList{reason})
        problems.append(u"ended «%1», expected «%2»"_s.arg(log.ends.join(u", "_s), reason));
    // An application that never started has no document, cells or pictures to look at.
    if (f.start)
        return problems;

    const bool word = c.button == Button::WordForm;
    if (staysOpen) {
        checkState(log, u"visible"_s, u"True"_s, problems);
        checkState(log, u"document"_s, u"open"_s, problems);
        checkState(log, u"printed"_s, word ? u"0"_s : QString(), problems);
    } else if (!f.any()) {
        checkState(log, u"shown"_s, u"False"_s, problems);
        checkState(log, u"document"_s, u"closed"_s, problems);
        checkState(log, u"printed"_s,
                   word                            ? u"1"_s
                   : c.button == Button::FrontSide ? u"lic"_s
                                                   : u"obor"_s,
                   problems);
        // The argument given to Close, which is 0 for Word and False for Excel; both stand for
        // closing without saving.
        checkState(log, u"close"_s, word ? u"0"_s : u"False"_s, problems);
    }
    // Only the Word form passes ReadOnly to Open, so the sheets are not asked for this state.
    if (word && !f.any())
        checkState(log, u"readonly"_s, u"True"_s, problems);

    if (!f.any()) {
        const QMap<QString, QString> cells = expectedCells(c, folder);
        // The first loop finds missing or wrong cells, the second finds cells written outside the
        // map. The default text keeps an unwritten cell apart from one that was written empty,
        // such as row 20, column 6.
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (log.cells.value(it.key(), u"<not written>"_s) != it.value())
                problems.append(u"cell %1 holds «%2», expected «%3»"_s.arg(
                    it.key(), log.cells.value(it.key(), u"<not written>"_s), it.value()));
        for (auto it = log.cells.cbegin(); it != log.cells.cend(); ++it)
            if (!cells.contains(it.key()))
                problems.append(
                    u"cell %1 written though not in the map: «%2»"_s.arg(it.key(), it.value()));
        checkPictures(c, log, problems);
    }
    return problems;
}

} // namespace kvitor::comprint
