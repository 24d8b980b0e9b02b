/*
 * Runs a throwaway cupsd inside a temporary folder and reads back what programs print to it.
 * start() lays out the folders and configuration, launches the daemon, waits for its socket and
 * adds the queue; printing and the take functions depend on that having succeeded. Each take
 * function first passes through waitForOutput() and then consumes the single output file, so jobs
 * must be printed and taken one at a time. The command line tools go through runClient(), which
 * points them at the private socket.
 */
#include "privatecups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace kvitor::test {

namespace {

const QString cupsd = u"/usr/sbin/cupsd"_s;
// The same driver named twice: start() gives this model name to lpadmin, while missingParts()
// checks the file below. Change them together.
const QString genericPdfModel = u"lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd"_s;
const QString genericPdfFile = u"/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"_s;
const QString queueName = u"kvitor-pdf"_s;

// A socket path must fit in sockaddr_un; a long TMPDIR would not leave room.
QString folderTemplate() {
    // Worked for an ASCII path: a base of 59 characters, 19 for the folder name with its slash and
    // 10 for "/cups.sock" make 88 bytes, under the 108 that Linux allows.
    const QString base = QDir::tempPath().size() < 60 ? QDir::tempPath() : u"/tmp"_s;
    return base + u"/kvitor-cups-XXXXXX"_s;
}

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    // write() counts bytes, so the comparison uses the UTF-8 size; text.size() would differ for a
    // non-ASCII path. A short write gives false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// cupsd drops its privileges to lp for the filters and backends when it runs as root: the
// folders they write must let lp in. `owner` is the owning user, the group is always lp.
bool handToLp(const QString& path, const char* owner, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    // Without root the ownership stays as it is and only the mode is set.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(owner);
        const group* lp = ::getgrnam("lp");
        if (user == nullptr || lp == nullptr ||
            ::chown(name.constData(), user->pw_uid, lp->gr_gid) != 0) {
            return false;
        }
    }
    // chmod sets the exact mode, whereas the one mkpath() gave depended on the umask.
    return ::chmod(name.constData(), mode) == 0;
}

} // namespace

PrivateCups::PrivateCups()
    : m_dir(folderTemplate()) {}

PrivateCups::~PrivateCups() {
    // m_cupsd is null when start() was not called or failed early. The daemon must be gone before
    // m_dir is destroyed, since it writes into that folder; it gets 8 seconds to end by itself
    // before it is killed.
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning) {
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(8000)) {
            m_cupsd->kill();
            m_cupsd->waitForFinished(3000);
        }
    }
}

QString PrivateCups::missingParts() {
    QStringList missing;
    if (!QFileInfo(cupsd).isExecutable()) {
        missing << cupsd;
    }
    for (const QString& program : {u"lpadmin"_s, u"lpstat"_s, u"pdftotext"_s}) {
        // The second lookup covers users whose PATH lacks /usr/sbin, where lpadmin often lives.
        // runClient() searches the same way, so a program accepted here is found there too.
        if (QStandardPaths::findExecutable(program).isEmpty() &&
            QStandardPaths::findExecutable(program, {u"/usr/sbin"_s}).isEmpty()) {
            missing << program;
        }
    }
    if (!QFileInfo::exists(genericPdfFile)) {
        missing << genericPdfFile;
    }
    return missing.isEmpty() ? QString() : u"not installed: "_s + missing.join(u", "_s);
}

QString PrivateCups::path(const QString& name) const {
    return m_dir.filePath(name);
}

QString PrivateCups::socketPath() const {
    return path(u"cups.sock"_s);
}

QString PrivateCups::outputPath() const {
    return path(u"out/x.pdf"_s);
}

QProcessEnvironment PrivateCups::environment(QProcessEnvironment base) const {
    base.insert(u"CUPS_SERVER"_s, socketPath());
    return base;
}

Result<QByteArray> PrivateCups::runClient(const QString& program,
                                          const QStringList& arguments) const {
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(program, {u"/usr/sbin"_s});
    }
    QProcess process;
    QProcessEnvironment env = environment();
    // Keeps the tools' messages untranslated whatever the locale of the machine.
    env.insert(u"LC_ALL"_s, u"C"_s);
    process.setProcessEnvironment(env);
    process.start(found, arguments);
    // A program that cannot start, runs past 20 seconds, crashes or exits with a nonzero code ends
    // up here. The kill matters for the timeout, so that no running child outlives this call.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(2000);
        return Error{u"%1 %2 failed: %3"_s.arg(
            program, arguments.join(u' '), QString::fromLocal8Bit(process.readAllStandardError()))};
    }
    return process.readAllStandardOutput();
}

Status PrivateCups::start() {
    if (!m_dir.isValid()) {
        return Error{u"no temporary folder: "_s + m_dir.errorString()};
    }
    const auto rwx = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto rx = QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                    QFileDevice::ExeOther;
    // QTemporaryDir makes the folder 0700; lp must reach the output folder inside it.
    if (!QFile::setPermissions(m_dir.path(), rwx | rx)) {
        return Error{u"cannot open up "_s + m_dir.path()};
    }
    for (const QString& sub :
         {u"cache"_s, u"state"_s, u"spool"_s, u"tmp"_s, u"log"_s, u"out"_s, u"ppd"_s, u"ssl"_s}) {
        if (!QDir().mkpath(path(sub))) {
            return Error{u"cannot make "_s + path(sub)};
        }
    }
    // Filters share tmp through the group, and its sticky bit keeps them from deleting each
    // other's files. The out folder belongs to lp itself because the printed file is created
    // there.
    if (!handToLp(path(u"tmp"_s), "root", 01770) || !handToLp(path(u"out"_s), "lp", 0755)) {
        return Error{u"cannot hand the spool folders to lp"_s};
    }

    const bool root = ::geteuid() == 0;
    // One arg() call with all nine values substitutes in a single pass, so a "%1" inside a path is
    // not replaced again.
    QString files = u"ServerRoot %1\nRequestRoot %2\nCacheDir %3\nStateDir %4\nTempDir %5\n"
                    u"AccessLog %6\nErrorLog %7\nPageLog %8\nServerKeychain %9\n"_s.arg(
                        m_dir.path(), path(u"spool"_s), path(u"cache"_s), path(u"state"_s),
                        path(u"tmp"_s), path(u"log/access_log"_s), path(u"log/error_log"_s),
                        path(u"log/page_log"_s), path(u"ssl"_s));
    // cupsd refuses file: devices unless this is set, and the queue added below uses one.
    files += u"FileDevice Yes\n"_s;
    if (root) {
        files += u"User lp\nGroup lp\n"_s;
    }
    // Listening only on the socket avoids a clash with a system CUPS on its port. The preserved
    // history feeds jobs(), and the preserved files are what takeSentText() reads.
    const QString server =
        u"Listen %1\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
        u"LogLevel warn\nMaxJobs 0\nPreserveJobHistory Yes\nPreserveJobFiles Yes\n"
        u"<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"_s.arg(socketPath());
    if (!writeFile(path(u"cups-files.conf"_s), files) ||
        !writeFile(path(u"cupsd.conf"_s), server)) {
        return Error{u"cannot write the cupsd configuration"_s};
    }

    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_cupsd->setStandardOutputFile(QProcess::nullDevice());
    // With -f cupsd stays in the foreground, so m_cupsd remains the daemon itself and the
    // destructor can stop it.
    m_cupsd->start(cupsd,
                   {u"-f"_s, u"-c"_s, path(u"cupsd.conf"_s), u"-s"_s, path(u"cups-files.conf"_s)});
    if (!m_cupsd->waitForStarted(10000)) {
        return Error{u"cupsd did not start: "_s + m_cupsd->errorString()};
    }
    const QDeadlineTimer deadline(std::chrono::seconds(15));
    // The socket file appearing is the sign that clients can connect; lpadmin would fail before
    // that.
    while (!QFileInfo::exists(socketPath())) {
        if (deadline.hasExpired() || m_cupsd->state() == QProcess::NotRunning) {
            QFile log(path(u"log/error_log"_s));
            log.open(QIODevice::ReadOnly);
            return Error{u"cupsd did not open its socket: "_s + QString::fromUtf8(log.readAll())};
        }
        QThread::msleep(20);
    }

    const QString device = u"file://"_s + outputPath();
    // -E has to follow -p: there it enables the queue and lets it accept jobs, while ahead of it
    // the option asks for encryption.
    if (auto added = runClient(u"lpadmin"_s, {u"-h"_s, socketPath(), u"-p"_s, queueName, u"-E"_s,
                                              u"-v"_s, device, u"-m"_s, genericPdfModel});
        !added) {
        return Error{added.error()};
    }
    if (auto chosen = runClient(u"lpadmin"_s, {u"-h"_s, socketPath(), u"-d"_s, queueName});
        !chosen) {
        return Error{chosen.error()};
    }
    return {};
}

QStringList PrivateCups::jobs() const {
    // A failed lpstat gives an empty list, just as having no jobs does.
    const Result<QByteArray> listed = runClient(u"lpstat"_s, {u"-W"_s, u"all"_s, u"-o"_s});
    if (!listed) {
        return {};
    }
    return QString::fromUtf8(*listed).split(u'\n', Qt::SkipEmptyParts);
}

Status PrivateCups::waitForOutput(std::chrono::milliseconds timeLimit) const {
    const QDeadlineTimer deadline(timeLimit);
    for (;;) {
        // An empty queue alone could mean the job has not arrived yet, and a file alone could be
        // half written, so both are required. A failed lpstat counts as not ready and is retried.
        // The deadline is checked after the test, so even a zero limit tests once.
        const Result<QByteArray> pending = runClient(u"lpstat"_s, {u"-o"_s});
        if (pending && pending->trimmed().isEmpty() && QFileInfo(outputPath()).size() > 0) {
            return {};
        }
        if (deadline.hasExpired()) {
            return Error{u"no printed output within the time limit; jobs: "_s +
                         jobs().join(u"; "_s)};
        }
        QThread::msleep(50);
    }
}

Result<QString> PrivateCups::takePrintedText(std::chrono::milliseconds timeLimit) {
    if (const Status printed = waitForOutput(timeLimit); !printed) {
        return Error{printed.error()};
    }
    const Result<QByteArray> text = runClient(u"pdftotext"_s, {outputPath(), u"-"_s});
    // Removed even when pdftotext failed; a leftover file would satisfy the next waitForOutput()
    // before its job had printed.
    QFile::remove(outputPath());
    if (!text) {
        return Error{text.error()};
    }
    return QString::fromUtf8(*text);
}

Result<QString> PrivateCups::takeSentText(std::chrono::milliseconds timeLimit) {
    if (const Status printed = waitForOutput(timeLimit); !printed) {
        return Error{printed.error()};
    }
    // The printed file served only as the signal that the job was done.
    QFile::remove(outputPath());
    // The spool keeps each job's document as d<job>-<n>; the newest is the last job's.
    const QFileInfoList sent =
        QDir(path(u"spool"_s)).entryInfoList({u"d*-*"_s}, QDir::Files, QDir::Time);
    if (sent.isEmpty()) {
        return Error{u"no job document in "_s + path(u"spool"_s)};
    }
    const Result<QByteArray> text =
        runClient(u"pdftotext"_s, {sent.first().absoluteFilePath(), u"-"_s});
    for (const QFileInfo& document : sent) {
        QFile::remove(document.absoluteFilePath());
    }
    if (!text) {
        return Error{text.error()};
    }
    return QString::fromUtf8(*text);
}

Status PrivateCups::takePrintedPdf(const QString& destination,
                                   std::chrono::milliseconds timeLimit) {
    if (const Status printed = waitForOutput(timeLimit); !printed) {
        return printed;
    }
    // Neither rename() nor copy() overwrites an existing file.
    QFile::remove(destination);
    if (!QFile::rename(outputPath(), destination) && !QFile::copy(outputPath(), destination)) {
        return Error{u"could not move the printed PDF to "_s + destination};
    }
    // Needed after a copy, which leaves the source behind; after a rename there is nothing left to
    // remove.
    QFile::remove(outputPath());
    return {};
}

} // namespace kvitor::test
