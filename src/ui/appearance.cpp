/*
 * Gives the application its icon and replaces Qt's own texts with Russian ones. Two translators
 * work as a pair: Qt's qtbase file supplies nearly everything, and a small one in front of it
 * overrides a single button. Both are children of the application, so they live as long as it
 * does.
 */
#include "ui/appearance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt's Russian translation leaves the button "OK" in Latin letters; a Russian user reads
// "ОК". Asked before that translation, this one answers for that one button only.
class ButtonTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Nothing is loaded from a file here, so the base class would call itself empty, and Qt sends
    // no LanguageChange event when an empty translator is installed.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "OK") == 0)
            return u"ОК"_s;
        // A null string means "no translation here", and Qt goes on to the next translator.
        return QString();
    }
};

} // namespace

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/kvitor-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

bool installRussianQtTexts(QCoreApplication& app) {
    const QStringList folders{
        QDir(QCoreApplication::applicationDirPath()).filePath(u"translations"_s),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), u"qtbase"_s, u"_"_s,
                             folder)) {
            QCoreApplication::installTranslator(translator);
            // Qt asks the translator installed last first, so this one must follow the qtbase one.
            QCoreApplication::installTranslator(new ButtonTexts(&app));
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace kvitor
