// The program's own main window, walked through its menu by the actions' object names as
// a user would, for screenshots of the real windows (scripts/windows-screenshots). At
// each stop it writes <folder>/<name>.ready and goes on when <name>.done appears (or
// after 20 s), so that the photographer outside knows what is on the screen. A stop may
// press a button of the open form that brings up a message box (the print buttons where
// no office program is installed); the box's text goes into the .ready file, and the box
// is closed after the photograph.
// Every step runs from the application's own event loop (or from the message box's), never
// from a loop of the tour's, so that closed windows are deleted as in the program.
// Usage: kvitor_tour <folder>   (the program directory is the executable's, as in kvitor)
#include "app_ui/mainwindow.h"
#include "office_engines/officeengines.h"
#include "printing/printoperations.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "ui/appearance.h"
#include "ui/qtprompter.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Stop {
    QString name;        // the screenshot's name
    QString action;      // the menu action that opens the window; empty: stay
    QString button = {}; // a button of the open form to press, which shows a message box
};

const Stop stops[] = {
    {u"main"_s, {}},
    {u"bank"_s, u"mnuBank"_s},
    {u"recipients"_s, u"mnuPP"_s},
    {u"kinds"_s, u"mnuVP"_s},
    {u"pd4nal"_s, u"mnuPd4nal"_s},
    {u"print-word"_s, {}, u"Command1"_s},
    {u"pd4nal-old"_s, u"mnuPd4nalSt"_s},
    {u"print-excel"_s, {}, u"Command1"_s},
    {u"about"_s, u"mnuOProg"_s},
};

// Calls `then` once `condition` holds, or once `limit` ms have passed (with false).
void when(std::function<bool()> condition, int limit, std::function<void(bool)> then) {
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(limit);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        const bool held = condition();
        if (!held && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        then(held);
    });
    timer->start();
}

class Tour {
public:
    Tour(QWidget& window, const QDir& folder)
        : m_window(window)
        , m_folder(folder) {}

    int failures() const { return m_failures; }

    void next() {
        if (m_next == std::size(stops)) {
            m_window.close();
            return;
        }
        const Stop& stop = stops[m_next++];
        if (!stop.action.isEmpty()) {
            auto* action = m_window.findChild<QAction*>(stop.action);
            if (action == nullptr) {
                fail(u"no action "_s + stop.action);
                return;
            }
            action->trigger();
        }
        if (stop.button.isEmpty()) {
            // The windows settle and paint, then the stop is announced.
            QTimer::singleShot(1500, &m_window, [this, stop] {
                announce(stop.name, {},
                         [this] { QTimer::singleShot(0, &m_window, [this] { next(); }); });
            });
            return;
        }
        QPushButton* button = activeButton(stop.button);
        if (button == nullptr) {
            fail(u"no button "_s + stop.button);
            return;
        }
        // The print runs on a worker thread; its message comes back to this one and is
        // shown from the event loop, in a message box's own loop.
        button->click();
        const auto box = [] {
            return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        };
        when([box] { return box() != nullptr; }, 20000,
             [this, box, stop](bool shown) {
                 if (!shown) {
                     fail(u"no message box from "_s + stop.button);
                     return;
                 }
                 QTimer::singleShot(1500, &m_window, [this, box, stop] {
                     announce(stop.name, box() ? box()->text() : QString(), [this, box] {
                         if (QMessageBox* open = box())
                             open->done(QMessageBox::Ok);
                         QTimer::singleShot(0, &m_window, [this] { next(); });
                     });
                 });
             });
    }

private:
    // Writes <name>.ready with the text, and calls `then` once <name>.done appears.
    void announce(const QString& name, const QString& text, std::function<void()> then) {
        QFile ready(m_folder.filePath(name + u".ready"_s));
        if (ready.open(QIODevice::WriteOnly)) {
            ready.write(text.toUtf8());
            ready.close();
        }
        const QString done = m_folder.filePath(name + u".done"_s);
        when([done] { return QFile::exists(done); }, 20000, [then](bool) { then(); });
    }

    // The button of that name in the active window of the workspace (the directory
    // windows, left open behind a tax form, have buttons of the same names).
    QPushButton* activeButton(const QString& name) const {
        const auto* area = m_window.findChild<QMdiArea*>();
        const QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
        return active ? active->findChild<QPushButton*>(name) : nullptr;
    }

    void fail(const QString& why) {
        std::fprintf(stderr, "%s\n", why.toUtf8().constData());
        ++m_failures;
        QTimer::singleShot(0, &m_window, [this] { next(); });
    }

    QWidget& m_window;
    QDir m_folder;
    std::size_t m_next = 0;
    int m_failures = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The arguments as Unicode (on Windows argv is in the ANSI code page).
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: kvitor_tour <folder>\n");
        return 2;
    }
    // Set up as the program sets itself up (src/program/main.cpp), without the lock of the
    // program directory.
    QApplication::setWindowIcon(programIcon());
    installRussianQtTexts(app);
    const QDir folder(arguments.at(1));
    const ProgramDir dir = ProgramDir::ofApplication();
    MainWindow window(dir);
    QtPrompter prompter(&window);
    OfficeEngines engines;
    RelayPrompter printPrompter(prompter);
    OfficePrintHandler officePrinter(engines.engine(), printPrompter, dir);
    PrintRunner printer(officePrinter, printPrompter, &OfficeEngines::prepareThread);
    window.show();
    engines.prewarm();

    // Set before load(), which may show a message box of its own and wait in it.
    Tour tour(window, folder);
    QTimer::singleShot(0, &window, [&tour] { tour.next(); });
    window.load(prompter, printer, &printer);
    const int status = QApplication::exec();
    window.deleteChildWindows();
    return tour.failures() == 0 ? status : 1;
}
