#include "printing/templateboxes.h"

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString box = u"w=1 frame"_s;
const QString wide = u"w=8"_s;

// A row from a pattern: "b" an empty box, "g" an empty cell of another look, "L" a label,
// "B" a box that holds text.
QList<TemplateCell> row(const QString& pattern) {
    QList<TemplateCell> cells;
    for (const QChar c : pattern) {
        if (c == u'b')
            cells.append({QString(), box});
        else if (c == u'B')
            cells.append({u"7"_s, box});
        else if (c == u'g')
            cells.append({QString(), wide});
        else
            cells.append({u"№ л/сч."_s, wide});
    }
    return cells;
}

struct CountCase {
    const char* pattern;
    int first;
    QList<int> others;
    int boxes;
};

TEST(TemplateBoxes, boxCount_isTheRunOfEmptyCellsThatLookAlike) {
    const CountCase cases[] = {
        {"Lbbbb", 2, {}, 4},     // to the row's end
        {"LbbbLbb", 2, {6}, 3},  // up to a label
        {"bbbgggbb", 1, {7}, 3}, // up to a cell of another look
        {"bbbbbb", 1, {4}, 3},   // up to the next item's first box
        {"bbBbb", 1, {}, 2},     // a box that holds text is no free box
        {"Lbb", 5, {}, 0},       // a first cell past the row's end
        {"Lbb", 1, {}, 0},       // a first cell that holds text
        {"", 1, {}, 0},          // a row the template lacks
        {"  ", 1, {}, 0},        // cells that hold only spaces are labels
    };
    for (const CountCase& c : cases) {
        QList<TemplateCell> cells = row(QString::fromLatin1(c.pattern));
        EXPECT_EQ(boxCount(cells, c.first, c.others), c.boxes) << c.pattern << " from " << c.first;
    }
}

// A template of another layout: its own number of boxes counts, and the fewer of the
// two halves decides.
TEST(TemplateBoxes, boxProblems_nameTheValueItsLengthAndTheBoxes) {
    TemplateRows rows;
    for (const int r : boxRows())
        rows[r] = row(u"LLL"_s + QString(40, u'b'));
    // Payer's INN (row 16 from cell 4) with 10 boxes above, 11 below, then the label.
    rows[16] = row(u"LLL"_s + QString(10, u'b') + u"L"_s + QString(20, u'b'));
    rows[39] = row(u"LLL"_s + QString(11, u'b') + u"L"_s + QString(20, u'b'));
    // The BIK row (8 from cell 4, the correspondent account from 14) ends after 9 boxes
    // of the account in the lower half.
    rows[31] = row(u"LLL"_s + QString(9, u'b') + u"L"_s + QString(9, u'b'));

    PrintValues values;
    values.bank = {u"1"_s, u"Банк"_s, u"044525225"_s, u"30101810400000000225"_s};
    values.setText(PaymentText::PayerInn, u"7701000000"_s);
    EXPECT_EQ(boxProblems(rows, values, u"pd4n.pd4"),
              QStringList{u"«Корсчет банка» не помещается в шаблон «pd4n.pd4»: знаков в нём 20, "
                          u"а клеток для него 9 (без пробелов и других знаков между цифрами)."_s});

    values.bank[3] = u"301018104"_s;
    values.setText(PaymentText::PayerInn, u"77010000001"_s);
    EXPECT_EQ(boxProblems(rows, values, u"x.pd4"),
              QStringList{u"«ИНН плательщика» не помещается в шаблон «x.pd4»: знаков в нём 11, "
                          u"а клеток для него 10 (без пробелов и других знаков между цифрами)."_s});

    // An empty value needs no box; whole values are never counted.
    values.setText(PaymentText::PayerInn, QString());
    values.setText(PaymentText::PayerName, QString(500, u'Я'));
    EXPECT_TRUE(boxProblems(rows, values, u"x.pd4").isEmpty());
}

// Each per-character value is named by its own caption: a template that offers none of
// them a box reports exactly the one value that is set, under that value's name.
TEST(TemplateBoxes, boxProblems_nameEachValueByItsCaption) {
    struct CaptionCase {
        CellSource source;
        const char16_t* caption;
    };
    const CaptionCase cases[] = {
        {CellSource::recipient(2), u"Код ОКАТО получателя платежа"},
        {CellSource::recipient(3), u"ИНН получателя платежа"},
        {CellSource::recipient(4), u"Номер счета получателя платежа"},
        {CellSource::bank(2), u"БИК банка"},
        {CellSource::bank(3), u"Корсчет банка"},
        {CellSource::text(PaymentText::PayerInn), u"ИНН плательщика"},
        {CellSource::text(PaymentText::PayerAccount), u"№ лицевого счета"},
    };
    const TemplateRows noBoxes;
    for (const CaptionCase& c : cases) {
        PrintValues values;
        values.recipient = QStringList(5);
        values.bank = QStringList(4);
        values.paymentType = QStringList(3);
        const QString value = u"12"_s;
        switch (c.source.kind) {
        case CellSource::Kind::Recipient:
            values.recipient[c.source.index] = value;
            break;
        case CellSource::Kind::Bank:
            values.bank[c.source.index] = value;
            break;
        case CellSource::Kind::PaymentType:
            values.paymentType[c.source.index] = value;
            break;
        case CellSource::Kind::Text:
            values.setText(PaymentText(c.source.index), value);
            break;
        }
        EXPECT_EQ(boxProblems(noBoxes, values, u"t.pd4"),
                  QStringList{u"«%1» не помещается в шаблон «t.pd4»: знаков в нём 2, а клеток для "
                              u"него 0 (без пробелов и других знаков между цифрами)."_s.arg(
                                  QString::fromUtf16(c.caption))})
            << QString::fromUtf16(c.caption).toStdString();
    }
}

} // namespace
