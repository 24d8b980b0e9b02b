#pragma once

#include "common/result.h"
#include "records/contenthash.h"
#include "records/fileform.h"
#include "records/storedlines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

// Record files: Windows-1251 text, one record per line, every line ended by CR LF.
// Each operation opens and closes its file. Only regular files are read or written; a
// named pipe or a device in a file's place is refused with a message, without waiting.
//
// Writes never tear: a rewrite puts the new content into a temporary file beside the old
// one, flushes it and renames it over it, so a kill, a crash or a full disk leaves the old
// file whole; an append adds its line at the end so that a write cut short is never read
// as a line (see appendLine()). Every failure leaves the file as it was and returns a
// message naming the file. A line holding CR, LF or a character Windows-1251 cannot hold
// is refused before anything is written. A file the program creates may be read and
// written by its owner only (it holds names, addresses and ИНН); a file that exists keeps
// its mode.
namespace kvitor {

// What a file was when it was read: a write that is given the stamp writes only while
// the file still is exactly that, so that a change made meanwhile by another program,
// another copy of this one or a sync tool is never overwritten or lost.
//
// The size, the file's identity (device and inode) and its modification and status change
// times in nanoseconds are compared first: any change of the file changes one of them, as
// long as it did not fall into the tick of the clock in which the file was last changed.
// A stamp taken within a short while (a couple of seconds) of that change is therefore not
// `settled`, and a write checks the bytes against the hash too. On Windows, without inodes
// and change times, every check compares the bytes.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0;        // the modification time, in milliseconds since the epoch
    qint64 modifiedNs = 0;      // the same in nanoseconds (milliseconds where unknown)
    qint64 statusChangedNs = 0; // the status change time in nanoseconds; 0 where unknown
    quint64 device = 0;         // with inode: which file it is; 0 where unknown
    quint64 inode = 0;
    HashDigest hash;      // of the bytes, taken as they were read or written
    bool settled = false; // the times alone show any later change (see above)
    // The hash state after the bytes, so that an append stamps its file without reading it.
    std::shared_ptr<const ContentHash> hashState;

    // Equal when they stamp the same file with the same bytes; settled and the hash
    // state are how the stamp is checked, not what it stamps.
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.exists == b.exists && a.size == b.size && a.modifiedNs == b.modifiedNs &&
               a.statusChangedNs == b.statusChangedNs && a.device == b.device &&
               a.inode == b.inode && a.hash == b.hash;
    }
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

// The same, with the lines kept as the file's bytes (StoredLines), for a large file
// that is shown rather than edited line by line: the register.
struct StoredFile {
    bool exists = false;
    StoredLines lines;
    FileStamp stamp;
    FileForm form;
    // The scan that gave the form, to be fed the bytes appended after.
    FileFormScanner formScanner;
};
Result<StoredFile> readStored(const QString& path);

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
// a last line without its CR LF (edited by hand) gets one first. Only the new bytes are
// written, and flushed to the disk (fdatasync) before it returns.
//
// A write that stays within one page of the file is done by the system at once or not at
// all. A longer one first makes the file longer by the bytes to come, which then read as
// zero bytes, and then writes them over that space, the line's CR LF last. A kill or a
// crash in between leaves the old file followed by a piece that has no CR LF and ends in
// a zero byte; every read drops such a last piece, and the next append cuts it off before
// it writes. So a later read finds the old lines, or the old lines and the whole new one.
// A write that fails (a full disk) is cut back at once. Unlike a rewrite, an append needs
// no room in the folder, only the right to write the file.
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
// The same with the lines as bytes, leaving out line `leftOut` (-1: none), without a
// copy of them: what "Удалить" writes from a register of a million lines.
WriteResult rewriteStored(const QString& path, const StoredLines& lines, qsizetype leftOut,
                          const FileStamp& expected);

// The in-memory halves of the operations above, for callers and tests that hold bytes.
// A line ends at CR LF only (a lone CR or LF stays in the line); a final line without
// CR LF still counts, unless it ends in a zero byte (an append cut short); zero bytes
// give no lines; CR LF alone gives one empty line.
QStringList parseLines(QByteArrayView bytes);
// The exact bytes rewriteAll() writes. Fails, naming the line, when a line holds CR, LF
// or a character that Windows-1251 cannot hold.
Result<QByteArray> serializeLines(const QStringList& lines);

} // namespace kvitor
