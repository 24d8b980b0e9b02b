#include "records/checkdigits.h"

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The value with the digit at the position replaced by another digit.
QString withDigit(const QString& value, qsizetype position, QChar digit) {
    QString changed = value;
    changed[position] = digit;
    return changed;
}

std::string text(const std::optional<QString>& message) {
    return message ? message->toStdString() : std::string("(passes)");
}

} // namespace

// Published numbers that must pass their rule.
TEST(CheckValue, passesRealPublishedValues) {
    struct Case {
        CheckRule rule;
        QString value;
    };
    const Case cases[] = {
        {CheckRule::OrganisationInn, u"7707329152"_s}, // the tax service (ФНС России)
        {CheckRule::OrganisationInn, u"7707083893"_s}, // Sberbank
        {CheckRule::OrganisationInn, u"7727406020"_s}, // Казначейство России, the ЕНП recipient
        {CheckRule::PersonInn, u"500100732259"_s}, // the person's number of printed samples
        {CheckRule::Inn, u"7707083893"_s},
        {CheckRule::Inn, u"500100732259"_s},
        {CheckRule::Bik, u"044525225"_s}, // Sberbank, Moscow
        {CheckRule::Bik, u"017003983"_s}, // the ЕНП bank (Тула, УФК)
        {CheckRule::Account, u"03100643000000018500"_s},
        {CheckRule::Kbk, u"18201061201010000510"_s}, // the single tax payment
        {CheckRule::Oktmo, u"45382000"_s},           // 8 digits
        {CheckRule::Oktmo, u"70701000001"_s},        // 11 digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkValue(c.rule, c.value), std::nullopt) << c.value.toStdString();
}

// The same numbers with one digit changed, and values of the wrong shape. Each message
// must name what does not add up.
TEST(CheckValue, explainsWhatDoesNotAddUp) {
    struct Case {
        CheckRule rule;
        QString value;
        QString mention;
    };
    const Case cases[] = {
        {CheckRule::OrganisationInn, u"7707329153"_s, u"последней должна быть 2"_s},
        {CheckRule::OrganisationInn, u"7707093893"_s, u"Контрольная цифра ИНН"_s},
        {CheckRule::OrganisationInn, u"7727406021"_s, u"последней должна быть 0"_s},
        {CheckRule::OrganisationInn, u"770708389"_s, u"здесь 9 цифр"_s},
        {CheckRule::OrganisationInn, u"500100732259"_s, u"из 10 цифр; здесь 12 цифр"_s},
        {CheckRule::OrganisationInn, u"77070 83893"_s, u"не только цифры"_s},
        {CheckRule::PersonInn, u"500100732258"_s, u"должны быть 59"_s},
        {CheckRule::PersonInn, u"500100732269"_s, u"должны быть 59"_s},
        {CheckRule::PersonInn, u"500100742259"_s, u"Контрольные цифры ИНН"_s},
        {CheckRule::PersonInn, u"7707083893"_s, u"ИНН человека состоит из 12 цифр"_s},
        {CheckRule::Inn, u"7707083894"_s, u"последней должна быть 3"_s},
        {CheckRule::Inn, u"500100732250"_s, u"должны быть 59"_s},
        {CheckRule::Inn, u"77070838931"_s, u"10 цифр (у организации) или 12 цифр"_s},
        {CheckRule::Bik, u"04452522"_s, u"БИК состоит из 9 цифр; здесь 8 цифр"_s},
        {CheckRule::Bik, u"0445252251"_s, u"здесь 10 цифр"_s},
        {CheckRule::Bik, u"04452522O"_s, u"не только цифры"_s}, // a letter O for a zero
        {CheckRule::Account, u"0310064300000001850"_s, u"20 цифр; здесь 19 цифр"_s},
        {CheckRule::Kbk, u"1820106120101000051"_s, u"Код КБК состоит из 20 цифр"_s},
        {CheckRule::Kbk, u"18201061201010000510 "_s, u"не только цифры"_s},
        {CheckRule::Oktmo, u"4538200"_s, u"8 или 11 цифр; здесь 7 цифр"_s},
        {CheckRule::Oktmo, u"4538200001"_s, u"здесь 10 цифр"_s},
        {CheckRule::Oktmo, u"4538200І"_s, u"не только цифры"_s},
    };
    for (const Case& c : cases) {
        const std::optional<QString> message = checkValue(c.rule, c.value);
        ASSERT_TRUE(message.has_value()) << c.value.toStdString() << " passed";
        EXPECT_TRUE(message->contains(c.mention)) << text(message);
    }
}

TEST(CheckValue, neverComplainsAboutAnEmptyBox) {
    for (CheckRule rule : {CheckRule::Inn, CheckRule::OrganisationInn, CheckRule::PersonInn,
                           CheckRule::Bik, CheckRule::Account, CheckRule::Kbk, CheckRule::Oktmo}) {
        EXPECT_EQ(checkValue(rule, u""), std::nullopt);
        EXPECT_EQ(checkValue(rule, u"   "), std::nullopt);
    }
    EXPECT_EQ(checkAccountAtBank(u"", u"044525225"), std::nullopt);
}

TEST(CheckValue, catchesEveryOtherCheckDigitOfAnInn) {
    const QString organisation = u"7707329152"_s;
    const QString person = u"500100732259"_s;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        if (d != organisation[9]) {
            EXPECT_NE(checkValue(CheckRule::OrganisationInn, withDigit(organisation, 9, d)),
                      std::nullopt);
        }
        if (d != person[10]) {
            EXPECT_NE(checkValue(CheckRule::PersonInn, withDigit(person, 10, d)), std::nullopt);
        }
        if (d != person[11]) {
            EXPECT_NE(checkValue(CheckRule::PersonInn, withDigit(person, 11, d)), std::nullopt);
        }
    }
}

struct AccountCase {
    const char* what;
    QString account;
    QString bik;
};

// Accounts and the БИК of the bank that holds them, as published.
const AccountCase realAccounts[] = {
    // Held at a bank: keyed by the БИК's last three digits.
    {"the Bank of Russia's example of a client account", u"40602810700000000025"_s, u"049805746"_s},
    // Held at a unit of the Bank of Russia: keyed by "0" and the БИК's 5th and 6th digits.
    {"Sberbank's correspondent account", u"30101810400000000225"_s, u"044525225"_s},
    {"Alfa-Bank's correspondent account", u"30101810200000000593"_s, u"044525593"_s},
    {"the Bank of Russia's example of a correspondent account", u"30101810800000000746"_s,
     u"049805746"_s},
    {"the single treasury account of the ЕНП bank", u"40102810445370000059"_s, u"017003983"_s},
};

TEST(CheckAccountAtBank, passesRealAccounts) {
    for (const AccountCase& c : realAccounts) {
        EXPECT_EQ(checkAccountAtBank(c.account, c.bik), std::nullopt) << c.what;
        EXPECT_EQ(accountControlKey(c.account, c.bik), c.account[8].unicode() - u'0') << c.what;
    }
}

// The key's weights 7, 1 and 3 are prime to 10, so a single changed digit always shows.
// The first five digits choose the rule itself and are left out.
TEST(CheckAccountAtBank, catchesEveryChangedDigitAfterTheBalanceAccount) {
    for (const AccountCase& c : realAccounts) {
        for (qsizetype position = 5; position < 20; ++position) {
            for (char16_t d = u'0'; d <= u'9'; ++d) {
                if (d == c.account[position])
                    continue;
                const QString changed = withDigit(c.account, position, d);
                const std::optional<QString> message = checkAccountAtBank(changed, c.bik);
                ASSERT_TRUE(message.has_value()) << c.what << ": " << changed.toStdString();
                EXPECT_TRUE(
                    message->contains(u"Контрольный ключ счета не сходится с БИК "_s + c.bik));
            }
        }
    }
}

TEST(CheckAccountAtBank, namesTheKeyTheAccountWouldHave) {
    const std::optional<QString> message =
        checkAccountAtBank(u"30101810500000000225"_s, u"044525225"_s);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->contains(u"9-й цифрой счета должна быть 4"_s)) << text(message);
    // A correspondent account of one Bank of Russia unit does not fit a bank of another.
    EXPECT_NE(checkAccountAtBank(u"30101810400000000225"_s, u"044030653"_s), std::nullopt);
}

TEST(CheckAccountAtBank, checksOnlyTheFormatOfTreasuryAccounts) {
    // The ЕНП treasury account: its 9th to 16th digits are the budget's territory code, not a key.
    EXPECT_EQ(checkAccountAtBank(u"03100643000000018500"_s, u"017003983"_s), std::nullopt);
    EXPECT_EQ(accountControlKey(u"03100643000000018500"_s, u"017003983"_s), -1);
    const std::optional<QString> shortAccount =
        checkAccountAtBank(u"0310064300000001850"_s, u"017003983"_s);
    ASSERT_TRUE(shortAccount.has_value());
    EXPECT_TRUE(shortAccount->contains(u"Номер счета состоит из 20 цифр"_s));
}

TEST(CheckAccountAtBank, leavesTheKeyAloneWithoutAUsableBik) {
    // The БИК's own box tells what is wrong with it; the account is not blamed.
    EXPECT_EQ(checkAccountAtBank(u"30101810400000000225"_s, u""), std::nullopt);
    EXPECT_EQ(checkAccountAtBank(u"30101810400000000225"_s, u"04452522"), std::nullopt);
    EXPECT_EQ(accountControlKey(u"30101810400000000225"_s, u"04452522A"), -1);
}
