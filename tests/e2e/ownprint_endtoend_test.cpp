#include "office_engines/officeengines.h"
#include "printing/printoperations.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "privatecups.h"
#include "taxform_ui/taxformwindow.h"
#include "taxformworkspace.h"
#include "testfolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(kvitor::TaxFormVariant)

namespace {

// Typed into the window (QTest types Latin letters only).
const QString payer = u"Petrov Petr Petrovich"_s;

// The text without its whitespace: the renderer places the words of a value one by one.
QString squeezed(QString text) {
    static const QRegularExpression blanks(u"\\s+"_s);
    return text.remove(blanks);
}

QByteArray readTemplate(const QString& name) {
    QFile file(test::templatePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QPrintPreviewDialog*> previews() {
    QList<QPrintPreviewDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(widget);
            dialog != nullptr && dialog->objectName() == u"PrintPreview"_s && dialog->isVisible())
            found.append(dialog);
    return found;
}

// Gives PATH back the value it had when the object was made, when it goes.
struct PathRestored {
    const QByteArray path = qgetenv("PATH");
    PathRestored() = default;
    PathRestored(const PathRestored&) = delete;
    PathRestored& operator=(const PathRestored&) = delete;
    ~PathRestored() { qputenv("PATH", path); }
};

// The program's engines as main() makes them, on a computer without an office application:
// nothing on PATH, a private CUPS whose queue is the default printer, a private cache folder.
// A tax form window prints through them in the background.
struct Desk {
    PathRestored pathRestored; // only once the window and the engines are gone
    QTemporaryDir home;
    test::TaxFormWorkspace workspace{QSize(1000, 760)};
    test::ScriptedPrompter& prompter = workspace.prompter;
    RelayPrompter& relay = workspace.keep<RelayPrompter>(prompter);
    PrintRunner* runner = nullptr;

    explicit Desk(TaxFormVariant variant) {
        // PATH holds the private CUPS's own tools only: no office application is found.
        QDir(home.path()).mkpath(u"bin"_s);
        for (const QString& tool : {u"lpstat"_s, u"lpadmin"_s, u"pdftotext"_s})
            QFile::link(QStandardPaths::findExecutable(tool), home.filePath(u"bin/"_s + tool));
        qputenv("PATH", home.filePath(u"bin"_s).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toLocal8Bit());
        workspace.writeDirectories(
            {.recipients = {u"1;УФК по г. Москве (ИФНС России № 26 по г. Москве);"
                            u"45293554000;7726062105;40101810800000010041"_s},
             .banks = {u"1;ПАО Сбербанк;044525225;30101810400000000225"_s},
             .paymentTypes = {u"1;Налог на имущество;18210601020031000110"_s}});
        workspace.dir.write(u"pd4n.pd4"_s, readTemplate(u"pd4n.pd4"_s));
        workspace.dir.write(u"pd4.pd4"_s, readTemplate(u"pd4.pd4"_s));
        auto& engines = workspace.keep<OfficeEngines>();
        auto& handler =
            workspace.keep<OfficePrintHandler>(engines.engine(), relay, workspace.dir.dir());
        runner = &workspace.keep<PrintRunner>(handler, relay, &OfficeEngines::prepareThread);
        workspace.setPrinting(*runner);
        workspace.open(variant);
    }
    template <typename T>
    T* find(const QString& name) const {
        return workspace.find<T>(name);
    }
    void press(const QString& button) const { workspace.press(button); }
    QString messages() const {
        QStringList texts;
        for (const auto& shown : prompter.shown())
            texts.append(shown.text);
        return texts.join(u"\n"_s);
    }
};

} // namespace

class OwnPrintEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (const QString missing = test::PrivateCups::missingParts(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY(!readTemplate(u"pd4n.pd4"_s).isEmpty());
        QVERIFY(m_cups.start().ok());
        qputenv("CUPS_SERVER", m_cups.socketPath().toLocal8Bit());
    }

    void eachPrintButtonPutsOneJobWithTheFormsValues_data() {
        QTest::addColumn<TaxFormVariant>("variant");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("Form5 Печать")
            << TaxFormVariant::Current << u"Command1"_s
            << QStringList{payer, u"7726062105"_s, u"40101810800000010041"_s,
                           u"18210601020031000110"_s, u"044525225"_s};
        QTest::newRow("Печать лицевой ")
            << TaxFormVariant::Old << u"Command1"_s
            << QStringList{u"7726062105"_s, u"40101810800000010041"_s, u"18210601020031000110"_s};
        QTest::newRow("Печать оборотной")
            << TaxFormVariant::Old << u"Command2"_s << QStringList{payer};
    }

    // With no office application, each print button puts exactly one job on the default
    // printer, and what was sent holds the form's values; no message is shown.
    void eachPrintButtonPutsOneJobWithTheFormsValues() {
        QFETCH(TaxFormVariant, variant);
        QFETCH(QString, button);
        QFETCH(QStringList, values);
        Desk desk(variant);
        const qsizetype before = m_cups.jobs().size();
        QTest::keyClicks(desk.find<QLineEdit>(u"Text1"_s), payer);
        desk.press(button);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.runner->busy(), 20000);
        QVERIFY2(desk.prompter.shown().isEmpty(), qPrintable(desk.messages()));
        const Result<QString> sent = m_cups.takeSentText();
        QVERIFY2(sent.ok(), qPrintable(sent.ok() ? QString() : sent.error()));
        // A value may wrap onto a second line of its cell: each of its words is looked for.
        for (const QString& value : values)
            for (const QString& word : value.split(u' '))
                QVERIFY2(squeezed(*sent).contains(word),
                         qPrintable(word + u" not in:\n"_s + *sent));
        QCOMPARE(m_cups.jobs().size(), before + 1);
        QVERIFY(previews().isEmpty());
    }

    // "Просмотр" opens the program's own preview with the filled form and prints nothing.
    void previewOpensTheProgramsOwnPreviewAndPrintsNothing() {
        Desk desk(TaxFormVariant::Current);
        const qsizetype before = m_cups.jobs().size();
        QTest::keyClicks(desk.find<QLineEdit>(u"Text1"_s), payer);
        QTest::mouseClick(desk.find<QCheckBox>(u"Check1"_s), Qt::LeftButton);
        desk.press(u"Command1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.runner->busy(), 20000);
        QVERIFY2(desk.prompter.shown().isEmpty(), qPrintable(desk.messages()));
        QTRY_COMPARE(previews().size(), 1);
        QPrintPreviewDialog* preview = previews().first();
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        QVERIFY(pages != nullptr);
        QTRY_VERIFY(pages->pageCount() >= 1);
        QTest::qWait(500);
        QCOMPARE(m_cups.jobs().size(), before);
        preview->close();
    }

private:
    test::PrivateCups m_cups;
};

QTEST_MAIN(OwnPrintEndToEnd)
#include "ownprint_endtoend_test.moc"
