// The program's icon and Qt's own texts in Russian, seen through real widgets.
#include "ui/appearance.h"
#include "ui/qtprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// A caption as shown: without its mnemonic marker and its shortcut.
QString shown(QString text) {
    // Every ampersand goes, then everything from the first tab on: "&Копировать\tCtrl+C" becomes
    // "Копировать". A text without a tab comes back whole.
    text.remove(u'&');
    return text.section(u'\t', 0, 0);
}

} // namespace

// The dialog tests share one pattern. A zero timer is queued before the blocking prompter call and
// fires inside the dialog's own event loop, where it notes the captions and closes the box. The
// comparisons come after the call returns.
class AppearanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void icon_isDrawnForEachSize();
    void question_answersWithDaAndNet();
    void choose_showsItsTwoButtons_andEscCancels_data();
    void choose_showsItsTwoButtons_andEscCancels();
    void messageAndContextMenu_speakRussian();
};

void AppearanceTest::initTestCase() {
    // Runs once before the other tests, and those that look for Russian captions depend on it. The
    // failure text names the package to install.
    QVERIFY2(installRussianQtTexts(*qApp), "Qt's Russian translation (qt6-translations-l10n)");
}

void AppearanceTest::icon_isDrawnForEachSize() {
    const QIcon icon = programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // The 16-pixel drawing has its own pixels: the stem of the ruble sign is solid green.
    const QImage small = icon.pixmap(QSize(16, 16)).toImage();
    // QIcon::pixmap() may give a smaller picture than asked for, so the size is checked before
    // pixels are read at fixed coordinates.
    QCOMPARE(small.size(), QSize(16, 16));
    QCOMPARE(small.pixelColor(5, 6), QColor(0x17, 0x68, 0x3f));
    QCOMPARE(small.pixelColor(8, 5), QColor(0xfd, 0xfc, 0xf7)); // the bowl is open
}

void AppearanceTest::question_answersWithDaAndNet() {
    QWidget parent;
    parent.show();
    QtPrompter prompter(&parent);
    QStringList buttons;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The button is found by its standard role, not its caption, so a wrong translation shows
        // up in the comparison of captions and the box is still closed.
        QAbstractButton* no = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            buttons.append(shown(button->text()));
            if (box->standardButton(button) == QMessageBox::No)
                no = button;
        }
        // Both branches close the box, because question() returns only after that.
        if (no)
            QTest::mouseClick(no, Qt::LeftButton);
        else
            box->reject();
    });
    const bool yes = prompter.question(u"Удаление"_s, u"Удалить?"_s);
    QVERIFY(!yes);
    // The order of buttons in a message box depends on the platform, so the captions are sorted
    // before they are compared.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"Да"_s, u"Нет"_s}));
}

void AppearanceTest::choose_showsItsTwoButtons_andEscCancels_data() {
    QTest::addColumn<bool>("pressAccept");
    QTest::newRow("Заполнить") << true;
    QTest::newRow("Esc") << false;
}

void AppearanceTest::choose_showsItsTwoButtons_andEscCancels() {
    QFETCH(bool, pressAccept);
    QWidget parent;
    parent.show();
    QtPrompter prompter(&parent);
    QStringList buttons;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        QAbstractButton* accept = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            // The caption is taken raw here, without shown(): the texts passed to choose() must
            // appear exactly as given, with no marker added.
            buttons.append(button->text());
            if (button->text() == u"Заполнить"_s)
                accept = button;
        }
        // If no button bears the accept caption, Esc still ends the dialog, and the first row then
        // fails on the comparison instead of hanging.
        if (pressAccept && accept)
            QTest::mouseClick(accept, Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    const bool accepted =
        prompter.choose(u"Код платежа"_s, u"Заполнить форму?"_s, u"Заполнить"_s, u"Отмена"_s);
    QCOMPARE(accepted, pressAccept);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"Заполнить"_s, u"Отмена"_s}));
}

void AppearanceTest::messageAndContextMenu_speakRussian() {
    QWidget parent;
    parent.show();
    QtPrompter prompter(&parent);
    QString ok;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ok = shown(box->buttons().value(0)->text());
        box->accept();
    });
    prompter.information(u"Квитор"_s, u"Готово"_s);
    QCOMPARE(ok, u"ОК"_s); // in Cyrillic letters, as a Russian user reads it

    QLineEdit box(&parent);
    box.setText(u"7707083893"_s);
    // The caller owns the menu that createStandardContextMenu() returns. Being declared after the
    // line edit, it is destroyed before it.
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList actions;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            actions.append(shown(action->text()));
    }
    for (const QString& english : {u"Undo"_s, u"Cut"_s, u"Copy"_s, u"Paste"_s, u"Select All"_s})
        QVERIFY2(!actions.contains(english), qPrintable(actions.join(u", "_s)));
    // An empty menu would pass the loop above, so one Russian caption must be found as well.
    QVERIFY2(actions.contains(u"Копировать"_s), qPrintable(actions.join(u", "_s)));
}

QTEST_MAIN(AppearanceTest)
#include "appearance_test.moc"
