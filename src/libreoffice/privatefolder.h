#pragma once

#include "common/result.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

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

    // The one cleanup of the folder, made as the program starts. The filled copies of a run
    // that has ended (its RunFolder no longer held: it ended or crashed) go at once, and
    // the folder with them; a running copy's stay, however old. Loose filled copies (of
    // older versions) and preview profiles go once last changed more than maxAge before
    // `now`. Spared always: what a running process names on its command line, as a
    // preview's LibreOffice names its copy and profile, however long it has been open.
    // Failures are ignored; what stays is tried again next time.
    void removeStale(const QDateTime& now,
                     std::chrono::seconds maxAge = std::chrono::hours(24)) const;

private:
    QString m_path;
};

// The filled copies' folder of one run of the program: "run-<pid>-<time>" under the
// private folder's filledCopies(), with a lock file in it held while the object lives, so
// that the next start tells an ended run's copies from a running copy's. Made at once
// (with the private folder); where that fails, path() is filledCopies() itself and the
// failure shows up at print time. Its end removes the folder when it is empty.
class RunFolder {
public:
    explicit RunFolder(const PrivateFolder& folder);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const QString& path() const { return m_path; }

    // The lock file's name in every run folder.
    static QString lockName();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kvitor
