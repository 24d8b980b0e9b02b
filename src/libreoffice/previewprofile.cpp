/*
 * Seeds a LibreOffice profile with an XML file of settings. writePreviewProfile() gathers group,
 * name and value triples, adds the installed version if libreOfficeVersion() can read it, has
 * item() turn each triple into one element, and commits the finished text in a single step.
 * Nothing is kept between calls apart from the compiled version pattern.
 */
#include "libreoffice/previewprofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

struct Setting {
    QString path; // the group, "/org.openoffice.Office.Common/Misc"
    QString name;
    QString value;
};

// Only the value is escaped. The group and the name go into attributes as they stand, so they must
// hold no quotes, ampersands or angle brackets.
QString item(const Setting& setting) {
    return uR"(<item oor:path="%1"><prop oor:name="%2" oor:op="fuse"><value>%3</value></prop></item>)"_s
        .arg(setting.path, setting.name, setting.value.toHtmlEscaped());
}

} // namespace

QString libreOfficeVersion(const QString& officePath) {
    // Links are resolved first, because the registry is found relative to the real program folder:
    // /usr/bin/soffice may point to /usr/lib/libreoffice/program/soffice, which leads to
    // /usr/lib/libreoffice/share/registry/main.xcd.
    const QDir program = QFileInfo(QFileInfo(officePath).canonicalFilePath()).absoluteDir();
    QFile schema(program.filePath(u"../share/registry/main.xcd"_s));
    if (!schema.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The value itself stands in the data part: <prop oor:name="ooSetupVersion"><value>7.4
    static const QRegularExpression version(
        uR"(<prop oor:name="ooSetupVersion">\s*<value>([0-9]+\.[0-9]+)</value>)"_s);
    // The closing tag must follow the second number directly, so "7.4" is captured while "7.4.1"
    // gives no match and an empty result.
    const QRegularExpressionMatch match = version.match(QString::fromUtf8(schema.readAll()));
    return match.hasMatch() ? match.captured(1) : QString();
}

Status writePreviewProfile(const QString& profile, const QString& officePath,
                           const QDateTime& now) {
    // Seconds since the epoch do not depend on the time zone of `now`: one day after the epoch is
    // "86400".
    const QString seconds = QString::number(now.toSecsSinceEpoch());
    QList<Setting> settings = {
        {u"/org.openoffice.Setup/Office"_s, u"ooSetupInstCompleted"_s, u"true"_s},
        {u"/org.openoffice.Setup/Product"_s, u"LastTimeGetInvolvedShown"_s, seconds},
        {u"/org.openoffice.Setup/Product"_s, u"LastTimeDonateShown"_s, seconds},
        {u"/org.openoffice.Office.Common/Misc"_s, u"FirstRun"_s, u"false"_s},
        {u"/org.openoffice.Office.Common/Misc"_s, u"ShowTipOfTheDay"_s, u"false"_s},
        {u"/org.openoffice.Office.Common/Misc"_s, u"CrashReport"_s, u"false"_s},
        {u"/org.openoffice.Office.Common/Save/Document"_s, u"WarnAlienFormat"_s, u"false"_s},
        {u"/org.openoffice.Office.Recovery/RecoveryInfo"_s, u"Enabled"_s, u"false"_s},
        {u"/org.openoffice.Office.Recovery/RecoveryInfo"_s, u"Crashed"_s, u"false"_s},
        {u"/org.openoffice.Office.Recovery/AutoSave"_s, u"Enabled"_s, u"false"_s},
    };
    // An unreadable version is no failure: this one entry is left out and the others are still
    // written.
    if (const QString version = libreOfficeVersion(officePath); !version.isEmpty()) {
        settings.append({u"/org.openoffice.Setup/Product"_s, u"ooSetupLastVersion"_s, version});
    }

    QString text = uR"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
)"_s;
    for (const Setting& setting : settings) {
        text += item(setting) + u'\n';
    }
    text += u"</oor:items>\n"_s;

    const QString user = QDir(profile).filePath(u"user"_s);
    // This only names the target; nothing is opened yet, so the folder may still be missing here.
    QSaveFile file(QDir(user).filePath(u"registrymodifications.xcu"_s));
    // The order matters: the folder must exist before open() can create the temporary file in it.
    // QSaveFile puts the text under the final name only in commit(), so a failure at an earlier
    // step leaves a previous settings file untouched.
    if (!QDir().mkpath(user) || !file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 ||
        !file.commit()) {
        return Error{
            u"Не удалось подготовить настройки LibreOffice для просмотра в папке %1."_s.arg(
                QDir::toNativeSeparators(profile))};
    }
    return {};
}

} // namespace kvitor
