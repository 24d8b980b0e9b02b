#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Record files: Windows-1251 text, one record per line, every line ended by CR LF.
// Each operation opens its file, does its work and closes it before it returns.
namespace kvitor {

struct FileLines {
    bool exists = false; // false: the file does not exist, and lines is empty
    QStringList lines;   // in file order, without their line ends
};

// The file's lines; a missing file is not a failure but exists == false.
// Fails, with a message naming the file, when the file exists but cannot be read
// (no right to read it, a folder in its place).
Result<FileLines> readAll(const QString& path);

// Adds the line and CR LF at the end of the file, creating the file when it is
// missing. A file whose last line lacks its CR LF (edited by hand) gets the CR LF first,
// so the new record never runs into the old one. The old content and the new line
// replace the file in one atomic step, as in rewriteAll(): a kill or a crash leaves the
// file with or without the whole line, never with part of it (a write in place can be
// cut short). Every failure leaves the file as it was and is returned with a message
// naming the file. Refuses a line that holds CR, LF or a character that Windows-1251
// cannot hold, before anything is written. A device (not a file) is written to directly.
Status appendLine(const QString& path, const QString& line);

// Replaces the file by the lines, each ended by CR LF; an empty list gives one empty
// line (the two bytes CR LF). The new content is written to a temporary file beside
// the old one, flushed to disk and renamed over it: whatever happens meanwhile, the
// file holds either its old content or the new one, and every failure, including a
// folder that does not allow the temporary file, leaves it as it was and is returned.
// A read-only file is refused rather than replaced. Refuses lines as appendLine() does.
//
// Leftovers: where the system allows it (Linux), the temporary file has no name until
// it is complete, so a kill leaves nothing behind. Elsewhere, or when the kill falls
// just while it is named, the temporary file stays beside the record file, named after
// it with a dot and six random characters ("bank.pd4.Ab12Cd"). Nothing reads it, and the
// program does not remove it: deleting files by a pattern of names could delete one that
// is not ours, and a leftover costs only disk space. The user may delete it.
Status rewriteAll(const QString& path, const QStringList& lines);

// The in-memory halves of the operations above, for callers and tests that hold bytes.
// A line ends at CR LF only (a lone CR or LF stays in the line); a final line without
// CR LF still counts; zero bytes give no lines; CR LF alone gives one empty line.
QStringList parseLines(QByteArrayView bytes);
// The exact bytes rewriteAll() writes. Fails, naming the line, when a line holds CR, LF
// or a character that Windows-1251 cannot hold.
Result<QByteArray> serializeLines(const QStringList& lines);

} // namespace kvitor
