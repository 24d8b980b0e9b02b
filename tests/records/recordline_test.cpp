/*
 * Checks the text form of one record: how a line is cut into fields and joined again, which index
 * each field has, and which characters a field may not hold. The field enumerators are used as
 * indices into the list that splitFields returns, so they must follow the order in the file.
 * findFieldFault looks at a single value before it becomes part of a line, and describeFieldFault
 * turns its result into a message for the user.
 */
#include "records/directoryrecords.h"
#include "records/paymentrecord.h"
#include "records/recordline.h"

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

TEST(RecordLine, splitFields_cutsAtEverySeparator) {
    struct Case {
        QString line;
        QStringList fields;
    };
    // A line with n separators gives n + 1 fields, so ";" gives two empty ones. The empty line is
    // the exception, with no field at all. Spaces are kept as they are.
    const Case cases[] = {
        {QString(), {}},
        {u"12"_s, {u"12"_s}},
        {u"12;;Налог"_s, {u"12"_s, QString(), u"Налог"_s}},
        {u"12;Налог;"_s, {u"12"_s, u"Налог"_s, QString()}},
        {u";"_s, {QString(), QString()}},
        {u" ; "_s, {u" "_s, u" "_s}},
        {u"1;Сбербанк;044525225;30101810400000000225"_s,
         {u"1"_s, u"Сбербанк"_s, u"044525225"_s, u"30101810400000000225"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitFields(c.line), c.fields) << '"' << c.line.toStdString() << '"';
}

TEST(RecordLine, joinFields_isTheInverseOfSplit) {
    const QStringList lines = {u"12"_s, u"12;;Налог"_s, u"12;Налог;"_s, u";;"_s,
                               u"2;0;1;Иванов;;;;;0;0;0;0"_s};
    // Empty fields in the middle and at the end have to survive the round trip, or the later
    // fields would move to other indices.
    for (const QString& line : lines)
        EXPECT_EQ(joinFields(splitFields(line)), line) << line.toStdString();
    EXPECT_EQ(joinFields({u"5"_s, u"Пеня"_s, u"18210102010011000110"_s}),
              u"5;Пеня;18210102010011000110"_s);
}

TEST(RecordLine, directoryFields_standInFileOrder) {
    // The recipients' file keeps the territory code before the taxpayer number.
    const QStringList recipient =
        splitFields(u"7;УФК по г. Москве;45286555000;7707329152;40101810800000010041"_s);
    // The size is asserted first, so that the indices below stay inside the list. It also ties
    // FieldCount to the five fields of this line.
    ASSERT_EQ(recipient.size(), RecipientRecord::FieldCount);
    EXPECT_EQ(recipient[RecipientRecord::Okato], u"45286555000"_s);
    EXPECT_EQ(recipient[RecipientRecord::Inn], u"7707329152"_s);
    EXPECT_EQ(recipient[RecipientRecord::Account], u"40101810800000010041"_s);

    const QStringList bank = splitFields(u"3;Сбербанк;044525225;30101810400000000225"_s);
    ASSERT_EQ(bank.size(), BankRecord::FieldCount);
    EXPECT_EQ(bank[BankRecord::Bik], u"044525225"_s);
    EXPECT_EQ(bank[BankRecord::CorrAccount], u"30101810400000000225"_s);

    const QStringList kind = splitFields(u"2;НДФЛ;18210102010011000110"_s);
    ASSERT_EQ(kind.size(), PaymentTypeRecord::FieldCount);
    EXPECT_EQ(kind[PaymentTypeRecord::PaymentName], u"НДФЛ"_s);
    EXPECT_EQ(kind[PaymentTypeRecord::Kbk], u"18210102010011000110"_s);
}

TEST(RecordLine, paymentRecord_givesTheTwelveFieldLine) {
    PaymentRecord record;
    record.recipientIndex = 2;
    record.bankIndex = 0;
    record.paymentTypeIndex = 1;
    record.payerName = u"Иванов"_s;
    record.taxAmount = record.penalty = record.fine = record.total = u"0"_s;
    // The four fields left unset are still written, as nothing between their separators, which
    // keeps the amounts at indices 8 to 11.
    EXPECT_EQ(record.toLine(), u"2;0;1;Иванов;;;;;0;0;0;0"_s);

    // A negative index is written as the plain text "-1" and not as an empty field, and the count
    // stays the same.
    record.bankIndex = -1;
    EXPECT_EQ(splitFields(record.toLine())[PaymentRecord::BankIndex], u"-1"_s);
    EXPECT_EQ(splitFields(record.toLine()).size(), PaymentRecord::FieldCount);
}

TEST(FieldFault, findsTheFirstCharacterThatWouldBeStoredWrongly) {
    using Kind = FieldFault::Kind;
    struct Case {
        QString value;
        std::optional<Kind> kind;
        // Counted in UTF-16 units from 0. Where kind is empty, this and codePoint are not
        // compared.
        qsizetype position;
        char32_t codePoint;
    };
    // The earliest fault wins, whatever its kind: "✓;\n" reports the check mark at 0 and "a\n;"
    // the line break at 1. For CR LF the CR is reported.
    const Case cases[] = {
        {QString(), std::nullopt, 0, 0},
        {u"ООО «Ромашка» — №1, ул. Ёлочная"_s, std::nullopt, 0, 0},
        {u"€100 и 5 ‰"_s, std::nullopt, 0, 0}, // both are in Windows-1251
        {u"Иванов;Петров"_s, Kind::Separator, 6, u';'},
        {u"ул. Ленина\r\nд. 5"_s, Kind::LineBreak, 10, u'\r'},
        {u"ул. Ленина\nд. 5"_s, Kind::LineBreak, 10, u'\n'},
        {u"Готово ✓"_s, Kind::NotInCodePage, 7, U'✓'},
        {u"Улыбка 😀"_s, Kind::NotInCodePage, 7, U'😀'},
        {u"✓;\n"_s, Kind::NotInCodePage, 0, U'✓'},
        {u"a\n;"_s, Kind::LineBreak, 1, u'\n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const std::optional<FieldFault> fault = findFieldFault(c.value);
        ASSERT_EQ(fault.has_value(), c.kind.has_value());
        if (!fault)
            continue;
        EXPECT_EQ(fault->kind, *c.kind);
        EXPECT_EQ(fault->position, c.position);
        // For "😀" this is just the first half of the surrogate pair, at position 7; codePoint
        // holds the whole character, U+1F600.
        EXPECT_EQ(fault->character, c.value[c.position]);
        EXPECT_EQ(fault->codePoint, c.codePoint);
    }
}

TEST(FieldFault, describe_namesTheBoxAndTheCharacter) {
    struct Case {
        QString value;
        QStringList mentions;
    };
    // A line break is named in words, while other characters are shown between guillemets. One
    // outside the code page also gets its code point.
    const Case cases[] = {
        {u"a;b"_s, {u"«Наименование банка»"_s, u"«;»"_s}},
        {u"a\r\nb"_s, {u"«Наименование банка»"_s, u"перевод строки"_s}},
        {u"Готово ✓"_s, {u"«Наименование банка»"_s, u"«✓»"_s, u"U+2713"_s, u"Windows-1251"_s}},
        {u"😀"_s, {u"«Наименование банка»"_s, u"«😀»"_s, u"U+1F600"_s}},
    };
    for (const Case& c : cases) {
        const std::optional<FieldFault> fault = findFieldFault(c.value);
        // Must hold before the fault is dereferenced for the message.
        ASSERT_TRUE(fault.has_value()) << c.value.toStdString();
        const QString message = describeFieldFault(u"Наименование банка"_s, *fault);
        for (const QString& part : c.mentions)
            EXPECT_TRUE(message.contains(part))
                << message.toStdString() << " lacks " << part.toStdString();
    }
}
