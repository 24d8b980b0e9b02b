#pragma once

#include "office/documentoutput.h"
#include "office/office.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kvitor {

namespace ooxml {
class WordDocument;
class Workbook;
} // namespace ooxml

// The private folders of one engine's applications; shared by the engine and them. When
// the last of them goes, it removes the folders, except those whose copy is being shown.
// Folders of earlier runs are PrivateFolder::removeStale()'s.
struct FilledCopyLog {
    FilledCopyLog() = default;
    FilledCopyLog(const FilledCopyLog&) = delete;
    FilledCopyLog& operator=(const FilledCopyLog&) = delete;
    ~FilledCopyLog();

    QStringList privateDirs;
    QStringList keptDirs;
};

// Both applications of the built-in engine, the word processor on .docx templates and the
// spreadsheet on .xlsx ones: it fills the template in memory and hands the filled copy,
// written into a private folder, to the document output. An application is made as one of
// the two and opens only its own kind of file; the other interface's calls fail as they
// would with no file open. Every failure is one or more whole sentences in Russian: the
// reasons of the engine's units (package.h) are completed here.
class OoxmlApplication final : public WordProcessor, public Spreadsheet {
public:
    enum class Kind { WordProcessor, Spreadsheet };

    OoxmlApplication(Kind kind, DocumentOutput& output, QString workDir,
                     std::shared_ptr<FilledCopyLog> log);
    ~OoxmlApplication() override;

    // Read the template into memory; the file itself is never written. Old binary (.doc,
    // .xls) content is converted through the document output into the private folder
    // first. A damaged template fails with a message that names it.
    Status openDocument(const QString& path) override;
    Status openWorkbook(const QString& path) override;
    Status setVisible(bool visible) override;

    Status setCellText(int table, int row, int column, const QString& text) override;

    Status activateWorksheet(const QString& name) override;
    Result<QString> range(const QString& address) override;
    Status setRange(const QString& address, const QString& text) override;

    // At a bookmark of the document or a defined name of the workbook.
    Result<PictureOutcome> insertPicture(const QString& mark, const Picture& picture) override;
    // Writes the filled copy and hands it to DocumentOutput::print(); in the workbook's copy
    // every sheet but the active one is hidden.
    Status printOut() override;
    Status closeDocument() override;
    Status closeWorkbook() override;
    Status quit() override;
    // With the window visible and the file still open, writes the filled copy (the
    // workbook's with every sheet) and hands it to DocumentOutput::show(); otherwise lets
    // go of everything.
    Status release() override;

private:
    Status ensureRunning() const;
    Status open(Kind kind, const QString& path);
    // Fails unless a file of this kind is open.
    Status ensureOpen(Kind kind) const;
    bool fileOpen() const { return m_document || m_workbook; }
    void closeFile();
    Result<QString> writeFilledCopy(bool forPrinting);
    // The application ends. Unless its copy was printed or is being shown, its private
    // folder goes at once with whatever is in it: after a failure that is the filled copy
    // with the payer's data, a converted template, or nothing.
    void end();

    Kind m_kind;
    DocumentOutput& m_output;
    QString m_workDir;
    std::shared_ptr<FilledCopyLog> m_log;
    QString m_privateDir;
    QString m_copyName;
    bool m_visible = false;
    bool m_quit = false;
    bool m_printed = false;
    bool m_shown = false;
    std::unique_ptr<ooxml::WordDocument> m_document;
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

private:
    DocumentOutput& m_output;
    QString m_workDir;
    std::shared_ptr<FilledCopyLog> m_log;
};

} // namespace kvitor
