/*
 * Fills office templates in memory and passes the finished copies to a document output. Opening
 * reads the template's bytes, converts an old binary file if need be, and loads the package as a
 * document or a workbook; later calls edit that object, and printing or releasing saves it into
 * the application's private folder. Flags for printed and shown copies decide whether that folder
 * goes when the application ends or is left to the log shared with the engine. Calls are checked
 * in order: the application must still be running, then a file of the right kind must be open.
 */
#include "ooxml/ooxmlengine.h"

#include "common/fileerror.h"
#include "office/logging.h"
#include "ooxml/package.h"
#include "ooxml/templatefile.h"
#include "ooxml/worddocument.h"
#include "ooxml/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

// Taken from the package's default limits, so that reading the file and unpacking it share one
// figure.
constexpr qint64 maxTemplateBytes = ooxml::PackageLimits{}.maxArchiveBytes;
const QString privatePrefix = u"kvitor-"_s;

QString notRunningMessage() {
    return u"Приложение уже завершено."_s;
}

// Creates a private folder under `workDir`, readable by the user alone.
Result<QString> makePrivateDir(const QString& workDir) {
    // mkpath() also succeeds when the folder exists already, so only a real failure ends here.
    if (!QDir().mkpath(workDir))
        return Error{
            u"Не удалось создать рабочую папку «%1»."_s.arg(QDir::toNativeSeparators(workDir))};
    QTemporaryDir dir(QDir(workDir).filePath(privatePrefix + u"XXXXXX"_s));
    // Taken straight after the constructor, before another call can overwrite errno.
    const int systemError = errno;
    if (!dir.isValid())
        return Error{u"Не удалось создать временную папку в «%1»: %2."_s.arg(
            QDir::toNativeSeparators(workDir),
            describeFileFailure(
                {.systemError = systemError, .readOnlyVolume = onReadOnlyVolume(workDir)})
                .text())};
    // The folder must outlive this local object. From here on its removal is up to end() or the
    // log's destructor.
    dir.setAutoRemove(false);
    return dir.path();
}

// Reads a template into a package: an OOXML file as it is, an old binary one after
// converting it into `privateDir`. `extension` ("docx", "xlsx") is the content expected
// and the kind of copy a conversion makes.
Result<ooxml::Package> readTemplate(const QString& path, const QString& privateDir,
                                    const QString& extension, DocumentOutput& output) {
    const QString shown = QDir::toNativeSeparators(path);
    // Completes a reason, which is a sentence fragment, into the message for the user and logs it.
    // Errors coming from readBytes() have been through this already and are passed on as they are.
    auto failure = [&](const Reason& reason) {
        qCWarning(lcOffice).noquote() << "template" << shown << "refused:" << reason.text();
        return Error{u"Не удалось открыть шаблон «%1»: %2."_s.arg(shown, reason.text())};
    };

    auto readBytes = [&](const QString& file) -> Result<QByteArray> {
        Reasoned<QByteArray> read = ooxml::readRegularFile(file, maxTemplateBytes);
        if (!read)
            return failure(read.error());
        return std::move(read).value();
    };

    Result<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return Error{bytes.error()};
    // The content decides, not the file's extension: an old binary file named .docx is converted
    // too.
    if (ooxml::looksLikeCompoundFile(bytes.value())) {
        Result<QString> converted = output.convert(path, privateDir, extension);
        if (!converted)
            return failure(
                Reason(u"не удалось преобразовать старый формат (%1)"_s.arg(converted.error())));
        // From here the converted copy's bytes stand in for the template's, while messages still
        // name the template the user chose.
        bytes = readBytes(converted.value());
        if (!bytes)
            return Error{bytes.error()};
        if (!ooxml::looksLikeZip(bytes.value()))
            return failure(Reason(
                u"преобразованная копия не является документом %1"_s.arg(extension.toUpper())));
    }
    // Comes before the ZIP check, which an empty file would also fail, with a less helpful
    // message.
    if (bytes->isEmpty())
        return failure(Reason(u"файл пуст"_s));
    if (!ooxml::looksLikeZip(bytes.value()))
        return failure(
            Reason(u"это не документ %1 и не документ старого формата"_s.arg(extension.toUpper())));
    Reasoned<ooxml::Package> package = ooxml::Package::fromBytes(bytes.value());
    if (!package)
        return failure(package.error());
    return std::move(package).value();
}

QString copyNameFor(const QString& templatePath, const QString& extension) {
    // Cuts the last extension only: "act.v2.doc" with "docx" gives "act.v2.docx". A name such as
    // ".doc" leaves nothing before the dot and becomes "document.docx".
    QString base = QFileInfo(templatePath).completeBaseName();
    if (base.isEmpty())
        base = u"document"_s;
    return base + u'.' + extension;
}

// The failure of a template whose parts turned out damaged only while it was being filled.
Error damagedTemplate(const QString& reason) {
    return Error{u"Шаблон повреждён: %1."_s.arg(reason)};
}

// The failure of a template that was read but could not be taken as a document.
Error unreadableTemplate(const QString& path, const QString& reason) {
    qCWarning(lcOffice).noquote() << "template" << QDir::toNativeSeparators(path)
                                  << "refused:" << reason;
    return Error{
        u"Не удалось открыть шаблон «%1»: %2."_s.arg(QDir::toNativeSeparators(path), reason)};
}

} // namespace

// `output` is held by reference and must outlive the application. `log` may be null; then no one
// but end() removes the private folder.
OoxmlApplication::OoxmlApplication(Kind kind, DocumentOutput& output, QString workDir,
                                   std::shared_ptr<FilledCopyLog> log)
    : m_kind(kind)
    , m_output(output)
    , m_workDir(std::move(workDir))
    , m_log(std::move(log)) {}

// Defined here, where WordDocument and Workbook are complete types, as the unique_ptr members need
// to delete them. It does not call end(): a folder still present is left to the log.
OoxmlApplication::~OoxmlApplication() = default;

Status OoxmlApplication::ensureRunning() const {
    if (m_quit)
        return Error{notRunningMessage()};
    return {};
}

// The running check comes first, so after quit() the caller hears that the application has ended,
// not that no file is open.
Status OoxmlApplication::ensureOpen(Kind kind) const {
    if (Status running = ensureRunning(); !running)
        return running;
    if (kind == Kind::WordProcessor && !m_document)
        return Error{u"Документ не открыт."_s};
    if (kind == Kind::Spreadsheet && !m_workbook)
        return Error{u"Книга не открыта."_s};
    return {};
}

// The members holding the file are set only once loading succeeds, so a failed open leaves no file
// open and may be tried again.
Status OoxmlApplication::open(Kind kind, const QString& path) {
    if (Status running = ensureRunning(); !running)
        return running;
    const bool word = kind == Kind::WordProcessor;
    if (kind != m_kind)
        return Error{word ? u"Электронная таблица не открывает документы."_s
                          : u"Текстовый процессор не открывает книги."_s};
    if (fileOpen())
        return Error{word ? u"Документ уже открыт."_s : u"Книга уже открыта."_s};
    // Made at the first open and kept across closing, so a second file opened by the same
    // application uses the same folder.
    if (m_privateDir.isEmpty()) {
        Result<QString> dir = makePrivateDir(m_workDir);
        if (!dir)
            return Error{dir.error()};
        m_privateDir = dir.value();
        // Logged before the template is read, so the folder is still cleaned up if a later step
        // fails and the application is just destroyed.
        if (m_log)
            m_log->privateDirs.append(m_privateDir);
    }
    const QString extension = word ? u"docx"_s : u"xlsx"_s;
    Result<ooxml::Package> package = readTemplate(path, m_privateDir, extension, m_output);
    if (!package)
        return Error{package.error()};
    m_copyName = copyNameFor(path, extension);
    if (word) {
        Result<std::unique_ptr<ooxml::WordDocument>> document =
            ooxml::WordDocument::load(std::move(package).value());
        if (!document)
            return unreadableTemplate(path, document.error());
        m_document = std::move(document).value();
    } else {
        Result<std::unique_ptr<ooxml::Workbook>> workbook =
            ooxml::Workbook::load(std::move(package).value());
        if (!workbook)
            return unreadableTemplate(path, workbook.error());
        m_workbook = std::move(workbook).value();
    }
    return {};
}

Status OoxmlApplication::openDocument(const QString& path) {
    return open(Kind::WordProcessor, path);
}

Status OoxmlApplication::openWorkbook(const QString& path) {
    return open(Kind::Spreadsheet, path);
}

// Only remembers the wish; nothing is shown until release().
Status OoxmlApplication::setVisible(bool visible) {
    if (Status running = ensureRunning(); !running)
        return running;
    m_visible = visible;
    return {};
}

Status OoxmlApplication::setCellText(int table, int row, int column, const QString& text) {
    if (Status open = ensureOpen(Kind::WordProcessor); !open)
        return open;
    return m_document->setCellText(table, row, column, text);
}

Status OoxmlApplication::activateWorksheet(const QString& name) {
    if (Status open = ensureOpen(Kind::Spreadsheet); !open)
        return open;
    return m_workbook->activate(name);
}

Result<QString> OoxmlApplication::range(const QString& address) {
    if (Status open = ensureOpen(Kind::Spreadsheet); !open)
        return Error{open.error()};
    return m_workbook->cellText(address);
}

Status OoxmlApplication::setRange(const QString& address, const QString& text) {
    if (Status open = ensureOpen(Kind::Spreadsheet); !open)
        return open;
    return m_workbook->setCellText(address, text);
}

Result<PictureOutcome> OoxmlApplication::insertPicture(const QString& mark,
                                                       const Picture& picture) {
    // Both interfaces share this method, so the application's own kind says which file must be
    // open. After the check exactly one of the two pointers is set, which the choice below relies
    // on.
    if (Status open = ensureOpen(m_kind); !open)
        return Error{open.error()};
    Result<PictureOutcome> placed = m_document ? m_document->insertPicture(mark, picture)
                                               : m_workbook->insertPicture(mark, picture);
    if (!placed)
        return damagedTemplate(placed.error());
    return placed;
}

// Needs an open file, which implies a private folder, since open() makes the folder before it
// loads anything. Each call writes to the same path; `forPrinting` matters to a workbook only.
Result<QString> OoxmlApplication::writeFilledCopy(bool forPrinting) {
    const QString path = QDir(m_privateDir).filePath(m_copyName);
    const Status written =
        m_document ? m_document->save(path) : m_workbook->save(path, forPrinting);
    if (!written)
        return Error{written.error()};
    return path;
}

Status OoxmlApplication::printOut() {
    if (Status open = ensureOpen(m_kind); !open)
        return open;
    Result<QString> copy = writeFilledCopy(true);
    if (!copy)
        return Error{copy.error()};
    Status printed = m_output.print(copy.value());
    // Set only on success and never reset: from then on end() leaves the folder in place, and the
    // log's destructor removes it.
    if (printed)
        m_printed = true;
    return printed;
}

// At most one of the two is set, as open() refuses a second file. The folder and the copy's name
// stay.
void OoxmlApplication::closeFile() {
    m_document.reset();
    m_workbook.reset();
}

Status OoxmlApplication::closeDocument() {
    if (Status open = ensureOpen(Kind::WordProcessor); !open)
        return open;
    closeFile();
    return {};
}

Status OoxmlApplication::closeWorkbook() {
    if (Status open = ensureOpen(Kind::Spreadsheet); !open)
        return open;
    closeFile();
    return {};
}

// Drops the filled file without writing or showing it. A second call fails, whereas release() may
// follow and then does nothing.
Status OoxmlApplication::quit() {
    if (Status running = ensureRunning(); !running)
        return running;
    closeFile();
    end();
    return {};
}

Status OoxmlApplication::release() {
    Status result;
    if (!m_quit && m_visible && fileOpen()) {
        Result<QString> copy = writeFilledCopy(false);
        // When writing or showing fails, m_shown stays false, so end() below removes the folder
        // unless a copy was printed earlier.
        result = copy ? m_output.show(copy.value()) : Status(Error{copy.error()});
        // The copy's folder stays while the user looks at it.
        if (result) {
            m_shown = true;
            if (m_log)
                m_log->keptDirs.append(m_privateDir);
        }
    }
    // Must follow the writing above, which saves from the open document or workbook.
    closeFile();
    end();
    return result;
}

// May run twice, as when release() follows quit(): the path cleared at the end, or a flag still
// set, makes the second run return early.
void OoxmlApplication::end() {
    m_quit = true;
    if (m_privateDir.isEmpty() || m_printed || m_shown)
        return;
    QDir(m_privateDir).removeRecursively();
    if (m_log)
        m_log->privateDirs.removeAll(m_privateDir);
    m_privateDir.clear();
}

// Runs when the engine and its last application have let go of the log. Folders of printed copies
// are removed here, those of shown ones are skipped.
FilledCopyLog::~FilledCopyLog() {
    for (const QString& dir : std::as_const(privateDirs)) {
        if (!keptDirs.contains(dir))
            QDir(dir).removeRecursively();
    }
}

OoxmlEngine::OoxmlEngine(DocumentOutput& output, QString workDir)
    : m_output(output)
    , m_workDir(std::move(workDir))
    , m_log(std::make_shared<FilledCopyLog>()) {}

// Each application gets the same log, so its folder is known to the engine even after the
// application is gone. The private folder itself is not made until a file is opened.
Result<std::unique_ptr<WordProcessor>> OoxmlEngine::createWordProcessor() {
    return std::unique_ptr<WordProcessor>(std::make_unique<OoxmlApplication>(
        OoxmlApplication::Kind::WordProcessor, m_output, m_workDir, m_log));
}

Result<std::unique_ptr<Spreadsheet>> OoxmlEngine::createSpreadsheet() {
    return std::unique_ptr<Spreadsheet>(std::make_unique<OoxmlApplication>(
        OoxmlApplication::Kind::Spreadsheet, m_output, m_workDir, m_log));
}

// Reads without a private folder, a conversion or a message: whatever goes wrong gives nullopt. An
// empty `rows` on a readable template gives an empty result instead, so the two can be told apart.
std::optional<TemplateRows> OoxmlEngine::readWordTemplateRows(const QString& path,
                                                              const QList<int>& rows) {
    const Reasoned<QByteArray> bytes = ooxml::readRegularFile(path, maxTemplateBytes);
    if (!bytes || !ooxml::looksLikeZip(bytes.value()))
        return std::nullopt;
    Reasoned<ooxml::Package> package = ooxml::Package::fromBytes(bytes.value());
    if (!package)
        return std::nullopt;
    Result<std::unique_ptr<ooxml::WordDocument>> document =
        ooxml::WordDocument::load(std::move(package).value());
    if (!document)
        return std::nullopt;
    TemplateRows read;
    // Cells come from table 1 alone, keyed by the row number asked for; a number listed twice is
    // read twice into the same entry.
    for (const int row : rows)
        read[row] = document.value()->rowCells(1, row);
    return read;
}

} // namespace kvitor
