#pragma once

#include "common/result.h"
#include "records/fileform.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Record files: Windows-1251 text, one record per line, every line ended by CR LF.
// Each operation opens and closes its file. Only regular files are read or written; a
// named pipe or a device in a file's place is refused with a message, without waiting.
//
// Writes never tear: the new content goes to a temporary file beside the old one, is
// flushed and renamed over it, so a kill, a crash or a full disk leaves the old file whole.
// Every failure leaves the file as it was and returns a message naming the file. A line
// holding CR, LF or a character Windows-1251 cannot hold is refused before anything is
// written.
namespace kvitor {

// What a file was when it was read: a write that is given the stamp writes only while
// the file still is exactly that, so that a change made meanwhile by another program,
// another copy of this one or a sync tool is never overwritten or lost.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0; // the modification time, in milliseconds since the epoch
    QByteArray hash;     // SHA-256 of the bytes
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct FileLines {
    bool exists = false; // false: the file does not exist, and lines is empty
    QStringList lines;   // in file order, without their line ends
    FileStamp stamp;     // of the bytes the lines were read from
    // The form of the bytes; a file in a foreign form must not be written (see
    // FileForm::writable()). A UTF-8 file is decoded as UTF-8, without its byte-order
    // mark, so that it is shown as its author wrote it.
    FileForm form;
};

// The file's lines; a missing file is not a failure but exists == false.
// Fails, with a message naming the file, when the file exists but cannot be read
// (no right to read it, a folder, a named pipe or a device in its place).
Result<FileLines> readAll(const QString& path);

// The outcome of a write that was given the stamp of the file as the caller read it.
class [[nodiscard]] WriteResult {
public:
    enum class Outcome {
        Written,     // stamp() is the file's new stamp
        FileChanged, // the file is no longer what was read: nothing written
        Failed       // the file could not be checked or written: nothing written
    };
    static WriteResult written(FileStamp stamp) { return {Outcome::Written, {}, std::move(stamp)}; }
    static WriteResult refused(Outcome outcome, QString message) {
        return {outcome, std::move(message), {}};
    }

    Outcome outcome() const { return m_outcome; }
    bool ok() const { return m_outcome == Outcome::Written; }
    explicit operator bool() const { return ok(); }
    bool fileChanged() const { return m_outcome == Outcome::FileChanged; }
    // The message of a refusal, naming the file and ending with "Файл не изменён.".
    const QString& error() const { return m_message; }
    const FileStamp& stamp() const { return m_stamp; }

private:
    WriteResult(Outcome outcome, QString message, FileStamp stamp)
        : m_outcome(outcome)
        , m_message(std::move(message))
        , m_stamp(std::move(stamp)) {}
    Outcome m_outcome;
    QString m_message;
    FileStamp m_stamp;
};

// Adds the line and CR LF at the end of the file, creating the file when it is missing;
// a last line without its CR LF (edited by hand) gets one first.
Status appendLine(const QString& path, const QString& line);
// The same, once the file is found to be still as `expected` says (a missing file: still
// missing); otherwise nothing is written and the result is FileChanged. The windows
// write only this way, with the stamp of their last read.
WriteResult appendLine(const QString& path, const QString& line, const FileStamp& expected);

// Replaces the file by the lines, each ended by CR LF; an empty list gives one empty
// line. A read-only file is refused rather than replaced. A kill can leave the temporary
// file beside it ("bank.pd4.Ab12Cd", never on Linux, where it is nameless until complete);
// nothing reads it and the program never deletes files by a pattern of names.
Status rewriteAll(const QString& path, const QStringList& lines);
// The same, once the file is found to be still as `expected` says, as appendLine() does.
WriteResult rewriteAll(const QString& path, const QStringList& lines, const FileStamp& expected);

// The in-memory halves of the operations above, for callers and tests that hold bytes.
// A line ends at CR LF only (a lone CR or LF stays in the line); a final line without
// CR LF still counts; zero bytes give no lines; CR LF alone gives one empty line.
QStringList parseLines(QByteArrayView bytes);
// The exact bytes rewriteAll() writes. Fails, naming the line, when a line holds CR, LF
// or a character that Windows-1251 cannot hold.
Result<QByteArray> serializeLines(const QStringList& lines);

} // namespace kvitor
