/*
 * Fills the templates with fixed sets of values by running the program's own print operations
 * against an output that stores the finished copy in memory. One engine serves three prints in
 * turn: the word template, then the front and the back worksheet. The output holds one copy at a
 * time, so each is saved to the caller's folder before the next print starts. The lists of writes
 * that fill the cells also yield the expected words, so both come from the same maps.
 */
#include "filledcopies.h"

#include "office/documentoutput.h"
#include "ooxml/ooxmlengine.h"
#include "printing/qrplacement.h"
#include "printing/sheetcellmap.h"
#include "printing/sheetprint.h"
#include "printing/wordcellmap.h"
#include "printing/wordprint.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kvitor::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// Without KVITOR_SOURCE_DIR the path is relative to the current directory.
QString templatePath(const QString& name) {
    return QDir(qEnvironmentVariable("KVITOR_SOURCE_DIR")).filePath(u"templates/"_s + name);
}

// The lists are given without the key column, which is put in front here: the first item passed
// lands at index 1.
PrintValues valuesOf(const QStringList& recipient, const QStringList& bank,
                     const QStringList& paymentType, const std::array<QString, 9>& texts) {
    PrintValues values;
    // Column 0 of each requisite row is its key, which no cell shows.
    values.recipient = QStringList{u"1"_s} + recipient;
    values.bank = QStringList{u"1"_s} + bank;
    values.paymentType = QStringList{u"1"_s} + paymentType;
    values.texts = texts;
    return values;
}

// Splits a written value into the words a page shows: a leading apostrophe is dropped, and any run
// of white space separates, line breaks included. "д. 5,\r\nкв. 12" gives "д.", "5,", "кв." and
// "12".
QStringList wordsOf(const QString& text) {
    QString plain = text;
    if (plain.startsWith(u'\''))
        plain.remove(0, 1);
    return plain.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

// The same picture goes under every mark; the list is empty when there is no payload.
QList<MarkedPicture> qrPictures(const PrintValues& values) {
    QList<MarkedPicture> pictures;
    // None when a value is too long for the payload, as for the longest bank name.
    const std::optional<Picture> picture =
        paymentQrPicture(values, QLocale(QLocale::Russian, QLocale::Russia));
    if (picture) {
        for (const QString& mark : qrMarks())
            pictures.append({mark, *picture});
    }
    return pictures;
}

// Keeps the bytes of the copy the engine hands over for printing.
class KeepingOutput final : public DocumentOutput {
public:
    // Reads the file during the call, so the copy may be removed as soon as print returns. A
    // second print replaces the bytes of the first.
    Status print(const QString& path) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Error{u"cannot read "_s + path};
        handedOver = file.readAll();
        return {};
    }
    Status show(const QString& path) override { return print(path); }
    // Fails on purpose: a print that asked for a conversion would not yield the engine's own copy.
    Result<QString> convert(const QString&, const QString&, const QString&) override {
        return Error{u"no conversion here"_s};
    }
    QByteArray handedOver;
};

// A short write counts as a failure, so a cut-off copy is not compared later.
Status keep(const KeepingOutput& output, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(output.handedOver) != output.handedOver.size())
        return Error{u"cannot write "_s + path};
    return {};
}

} // namespace

// The last text is the total of the three before it: 1250,00 + 12,50 + 0,00 = 1262,50. The address
// has a line break of its own.
PrintValues exampleValues() {
    return valuesOf({u"УФК по г. Москве (ИФНС России № 7 по г. Москве)"_s, u"45286555000"_s,
                     u"7707329152"_s, u"40101810800000010041"_s},
                    {u"Отделение 1 Москва"_s, u"044583001"_s, u"30101810400000000225"_s},
                    {u"Налог на имущество физических лиц"_s, u"18210601020031000110"_s},
                    {u"Иванов Иван Иванович"_s, u"г. Москва, ул. Полевая, д. 5,\r\nкв. 12"_s,
                     u"770712345678"_s, u"12345678901234567890"_s, u"01.12.2026"_s, u"1250,00"_s,
                     u"12,50"_s, u"0,00"_s, u"1262,50"_s});
}

// The amounts are chosen for their width and do not add up: the three before the last make
// 11999999,97.
PrintValues longestValues() {
    return valuesOf(
        {u"УФК по Тульской области (Межрайонная ИФНС России № 12 по Тульской области)"_s,
         u"70701000001"_s, u"7106066700"_s, u"03100643000000016600"_s},
        {u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s, u"017003983"_s,
         u"40102810445370000059"_s},
        {u"Налог на имущество физических лиц, взимаемый по ставкам городских округов"_s,
         u"18210601020041000110"_s},
        {u"Константинопольская Анна-Мария Александровна"_s,
         u"Тульская обл., г. Новомосковск, ул. Комсомольская,\r\nд. 117, корп. 3, кв. 248"_s,
         u"710600112233"_s, u"00000000000000012345"_s, u"31.12.2026"_s, u"9999999,99"_s,
         u"999999,99"_s, u"999999,99"_s, u"99999999,99"_s});
}

// Returns the copies in a fixed order: word, front, back. The first failure ends it with that
// error, and files already written stay in `folder`.
Result<std::vector<FilledCopy>> fillTemplates(const PrintValues& values, const QString& folder,
                                              const QString& stem) {
    std::vector<FilledCopy> copies;
    // Deleted with its contents on return, which is why the copies are kept in `folder`.
    QTemporaryDir work;
    // Declared before the engine that is given it, so it is destroyed after the engine.
    KeepingOutput output;
    OoxmlEngine engine(output, work.path());
    const auto never = [] { return false; };
    const QList<MarkedPicture> pictures = qrPictures(values);

    const QList<WordCellWrite> writes = WordCellMap::writes(values);
    if (Status word =
            printWordDocument(engine, templatePath(u"pd4n.pd4"_s), writes, false, never, pictures);
        !word)
        return Error{word.error()};
    FilledCopy wordCopy{u"word"_s, QDir(folder).filePath(stem + u"-word.pd4"_s), {}};
    // Has to come before the next print, which overwrites the bytes held by `output`.
    if (Status kept = keep(output, wordCopy.path); !kept)
        return Error{kept.error()};
    for (const WordCellWrite& write : writes)
        wordCopy.words += wordsOf(write.text);
    copies.push_back(wordCopy);

    for (const SheetCellMap* map : {&SheetCellMap::front(), &SheetCellMap::back()}) {
        const QList<SheetCellWrite> sheetWrites = map->writes(values);
        // The QR pictures are passed for the front sheet alone; the back gets an empty list.
        if (Status sheet = printWorksheet(
                engine, templatePath(u"pd4.pd4"_s), map->worksheet(), sheetWrites, false, never,
                map == &SheetCellMap::front() ? pictures : QList<MarkedPicture>());
            !sheet)
            return Error{sheet.error()};
        FilledCopy copy{map->worksheet(),
                        QDir(folder).filePath(stem + u'-' + map->worksheet() + u".pd4"_s),
                        {}};
        if (Status kept = keep(output, copy.path); !kept)
            return Error{kept.error()};
        // Words that occur several times stay in the list as often as they were written.
        for (const SheetCellWrite& write : sheetWrites)
            copy.words += wordsOf(write.text);
        copies.push_back(copy);
    }
    return copies;
}

} // namespace kvitor::test
