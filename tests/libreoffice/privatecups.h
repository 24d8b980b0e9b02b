#pragma once

#include "common/result.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace kvitor::test {

// A CUPS server of the test's own: cupsd with every file under one temporary folder,
// listening on a socket there, and a default queue "kvitor-pdf" that writes each job as
// a PDF file into the folder, with the document's text kept; the spool keeps what was sent. Nothing
// under /etc/cups is touched. Give the programs under test environment() and they print there.
class PrivateCups {
public:
    PrivateCups();
    // Stops cupsd and removes the folder.
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Why a private CUPS cannot run on this machine (cupsd, lpadmin, lpstat, pdftotext or
    // the Generic PDF driver missing); empty when it can.
    static QString missingParts();

    // Writes the configuration, starts cupsd, waits for its socket and adds the default queue.
    Status start();

    // The environment with CUPS_SERVER pointing at this server.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    QString socketPath() const;
    // The file the queue writes each job to (each job replaces it).
    QString outputPath() const;

    // Every job this server has been given, finished or not (lpstat -W all -o), one per line.
    QStringList jobs() const;
    // Waits until no job is pending and the queue's output file is there, then gives its
    // text (pdftotext) and removes the file, so that the next job is read on its own.
    Result<QString> takePrintedText(std::chrono::milliseconds timeLimit = std::chrono::seconds(30));
    // As takePrintedText(), but gives the text of the document the program sent for the
    // last job (kept in the spool: the queue's filters may lose a PDF's text).
    Result<QString> takeSentText(std::chrono::milliseconds timeLimit = std::chrono::seconds(30));
    // As takePrintedText(), but moves the printed PDF file to `destination` instead.
    Status takePrintedPdf(const QString& destination,
                          std::chrono::milliseconds timeLimit = std::chrono::seconds(30));

private:
    Status waitForOutput(std::chrono::milliseconds timeLimit) const;
    QString path(const QString& name) const;
    Result<QByteArray> runClient(const QString& program, const QStringList& arguments) const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_cupsd;
};

} // namespace kvitor::test
