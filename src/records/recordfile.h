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
// Fails, with a message naming the file, when the file exists but cannot be read.
Result<FileLines> readAll(const QString& path);

// Adds the line and CR LF at the end of the file, creating the file when it is
// missing. Either the whole line is added or the file is left as it was and the
// failure is returned. A file whose last line lacks its CR LF (edited by hand) gets
// the CR LF first, so the new record never runs into the old one.
Status appendLine(const QString& path, const QString& line);

// Replaces the file by the lines, each ended by CR LF; an empty list gives one empty
// line (the two bytes CR LF). The new content replaces the old in one atomic step:
// whatever happens meanwhile, the file holds either its old content or the new one.
Status rewriteAll(const QString& path, const QStringList& lines);

// The in-memory halves of the operations above, for callers and tests that hold bytes.
// A final line without CR LF still counts; zero bytes give no lines; CR LF alone gives
// one empty line.
QStringList parseLines(QByteArrayView bytes);
// The exact bytes rewriteAll() writes. Fails when a line holds a character that
// Windows-1251 cannot hold.
Result<QByteArray> serializeLines(const QStringList& lines);

} // namespace kvitor
