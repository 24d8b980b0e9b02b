#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The one place where text meets the Windows-1251 code page of the record files.
// A fixed table, so that it works the same on every platform and Qt build.
namespace kvitor::cp1251 {

// Every byte decodes; the one byte the code page leaves undefined (0x98) becomes
// U+0098, so that a foreign file reads and writes back unchanged.
QString decode(QByteArrayView bytes);

// Whether the character has a byte in the code page.
bool canEncode(QChar c);

// The position of the first character that the code page cannot hold, or -1.
qsizetype firstUnencodable(QStringView text);

// The bytes of a text whose every character canEncode(); any other character
// becomes '?'. Callers check with firstUnencodable() first.
QByteArray encode(QStringView text);

// Appends the bytes of the text to out when every character canEncode() and gives -1;
// otherwise appends nothing and gives the position of the first character it cannot hold.
// With refuseLineBreaks, CR and LF count as characters it cannot hold (for a record line).
qsizetype appendEncoded(QStringView text, QByteArray& out, bool refuseLineBreaks = false);

} // namespace kvitor::cp1251
