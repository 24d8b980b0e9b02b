/*
 * Builds the texts, file URLs and process environment that go with running LibreOffice. The
 * functions share no state. Outside Windows, officeEnvironment() finds the locale name that
 * governs character types, has isUtf8Locale() try it against the installed locales, and rewrites
 * variables only when that check fails.
 */
#include "libreoffice/officemessages.h"

#include <QDir>
#include <QUrl>

#ifndef Q_OS_WIN
#include <langinfo.h>
#include <locale.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

// Both values go into one arg() call, so a "%2" inside the file name stays as it is and is not
// replaced by the goal.
Error cannotOpenMessage(const QString& path, const QString& goal) {
    return Error{
        u"LibreOffice не смог открыть файл %1, поэтому не удалось %2: файл повреждён, "
        u"пуст, не читается или это не документ, который LibreOffice умеет открывать."_s.arg(
            QDir::toNativeSeparators(path), goal)};
}

// The cast drops fractions: a limit of 1500 ms is shown as 1, and one below 1000 ms as 0.
Error timedOutMessage(std::chrono::milliseconds limit, const QString& goal) {
    return Error{u"LibreOffice не закончил работу за %1 с и был остановлен: не удалось %2. "
                 u"Повторите попытку; если так будет снова, проверьте LibreOffice, "
                 u"открыв документ в нём самом."_s
                     .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count())
                     .arg(goal)};
}

QString officeUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

#ifndef Q_OS_WIN
namespace {

bool isUtf8Locale(const QString& name) {
    if (name.isEmpty())
        return false; // the C locale: ASCII
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, name.toLocal8Bit().constData(), nullptr);
    if (locale == nullptr)
        return false; // not installed: the C locale
    // The codeset string belongs to the locale object, so it is compared before that object is
    // freed.
    const bool utf8 = qstrcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    ::freelocale(locale);
    return utf8;
}

} // namespace

QProcessEnvironment officeEnvironment(QProcessEnvironment environment) {
    // The first non-empty variable wins, in the order in which the C library resolves them; an
    // empty one counts as unset.
    QString characterType = environment.value(u"LC_ALL"_s);
    if (characterType.isEmpty())
        characterType = environment.value(u"LC_CTYPE"_s);
    if (characterType.isEmpty())
        characterType = environment.value(u"LANG"_s);
    if (isUtf8Locale(characterType))
        return environment;
    // With LC_ALL=ru_RU.UTF-8 not installed, the result is LANG=ru_RU.UTF-8 and LC_CTYPE=C.UTF-8.
    // The old LANG is overwritten, and variables such as LC_TIME that LC_ALL had masked take
    // effect again.
    if (const QString all = environment.value(u"LC_ALL"_s); !all.isEmpty()) {
        environment.remove(u"LC_ALL"_s);
        environment.insert(u"LANG"_s, all);
    }
    environment.insert(u"LC_CTYPE"_s, u"C.UTF-8"_s);
    return environment;
}
#else
QProcessEnvironment officeEnvironment(QProcessEnvironment environment) {
    return environment;
}
#endif

} // namespace kvitor
