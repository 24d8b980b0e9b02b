#include "common/cancellation.h"
#include "common/platform.h"
#include "privatecups.h"
#include "qtprint/qtprintoutput.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the renderer: one line of text a page, on the page's own paper. Drawing a
// page may give the print up, as "Отмена" pressed meanwhile would.
class TextPages final : public PrintablePages {
public:
    struct Page {
        QString text;
        QPageLayout layout;
    };
    explicit TextPages(QList<Page> pages)
        : m_pages(std::move(pages)) {}

    int pageCount() const override { return int(m_pages.size()); }
    QPageLayout pageLayout(int page) const override { return m_pages.at(page).layout; }
    void draw(QPainter& painter, int page) const override {
        ++drawn;
        // 14 pt in the painter's units, whatever the device's resolution.
        QFont font(u"DejaVu Sans"_s);
        font.setPointSizeF(14.0 * 72.0 / painter.device()->logicalDpiY());
        painter.setFont(font);
        painter.drawText(QPointF(72, 100), m_pages.at(page).text);
        if (page == cancelAtPage && Cancellation::current() != nullptr)
            Cancellation::current()->cancel();
    }

    mutable std::atomic<int> drawn = 0;
    int cancelAtPage = -1;

private:
    QList<Page> m_pages;
};

const QPageLayout portraitA4(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(20, 20, 20, 20));
const QPageLayout landscapeA5(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                              QMarginsF(10, 10, 10, 10));

std::shared_ptr<TextPages> twoPages() {
    return std::make_shared<TextPages>(QList<TextPages::Page>{
        {u"Иванов Иван Иванович"_s, portraitA4}, {u"Оборотная сторона 12345"_s, landscapeA5}});
}

// The output with a loader that gives `pages` for any path but "missing".
QtPrintOutput outputOf(std::shared_ptr<TextPages> pages, QString pdfFile = {}) {
    return QtPrintOutput(
        {.load = [pages](const QString& path) -> Result<std::shared_ptr<const PrintablePages>> {
             if (path == u"missing"_s)
                 return Error{u"Не удалось прочитать бланк missing."_s};
             return std::shared_ptr<const PrintablePages>(pages);
         },
         .pdfFile = std::move(pdfFile)});
}

// Runs `call` on a thread of its own, as the print worker does; CUPS reads its server from
// the environment once per thread.
Status onWorker(const std::function<Status()>& call) {
    Status result;
    std::thread worker([&] { result = call(); });
    worker.join();
    return result;
}

QString pdfInfo(const QString& pdf) {
    QProcess info;
    info.start(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"9"_s, pdf});
    info.waitForFinished(20000);
    return QString::fromUtf8(info.readAllStandardOutput());
}

QList<QPrintPreviewDialog*> previews() {
    QList<QPrintPreviewDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(widget);
            dialog != nullptr && dialog->objectName() == u"PrintPreview"_s && dialog->isVisible())
            found.append(dialog);
    }
    return found;
}

} // namespace

class QtPrintOutputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (const QString missing = test::PrivateCups::missingParts(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY(m_cups.start().ok());
        qputenv("CUPS_SERVER", m_cups.socketPath().toLocal8Bit());
    }

    // One job on the default printer, holding every page's text; nothing else is sent.
    void printsOneJobOnTheDefaultPrinter() {
        auto pages = twoPages();
        QtPrintOutput output = outputOf(pages);
        const Status printed = onWorker([&] { return output.print(u"copy.docx"_s); });
        QVERIFY2(printed.ok(), qPrintable(printed.ok() ? QString() : printed.error()));
        const Result<QString> text = m_cups.takeSentText();
        QVERIFY2(text.ok(), qPrintable(text.ok() ? QString() : text.error()));
        QVERIFY2(text->contains(u"Иванов Иван Иванович"_s), qPrintable(*text));
        QVERIFY2(text->contains(u"Оборотная сторона 12345"_s), qPrintable(*text));
        QCOMPARE(m_cups.jobs().size(), ++m_jobs);
        QCOMPARE(pages->drawn.load(), 2);
    }

    // A page is drawn from the paper's corner, whatever margins its layout names: the
    // renderer places everything itself, so the printer's margins must not move it.
    void drawnFromThePapersCorner() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"out.pdf"_s);
        QtPrintOutput output = outputOf(twoPages(), pdf);
        QVERIFY(onWorker([&] { return output.print(u"copy.docx"_s); }).ok());
        QProcess words;
        words.start(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
        QVERIFY(words.waitForFinished(20000));
        const QString boxes = QString::fromUtf8(words.readAllStandardOutput());
        const QRegularExpression firstWord(u"<word xMin=\"([0-9.]+)\"[^>]*>Иванов<"_s);
        const QRegularExpressionMatch match = firstWord.match(boxes);
        QVERIFY2(match.hasMatch(), qPrintable(boxes));
        // Drawn at x = 72 pt; the layout's margin of 20 pt would put it at 92 pt.
        QVERIFY2(qAbs(match.captured(1).toDouble() - 72.0) < 2.0, qPrintable(match.captured(0)));
    }

    // Each page keeps its own paper and orientation; points are points.
    void eachPageOnItsOwnPaper() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"out.pdf"_s);
        QtPrintOutput output = outputOf(twoPages(), pdf);
        QVERIFY(onWorker([&] { return output.print(u"copy.docx"_s); }).ok());
        const QString info = pdfInfo(pdf);
        for (const QString& expected : {u"Pages:\\s+2\\n"_s, u"Page\\s+1 size:\\s+595 x 842 pts"_s,
                                        u"Page\\s+2 size:\\s+595 x 420 pts"_s})
            QVERIFY2(info.contains(QRegularExpression(expected)), qPrintable(info));
    }

    // A copy that cannot be laid out, and a print given up before it begins: the reason is
    // given, nothing is drawn and no job reaches the printer.
    void failuresAndGivingUpSendNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cancelFirst");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy not laid out")
            << u"missing"_s << false << u"Не удалось прочитать бланк missing."_s;
        QTest::newRow("given up before") << u"copy.docx"_s << true << u"Печать отменена."_s;
    }
    void failuresAndGivingUpSendNothing() {
        QFETCH(QString, path);
        QFETCH(bool, cancelFirst);
        QFETCH(QString, message);
        auto pages = twoPages();
        QtPrintOutput output = outputOf(pages);
        const Status printed = onWorker([&]() -> Status {
            Cancellation cancellation;
            const Cancellation::Scope scope(cancellation);
            if (cancelFirst)
                cancellation.cancel();
            return output.print(path);
        });
        QVERIFY(!printed.ok());
        QCOMPARE(printed.error(), message);
        QTest::qWait(300);
        QCOMPARE(m_cups.jobs().size(), m_jobs);
        QCOMPARE(pages->drawn.load(), 0);
    }

    // Given up once CUPS has the job begun (it cannot take one back): the whole form is
    // sent, never its first page alone.
    void givenUpWhileDrawingSendsTheWholeJob() {
        auto pages = twoPages();
        pages->cancelAtPage = 0;
        QtPrintOutput output = outputOf(pages);
        const Status printed = onWorker([&]() -> Status {
            Cancellation cancellation;
            const Cancellation::Scope scope(cancellation);
            return output.print(u"copy.docx"_s);
        });
        QVERIFY(printed.ok());
        const Result<QString> text = m_cups.takeSentText();
        QVERIFY2(text.ok(), qPrintable(text.ok() ? QString() : text.error()));
        QVERIFY2(text->contains(u"Оборотная сторона 12345"_s), qPrintable(*text));
        QCOMPARE(m_cups.jobs().size(), ++m_jobs);
    }

    // Without a default printer the user reads how to set one up; nothing is drawn.
    void noDefaultPrinterSaysSo() {
        auto pages = twoPages();
        QtPrintOutput output = outputOf(pages);
        QTemporaryDir nowhere;
        const QByteArray server = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", nowhere.filePath(u"no.sock"_s).toLocal8Bit());
        const Status printed = onWorker([&] { return output.print(u"copy.docx"_s); });
        qputenv("CUPS_SERVER", server);
        QVERIFY(!printed.ok());
        QCOMPARE(printed.error(), noDefaultPrinterMessage());
        QCOMPARE(pages->drawn.load(), 0);
    }

    // Called from the print worker, show() returns at once and the preview opens on the
    // interface thread with the pages drawn in it; nothing is printed. Closing it frees the
    // pages. A copy that cannot be laid out opens nothing.
    void showOpensThePreviewOnTheInterfaceThreadAndPrintsNothing() {
        auto pages = twoPages();
        QtPrintOutput output = outputOf(pages);
        QVERIFY(!onWorker([&] { return output.show(u"missing"_s); }).ok());
        QVERIFY(onWorker([&] { return output.show(u"copy.docx"_s); }).ok());
        QVERIFY(previews().isEmpty()); // handed over, not yet opened
        QTRY_COMPARE(previews().size(), 1);
        QPrintPreviewDialog* preview = previews().first();
        QCOMPARE(preview->thread(), QApplication::instance()->thread());
        QCOMPARE(preview->windowTitle(), u"Просмотр — ПД-4сб (налог)"_s);
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        QVERIFY(widget != nullptr);
        QTRY_COMPARE(widget->pageCount(), 2);
        QVERIFY(pages->drawn.load() >= 2);
        QTest::qWait(500);
        QCOMPARE(m_cups.jobs().size(), m_jobs);

        const std::weak_ptr<TextPages> held = pages;
        pages.reset();
        output = outputOf(nullptr);
        QVERIFY(!held.expired());
        QPointer<QPrintPreviewDialog> closed = preview;
        preview->close();
        QTRY_VERIFY(closed.isNull());
        QVERIFY(held.expired());
    }

    // A message box active as the preview opens does not own it: the preview belongs to the
    // box's window and stays when the box is closed.
    void thePreviewOutlivesAMessageBoxActiveAsItOpens() {
        QWidget mainWindow;
        mainWindow.show();
        auto* box = new QMessageBox(QMessageBox::Information, u"Внимание!"_s, u"Текст"_s,
                                    QMessageBox::Ok, &mainWindow);
        box->show();
        QApplication::setActiveWindow(box);
        QTRY_COMPARE(QApplication::activeWindow(), box);
        QtPrintOutput output = outputOf(twoPages());
        QVERIFY(onWorker([&] { return output.show(u"copy.docx"_s); }).ok());
        QTRY_COMPARE(previews().size(), 1);
        QPointer<QPrintPreviewDialog> preview = previews().first();
        QCOMPARE(preview->parentWidget(), &mainWindow);
        delete box;
        QTest::qWait(50);
        QVERIFY(!preview.isNull());
        preview->close();
        QTRY_VERIFY(preview.isNull());
    }

    // A template of the older binary formats needs an office suite; the message names it.
    void convertSaysAnOfficeIsNeeded() {
        QtPrintOutput output = outputOf(twoPages());
        const Result<QString> converted = output.convert(u"/data/pd4n.pd4"_s, u"/tmp"_s, u"docx"_s);
        QVERIFY(!converted.ok());
        QCOMPARE(converted.error(), QtPrintOutput::conversionMessage(u"pd4n.pd4"_s));
        QVERIFY(converted.error().contains(u"pd4n.pd4"_s));
        QVERIFY(converted.error().contains(u"LibreOffice"_s));
    }

private:
    test::PrivateCups m_cups;
    qsizetype m_jobs = 0;
};

QTEST_MAIN(QtPrintOutputTest)
#include "qtprintoutput_test.moc"
