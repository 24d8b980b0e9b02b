// Printing on Windows without an office application: the real tax form windows, the COM
// probe finding neither Word nor Excel, no LibreOffice, and the built-in renderer printing
// through Qt's print support. Wine has no printer, so the jobs go into PDF files through
// QPrinter; each is checked here (one page of the template's paper), and where
// KVITOR_OWNPRINT_OUT names a folder it is copied there for scripts/test-windows to read its
// text.
#include "com/comapplication.h"
#include "com/comofficeengine.h"
#include "enginechoice/enginechoice.h"
#include "libreoffice/libreofficeoutput.h"
#include "ooxml/ooxmlengine.h"
#include "printing/printoperations.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "qtprint/qtprintoutput.h"
#include "qtprint/renderedpages.h"
#include "scriptedprompter.h"
#include "taxform_ui/taxformwindow.h"
#include "tempprogramdir.h"
#include "testfolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

// Needed at global scope, outside any namespace, so that the variant can be stored in the test
// data table's column and fetched back by type.
Q_DECLARE_METATYPE(kvitor::TaxFormVariant)

namespace {

// An unopenable file and an empty one both give an empty array, so callers test the content rather
// than a separate error.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WindowsOwnPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row. The button column holds the object name looked up in the window, and the name
    // column becomes the PDF's base name.
    void printButtonsPrintThroughTheRenderer_data() {
        QTest::addColumn<TaxFormVariant>("variant");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("Form5 Печать") << TaxFormVariant::Current << u"Command1"_s << u"word"_s;
        QTest::newRow("Печать лицевой ") << TaxFormVariant::Old << u"Command1"_s << u"front"_s;
        QTest::newRow("Печать оборотной") << TaxFormVariant::Old << u"Command2"_s << u"back"_s;
    }

    // Each press fills the template, lays it out and prints one page; no message is shown.
    void printButtonsPrintThroughTheRenderer() {
        QFETCH(TaxFormVariant, variant);
        QFETCH(QString, button);
        QFETCH(QString, name);
        const QString templates = test::sourceDir() + u"/templates/"_s;
        test::TempProgramDir dir;
        dir.writeLines(u"bank.pd4"_s, {u"1;ПАО Сбербанк;044525225;30101810400000000225"_s});
        dir.writeLines(u"polplat.pd4"_s, {u"1;УФК по г. Москве;45293554000;7726062105;"
                                          u"40101810800000010041"_s});
        dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество;18210601020031000110"_s});
        // An empty read stops the test here, before a missing template can show up as a printing
        // failure.
        for (const QString& file : {u"pd4n.pd4"_s, u"pd4.pd4"_s}) {
            const QByteArray bytes = readFile(templates + file);
            QVERIFY2(!bytes.isEmpty(), qPrintable(templates + file));
            dir.write(file, bytes);
        }
        QTemporaryDir work;
        const QString pdf = work.filePath(name + u".pdf"_s);

        LibreOfficeOutput::Settings officeSettings;
        // PATH names the fresh work folder, which holds no program. The check below matters
        // because the choosing output would otherwise have LibreOffice to pick.
        officeSettings.environment.insert(u"PATH"_s, work.path()); // no LibreOffice anywhere
        LibreOfficeOutput libreOffice(officeSettings);
        QVERIFY(libreOffice.findLibreOffice().isEmpty());
        QtPrintOutput own({.load = loadRenderedPages, .pdfFile = pdf});
        // From here each object is built on the earlier ones: output, engine, handler, runner.
        // Locals are destroyed in reverse order, so each outlives those that refer to it; keep the
        // declaration order.
        ChoosingDocumentOutput output([&] { return !libreOffice.findLibreOffice().isEmpty(); },
                                      libreOffice, own);
        OoxmlEngine builtIn(output, work.filePath(u"copies"_s));
        QDir().mkpath(work.filePath(u"copies"_s));
        const std::unique_ptr<OfficeEngine> engine = makeWindowsOfficeEngine(builtIn);
        test::ScriptedPrompter prompter;
        RelayPrompter relay(prompter);
        OfficePrintHandler handler(*engine, relay, dir.dir());
        // COM is initialised per thread, so the runner gets a function that makes an apartment,
        // not one already made on this thread.
        PrintRunner runner(handler, relay, [] { return std::make_shared<com::ComApartment>(); });

        QMdiArea area;
        // If a check below returns early, the area deletes the window as its child, while the
        // runner and prompter still exist.
        QPointer<QMdiSubWindow> window = createTaxFormWindow(variant, dir.dir(), prompter, runner);
        area.addSubWindow(window);
        area.resize(1000, 760);
        area.show();
        window->show();
        QTest::keyClicks(window->findChild<QLineEdit*>(u"Text1"_s), u"Petrov Petr"_s);
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
        // Waits up to 30 seconds while handling events. The runner must already be busy when the
        // click returns, or this would pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(!runner.busy(), 30000);
        QStringList messages;
        for (const auto& shown : prompter.shown())
            messages.append(shown.text);
        // Any message shown becomes the failure text.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));

        const QByteArray printed = readFile(pdf);
        QVERIFY2(printed.startsWith("%PDF-"), qPrintable(pdf));
        const QString text = QString::fromLatin1(printed);
        // Latin-1 maps each byte to one character, so binary streams don't disturb the search.
        // "/Type /Page" followed by a newline counts, while "/Type /Pages", the page tree node, is
        // excluded by [^s].
        QCOMPARE(text.count(QRegularExpression(u"/Type\\s*/Page[^s]"_s)), 1);
        QVERIFY(text.contains(u"/MediaBox"_s));
        QVERIFY(text.contains(u"/FontFile2"_s)); // the fonts are embedded
        if (const QString out = qEnvironmentVariable("KVITOR_OWNPRINT_OUT"); !out.isEmpty()) {
            QDir().mkpath(out);
            // QFile::copy refuses to overwrite, so a PDF left from an earlier run must go first.
            QFile::remove(QDir(out).filePath(name + u".pdf"_s));
            QVERIFY(QFile::copy(pdf, QDir(out).filePath(name + u".pdf"_s)));
        }
        delete window;
    }
};

QTEST_MAIN(WindowsOwnPrint)
#include "ownprint_test.moc"
