#pragma once

#include "printing/documentoutput.h"
#include "printing/office.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kvitor {

namespace ooxml {
class Package;
class WordDocument;
class Workbook;
} // namespace ooxml

// Where the filled copies of one engine went; shared by the engine and its applications.
// When the last of them goes, it removes the private folders, except those whose copy is
// being shown to the user.
struct FilledCopyLog {
    FilledCopyLog() = default;
    FilledCopyLog(const FilledCopyLog&) = delete;
    FilledCopyLog& operator=(const FilledCopyLog&) = delete;
    ~FilledCopyLog();

    QString lastPath;
    QStringList privateDirs;
    QStringList keptDirs;
};

namespace ooxml {

// What both applications of the built-in engine share: whether they still run and are
// visible, the private folder their filled copies go to, and the hand-over of a copy to
// the document output.
class ApplicationState {
public:
    ApplicationState(DocumentOutput& output, QString workDir, std::shared_ptr<FilledCopyLog> log);

    // Fails once the application has quit or been released.
    Status ensureRunning() const;
    void setVisible(bool visible) { m_visible = visible; }
    // Reads a template (`extension` "docx" or "xlsx") into memory; old binary content is
    // converted into the private folder first. Also fixes the name of the filled copy.
    Result<Package> readTemplate(const QString& path, const QString& extension);
    // The file the filled copy is to be written to, and the note that it was written.
    QString copyPath() const;
    void copyWritten(const QString& path);
    Status print(const QString& copy);
    // Whether letting go must show the filled copy: the application runs, is visible and
    // still has its document.
    bool previewOnRelease(bool documentOpen) const { return !m_quit && m_visible && documentOpen; }
    // Shows the copy and keeps its folder while the user looks at it.
    Status show(const QString& copy);
    // The application ends. Unless its copy was printed or is being shown, its private
    // folder goes at once with whatever is in it: after a failure that is the filled copy
    // with the payer's data, a converted template, or nothing.
    void end();
    const QString& lastCopy() const { return m_lastCopy; }

private:
    DocumentOutput& m_output;
    QString m_workDir;
    std::shared_ptr<FilledCopyLog> m_log;
    QString m_privateDir;
    QString m_copyName;
    QString m_lastCopy;
    bool m_visible = false;
    bool m_quit = false;
    bool m_printed = false;
    bool m_shown = false;
};

} // namespace ooxml

// The word processor of the built-in engine: fills a .docx template in memory and hands
// the filled copy, written into a private folder, to the document output.
class OoxmlWordProcessor final : public WordProcessor {
public:
    OoxmlWordProcessor(DocumentOutput& output, QString workDir, std::shared_ptr<FilledCopyLog> log);
    ~OoxmlWordProcessor() override;

    // Reads the template into memory; the file itself is never written. Old binary
    // (.doc) content is converted through the document output into the private folder
    // first. A damaged template fails with a message that names it.
    Status openDocument(const QString& path) override;
    Status setVisible(bool visible) override;
    Status setCellText(int table, int row, int column, const QString& text) override;
    Result<PictureOutcome> insertPicture(const QString& bookmark, const Picture& picture) override;
    // Writes the filled copy and hands it to DocumentOutput::print().
    Status printOut() override;
    Status closeDocument() override;
    Status quit() override;
    // With the window visible and the document still open, writes the filled copy and
    // hands it to DocumentOutput::show(); otherwise lets go of everything.
    Status release() override;

    // The file the last filled copy was written to; empty before the first.
    QString lastFilledCopy() const;

private:
    Status ensureDocument() const;
    Result<QString> writeFilledCopy();

    ooxml::ApplicationState m_state;
    std::unique_ptr<ooxml::WordDocument> m_document;
};

// The spreadsheet of the built-in engine, on .xlsx templates, as OoxmlWordProcessor.
class OoxmlSpreadsheet final : public Spreadsheet {
public:
    OoxmlSpreadsheet(DocumentOutput& output, QString workDir, std::shared_ptr<FilledCopyLog> log);
    ~OoxmlSpreadsheet() override;

    Status openWorkbook(const QString& path) override;
    Status setVisible(bool visible) override;
    Status activateWorksheet(const QString& name) override;
    Result<QString> range(const QString& address) override;
    Status setRange(const QString& address, const QString& text) override;
    Result<PictureOutcome> insertPicture(const QString& name, const Picture& picture) override;
    // Writes a filled copy in which every sheet but the active one is hidden, and hands
    // it to DocumentOutput::print().
    Status printOut() override;
    Status closeWorkbook() override;
    Status quit() override;
    // As OoxmlWordProcessor::release(); the copy shown keeps every sheet.
    Status release() override;

    QString lastFilledCopy() const;

private:
    Status ensureWorkbook() const;
    Result<QString> writeFilledCopy(bool onlyActiveSheet);

    ooxml::ApplicationState m_state;
    std::unique_ptr<ooxml::Workbook> m_workbook;
};

// The built-in engine: no office application, the templates filled by the program itself,
// the filled copies printed and shown through `output`. Every application it creates
// keeps its files in a private folder of its own under `workDir`.
class OoxmlEngine final : public OfficeEngine {
public:
    OoxmlEngine(DocumentOutput& output, QString workDir);

    Result<std::unique_ptr<WordProcessor>> createWordProcessor() override;
    Result<std::unique_ptr<Spreadsheet>> createSpreadsheet() override;
    // Reads a template of OOXML content; nothing for the old binary format, which only a
    // conversion through the document output could read.
    std::optional<TemplateRows> readWordTemplateRows(const QString& path,
                                                     const QList<int>& rows) override;

    // The file the last filled copy of any of its applications was written to.
    QString lastFilledCopy() const;

private:
    DocumentOutput& m_output;
    QString m_workDir;
    std::shared_ptr<FilledCopyLog> m_log;
};

} // namespace kvitor
