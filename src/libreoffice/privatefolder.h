#pragma once

#include "common/result.h"

#include <QDateTime>
#include <QString>

#include <chrono>

namespace kvitor {

// The user's own folder (mode 0700) for what printing leaves on disk: filled copies of the
// templates and the LibreOffice profiles of open previews. Nothing in it is the user's work;
// it is cleaned up at start.
class PrivateFolder {
public:
    // The folder at `path`; nothing is created until a method needs it.
    explicit PrivateFolder(QString path);

    // The user's folder: "kvitor" in the user's cache folder (~/.cache/kvitor on Linux).
    static PrivateFolder ofUser();

    const QString& path() const { return m_path; }
    // Filled copies live here.
    QString filledCopies() const;
    // Profiles of LibreOffice windows started for a preview live here.
    QString profiles() const;

    // Creates the folder and its two subfolders, readable by the user alone; fails with a
    // message when it cannot.
    Status create() const;

    // The one cleanup of the folder, made as the program starts: removes the filled copies
    // (the built-in engine's private folders) and preview profiles last changed more than
    // maxAge before `now`, except those that a running process names on its command line,
    // as a preview's LibreOffice names its copy and profile, however long it has been open.
    // Failures are ignored; what stays is tried again next time.
    void removeStale(const QDateTime& now,
                     std::chrono::seconds maxAge = std::chrono::hours(24)) const;

private:
    QString m_path;
};

} // namespace kvitor
