#pragma once

#include "common/result.h"

#include <QDateTime>
#include <QString>

namespace kvitor {

// The settings of a preview window's fresh LibreOffice profile, written before the window
// starts, so that it opens like a long-used office: no welcome or "what's new" infobar, no
// tip of the day, no offer to recover documents, no crash report, no question about
// keeping the Word format on saving a copy. The read-only infobar with "Edit Document"
// stays: it is how the user edits the copy.
//
// The settings go to <profile>/user/registrymodifications.xcu, LibreOffice's own file of
// changed settings. The installed version, read from the office's main.xcd beside
// `officePath`, marks the "what's new" infobar as seen; `now` marks the periodic
// "get involved" and donation infobars as just shown.
Status writePreviewProfile(const QString& profile, const QString& officePath,
                           const QDateTime& now = QDateTime::currentDateTimeUtc());

// The version ("7.4") of the LibreOffice whose `soffice` is at officePath; empty when it
// cannot be read.
QString libreOfficeVersion(const QString& officePath);

} // namespace kvitor
