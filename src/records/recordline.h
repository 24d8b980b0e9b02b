#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kvitor {

// The field separator of every record line.
inline constexpr QChar fieldSeparator = QLatin1Char(';');

// Cuts a line at every ';'. An empty line has no fields; a line without ';' is one
// field; two separators in a row give an empty field, a trailing one an empty last field.
QStringList splitFields(const QString& line);

// Joins fields with ';', with no quoting and no trailing separator.
QString joinFields(const QStringList& fields);

// Why a value cannot be stored in a record line as it stands.
struct FieldFault {
    enum class Kind {
        Separator,     // holds ';', which would split the field
        LineBreak,     // holds CR or LF, which would split the line
        NotInCodePage, // holds a character that Windows-1251 cannot hold
    };
    Kind kind;
    qsizetype position;     // of the first offending character in the value
    QChar character;        // the first UTF-16 unit there
    char32_t codePoint = 0; // the whole character there (a surrogate pair gives one)
};

// The first reason why the value would be stored wrongly, or nothing when it is safe.
std::optional<FieldFault> findFieldFault(QStringView value);

// A message for the user naming the box by its caption and the offending character;
// it ends by asking for the value to be corrected, since nothing has been written.
QString describeFieldFault(const QString& fieldCaption, const FieldFault& fault);

} // namespace kvitor
