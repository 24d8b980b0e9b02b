/*
 * Prints, previews and converts documents by running LibreOffice as a separate program. Each
 * operation first finds the executable and checks the input file. Printing and conversion then go
 * through runBounded() with a throwaway profile, and failureOf() turns the outcome into a message
 * for the user. Printing also checks for a default printer, and it tries the warm office, if one
 * is set, before starting a fresh one. A preview differs: it is started detached and not waited
 * for, so its profile has to stay on disk after the call.
 */
#include "libreoffice/libreofficeoutput.h"

#include "common/cancellation.h"
#include "common/fileerror.h"
#include "common/platform.h"
#include "libreoffice/boundedprocess.h"
#include "libreoffice/officemessages.h"
#include "libreoffice/previewprofile.h"
#include "office/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#include <winspool.h>
#endif

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace kvitor {

namespace {

// The upper bound for one lpstat call. The smaller of this and the configured limit applies: a
// limit of 60 seconds gives 15, a limit of 5 gives 5.
constexpr auto printerQueryLimit = std::chrono::seconds(15);

// The name the printing system gives our jobs.
QString currentUserName() {
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    // Looks up the effective user. An unknown user gives an empty name, which matches no line in
    // lastJobOfOurs(), so no job is then taken for ours.
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString();
#endif
}

// A profile of its own keeps the call apart from a LibreOffice the user already has open: with a
// shared profile the new process would hand its request to the running one and exit. LibreOffice
// expects this path as a URL.
QString profileArgument(const QString& folder) {
    return u"-env:UserInstallation="_s + officeUrl(folder);
}

// The call's environment, its temporary files (lu*.tmp) in the call's own profile.
QProcessEnvironment inProfile(QProcessEnvironment environment, const QString& profile) {
    // The environment is a copy, so the settings keep their own TMPDIR. Files left in the profile
    // by a killed LibreOffice disappear together with the temporary folder.
    environment.insert(u"TMPDIR"_s, profile);
    return environment;
}

// LibreOffice ends with code 0 even when it could not load the document; it says so
// in a line that starts with "Error:".
QString reportedError(const QByteArray& output) {
    // Only the first matching line is returned. Trimming drops the carriage return that Windows
    // line ends leave after the split at the newline.
    const QStringList lines = QString::fromLocal8Bit(output).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.trimmed().startsWith(u"Error:"_s)) {
            return line.trimmed();
        }
    }
    return {};
}

// The failure of a headless call that went wrong; nothing when it went right. `goal` says
// what failed, as in "не удалось <goal>".
std::optional<Error> failureOf(const ProcessOutcome& outcome, const QString& goal,
                               const QString& path, std::chrono::milliseconds timeLimit) {
    // The checks go from the most basic failure to the least visible: how the process ended, then
    // its exit code, then its output. A cancelled run has no kind of its own in runBounded() and
    // can arrive here as FailedToStart, Crashed or TimedOut.
    switch (outcome.kind) {
    case ProcessOutcome::Kind::FailedToStart:
        return Error{u"Не удалось запустить LibreOffice (%1), поэтому не удалось %2."_s.arg(
            outcome.startError.text(), goal)};
    case ProcessOutcome::Kind::TimedOut:
        return timedOutMessage(timeLimit, goal);
    case ProcessOutcome::Kind::Crashed:
        return Error{u"LibreOffice завершился аварийно: не удалось %1."_s.arg(goal)};
    case ProcessOutcome::Kind::Finished:
        break;
    }
    // LibreOffice's own last line is in the log (runBounded), never in the message.
    if (outcome.exitCode != 0) {
        return Error{u"LibreOffice завершился с ошибкой (код %1): не удалось %2."_s.arg(
            QString::number(outcome.exitCode), goal)};
    }
    // Reached only with exit code 0, where the text is the only sign of a failed load. The error
    // goes to the log, while the user gets a message about the file.
    if (const QString error = reportedError(outcome.output); !error.isEmpty()) {
        qCWarning(lcOffice).noquote()
            << "LibreOffice did not load" << QDir::toNativeSeparators(path) << ":" << error;
        return cannotOpenMessage(path, goal);
    }
    return std::nullopt;
}

#ifdef Q_OS_WIN
// What the registry's "App Paths" entries of soffice.exe say, the machine's and the user's.
QStringList registeredLibreOffice() {
    QStringList found;
    for (const QString& root : {u"HKEY_LOCAL_MACHINE"_s, u"HKEY_CURRENT_USER"_s}) {
        // In QSettings' native format the name "Default" stands for the key's unnamed default
        // value, which is where App Paths keeps the program's path.
        const QSettings entry(
            root + u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\soffice.exe"_s,
            QSettings::NativeFormat);
        QString path = entry.value(u"Default"_s).toString().trimmed();
        // The path may be stored in quotes, which would make the later file check fail. The size
        // test keeps a lone quote from counting as both the opening and the closing one.
        if (path.size() > 1 && path.startsWith(u'"') && path.endsWith(u'"')) {
            path = path.mid(1, path.size() - 2);
        }
        if (!path.isEmpty()) {
            found.append(path);
        }
    }
    return found;
}

// Whether Windows has a default printer.
bool windowsHasDefaultPrinter() {
    DWORD size = 0;
    // With a null buffer the call can only report the size it needs. "Insufficient buffer"
    // therefore means that a printer name exists, while any other error means there is no default
    // printer to use.
    return GetDefaultPrinterW(nullptr, &size) || GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}
#endif

} // namespace

QString installedLibreOffice(const QStringList& registered,
                             const QProcessEnvironment& environment) {
    // Registered paths come first, in the given order. An entry whose file no longer exists, as
    // after an uninstall, is passed over and the search goes on.
    for (const QString& path : registered) {
        if (QFileInfo(path).isFile()) {
            return QFileInfo(path).absoluteFilePath();
        }
    }
    // The three variables cover 64-bit and 32-bit installations: in a 32-bit process ProgramFiles
    // names the x86 folder, and ProgramW6432 still leads to the 64-bit one.
    for (const QString& variable : {u"ProgramFiles"_s, u"ProgramW6432"_s, u"ProgramFiles(x86)"_s}) {
        const QString folder = environment.value(variable);
        if (folder.isEmpty()) {
            continue;
        }
        const QString path =
            QDir(QDir::fromNativeSeparators(folder)).filePath(u"LibreOffice/program/soffice.exe"_s);
        if (QFileInfo(path).isFile()) {
            return QFileInfo(path).absoluteFilePath();
        }
    }
    return {};
}

LibreOfficeOutput::LibreOfficeOutput()
    : LibreOfficeOutput(Settings{}) {}

LibreOfficeOutput::LibreOfficeOutput(Settings settings)
    : m_settings(std::move(settings)) {
    // Done once here, so every search and every started program below works from the same prepared
    // environment.
    m_settings.environment = officeEnvironment(std::move(m_settings.environment));
}

QString LibreOfficeOutput::missingMessage() {
    return u"Для печати и просмотра бланков нужен LibreOffice, но он не найден. "_s +
           libreOfficeInstallAdvice();
}

QString LibreOfficeOutput::noPrinterMessage(Platform platform) {
    return noDefaultPrinterMessage(platform);
}

QString LibreOfficeOutput::findProgram(const QString& name) const {
    const QStringList path =
        m_settings.environment.value(u"PATH"_s).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // Needed because QStandardPaths::findExecutable() takes an empty list as a request to search
    // this process's own PATH, which would ignore the configured environment.
    if (path.isEmpty()) {
        return {};
    }
    return QStandardPaths::findExecutable(name, path);
}

QString LibreOfficeOutput::findLibreOffice() const {
    for (const QString& name : {u"soffice"_s, u"libreoffice"_s}) {
        if (QString found = findProgram(name); !found.isEmpty()) {
            return found;
        }
    }
#ifdef Q_OS_WIN
    // LibreOffice's installer does not put it on PATH.
    return installedLibreOffice(registeredLibreOffice(), m_settings.environment);
#else
    return {};
#endif
}

Status LibreOfficeOutput::checkDefaultPrinter() const {
#ifdef Q_OS_WIN
    // Windows prints without CUPS: LibreOffice hands the job to the Windows print system.
    if (!windowsHasDefaultPrinter()) {
        return Error{noPrinterMessage()};
    }
    return {};
#else
    // The client tool lpstat stands for CUPS as a whole here: without it the default printer
    // cannot be asked for, and printing stops with advice on what to install.
    const QString lpstat = findProgram(u"lpstat"_s);
    if (lpstat.isEmpty()) {
        return Error{u"Для печати нужна система печати CUPS, но она не найдена. Установите "
                     u"пакеты cups и cups-client и назначьте принтер по умолчанию."_s};
    }
    QProcessEnvironment environment = m_settings.environment;
    // lpstat translates its replies. The C locale keeps them in English, which the search for
    // "system default destination:" below depends on.
    environment.insert(u"LC_ALL"_s, u"C"_s);
    const ProcessOutcome outcome =
        runBounded(lpstat, {u"-d"_s}, environment,
                   std::min<std::chrono::milliseconds>(m_settings.timeLimit, printerQueryLimit));
    // Only a query that did not run to its end counts as no answer. A non-zero exit code goes on
    // to the text check and is reported there as a missing default printer.
    if (outcome.kind != ProcessOutcome::Kind::Finished) {
        return Error{u"Система печати CUPS не ответила на вопрос о принтере по умолчанию. "
                     u"Проверьте, что служба CUPS запущена, и повторите печать."_s};
    }
    if (!outcome.output.contains("system default destination:")) {
        return Error{noPrinterMessage()};
    }
    return {};
#endif
}

// Gives the highest job number of the current user. 0 means the list was read and holds no job of
// this user; nullopt means the list could not be read, so print() can draw no conclusion from it.
std::optional<qint64> LibreOfficeOutput::lastJobOfOurs() const {
    const QString lpstat = findProgram(u"lpstat"_s);
    if (lpstat.isEmpty()) {
        return std::nullopt;
    }
    QProcessEnvironment environment = m_settings.environment;
    environment.insert(u"LC_ALL"_s, u"C"_s);
    // Every job the server knows, done or not: "<queue>-<id> <user> <size> <date>".
    const ProcessOutcome outcome =
        runBounded(lpstat, {u"-W"_s, u"all"_s, u"-o"_s}, environment,
                   std::min<std::chrono::milliseconds>(m_settings.timeLimit, printerQueryLimit));
    if (!outcome.succeeded()) {
        return std::nullopt;
    }
    const QString user = currentUserName();
    qint64 last = 0;
    for (const QByteArray& line : outcome.output.split('\n')) {
        // lpstat pads its columns with blanks, and simplified() reduces each run to one so that
        // the split gives clean fields. An empty line gives one field and is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || QString::fromLocal8Bit(fields.at(1)) != user) {
            continue;
        }
        bool isNumber = false;
        // The number follows the last hyphen because a queue name may contain hyphens itself:
        // "Office-Laser-42" gives 42.
        const qint64 id = fields.at(0).mid(fields.at(0).lastIndexOf('-') + 1).toLongLong(&isNumber);
        if (isNumber) {
            // Taking the maximum makes the result independent of the order in which the jobs are
            // listed.
            last = std::max(last, id);
        }
    }
    return last;
}

Status LibreOfficeOutput::print(const QString& path) {
    const QString office = findLibreOffice();
    if (office.isEmpty()) {
        return Error{missingMessage()};
    }
    const QFileInfo file(path);
    if (!file.isFile()) {
        return Error{u"Не найден файл для печати: %1"_s.arg(QDir::toNativeSeparators(path))};
    }
    // The -p option prints to the default printer, so its absence is reported before LibreOffice
    // is started at all.
    if (Status printer = checkDefaultPrinter(); !printer) {
        return printer;
    }
    // The printer query above can take seconds, so a print given up meanwhile is caught here,
    // before any office gets the document.
    if (Cancellation::currentCancelled()) {
        return Error{WarmOffice::cancelledMessage()};
    }
    if (m_settings.warm) {
        // Any status from the warm office is final, a failure included. Only an empty optional
        // leads on to the fresh LibreOffice below; retrying after a failure could print the form
        // twice.
        if (std::optional<Status> printed =
                m_settings.warm->print(office, m_settings.environment, file.absoluteFilePath())) {
            return std::move(*printed);
        }
    }
    // Lives until print() returns. By then runBounded() has killed the processes of its group, so
    // the folder is removed after its users are gone.
    const QTemporaryDir profile(QDir::temp().filePath(u"kvitor-office-XXXXXX"_s));
    // Read straight after the folder is made, because later calls may overwrite errno.
    const int systemError = errno;
    if (!profile.isValid()) {
        return Error{u"Не удалось создать временную папку для LibreOffice: %1"_s.arg(
            describeFileFailure(
                {.systemError = systemError, .readOnlyVolume = onReadOnlyVolume(QDir::tempPath())})
                .text())};
    }
    // Has to be read before LibreOffice starts, as it is the baseline for the comparison after a
    // failure. With 41 here and 42 afterwards, a job was handed over; with 41 both times, the
    // failure stands.
    const std::optional<qint64> lastBefore = lastJobOfOurs();
    const ProcessOutcome outcome =
        runBounded(office,
                   {profileArgument(profile.path()), u"--headless"_s, u"--norestore"_s, u"-p"_s,
                    officeUrl(file.absoluteFilePath())},
                   inProfile(m_settings.environment, profile.path()), m_settings.timeLimit);
    if (std::optional<Error> failure =
            failureOf(outcome, u"напечатать бланк"_s, path, m_settings.timeLimit)) {
        // An office that failed after handing the job over printed it: telling the user
        // otherwise would have the form printed twice.
        if (outcome.kind != ProcessOutcome::Kind::FailedToStart && lastBefore &&
            !Cancellation::currentCancelled()) {
            // Asked only if LibreOffice really started, the baseline is known and the print was
            // not cancelled; under a cancellation runBounded() would not start lpstat anyway. If
            // this second query fails, the original failure is reported.
            if (const std::optional<qint64> lastAfter = lastJobOfOurs();
                lastAfter && *lastAfter > *lastBefore) {
                qCWarning(lcOffice).noquote()
                    << "LibreOffice failed after handing job" << *lastAfter
                    << "to the printing system; the print counts as done";
                return {};
            }
        }
        return std::move(*failure);
    }
    return {};
}

void LibreOfficeOutput::prewarm() {
    if (!m_settings.warm) {
        return;
    }
    // A missing LibreOffice is passed over silently: the user has not asked for anything yet, and
    // print() gives the message when it matters.
    if (const QString office = findLibreOffice(); !office.isEmpty()) {
        m_settings.warm->prewarm(office, m_settings.environment);
    }
}

// Returns the process id of the detached LibreOffice once it has started. Success says nothing
// about whether the document could be opened, since nobody waits for the window or reads its
// output.
Result<qint64> LibreOfficeOutput::startPreview(const QString& path) {
    const QString office = findLibreOffice();
    if (office.isEmpty()) {
        return Error{missingMessage()};
    }
    const QFileInfo file(path);
    if (!file.isFile()) {
        return Error{u"Не найден файл для просмотра: %1"_s.arg(QDir::toNativeSeparators(path))};
    }
    if (m_settings.environment.value(u"DISPLAY"_s).isEmpty() &&
        m_settings.environment.value(u"WAYLAND_DISPLAY"_s).isEmpty()) {
        return Error{u"Для просмотра бланка нужен графический сеанс, а экран не найден "
                     u"(не заданы DISPLAY и WAYLAND_DISPLAY). Снимите отметку «Просмотр», "
                     u"чтобы напечатать бланк сразу."_s};
    }
    // The private folder must exist before the profile is made inside it.
    if (Status made = m_settings.folder.create(); !made) {
        return Error{made.error()};
    }
    // The window outlives this call, so its profile stays in the private folder until
    // PrivateFolder::removeStale() finds it unused.
    QTemporaryDir profile(QDir(m_settings.folder.profiles()).filePath(u"preview-XXXXXX"_s));
    const int systemError = errno;
    if (!profile.isValid()) {
        return Error{u"Не удалось создать папку для LibreOffice: %1"_s.arg(
            describeFileFailure({.systemError = systemError,
                                 .readOnlyVolume = onReadOnlyVolume(m_settings.folder.profiles())})
                .text())};
    }
    // From here on the folder no longer removes itself, so each failing exit below has to delete
    // it. Left on, automatic removal would take the profile away from the open window when this
    // method returns.
    profile.setAutoRemove(false);
    // Prepared settings: no first-start infobar, no tip of the day, no recovery.
    if (Status prepared = writePreviewProfile(profile.path(), office); !prepared) {
        QDir(profile.path()).removeRecursively();
        return Error{prepared.error()};
    }

    // The last point at which a cancelled preview can be stopped: once started, the process is not
    // tracked here.
    if (Cancellation::currentCancelled()) {
        QDir(profile.path()).removeRecursively();
        return Error{u"Просмотр отменён."_s};
    }
    QProcess process;
    process.setProgram(office);
    process.setArguments({profileArgument(profile.path()), u"--norestore"_s, u"--view"_s,
                          officeUrl(file.absoluteFilePath())});
    process.setProcessEnvironment(m_settings.environment);
    // The window lives on after this call, so its three streams go to the null device and not to
    // those of this program.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qCDebug(lcOffice).noquote() << "starting the preview" << office
                                << process.arguments().join(u' ');
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCWarning(lcOffice).noquote()
            << "the preview" << office << "did not start:" << process.errorString();
        QDir(profile.path()).removeRecursively();
        return Error{u"Не удалось запустить LibreOffice для просмотра (%1)."_s.arg(
            describeProcessError(process.error()).text())};
    }
    return pid;
}

Status LibreOfficeOutput::show(const QString& path) {
    // The process id is dropped here; callers that need it use startPreview().
    const Result<qint64> started = startPreview(path);
    if (!started) {
        return Error{started.error()};
    }
    return {};
}

Result<QString> LibreOfficeOutput::convert(const QString& path, const QString& outDir,
                                           const QString& extension) {
    const QString office = findLibreOffice();
    if (office.isEmpty()) {
        return Error{missingMessage()};
    }
    const QFileInfo file(path);
    if (!file.isFile()) {
        return Error{u"Не найден шаблон: %1"_s.arg(QDir::toNativeSeparators(path))};
    }
    // Completes the phrase "не удалось …" in the messages below, so it has to stay an infinitive
    // phrase.
    const QString goal = u"преобразовать шаблон %1"_s.arg(file.fileName());
    if (!QDir().mkpath(outDir)) {
        return Error{u"Не удалось создать папку %1, поэтому не удалось %2."_s.arg(
            QDir::toNativeSeparators(outDir), goal)};
    }
    // Each input is converted into a folder of its own: LibreOffice names the copy after
    // the input, and two inputs with the same base name would overwrite each other.
    const QTemporaryDir work(QDir(outDir).filePath(u"convert-XXXXXX"_s));
    // The profile goes to the system's temporary folder, while the work folder lies inside outDir,
    // so the finished copy can be renamed into place without crossing to another volume.
    const QTemporaryDir profile(QDir::temp().filePath(u"kvitor-office-XXXXXX"_s));
    if (!work.isValid() || !profile.isValid()) {
        return Error{u"Не удалось создать временную папку, поэтому не удалось %1."_s.arg(goal)};
    }
    const ProcessOutcome outcome = runBounded(
        office,
        {profileArgument(profile.path()), u"--headless"_s, u"--norestore"_s, u"--convert-to"_s,
         extension, u"--outdir"_s, officeUrl(work.path()), officeUrl(file.absoluteFilePath())},
        inProfile(m_settings.environment, profile.path()), m_settings.timeLimit);
    if (std::optional<Error> failure = failureOf(outcome, goal, path, m_settings.timeLimit)) {
        return std::move(*failure);
    }

    // Only the last suffix is cut, the way LibreOffice names its copy: "form.v2.doc" converted to
    // docx is expected as "form.v2.docx". The extension also serves as the file suffix, so it must
    // be given without a dot.
    const QString baseName = file.completeBaseName();
    const QString made = QDir(work.path()).filePath(baseName + u'.' + extension);
    // A clean exit is no proof of a result, so the copy itself is checked. An empty file counts as
    // a failed conversion.
    if (!QFileInfo(made).isFile() || QFileInfo(made).size() == 0) {
        return Error{u"LibreOffice не смог преобразовать шаблон %1 в формат %2: это не "
                     u"документ, который он умеет открывать, или формат не подходит."_s.arg(
                         file.fileName(), extension)};
    }
    // An existing file is kept and the new one gets a number, starting at 2: form.docx, then
    // form-2.docx, then form-3.docx.
    QString target = QDir(outDir).filePath(baseName + u'.' + extension);
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = QDir(outDir).filePath(baseName + u'-' + QString::number(n) + u'.' + extension);
    }
    // The copy has to leave the work folder before this method returns, because the folder is
    // deleted then with all it holds. QFile::rename() does not overwrite, so a target that
    // appeared after the loop gives an error and stays intact.
    if (!QFile::rename(made, target)) {
        return Error{u"Не удалось сохранить преобразованный шаблон в %1."_s.arg(
            QDir::toNativeSeparators(target))};
    }
    return QFileInfo(target).absoluteFilePath();
}

} // namespace kvitor
