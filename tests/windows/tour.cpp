// The program's own main window, walked through its menu by the actions' object names as
// a user would, for screenshots of the real windows (scripts/windows-screenshots). At
// each stop it writes <folder>/<name>.ready and goes on when <name>.done appears (or
// after 20 s), so that the photographer outside knows what is on the screen.
// Usage: kvitor_tour <folder>   (the program directory is the executable's, as in kvitor)
#include "app/mainwindow.h"
#include "app/officeengines.h"
#include "printing/printoperations.h"
#include "ui/qtprompter.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Stop {
    QString name;   // the screenshot's name
    QString action; // the menu action that opens the window; empty: as the program starts
};

const Stop stops[] = {
    {u"main"_s, {}},
    {u"bank"_s, u"mnuBank"_s},
    {u"recipients"_s, u"mnuPP"_s},
    {u"kinds"_s, u"mnuVP"_s},
    {u"pd4nal"_s, u"mnuPd4nal"_s},
    {u"pd4nal-old"_s, u"mnuPd4nalSt"_s},
    {u"about"_s, u"mnuOProg"_s},
};

// Announces the stop and waits, keeping the windows painted, until it is photographed.
void announce(const QDir& folder, const QString& name) {
    const QDeadlineTimer settle(1500);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QFile ready(folder.filePath(name + u".ready"_s));
    if (ready.open(QIODevice::WriteOnly))
        ready.close();
    const QDeadlineTimer wait(20000);
    while (!wait.hasExpired() && !QFile::exists(folder.filePath(name + u".done"_s)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The arguments as Unicode (on Windows argv is in the ANSI code page).
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: kvitor_tour <folder>\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    const ProgramDir dir = ProgramDir::ofApplication();
    MainWindow window(dir);
    QtPrompter prompter(&window);
    OfficeEngines engines;
    OfficePrintHandler printer(engines.engine(), prompter, dir);
    window.show();

    // Set before load(), which may show a message box of its own and wait in it.
    int failures = 0;
    QTimer::singleShot(0, &window, [&] {
        for (const Stop& stop : stops) {
            if (!stop.action.isEmpty()) {
                auto* action = window.findChild<QAction*>(stop.action);
                if (action == nullptr) {
                    std::fprintf(stderr, "no action %s\n", qPrintable(stop.action));
                    ++failures;
                    continue;
                }
                action->trigger();
            }
            announce(folder, stop.name);
        }
        window.close();
    });
    window.load(prompter, printer);
    const int status = QApplication::exec();
    window.deleteChildWindows();
    return failures == 0 ? status : 1;
}
