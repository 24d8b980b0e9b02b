/*
 * Checks the reading of payment codes in two stages, without a window: parsePayment turns bytes
 * into keyed values, and planCodeFill checks those values, looks them up in the .pd4 directories
 * and plans what the form will receive. The first tests feed the parser whole, damaged and
 * self-written payloads. The later ones use FillFixture, whose temporary folder holds the
 * directories; its files have to be written before the plan is made.
 */
#include "qr/paymentpayload.h"
#include "records/cp1251.h"
#include "taxform/codefill.h"
#include "taxform/paymentcode.h"
#include "tempprogramdir.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kvitor;
using namespace kvitor::paycode;
using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale russian(QLocale::Russian, QLocale::Russia);

// The requisites of the single tax payment, with a payer: every check rule passes.
const QString treasury = u"Name=Казначейство России (ФНС России)|PersonalAcc=03100643000000018500|"
                         u"BankName=ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ|BIC=017003983|"
                         u"CorrespAcc=40102810445370000059|PayeeINN=7727406020|"
                         u"CBC=18201061201010000510|OKTMO=70701000"_s;

// The character after ST00011 declares the separator, so it has to be the one that replaces each |
// in the fields. With # the result begins ST00011#Name=.
QByteArray cp1251Code(const QString& fields, char separator = '|') {
    QString text = fields;
    text.replace(u'|', QChar::fromLatin1(separator));
    return "ST00011" + QByteArray(1, separator) + cp1251::encode(text);
}

// The digit after ST0001 names the encoding, 1, 2 or 3 for Windows-1251, UTF-8 and KOI8-R, and the
// character after it is the separator.
TEST(PaymentCodeTest, readsEachEncodingAndSeparator) {
    struct Case {
        const char* name;
        QByteArray bytes;
        Encoding encoding;
        QChar separator;
        QString lastName;
        QString bankName;
    };
    // The Cyrillic of the one-byte encodings is spelled as bytes, so the decoders are checked
    // without help from cp1251::encode. The third case ends in a separator, a line end and blanks,
    // which must not spoil the reading; the fourth shows that keys ignore case and values lose the
    // blanks around them.
    const Case cases[] = {
        {"windows-1251",
         "ST00011|Name=X|PersonalAcc=1|BankName=\xCE\xD2\xC4\xC5\xCB\xC5\xCD\xC8\xC5"
         "|BIC=1|CorrespAcc=0|LastName=\xC8\xE2\xE0\xED\xEE\xE2",
         Encoding::Windows1251, u'|', u"Иванов"_s, u"ОТДЕЛЕНИЕ"_s},
        {"utf-8, separator #",
         "ST00012#Name=X#PersonalAcc=1#BankName=" + u"ОТДЕЛЕНИЕ ТУЛА"_s.toUtf8() +
             "#BIC=1#CorrespAcc=0#LastName=" + u"Ёлкин"_s.toUtf8(),
         Encoding::Utf8, u'#', u"Ёлкин"_s, u"ОТДЕЛЕНИЕ ТУЛА"_s},
        {"koi8-r, separator ;, blanks and a line end at the end",
         "ST00013;Name=X;PersonalAcc=1;BankName=\xEF\xF4\xE4\xE5\xEC\xE5\xEE\xE9\xE5\x20\xF4\xF5"
         "\xEC\xE1;BIC=1;CorrespAcc=0;LastName=\xB3\xCC\xCB\xC9\xCE;\r\n  ",
         Encoding::Koi8r, u';', u"Ёлкин"_s, u"ОТДЕЛЕНИЕ ТУЛА"_s},
        {"keys in another case, blanks around values",
         "ST00011|name=X|personalacc=1|BANKNAME= \xCE\xD2\xC4\xC5\xCB\xC5\xCD\xC8\xC5 |bic=1|"
         "correspacc=0|lastname=\xC8\xE2\xE0\xED\xEE\xE2|",
         Encoding::Windows1251, u'|', u"Иванов"_s, u"ОТДЕЛЕНИЕ"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Payment> read = parsePayment(c.bytes);
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ(read->encoding, c.encoding);
        EXPECT_EQ(read->separator, c.separator);
        EXPECT_EQ(read->value(u"LastName"), c.lastName);
        EXPECT_EQ(read->value(u"BankName"), c.bankName);
        // A key the code does not hold reads as an empty string, not as an error.
        EXPECT_EQ(read->value(u"Purpose"), QString());
    }
}

TEST(PaymentCodeTest, readsWhatOurOwnWriterWrites) {
    qr::PaymentDetails d;
    d.recipientName = u"Казначейство России (ФНС России)"_s;
    d.recipientAccount = u"03100643000000018500"_s;
    d.bankName = u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ"_s;
    d.bik = u"017003983"_s;
    d.correspondentAccount = u"40102810445370000059"_s;
    d.recipientInn = u"7727406020"_s;
    d.kbk = u"18201061201010000510"_s;
    d.territoryCode = u"70701000"_s;
    d.payerName = u"Петров Пётр Петрович"_s;
    d.payerAddress = u"г. Тула, ул. Лесная | д. 7"_s; // "|" makes the writer take "#"
    d.payerInn = u"770123456703"_s;
    d.paymentName = u"Налог на имущество"_s;
    d.paymentTerm = u"01.12.2026"_s;
    d.total = u"1 234,50"_s;
    // Both passes keep the | in the address, so # is expected twice, while the encoding changes
    // with the star.
    for (const QString& star : {QString(), u" ★"_s}) { // the star makes it UTF-8
        SCOPED_TRACE(star.toStdString());
        qr::PaymentDetails details = d;
        details.payerAddress += star;
        const Result<qr::PaymentPayload> written = qr::buildPaymentPayload(details, russian);
        ASSERT_TRUE(written) << written.error().toStdString();
        const Result<Payment> read = parsePayment(written->bytes);
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ(read->separator, u'#');
        EXPECT_EQ(read->encoding, star.isEmpty() ? Encoding::Windows1251 : Encoding::Utf8);
        EXPECT_EQ(read->value(u"PayerAddress"), details.payerAddress);
        EXPECT_EQ(read->value(u"MiddleName"), u"Петрович"_s);
        // The amount travels as whole kopecks: 1 234,50 roubles are 123450.
        EXPECT_EQ(read->value(u"Sum"), u"123450"_s);
        EXPECT_EQ(read->value(u"CorrespAcc"), u"40102810445370000059"_s);
    }
}

TEST(PaymentCodeTest, refusesWhatIsNoWholePaymentCode) {
    // Five mandatory keys and K0 to K200 make 206 fields when the limit is 200. The keys differ,
    // so the count is what is refused and not a repetition.
    const QByteArray many = [] {
        QByteArray bytes = "ST00011|Name=X|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0";
        for (int i = 0; i <= maxFields; ++i)
            bytes += "|K" + QByteArray::number(i) + "=1";
        return bytes;
    }();
    struct Case {
        const char* name;
        QByteArray bytes;
        QString says;
    };
    // Some cases have more than one fault, and the expected text shows which is reported. The
    // ST00021 code lacks mandatory keys too, yet the version is named; the overlong one holds
    // nothing but Name, yet the length is named.
    const Case cases[] = {
        {"a web address", "https://example.test/pay", u"нет кода платежа"_s},
        {"empty", "", u"нет кода платежа"_s},
        {"another version", "ST00021|Name=X", u"другой версии"_s},
        {"the header alone", "ST0001", u"нет реквизитов"_s},
        {"an unknown encoding", "ST00014|Name=X|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0",
         u"неизвестную кодировку «4»"_s},
        {"no separator", "ST00011\x01Name=X", u"разделителя"_s},
        {"broken UTF-8", "ST00012|Name=\xC8\xE2|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0",
         u"UTF-8"_s},
        {"cut before CorrespAcc", "ST00011|Name=X|PersonalAcc=1|BankName=B|BIC=1",
         u"«CorrespAcc»"_s},
        {"an empty mandatory value", "ST00011|Name=|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0",
         u"«Name»"_s},
        {"a part without =", "ST00011|Name=X|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0|Sum",
         u"«Sum»"_s},
        {"a part with no key", "ST00011|Name=X|=1|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0",
         u"«=1»"_s},
        {"one key twice, two values",
         "ST00011|Name=X|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0|Sum=1|SUM=2", u"дважды"_s},
        {"too many fields", many, u"больше 200"_s},
        {"too long", "ST00011|Name=" + QByteArray(maxPayloadBytes, 'x'), u"слишком длинный"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Payment> read = parsePayment(c.bytes);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().contains(c.says)) << read.error().toStdString();
    }
    // The same key twice with the same value is one key.
    EXPECT_TRUE(parsePayment("ST00011|Name=X|PersonalAcc=1|BankName=B|BIC=1|CorrespAcc=0|Sum=1|"
                             "Sum=1"));
}

TEST(PaymentCodeTest, decodesEveryKoi8rByte) {
    // Spot checks across the table against the code page's published values.
    const QByteArray bytes("\x80\x9A\xA3\xB3\xBF\xC0\xC1\xDF\xE0\xE1\xFF", 11);
    // Small letters fill C0 to DF and capitals lie 20 hex higher, as C0 and E0 show for ю and Ю; ё
    // and Ё stand apart at A3 and B3.
    EXPECT_EQ(decodeKoi8r(bytes), u"─\u00A0ёЁ©юаъЮАЪ"_s);
    EXPECT_EQ(decodeKoi8r("ABC=1"), u"ABC=1"_s);
}

struct FillFixture : ::testing::Test {
    test::TempProgramDir dir;

    // A parse failure gets its own prefix, so a failing test tells a mistake in its payload from a
    // refusal by planCodeFill.
    Result<CodeFill> plan(const QString& extra) {
        const Result<Payment> read = parsePayment(cp1251Code(treasury + extra));
        if (!read)
            return Error{u"parse: "_s + read.error()};
        return planCodeFill(*read, dir.dir(), russian);
    }
};

TEST_F(FillFixture, looksUpEveryDirectoryByAllItsCodes) {
    // The first bank has the BIC but another account, and the last two both match. The earlier
    // match wins, which gives position 1.
    dir.writeLines(u"bank.pd4"_s, {u"1;Другой;017003983;30101810400000000225"_s,
                                   u"2;ТУЛА;017003983;40102810445370000059"_s,
                                   u"3;Снова ТУЛА;017003983;40102810445370000059"_s});
    // A recipient whose territory code is empty does not match even with the right INN and
    // account. The match has number 4 but position 1: positions count lines from 0.
    dir.writeLines(u"polplat.pd4"_s, {u"1;Без ОКТМО;;7727406020;03100643000000018500"_s,
                                      u"4;ФНС;70701000;7727406020;03100643000000018500"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Другой;18210601020031000110"_s});
    const Result<CodeFill> fill = plan(
        u"|LastName=Петров|FirstName=Пётр|PayerINN=770123456703|PersAcc=12345|PaymTerm=01.12.2026"
        u"|Sum=123450|Purpose=Налог на имущество|PayerAddress=г. Тула"_s);
    ASSERT_TRUE(fill) << fill.error().toStdString();
    const CodeLookup& bank = fill->lookups[std::size_t(DropDown::Banks)];
    EXPECT_EQ(bank.position, 1);
    EXPECT_EQ(bank.shown, u"2) ТУЛА"_s);
    const CodeLookup& recipient = fill->lookups[std::size_t(DropDown::Recipients)];
    EXPECT_EQ(recipient.position, 1);
    const CodeLookup& kind = fill->lookups[std::size_t(DropDown::PaymentTypes)];
    // Wanted with position -1 means the code asks for a kind the directory lacks, so a record is
    // prepared for adding, its number field still empty.
    EXPECT_TRUE(kind.wanted);
    EXPECT_EQ(kind.position, -1);
    EXPECT_EQ(kind.record,
              (QStringList{QString(), u"Налог на имущество"_s, u"18201061201010000510"_s}));
    // The two name parts are joined by a blank, and Sum=123450 kopecks becomes 1234,50 with the
    // comma of the given locale.
    const QList<std::pair<PaymentText, QString>> texts{
        {PaymentText::PayerName, u"Петров Пётр"_s},  {PaymentText::PayerAddress, u"г. Тула"_s},
        {PaymentText::PayerInn, u"770123456703"_s},  {PaymentText::PayerAccount, u"12345"_s},
        {PaymentText::PaymentTerm, u"01.12.2026"_s}, {PaymentText::TaxAmount, u"1234,50"_s}};
    EXPECT_EQ(fill->texts, texts);
    const QString summary = describeCodeFill(*fill);
    EXPECT_TRUE(summary.contains(u"в справочнике: «2) ТУЛА»"_s)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"нет в справочнике «Виды платежей»"_s));
}

// No file is written here, and a missing directory counts as one without a match instead of an
// error.
TEST_F(FillFixture, offersEveryRecordWhenTheDirectoriesAreMissing) {
    const Result<CodeFill> fill = plan(QString());
    ASSERT_TRUE(fill) << fill.error().toStdString();
    EXPECT_EQ(fill->lookups[std::size_t(DropDown::Banks)].record,
              (QStringList{QString(), u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ"_s, u"017003983"_s,
                           u"40102810445370000059"_s}));
    EXPECT_EQ(fill->lookups[std::size_t(DropDown::Recipients)].record,
              (QStringList{QString(), u"Казначейство России (ФНС России)"_s, u"70701000"_s,
                           u"7727406020"_s, u"03100643000000018500"_s}));
    for (const CodeLookup& lookup : fill->lookups)
        EXPECT_EQ(lookup.position, -1);
    // The treasury fields hold no payer and no sum, so there is nothing for the text boxes.
    EXPECT_TRUE(fill->texts.isEmpty());
}

TEST_F(FillFixture, refusesACodeThatFailsItsChecksOrCannotBeStored) {
    struct Case {
        const char* name;
        QString from;
        QString to;
        QString says;
    };
    // The payer's INN ends in 04 where its check digits are 03: the sum for the last digit is 234,
    // and 234 mod 11 is 3. In the correspondent account the ninth digit, its check digit, becomes
    // 5 instead of 4. The BIC is one digit short of nine and the KBK one short of twenty. Sum
    // takes whole kopecks, so 12,50 is refused.
    const Case cases[] = {
        {"recipient's INN check digit", u"PayeeINN=7727406020"_s, u"PayeeINN=7727406021"_s,
         u"«ИНН получателя»"_s},
        {"payer's INN check digits", u"OKTMO=70701000"_s, u"OKTMO=70701000|PayerINN=770123456704"_s,
         u"«ИНН плательщика»"_s},
        {"correspondent account against BIC", u"CorrespAcc=40102810445370000059"_s,
         u"CorrespAcc=40102810545370000059"_s, u"«Корреспондентский счёт банка»"_s},
        {"BIC format", u"BIC=017003983"_s, u"BIC=01700398"_s, u"«БИК банка»"_s},
        {"KBK format", u"CBC=18201061201010000510"_s, u"CBC=1820106120101000051"_s, u"«КБК»"_s},
        {"a ; in the address", u"OKTMO=70701000"_s, u"OKTMO=70701000|PayerAddress=Тула; д. 1"_s,
         u"«Адрес плательщика»"_s},
        {"a sum that is no number", u"OKTMO=70701000"_s, u"OKTMO=70701000|Sum=12,50"_s,
         u"не целым числом копеек"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString fields = treasury;
        ASSERT_TRUE(fields.contains(c.from));
        fields.replace(c.from, c.to);
        const Result<Payment> read = parsePayment(cp1251Code(fields));
        // The spoiled values are still well-formed fields, so the parser has to accept them and
        // leave the refusal to planCodeFill.
        ASSERT_TRUE(read) << read.error().toStdString();
        const Result<CodeFill> fill = planCodeFill(*read, dir.dir(), russian);
        ASSERT_FALSE(fill);
        EXPECT_TRUE(fill.error().contains(c.says)) << fill.error().toStdString();
        EXPECT_TRUE(fill.error().endsWith(u"Форма не заполнена."_s));
    }
    // A character Windows-1251 lacks, in a UTF-8 code, for a record to be added.
    const Result<Payment> star = parsePayment(
        "ST00012|" + QString(treasury).replace(u"Казначейство"_s, u"Казначейство★"_s).toUtf8());
    ASSERT_TRUE(star);
    // The star is fine in a UTF-8 code, but the directories are kept in Windows-1251, so the new
    // recipient's record cannot be stored. The message names the directory and the character, ★ as
    // U+2605.
    const Result<CodeFill> fill = planCodeFill(*star, dir.dir(), russian);
    ASSERT_FALSE(fill);
    EXPECT_TRUE(fill.error().contains(u"«Получатели платежа»"_s)) << fill.error().toStdString();
    EXPECT_TRUE(fill.error().contains(u"U+2605"_s));
}

} // namespace
