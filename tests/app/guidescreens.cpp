// Not a test: starts the real main window on a program directory that holds the starter
// set, walks through what the user guide shows, and saves a picture of the screen at each
// step into the given folder. Run under a display:
//   xvfb-run -s "-screen 0 1100x800x24" build/testing/bin/guide_screens docs/guide
#include "app_ui/mainwindow.h"
#include "codepictures.h"
#include "qr/paymentpayload.h"
#include "recordingprinter.h"
#include "tempprogramdir.h"
#include "ui/appearance.h"
#include "ui/qtprompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

void settle(int ms = 400) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves the part of the screen the main window covers, a tooltip over it included.
bool shoot(const QWidget& window, const QString& path) {
    settle();
    const QRect frame = window.frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool saved = shot.save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

template <typename T>
T* child(const QObject* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

QMdiSubWindow* windowNamed(const QMdiArea& area, const QString& name) {
    for (QMdiSubWindow* window : area.subWindowList()) {
        if (window->objectName() == name)
            return window;
    }
    qFatal("no window %s", qPrintable(name));
}

void chooseFirstLine(QMdiSubWindow* window) {
    auto* list = child<QListView>(window, u"List1"_s);
    list->setCurrentIndex(list->model()->index(0, 0));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: guide_screens FOLDER\n");
        return 2;
    }
    QApplication::setWindowIcon(programIcon());
    installRussianQtTexts(app);
    const QDir out(QString::fromLocal8Bit(argv[1]));

    test::TempProgramDir dir;
    for (const QString& name : {u"bank.pd4"_s, u"polplat.pd4"_s, u"vidplat.pd4"_s})
        QFile::copy(QStringLiteral(KVITOR_STARTER_DIR) + u'/' + name, dir.path(name));
    test::RecordingPrinter printer;

    MainWindow window(dir.dir());
    QtPrompter prompter(&window);
    window.show();
    window.load(prompter, printer);
    window.move(10, 10);
    settle();
    QMdiArea& area = *window.workspace();
    bool ok = true;

    // The tax form, filled from the starter set: only the payer's part typed.
    QMdiSubWindow* form = windowNamed(area, u"Form5"_s);
    for (const QString& combo : {u"Combo1"_s, u"Combo2"_s, u"Combo3"_s})
        child<QComboBox>(form, combo)->setCurrentIndex(0);
    const auto typeInto = [form](const QString& name, const QString& text) {
        auto* box = child<QLineEdit>(form, name);
        box->setText(text);
        Q_EMIT box->textEdited(text);
    };
    typeInto(u"Text1"_s, u"Петров Пётр Петрович"_s);
    child<QPlainTextEdit>(form, u"Text2"_s)->setPlainText(u"г. Тула, ул. Советская, д. 1, кв. 2"_s);
    typeInto(u"Text3"_s, u"500100732259"_s);
    typeInto(u"Text6"_s, u"1200,00"_s);
    typeInto(u"Text9"_s, u"1200,00"_s);
    ok &= shoot(window, out.filePath(u"taxform.png"_s));

    // The recipients with the starter set: the territory code is left to the user.
    child<QAction>(&window, u"mnuPP"_s)->trigger();
    settle();
    QMdiSubWindow* recipients = windowNamed(area, u"Form2"_s);
    chooseFirstLine(recipients);
    ok &= shoot(window, out.filePath(u"recipients.png"_s));

    // A code one digit short: the box is tinted and says why.
    auto* okato = child<QLineEdit>(recipients, u"Text4"_s);
    okato->setFocus();
    okato->setText(u"7070100"_s);
    settle();
    QToolTip::showText(okato->mapToGlobal(QPoint(4, okato->height())), okato->toolTip(), okato);
    ok &= shoot(window, out.filePath(u"hint.png"_s));
    QToolTip::hideText();
    okato->setText(QString());
    recipients->close();

    child<QAction>(&window, u"mnuBank"_s)->trigger();
    settle();
    chooseFirstLine(windowNamed(area, u"Form1"_s));
    ok &= shoot(window, out.filePath(u"banks.png"_s));
    windowNamed(area, u"Form1"_s)->close();

    child<QAction>(&window, u"mnuVP"_s)->trigger();
    settle();
    chooseFirstLine(windowNamed(area, u"Form3"_s));
    ok &= shoot(window, out.filePath(u"kinds.png"_s));

    windowNamed(area, u"Form3"_s)->close();

    // A screenshot of a tax notice pasted into the tax form: the summary, then the form
    // filled. The recipient holds the ОКТМО the user entered, as section 3 asks.
    dir.writeLines(u"polplat.pd4"_s, {u"1;Казначейство России (ФНС России);70701000;7727406020;"
                                      u"03100643000000018500"_s});
    child<QAction>(&window, u"mnuPd4nal"_s)->trigger();
    settle();
    form = windowNamed(area, u"Form5"_s);
    qr::PaymentDetails notice;
    notice.recipientName = u"Казначейство России (ФНС России)"_s;
    notice.recipientAccount = u"03100643000000018500"_s;
    notice.bankName = u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s.left(45);
    notice.bik = u"017003983"_s;
    notice.correspondentAccount = u"40102810445370000059"_s;
    notice.recipientInn = u"7727406020"_s;
    notice.kbk = u"18201061201010000510"_s;
    notice.territoryCode = u"70701000"_s;
    notice.payerName = u"Петров Пётр Петрович"_s;
    notice.payerAddress = u"г. Тула, ул. Советская, д. 1, кв. 2"_s;
    notice.payerInn = u"500100732259"_s;
    notice.paymentName = u"Единый налоговый платеж"_s;
    notice.total = u"1 200,00"_s;
    QApplication::clipboard()->setImage(
        test::screenshot(qr::buildPaymentPayload(notice, QLocale(QLocale::Russian))->bytes));
    child<QListView>(form, u"List1"_s)->setFocus();
    QTimer::singleShot(800, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            qFatal("no summary shown");
        ok &= shoot(window, out.filePath(u"paycode-summary.png"_s));
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == u"Заполнить"_s)
                button->click();
        }
    });
    Q_EMIT child<QShortcut>(form, u"PasteCode"_s)->activated();
    ok &= shoot(window, out.filePath(u"paycode-filled.png"_s));

    window.deleteChildWindows();
    return ok ? 0 : 1;
}
