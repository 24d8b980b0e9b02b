/*
 * Prints a stored register line through the real templates and looks for its values in the text
 * that reached the printer. The fixture's constructor hands the line to the scene, whose SetUp()
 * builds the form from it; a test then presses one button and takes the text back. A value passes
 * as printed in both halves of the page when it is found at least twice.
 */
#include "printscene.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

// The second field picks the bank by position from zero: 1 is the second line of sceneBanks, Банк
// ВТБ (ПАО). The amounts add up: 1250,50 + 12,75 + 0 = 1263,25.
const QString document = u"0;1;0;Петров Пётр Петрович;г. Москва, ул. Лесная, д. 7, кв. 3;"
                         u"772612345678;00012345678901234567;01.12.2026;1250,50;12,75;0;1263,25"_s;

// How often the text holds the value; per-character boxes print with gaps between the
// characters, so whitespace is ignored on both sides.
qsizetype occurrences(QString text, QString value) {
    // Both parameters are copies because remove() edits a string in place. Boxes printed as "1 2 ,
    // 7 5" become "12,75" and match.
    static const QRegularExpression blanks(u"\\s+"_s);
    return text.remove(blanks).count(value.remove(blanks));
}

class PrintEndToEnd : public test::PrintScene {
protected:
    PrintEndToEnd()
        : PrintScene(document) {}

    // Presses the button and gives the text of the page that reached the printer.
    QString printedText(PrintButton button) {
        press(button);
        const Result<QString> printed = m_cups.takePrintedText();
        EXPECT_TRUE(printed.ok()) << qPrintable(printed.error());
        expectTemplatesUnchanged();
        // A failed take is already recorded above; the empty text lets the test run on to its own
        // checks.
        return printed.ok() ? printed.value() : QString();
    }

    void expectInBothHalves(const QString& page, const QStringList& values) {
        // At least two, not exactly two: "Москве" stands twice in the recipient's name, so two
        // full halves hold it four times.
        for (const QString& value : values)
            EXPECT_GE(occurrences(page, value), 2) << "not in both halves: " << qPrintable(value);
    }
};

TEST_F(PrintEndToEnd, wordForm_printsEveryRequisiteInBothHalves) {
    const QString page = printedText(PrintButton::WordForm);
    expectInBothHalves(page, {u"УФК по г. Москве (ИФНС России № 26 по г. Москве)"_s,
                              u"7726062105"_s, u"45293554000"_s, u"40101810800000010041"_s,
                              u"Банк ВТБ (ПАО)"_s, u"044525187"_s, u"30101810700000000187"_s,
                              u"Налог на имущество"_s, u"18210601020031000110"_s,
                              u"Петров Пётр Петрович"_s, u"г. Москва, ул. Лесная, д. 7, кв. 3"_s,
                              u"772612345678"_s, u"00012345678901234567"_s, u"01.12.2026"_s,
                              u"1250,50"_s, u"12,75"_s, u"1263,25"_s});
}

TEST_F(PrintEndToEnd, frontSide_printsTheRequisitesInBothHalves) {
    const QString page = printedText(PrintButton::FrontSide);
    // Names are checked word by word, so the check holds even when text of another cell comes
    // between the words.
    expectInBothHalves(page, {u"УФК"_s, u"Москве"_s, u"(ИФНС"_s, u"45293554000"_s, u"7726062105"_s,
                              u"40101810800000010041"_s, u"ВТБ"_s, u"044525187"_s,
                              u"30101810700000000187"_s, u"Налог"_s, u"имущество"_s,
                              u"18210601020031000110"_s});
    EXPECT_EQ(occurrences(page, u"Петров"_s), 0) << "the front side carries no payer";
}

TEST_F(PrintEndToEnd, backSide_printsThePayerAndTheAmountsInBothHalves) {
    const QString page = printedText(PrintButton::BackSide);
    expectInBothHalves(page, {u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"Лесная,"_s,
                              u"772612345678"_s, u"00012345678901234567"_s, u"01.12.2026"_s,
                              u"1250,50"_s, u"12,75"_s, u"1263,25"_s});
    EXPECT_EQ(occurrences(page, u"18210601020031000110"_s), 0) << "the back side carries no KBK";
}

// The single treasury's bank: a name longer than its cell's line, which the row takes
// on a second line rather than cutting it off.
class LongBankName : public test::PrintScene {
protected:
    // Bank position 2 is the third line of sceneBanks; the payer's fields after the name stay
    // empty.
    LongBankName()
        : PrintScene(u"0;2;0;Петров Пётр Петрович;;;;;100;0;0;100"_s) {}
};

TEST_F(LongBankName, wordForm_printsTheWholeNameInBothHalves) {
    press(PrintButton::WordForm);
    const Result<QString> printed = m_cups.takePrintedText();
    ASSERT_TRUE(printed.ok()) << qPrintable(printed.error());
    // The line break inside the name is removed with the other blanks, so a name split over two
    // lines still counts as one.
    EXPECT_GE(occurrences(printed.value(),
                          u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s),
              2);
    EXPECT_GE(occurrences(printed.value(), u"40102810445370000059"_s), 2);
}

} // namespace
} // namespace kvitor
