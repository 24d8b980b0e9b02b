#include "app/display.h"
#include "app/instancelock.h"
#include "app_ui/mainwindow.h"
#include "app_ui/programend.h"
#include "office_engines/officeengines.h"
#include "printing/printoperations.h"
#include "printing/printrunner.h"
#include "printing/relayprompter.h"
#include "ui/appearance.h"
#include "ui/qtprompter.h"

#include <QApplication>

#include <cstdio>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ends a start that must not go on, having touched no file: the message goes to the
// standard error as well; where nobody can see a window (the offscreen and minimal
// platforms) it goes there only, so that the copy ends instead of waiting for a click on
// a box no one sees. A second copy on the same program directory is no fault: it is told
// as information, after bringing the first one's window to the front.
int refuseStart(const QString& message, bool isError) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen"_s && platform != u"minimal"_s) {
        QtPrompter prompter;
        if (isError)
            prompter.error(u"Ошибка!"_s, message);
        else
            prompter.information(u"Квитор"_s, message);
    }
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // Without a display Qt would abort with a screenful of its own; one line says it.
    if (!displayAvailable(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", noDisplayMessage().toLocal8Bit().constData());
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Kvitor"_s);
    QApplication::setApplicationName(u"Kvitor"_s);
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(u"ru.kvitor.Kvitor"_s); // the menu entry installed beside
    installRussianQtTexts(app); // without it Qt's own texts stay English

    const ProgramDir dir = ProgramDir::ofApplication();
    // One copy per program directory, settled before any of its files is read.
    InstanceLock lock(dir);
    RaiseChannel channel(dir);
    switch (lock.acquire()) {
    case InstanceLock::Outcome::HeldByAnother:
        channel.requestRaise();
        return refuseStart(InstanceLock::alreadyRunningMessage(dir), false);
    case InstanceLock::Outcome::Unusable:
        return refuseStart(lock.problem(), true);
    case InstanceLock::Outcome::Acquired:
        channel.listen();
        break;
    case InstanceLock::Outcome::Unavailable:
        // A folder that allows no lock file (read-only, no rights): the program runs
        // without it; every write still checks that its file is as the window read it.
        break;
    }

    MainWindow window(dir);
    QObject::connect(&channel, &RaiseChannel::raiseRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    QtPrompter prompter(&window);
    OfficeEngines engines;
    // Prints run on a worker thread of their own; their messages come back to this one.
    RelayPrompter printPrompter(prompter);
    OfficePrintHandler officePrinter(engines.engine(), printPrompter, dir);
    PrintRunner printer(officePrinter, printPrompter, &OfficeEngines::prepareThread);
    // The main window comes up first, so that a message about a missing data file stands
    // in front of it rather than alone on the screen.
    window.show();
    // Loading opens the tax form window; LibreOffice starts warming up meanwhile.
    engines.prewarm();
    window.load(prompter, printer, &printer);
    const int status = QApplication::exec();
    // The children go before the prompter and the print handler they refer to; then the
    // runner gives up a print still running and waits for it, unless it is blocked for good.
    window.deleteChildWindows();
    return endPrinting(printer, lock, status);
}
