/*
 * Prints a payment document on a test print queue, rasterises the PDF sent there and compares the
 * QR codes read from the picture with payloads written out by hand. Each test goes through
 * pressAndScan(), which presses a print button, takes the printed PDF, has pdftoppm draw it and
 * passes the image to zbarimg. The scene's document, and optionally its directories, are chosen in
 * the constructor; its templates may be rewritten until the button is pressed. Expected payloads
 * are cp1251 bytes, so they are compared without any decoding.
 */
#include "ooxml/package.h"
#include "printscene.h"
#include "records/cp1251.h"
#include "testfolders.h"
#include "zbar.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {
namespace {

// One document as a user keeps it; the second bank is the chosen one.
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

// A document of the single tax payment with the starter set of requisites, whose bank's
// name is longer than its field in the code.
const QString starterDocument = u"0;0;0;Петров Пётр Петрович;г. Тула, ул. Советская, д. 1, кв. 2;"
                                u"500100732259;;01.12.2026;1200,00;0;0;1200,00"_s;

// The bank name stops after a whole word, at 44 characters, which are 44 bytes in cp1251. The sum
// is in hundredths without a separator: 1200,00 becomes 120000.
const QByteArray starterPayload = cp1251::encode(
    u"ST00011|Name=Казначейство России (ФНС России)|PersonalAcc=03100643000000018500|"
    u"BankName=ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской|BIC=017003983|"
    u"CorrespAcc=40102810445370000059|PayeeINN=7727406020|CBC=18201061201010000510|"
    u"PayerINN=500100732259|LastName=Петров|FirstName=Пётр|MiddleName=Петрович|"
    u"PayerAddress=г. Тула, ул. Советская, д. 1, кв. 2|"
    u"Purpose=Единый налоговый платеж, срок уплаты 01.12.2026|Sum=120000|TechCode=03"_s);

// Our template as a user's older one would be: the same, without the QR marks.
QByteArray withoutMarks(const QByteArray& templateBytes) {
    // Every failure comes back as an empty array, which the caller must check before using the
    // result.
    Reasoned<ooxml::Package> package = ooxml::Package::fromBytes(templateBytes);
    if (!package)
        return {};
    // Matches only bookmarks whose end follows their start at once, so a bookmark around text
    // stays, along with its text.
    static const QRegularExpression marks(
        u"<w:bookmarkStart [^>]*/><w:bookmarkEnd [^>]*/>|<definedName name=\"Qr[^<]*</definedName>"_s);
    // One list serves both formats: a part the package does not have is passed over.
    for (const char* part : {"word/document.xml", "xl/workbook.xml"}) {
        // A part that is there but has no marks counts as a failure. Otherwise the test could pass
        // on a template that never had anything to remove.
        if (const QByteArray* bytes = package->part(part)) {
            QString xml = QString::fromUtf8(*bytes);
            if (!xml.contains(marks))
                return {};
            package.value().setPart(part, xml.remove(marks).toUtf8());
        }
    }
    // The package is written out to a file, so its bytes are read back before the directory goes
    // away with this object.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.zip"_s);
    if (!dir.isValid() || !package->writeTo(path))
        return {};
    return test::readFile(path);
}

class QrEndToEnd : public test::PrintScene {
protected:
    explicit QrEndToEnd(QString printed = document, QString directoriesFrom = QString())
        : PrintScene(std::move(printed), std::move(directoriesFrom)) {}

    // GTEST_SKIP returns from here, so the scene is not set up and the test body does not run when
    // a tool is absent.
    void SetUp() override {
        if (!test::zbarInstalled() || QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            GTEST_SKIP() << "zbarimg or pdftoppm is not installed";
        PrintScene::SetUp();
    }

    // Presses the button, renders the printed page at 300 dpi and gives every QR code on it.
    QList<QByteArray> pressAndScan(PrintButton button) {
        press(button);
        const QString pdf = m_private.filePath(u"page.pdf"_s);
        const Status printed = m_cups.takePrintedPdf(pdf);
        EXPECT_TRUE(printed.ok()) << qPrintable(printed.error());
        if (!printed)
            return {};
        // The name has no extension because pdftoppm adds .png itself. With -singlefile it draws
        // only the first page and puts no page number in the name.
        const QString image = m_private.filePath(u"page"_s);
        QProcess render;
        render.start(u"pdftoppm"_s,
                     {u"-r"_s, u"300"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf, image});
        EXPECT_TRUE(render.waitForFinished(60000) && render.exitCode() == 0)
            << render.readAllStandardError().constData();
        const Result<QList<QByteArray>> codes = test::decodeQrCodes(image + u".png"_s);
        EXPECT_TRUE(codes.ok()) << qPrintable(codes.error());
        // A failure also yields an empty list, but the expectations above have already failed the
        // test, so a check for "no code" cannot pass by accident.
        return codes.ok() ? codes.value() : QList<QByteArray>();
    }
};

// Comparing whole lists checks the number of codes too: a missing or a third one fails.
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
        // Both templates must be replaced before the first press, since the two presses below
        // print from this directory.
        m_dir.write(name, older);
    }
    EXPECT_TRUE(pressAndScan(PrintButton::WordForm).isEmpty());
    EXPECT_TRUE(pressAndScan(PrintButton::FrontSide).isEmpty());
}

// The form as a new user prints it first: the requisites shipped with the program.
class StarterSetQr : public QrEndToEnd {
protected:
    // Replaces both defaults of the base: the document, and the directories it is looked up in.
    StarterSetQr()
        : QrEndToEnd(starterDocument, kvitor::test::sourceDir() + u"/data/starter"_s) {}
};

TEST_F(StarterSetQr, bothPrintButtons_carryTheCodeWithTheBankNameShortened) {
    EXPECT_EQ(pressAndScan(PrintButton::WordForm),
              (QList<QByteArray>{starterPayload, starterPayload}));
    EXPECT_EQ(pressAndScan(PrintButton::FrontSide),
              (QList<QByteArray>{starterPayload, starterPayload}));
}

} // namespace
} // namespace kvitor
