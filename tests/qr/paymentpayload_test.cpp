#include "qr/paymentpayload.h"
#include "records/cp1251.h"

#include <QLocale>

#include <functional>
#include <gtest/gtest.h>

using namespace kvitor;
using namespace kvitor::qr;
using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale russian(QLocale::Russian, QLocale::Russia);

// A document with every requisite, as the directories and the form hold it.
PaymentDetails fullDocument() {
    PaymentDetails d;
    d.recipientName = u"УФК по г. Москве (ИФНС России № 26 по г. Москве)"_s;
    d.recipientAccount = u"40101810800000010041"_s;
    d.bankName = u"ГУ Банка России по ЦФО"_s;
    d.bik = u"044525000"_s;
    d.correspondentAccount = u""_s;
    d.recipientInn = u"7726062105"_s;
    d.kbk = u"18210601020031000110"_s;
    d.territoryCode = u"45293554000"_s;
    d.payerName = u"Петров Пётр Петрович"_s;
    d.payerAddress = u"г. Москва,\r\nул. Лесная, д. 7"_s;
    d.payerInn = u"772612345678"_s;
    d.paymentName = u"Налог на имущество"_s;
    d.paymentTerm = u"01.12.2026"_s;
    d.total = u"1 234,50"_s;
    return d;
}

// Only what the format requires.
PaymentDetails mandatoryOnly() {
    PaymentDetails d;
    d.recipientName = u"УФК"_s;
    d.recipientAccount = u"40101810800000010041"_s;
    d.bankName = u"Сбербанк"_s;
    d.bik = u"044525225"_s;
    d.correspondentAccount = u"30101810400000000225"_s;
    return d;
}

// The payload of mandatoryOnly() with the recipient's name given.
QString withName(const QString& name) {
    return u"ST00011|Name="_s + name +
           u"|PersonalAcc=40101810800000010041|BankName=Сбербанк|BIC=044525225|"
           u"CorrespAcc=30101810400000000225|TechCode=03"_s;
}

const QString mandatoryText = u"Name=УФК|PersonalAcc=40101810800000010041|BankName=Сбербанк|"
                              u"BIC=044525225|CorrespAcc=30101810400000000225"_s;

struct PayloadCase {
    const char* name;
    std::function<void(PaymentDetails&)> change;
    bool fromFull;
    QString expected;
    char encoding;
};

void PrintTo(const PayloadCase& c, std::ostream* out) {
    *out << c.name;
}

class Payload : public testing::TestWithParam<PayloadCase> {};

TEST_P(Payload, isBuiltFieldByFieldInItsEncoding) {
    const PayloadCase& c = GetParam();
    PaymentDetails details = c.fromFull ? fullDocument() : mandatoryOnly();
    if (c.change)
        c.change(details);

    const Result<PaymentPayload> payload = buildPaymentPayload(details, russian);

    ASSERT_TRUE(payload.ok()) << qPrintable(payload.error());
    EXPECT_EQ(payload->text, c.expected);
    EXPECT_EQ(payload->encoding, c.encoding);
    EXPECT_EQ(payload->bytes, c.encoding == '1' ? cp1251::encode(c.expected) : c.expected.toUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Payload,
    testing::Values(
        PayloadCase{"everyRequisite_cyrillicInWindows1251", nullptr, true,
                    u"ST00011|Name=УФК по г. Москве (ИФНС России № 26 по г. Москве)|"
                    u"PersonalAcc=40101810800000010041|BankName=ГУ Банка России по ЦФО|"
                    u"BIC=044525000|CorrespAcc=0|PayeeINN=7726062105|CBC=18210601020031000110|"
                    u"OKTMO=45293554000|PayerINN=772612345678|LastName=Петров|FirstName=Пётр|"
                    u"MiddleName=Петрович|PayerAddress=г. Москва, ул. Лесная, д. 7|"
                    u"Purpose=Налог на имущество, срок уплаты 01.12.2026|Sum=123450|"
                    u"TechCode=03"_s,
                    '1'},
        PayloadCase{"separatorInAValue_takesTheNextFreeOne",
                    [](PaymentDetails& d) { d.recipientName = u"ООО «Ромашка» | филиал"_s; }, false,
                    u"ST00011#Name=ООО «Ромашка» | филиал#PersonalAcc=40101810800000010041#"
                    u"BankName=Сбербанк#BIC=044525225#CorrespAcc=30101810400000000225#"
                    u"TechCode=03"_s,
                    '1'},
        PayloadCase{"separatorsInTwoValues_skipsBoth",
                    [](PaymentDetails& d) {
                        d.recipientName = u"А|Б"_s;
                        d.payerAddress = u"дом #5"_s;
                    },
                    false,
                    u"ST00011;Name=А|Б;PersonalAcc=40101810800000010041;BankName=Сбербанк;"
                    u"BIC=044525225;CorrespAcc=30101810400000000225;PayerAddress=дом #5;"
                    u"TechCode=03"_s,
                    '1'},
        PayloadCase{"noOptionalValues_onlyTheTechCode", nullptr, false,
                    u"ST00011|"_s + mandatoryText + u"|TechCode=03"_s, '1'},
        PayloadCase{"territoryCodeOfEightDigits_isTheOktmo",
                    [](PaymentDetails& d) { d.territoryCode = u" 45382000 "_s; }, false,
                    u"ST00011|"_s + mandatoryText + u"|OKTMO=45382000|TechCode=03"_s, '1'},
        PayloadCase{"territoryCodeOfOtherLengthsOrNotDigits_isLeftOut",
                    [](PaymentDetails& d) {
                        d.territoryCode = u"4529355400"_s;
                        d.recipientInn = u"7707329152"_s;
                    },
                    false, u"ST00011|"_s + mandatoryText + u"|PayeeINN=7707329152|TechCode=03"_s,
                    '1'},
        PayloadCase{
            "twoWordName_lastAndFirst",
            [](PaymentDetails& d) { d.payerName = u"  Иванов   Иван "_s; }, false,
            u"ST00011|"_s + mandatoryText + u"|LastName=Иванов|FirstName=Иван|TechCode=03"_s, '1'},
        PayloadCase{"oneWordName_lastNameOnly",
                    [](PaymentDetails& d) { d.payerName = u"Иванов"_s; }, false,
                    u"ST00011|"_s + mandatoryText + u"|LastName=Иванов|TechCode=03"_s, '1'},
        PayloadCase{"fourWordName_theRestIsTheMiddleName",
                    [](PaymentDetails& d) { d.payerName = u"Алиев Рашид Ахмед оглы"_s; }, false,
                    u"ST00011|"_s + mandatoryText +
                        u"|LastName=Алиев|FirstName=Рашид|MiddleName=Ахмед оглы|TechCode=03"_s,
                    '1'},
        PayloadCase{
            "termWithoutKindOfPayment", [](PaymentDetails& d) { d.paymentTerm = u"01.12.2026"_s; },
            false, u"ST00011|"_s + mandatoryText + u"|Purpose=Срок уплаты 01.12.2026|TechCode=03"_s,
            '1'},
        PayloadCase{"invalidTotal_noSum", [](PaymentDetails& d) { d.total = u"12,3,4"_s; }, false,
                    u"ST00011|"_s + mandatoryText + u"|TechCode=03"_s, '1'},
        PayloadCase{"zeroTotal_noSum", [](PaymentDetails& d) { d.total = u"0,00"_s; }, false,
                    u"ST00011|"_s + mandatoryText + u"|TechCode=03"_s, '1'},
        PayloadCase{"negativeTotal_noSum", [](PaymentDetails& d) { d.total = u"-5"_s; }, false,
                    u"ST00011|"_s + mandatoryText + u"|TechCode=03"_s, '1'},
        PayloadCase{"fourDecimals_roundToKopecks",
                    [](PaymentDetails& d) { d.total = u"1234,5650"_s; }, false,
                    u"ST00011|"_s + mandatoryText + u"|Sum=123457|TechCode=03"_s, '1'},
        PayloadCase{"wholeRoubles", [](PaymentDetails& d) { d.total = u"7"_s; }, false,
                    u"ST00011|"_s + mandatoryText + u"|Sum=700|TechCode=03"_s, '1'},
        PayloadCase{"characterOutsideWindows1251_wholePayloadInUtf8",
                    [](PaymentDetails& d) { d.payerAddress = u"Ташкент, Чилонзор 5 ★"_s; }, false,
                    u"ST00012|"_s + mandatoryText +
                        u"|PayerAddress=Ташкент, Чилонзор 5 ★|TechCode=03"_s,
                    '2'},
        PayloadCase{"longPurpose_cutTo210",
                    [](PaymentDetails& d) { d.paymentName = QString(300, u'ж'); }, false,
                    u"ST00011|"_s + mandatoryText + u"|Purpose="_s + QString(210, u'ж') +
                        u"|TechCode=03"_s,
                    '1'},
        PayloadCase{"longestNameThatFits",
                    [](PaymentDetails& d) { d.recipientName = QString(160, u'Я'); }, false,
                    withName(QString(160, u'Я')), '1'},
        // The starter set's bank: 60 characters, cut after the last whole word.
        PayloadCase{"longBankName_cutAtTheLastWordThatFits",
                    [](PaymentDetails& d) {
                        d.bankName =
                            u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s;
                    },
                    false,
                    u"ST00011|Name=УФК|PersonalAcc=40101810800000010041|"
                    u"BankName=ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской|BIC=044525225|"
                    u"CorrespAcc=30101810400000000225|TechCode=03"_s,
                    '1'},
        PayloadCase{"longNameWithoutBlanks_cutAtTheLimit",
                    [](PaymentDetails& d) { d.recipientName = QString(161, u'Я'); }, false,
                    withName(QString(160, u'Я')), '1'},
        // Every field within its limit, the block 307 bytes: the name gives up 7.
        PayloadCase{"mandatoryBlockOver300Bytes_nameShortenedToFit",
                    [](PaymentDetails& d) {
                        d.recipientName = QString(160, u'Я');
                        d.bankName = QString(45, u'Б');
                        d.correspondentAccount = QString(20, u'3');
                    },
                    false,
                    u"ST00011|Name="_s + QString(153, u'Я') +
                        u"|PersonalAcc=40101810800000010041|BankName="_s + QString(45, u'Б') +
                        u"|BIC=044525225|CorrespAcc="_s + QString(20, u'3') + u"|TechCode=03"_s,
                    '1'},
        // In UTF-8 a Cyrillic letter takes two bytes: the name keeps whole words within
        // the bytes left.
        PayloadCase{"mandatoryBlockOverInUtf8_nameCutAtAWord",
                    [](PaymentDetails& d) {
                        d.recipientName = (QString(9, u'Я') + u' ').repeated(15).trimmed();
                        d.payerAddress = u"★"_s;
                    },
                    false,
                    u"ST00012|Name="_s + (QString(9, u'Я') + u' ').repeated(9).trimmed() +
                        u"|PersonalAcc=40101810800000010041|BankName=Сбербанк|BIC=044525225|"
                        u"CorrespAcc=30101810400000000225|PayerAddress=★|TechCode=03"_s,
                    '2'}),
    [](const testing::TestParamInfo<PayloadCase>& param) { return std::string(param.param.name); });

struct ShortenCase {
    QString text;
    int limit;
    QString expected;
};

TEST(Shortened, keepsWholeWordsWhereABlankIsClose) {
    const ShortenCase cases[] = {
        {u"Банк"_s, 4, u"Банк"_s},                // within the limit: untouched
        {u"один два три"_s, 10, u"один два"_s},   // the blank after "два" is close
        {u"один два три"_s, 8, u"один два"_s},    // a blank at the limit itself
        {u"один два, три"_s, 10, u"один два"_s},  // no comma left at the end
        {u"а бвгдежзиклмн"_s, 9, u"а бвгдежз"_s}, // the only blank too far back
        {u"абв\U0001F600где"_s, 4, u"абв"_s},     // no half of a surrogate pair
    };
    for (const ShortenCase& c : cases) {
        const QString result = shortened(c.text, c.limit);
        EXPECT_EQ(result, c.expected) << qPrintable(c.text) << " to " << c.limit;
        EXPECT_LE(result.size(), c.limit) << qPrintable(c.text);
    }
}

struct RefusalCase {
    const char* name;
    std::function<void(PaymentDetails&)> change;
    QString reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class NoPayload : public testing::TestWithParam<RefusalCase> {};

TEST_P(NoPayload, saysWhyWhenAMandatoryValueIsMissingOrANumberTooLong) {
    PaymentDetails details = fullDocument();
    GetParam().change(details);
    const Result<PaymentPayload> payload = buildPaymentPayload(details, russian);
    ASSERT_FALSE(payload.ok());
    EXPECT_EQ(payload.error(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, NoPayload,
    testing::Values(
        RefusalCase{"noName", [](PaymentDetails& d) { d.recipientName = u"  \r\n "_s; },
                    u"не указано наименование получателя платежа"_s},
        RefusalCase{"noAccount", [](PaymentDetails& d) { d.recipientAccount.clear(); },
                    u"не указан счёт получателя платежа"_s},
        RefusalCase{"noBankName", [](PaymentDetails& d) { d.bankName.clear(); },
                    u"не указано наименование банка"_s},
        RefusalCase{"noBik", [](PaymentDetails& d) { d.bik.clear(); }, u"не указан БИК банка"_s},
        RefusalCase{"accountOf21",
                    [](PaymentDetails& d) { d.recipientAccount = QString(21, u'1'); },
                    u"счёт получателя платежа длиннее 20 знаков"_s},
        RefusalCase{"bikOf10", [](PaymentDetails& d) { d.bik = u"0445250001"_s; },
                    u"БИК банка длиннее 9 знаков"_s},
        RefusalCase{"correspondentAccountOf21",
                    [](PaymentDetails& d) { d.correspondentAccount = QString(21, u'3'); },
                    u"корреспондентский счёт банка длиннее 20 знаков"_s},
        // Numbers of three-byte characters fill the block before any name.
        RefusalCase{"blockFullWithoutTheName",
                    [](PaymentDetails& d) {
                        d.recipientAccount = QString(20, u'★');
                        d.correspondentAccount = QString(20, u'★');
                        d.bik = QString(9, u'★');
                        d.bankName = QString(45, u'★');
                    },
                    u"счета, БИК и наименование банка не помещаются в обязательную часть кода"_s},
        RefusalCase{
            "everySeparatorTaken",
            [](PaymentDetails& d) { d.payerAddress = separators.toString(); },
            u"в реквизитах встречается каждый из знаков, которыми разделяются поля кода"_s}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

} // namespace
