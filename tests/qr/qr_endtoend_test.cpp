#include "printing/libreoffice/libreofficeoutput.h"
#include "printing/ooxml/ooxmlengine.h"
#include "printing/ooxml/package.h"
#include "printing/printoperations.h"
#include "privatecups.h"
#include "records/cp1251.h"
#include "scriptedprompter.h"
#include "taxform/taxform.h"
#include "tempprogramdir.h"
#include "zbar.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

// One document as a user keeps it; the second bank is the chosen one.
const QStringList banks{u"1;ПАО Сбербанк;044525225;30101810400000000225"_s,
                        u"2;Банк ВТБ (ПАО);044525187;30101810700000000187"_s};
const QStringList recipients{
    u"1;УФК по г. Москве (ИФНС России № 26 по г. Москве);45293554000;7726062105;40101810800000010041"_s};
const QStringList paymentTypes{u"1;Налог на имущество;18210601020031000110"_s};
const QString document = u"0;1;0;Петров Пётр Петрович;г. Москва, ул. Лесная, д. 7, кв. 3;"
                         u"772612345678;00012345678901234567;01.12.2026;1250,50;12,75;0;1 263,25"_s;

// What a bank app must read from the code of that document.
const QByteArray expectedPayload =
    cp1251::encode(u"ST00011|Name=УФК по г. Москве (ИФНС России № 26 по г. Москве)|"
                   u"PersonalAcc=40101810800000010041|BankName=Банк ВТБ (ПАО)|BIC=044525187|"
                   u"CorrespAcc=30101810700000000187|PayeeINN=7726062105|CBC=18210601020031000110|"
                   u"OKTMO=45293554000|PayerINN=772612345678|LastName=Петров|FirstName=Пётр|"
                   u"MiddleName=Петрович|PayerAddress=г. Москва, ул. Лесная, д. 7, кв. 3|"
                   u"Purpose=Налог на имущество, срок уплаты 01.12.2026|Sum=126325|TechCode=03"_s);

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Our template as a user's older one would be: the same, without the QR marks.
QByteArray withoutMarks(const QByteArray& templateBytes) {
    Result<ooxml::Package> package = ooxml::Package::fromBytes(templateBytes);
    if (!package)
        return {};
    static const QRegularExpression marks(
        u"<w:bookmarkStart [^>]*/><w:bookmarkEnd [^>]*/>|<definedName name=\"Qr[^<]*</definedName>"_s);
    for (const char* part : {"word/document.xml", "xl/workbook.xml"}) {
        if (const QByteArray* bytes = package->part(part)) {
            QString xml = QString::fromUtf8(*bytes);
            if (!xml.contains(marks))
                return {};
            package.value().setPart(part, xml.remove(marks).toUtf8());
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.zip"_s);
    if (!dir.isValid() || !package->writeTo(path))
        return {};
    return readFile(path);
}

class QrEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = test::PrivateCups::missingParts();
        if (!missing.isEmpty())
            GTEST_SKIP() << qPrintable(missing);
        if (!test::zbarInstalled() || QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            GTEST_SKIP() << "zbarimg or pdftoppm is not installed";
        ASSERT_TRUE(m_cups.start().ok());
        ASSERT_TRUE(m_private.isValid());

        m_dir.writeLines(u"bank.pd4"_s, banks);
        m_dir.writeLines(u"polplat.pd4"_s, recipients);
        m_dir.writeLines(u"vidplat.pd4"_s, paymentTypes);
        m_dir.writeLines(u"platezhi.pd4"_s, {document});
        const QString templates = qEnvironmentVariable("KVITOR_SOURCE_DIR") + u"/templates/"_s;
        for (const QString& name : {u"pd4n.pd4"_s, u"pd4.pd4"_s}) {
            m_templates[name] = readFile(templates + name);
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
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        m_engine = std::make_unique<OoxmlEngine>(*m_output, settings.folder.filledCopies());
        m_printer =
            std::make_unique<OfficePrintHandler>(*m_engine, m_prompter, m_dir.dir(), russian);
        m_form = std::make_unique<TaxForm>(m_dir.dir(), m_prompter, *m_printer, russian);
        m_form->load();
        m_form->selectItem(0);
        ASSERT_TRUE(m_prompter.shown().isEmpty());
    }

    // Presses the button, renders the printed page at 300 dpi and gives every QR code on it.
    QList<QByteArray> pressAndScan(PrintButton button) {
        m_form->print(button);
        EXPECT_TRUE(m_prompter.shown().isEmpty()) << qPrintable(
            m_prompter.shown().isEmpty() ? QString() : m_prompter.shown().first().text);
        const QString pdf = m_private.filePath(u"page.pdf"_s);
        const Status printed = m_cups.takePrintedPdf(pdf);
        EXPECT_TRUE(printed.ok()) << qPrintable(printed.error());
        if (!printed)
            return {};
        const QString image = m_private.filePath(u"page"_s);
        QProcess render;
        render.start(u"pdftoppm"_s,
                     {u"-r"_s, u"300"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf, image});
        EXPECT_TRUE(render.waitForFinished(60000) && render.exitCode() == 0)
            << render.readAllStandardError().constData();
        const Result<QList<QByteArray>> codes = test::decodeQrCodes(image + u".png"_s);
        EXPECT_TRUE(codes.ok()) << qPrintable(codes.error());
        return codes.ok() ? codes.value() : QList<QByteArray>();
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

TEST_F(QrEndToEnd, wordForm_bothHalvesCarryTheDocumentsCode) {
    EXPECT_EQ(pressAndScan(PrintButton::WordForm),
              (QList<QByteArray>{expectedPayload, expectedPayload}));
}

TEST_F(QrEndToEnd, frontSide_bothHalvesCarryTheDocumentsCode) {
    EXPECT_EQ(pressAndScan(PrintButton::FrontSide),
              (QList<QByteArray>{expectedPayload, expectedPayload}));
}

TEST_F(QrEndToEnd, backSide_carriesNoCode) {
    EXPECT_TRUE(pressAndScan(PrintButton::BackSide).isEmpty());
}

TEST_F(QrEndToEnd, templatesWithoutTheMarks_printWithoutACode) {
    for (const QString& name : {u"pd4n.pd4"_s, u"pd4.pd4"_s}) {
        const QByteArray older = withoutMarks(m_templates[name]);
        ASSERT_FALSE(older.isEmpty()) << qPrintable(name);
        m_dir.write(name, older);
    }
    EXPECT_TRUE(pressAndScan(PrintButton::WordForm).isEmpty());
    EXPECT_TRUE(pressAndScan(PrintButton::FrontSide).isEmpty());
}

} // namespace
} // namespace kvitor
