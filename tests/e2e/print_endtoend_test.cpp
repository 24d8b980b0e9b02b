#include "printing/libreoffice/libreofficeoutput.h"
#include "printing/ooxml/ooxmlengine.h"
#include "printing/printoperations.h"
#include "privatecups.h"
#include "records/paymentrecord.h"
#include "scriptedprompter.h"
#include "taxform/taxform.h"
#include "tempprogramdir.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

// One document as a user keeps it: a recipient, a bank, a kind of payment and a payer.
const QStringList banks{u"1;ПАО Сбербанк;044525225;30101810400000000225"_s,
                        u"2;Банк ВТБ (ПАО);044525187;30101810700000000187"_s};
const QStringList recipients{
    u"1;УФК по г. Москве (ИФНС России № 26 по г. Москве);45293554000;7726062105;40101810800000010041"_s};
const QStringList paymentTypes{u"1;Налог на имущество;18210601020031000110"_s};
const QString document = u"0;1;0;Петров Пётр Петрович;г. Москва, ул. Лесная, д. 7, кв. 3;"
                         u"772612345678;00012345678901234567;01.12.2026;1250,50;12,75;0;1263,25"_s;

QString templatePath(const QString& name) {
    return qEnvironmentVariable("KVITOR_SOURCE_DIR") + u"/templates/"_s + name;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How often the text holds the value; per-character boxes print with gaps between the
// characters, so whitespace is ignored on both sides.
qsizetype occurrences(QString text, QString value) {
    static const QRegularExpression blanks(u"\\s+"_s);
    return text.remove(blanks).count(value.remove(blanks));
}

class PrintEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = test::PrivateCups::missingParts();
        if (!missing.isEmpty())
            GTEST_SKIP() << qPrintable(missing);
        ASSERT_TRUE(m_cups.start().ok());
        ASSERT_TRUE(m_private.isValid());

        m_dir.writeLines(u"bank.pd4"_s, banks);
        m_dir.writeLines(u"polplat.pd4"_s, recipients);
        m_dir.writeLines(u"vidplat.pd4"_s, paymentTypes);
        m_dir.writeLines(u"platezhi.pd4"_s, {document});
        for (const QString& name : {u"pd4n.pd4"_s, u"pd4.pd4"_s}) {
            m_templates[name] = readFile(templatePath(name));
            ASSERT_FALSE(m_templates[name].isEmpty()) << qPrintable(name);
            m_dir.write(name, m_templates[name]);
        }

        LibreOfficeOutput::Settings settings;
        settings.environment = m_cups.environment();
        settings.folder = PrivateFolder(m_private.filePath(u"private"_s));
        ASSERT_TRUE(settings.folder.create().ok());
        m_output = std::make_unique<LibreOfficeOutput>(settings);
        if (m_output->findLibreOffice().isEmpty())
            GTEST_SKIP() << "LibreOffice is not installed";
        m_engine = std::make_unique<OoxmlEngine>(*m_output, settings.folder.filledCopies());
        m_printer = std::make_unique<OfficePrintHandler>(*m_engine, m_prompter, m_dir.dir());
        m_form = std::make_unique<TaxForm>(m_dir.dir(), m_prompter, *m_printer,
                                           QLocale(QLocale::Russian, QLocale::Russia));
        m_form->load();
        m_form->selectItem(0);
        ASSERT_TRUE(m_prompter.shown().isEmpty());
    }

    // Presses the button and gives the text of the page that reached the printer.
    QString press(PrintButton button) {
        m_form->print(button);
        EXPECT_TRUE(m_prompter.shown().isEmpty()) << qPrintable(
            m_prompter.shown().isEmpty() ? QString() : m_prompter.shown().first().text);
        const Result<QString> printed = m_cups.takePrintedText();
        EXPECT_TRUE(printed.ok()) << qPrintable(printed.error());
        for (auto it = m_templates.cbegin(); it != m_templates.cend(); ++it)
            EXPECT_EQ(m_dir.read(it.key()), it.value())
                << "template changed: " << qPrintable(it.key());
        return printed.ok() ? printed.value() : QString();
    }

    void expectInBothHalves(const QString& page, const QStringList& values) {
        for (const QString& value : values)
            EXPECT_GE(occurrences(page, value), 2) << "not in both halves: " << qPrintable(value);
    }

    test::PrivateCups m_cups;
    QTemporaryDir m_private;
    test::TempProgramDir m_dir;
    QMap<QString, QByteArray> m_templates;
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<LibreOfficeOutput> m_output;
    std::unique_ptr<OoxmlEngine> m_engine;
    std::unique_ptr<OfficePrintHandler> m_printer;
    std::unique_ptr<TaxForm> m_form;
};

TEST_F(PrintEndToEnd, wordForm_printsEveryRequisiteInBothHalves) {
    const QString page = press(PrintButton::WordForm);
    expectInBothHalves(page, {u"УФК по г. Москве (ИФНС России № 26 по г. Москве)"_s,
                              u"7726062105"_s, u"45293554000"_s, u"40101810800000010041"_s,
                              u"Банк ВТБ (ПАО)"_s, u"044525187"_s, u"30101810700000000187"_s,
                              u"Налог на имущество"_s, u"18210601020031000110"_s,
                              u"Петров Пётр Петрович"_s, u"г. Москва, ул. Лесная, д. 7, кв. 3"_s,
                              u"772612345678"_s, u"00012345678901234567"_s, u"01.12.2026"_s,
                              u"1250,50"_s, u"12,75"_s, u"1263,25"_s});
}

TEST_F(PrintEndToEnd, frontSide_printsTheRequisitesInBothHalves) {
    const QString page = press(PrintButton::FrontSide);
    expectInBothHalves(page, {u"УФК"_s, u"Москве"_s, u"(ИФНС"_s, u"45293554000"_s, u"7726062105"_s,
                              u"40101810800000010041"_s, u"ВТБ"_s, u"044525187"_s,
                              u"30101810700000000187"_s, u"Налог"_s, u"имущество"_s,
                              u"18210601020031000110"_s});
    EXPECT_EQ(occurrences(page, u"Петров"_s), 0) << "the front side carries no payer";
}

TEST_F(PrintEndToEnd, backSide_printsThePayerAndTheAmountsInBothHalves) {
    const QString page = press(PrintButton::BackSide);
    expectInBothHalves(page, {u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"Лесная,"_s,
                              u"772612345678"_s, u"00012345678901234567"_s, u"01.12.2026"_s,
                              u"1250,50"_s, u"12,75"_s, u"1263,25"_s});
    EXPECT_EQ(occurrences(page, u"18210601020031000110"_s), 0) << "the back side carries no KBK";
}

} // namespace
} // namespace kvitor
