#include "app/display.h"
#include "app/mainwindow.h"
#include "app/officeengines.h"
#include "printing/printoperations.h"
#include "ui/qtprompter.h"

#include <QApplication>

#include <cstdio>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[]) {
    // Without a display Qt would abort with a screenful of its own; one line says it.
    if (!displayAvailable(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", noDisplayMessage().toLocal8Bit().constData());
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Kvitor"_s);
    QApplication::setApplicationName(u"Kvitor"_s);

    const ProgramDir dir = ProgramDir::ofApplication();
    MainWindow window(dir);
    QtPrompter prompter(&window);
    OfficeEngines::removeStaleCopies();
    OfficeEngines engines;
    OfficePrintHandler printer(engines.engine(), prompter, dir);
    // The main window comes up first, so that a message about a missing data file stands
    // in front of it rather than alone on the screen.
    window.show();
    // Loading opens the tax form window; LibreOffice starts warming up meanwhile.
    engines.prewarm();
    window.load(prompter, printer);
    const int status = QApplication::exec();
    // The children go before the prompter and the print handler they refer to.
    window.deleteChildWindows();
    return status;
}
