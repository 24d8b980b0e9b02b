/*
 * Checks the text and bytes built for a payment QR code from the details of a payment document.
 * One suite changes a full or a minimal document, builds the payload and compares its text, its
 * encoding digit and its encoded bytes. The other makes one change to the full document and
 * expects no payload. Together they separate two outcomes: an unusable optional value is dropped
 * or cut, while a missing or overlong mandatory one refuses the whole payload, as does a text that
 * leaves no separator free.
 */
#include "qr/paymentpayload.h"
#include "records/cp1251.h"

#include <QLocale>

#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace kvitor;
using namespace kvitor::qr;
using namespace Qt::Literals::StringLiterals;

namespace {

// Amounts are typed with a decimal comma, so they must be read by Russian rules.
const QLocale russian(QLocale::Russian, QLocale::Russia);

// A document with every requisite, as the directories and the form hold it.
PaymentDetails fullDocument() {
    PaymentDetails d;
    d.recipientName = u"УФК по г. Москве (ИФНС России № 26 по г. Москве)"_s;
    d.recipientAccount = u"40101810800000010041"_s;
    d.bankName = u"ГУ Банка России по ЦФО"_s;
    d.bik = u"044525000"_s;
    // Empty on purpose: a missing correspondent account is written as "CorrespAcc=0" and does not
    // refuse the payload, unlike the other mandatory fields.
    d.correspondentAccount = u""_s;
    d.recipientInn = u"7726062105"_s;
    d.kbk = u"18210601020031000110"_s;
    // Eleven digits, one of the two lengths accepted for OKTMO; the other is eight.
    d.territoryCode = u"45293554000"_s;
    d.payerName = u"Петров Пётр Петрович"_s;
    // The line break becomes a single space in the payload: "г. Москва, ул. Лесная, д. 7".
    d.payerAddress = u"г. Москва,\r\nул. Лесная, д. 7"_s;
    d.payerInn = u"772612345678"_s;
    d.paymentName = u"Налог на имущество"_s;
    d.paymentTerm = u"01.12.2026"_s;
    // The sum is given in kopecks, without grouping or comma: 123450.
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

// The block that mandatoryOnly() must produce, so the two have to change together. Header and
// TechCode are left out because cases put optional fields between this block and the closing
// TechCode.
const QString mandatoryText = u"Name=УФК|PersonalAcc=40101810800000010041|BankName=Сбербанк|"
                              u"BIC=044525225|CorrespAcc=30101810400000000225"_s;

struct PayloadCase {
    const char* name;
    // May be empty, which leaves the document as it is.
    std::function<void(PaymentDetails&)> change;
    bool fromFull;
    QString expected;
    // '1' for windows-1251, '2' for UTF-8; the same digit ends the "ST0001" header in the expected
    // text.
    char encoding;
};

void PrintTo(const PayloadCase& c, std::ostream* out) {
    *out << c.name;
}

class Payload : public testing::TestWithParam<PayloadCase> {};

TEST_P(Payload, isBuiltFieldByFieldInItsEncoding) {
    const PayloadCase& c = GetParam();
    PaymentDetails details = c.fromFull ? fullDocument() : mandatoryOnly();
    // Calling an empty std::function throws, and some cases pass nullptr.
    if (c.change)
        c.change(details);

    const std::optional<PaymentPayload> payload = buildPaymentPayload(details, russian);

    // Stops the test here if nothing was built, since the lines below read through the optional.
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->text, c.expected);
    EXPECT_EQ(payload->encoding, c.encoding);
    // The bytes are derived from the expected text, so they must cover the whole payload, header
    // included, in the one chosen encoding.
    EXPECT_EQ(payload->bytes, c.encoding == '1' ? cp1251::encode(c.expected) : c.expected.toUtf8());
}

// The separator is the first of "|", "#", ";" and so on that occurs in no value. A payer's name is
// split at runs of spaces: first word, second word, then whatever remains as the middle name. The
// total is rounded to kopecks, so "1234,5650" is 123456.5 and gives 123457, while a total that is
// malformed, zero or negative leaves out Sum but keeps the payload. A purpose of 300 characters is
// cut to 210, and one character outside windows-1251 moves the entire text to UTF-8.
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
                        // "|" is taken by the name and "#" by the address, so ";" is the first one
                        // free in both.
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
                        // Ten digits fit neither accepted length, so OKTMO disappears. The INN set
                        // beside it still comes through, which shows that the code alone is
                        // dropped.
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
                    u"ST00011|Name="_s + QString(160, u'Я') +
                        u"|PersonalAcc=40101810800000010041|BankName=Сбербанк|BIC=044525225|"
                        u"CorrespAcc=30101810400000000225|TechCode=03"_s,
                    '1'}),
    [](const testing::TestParamInfo<PayloadCase>& param) { return std::string(param.param.name); });

// One change that makes the full document impossible to encode. The change is called unchecked, so
// unlike in PayloadCase it must not be empty.
struct RefusalCase {
    const char* name;
    std::function<void(PaymentDetails&)> change;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class NoPayload : public testing::TestWithParam<RefusalCase> {};

TEST_P(NoPayload, whenAMandatoryFieldIsMissingOrTooLong) {
    PaymentDetails details = fullDocument();
    GetParam().change(details);
    EXPECT_FALSE(buildPaymentPayload(details, russian).has_value());
}

// The lengths lie one past their limits: 161 for the name, where 160 still passes in the suite
// above, 46 for the bank name, 21 for either account and 10 for the BIK. A name made of blanks and
// line breaks counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Refusals, NoPayload,
    testing::Values(
        RefusalCase{"noName", [](PaymentDetails& d) { d.recipientName = u"  \r\n "_s; }},
        RefusalCase{"noAccount", [](PaymentDetails& d) { d.recipientAccount.clear(); }},
        RefusalCase{"noBankName", [](PaymentDetails& d) { d.bankName.clear(); }},
        RefusalCase{"noBik", [](PaymentDetails& d) { d.bik.clear(); }},
        RefusalCase{"nameOf161", [](PaymentDetails& d) { d.recipientName = QString(161, u'Я'); }},
        RefusalCase{"bankNameOf46", [](PaymentDetails& d) { d.bankName = QString(46, u'Б'); }},
        RefusalCase{"accountOf21",
                    [](PaymentDetails& d) { d.recipientAccount = QString(21, u'1'); }},
        RefusalCase{"bikOf10", [](PaymentDetails& d) { d.bik = u"0445250001"_s; }},
        RefusalCase{"correspondentAccountOf21",
                    [](PaymentDetails& d) { d.correspondentAccount = QString(21, u'3'); }},
        // Each field within its limit, the block 307 bytes.
        RefusalCase{"mandatoryBlockOver300Bytes",
                    [](PaymentDetails& d) {
                        // With the account and BIK of the full document, the header takes 8 bytes,
                        // the five fields 165, 32, 54, 13 and 31, and the four separators between
                        // them 4, which makes 307. Cyrillic letters count one byte each in
                        // windows-1251.
                        d.recipientName = QString(160, u'Я');
                        d.bankName = QString(45, u'Б');
                        d.correspondentAccount = QString(20, u'3');
                    }},
        RefusalCase{"everySeparatorTaken",
                    [](PaymentDetails& d) { d.payerAddress = separators.toString(); }}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

} // namespace
