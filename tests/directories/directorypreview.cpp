// Shows one directory window inside a workspace, filled with a few sample lines, and
// saves a picture of the screen: directory_preview Form1|Form2|Form3 picture.png
// Run it under a display (xvfb-run) to look at the layout.

#include "directories_ui/directorywindow.h"
#include "tempprogramdir.h"
#include "ui/qtprompter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: directory_preview Form1|Form2|Form3 picture.png\n");
        return 2;
    }
    const QString form = QString::fromLocal8Bit(argv[1]);
    const QString picture = QString::fromLocal8Bit(argv[2]);

    test::TempProgramDir dir;
    dir.writeLines(u"bank.pd4"_s, {u"1;ПАО Сбербанк;044525225;30101810400000000225"_s,
                                   u"2;Банк ВТБ (ПАО);044525187;30101810700000000187"_s});
    dir.writeLines(u"polplat.pd4"_s,
                   {u"1;УФК по г. Москве (ИФНС России № 1 по г. Москве);45286555000;"
                    u"7701107259;40101810800000010041"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество физических лиц;"
                                      u"18210601010031000110"_s});

    DirectoryId id = DirectoryId::Banks;
    if (form == u"Form2"_s)
        id = DirectoryId::Recipients;
    else if (form == u"Form3"_s)
        id = DirectoryId::PaymentTypes;

    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(640, 480);
    main.show();
    QtPrompter prompter(&main);
    QMdiSubWindow* window = createDirectoryWindow(id, dir.dir(), prompter);
    area->addSubWindow(window);
    window->move(3, 22);
    window->show();
    // Choose the first line, as a click would, so that the boxes show it.
    if (auto* list = window->findChild<QListView*>(u"List1"_s))
        Q_EMIT list->clicked(list->model()->index(0, 0));

    QTimer::singleShot(500, &app, [&] {
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        app.exit(shot.save(picture) ? 0 : 1);
    });
    return app.exec();
}
