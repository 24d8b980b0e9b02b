/*
 * Reads record keys and picks the next one. nextKey() takes the first field of the last line and
 * lets parseKey() judge it, so both share one idea of a valid key.
 */
#include "records/directoryrecords.h"

#include "records/recordline.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

std::optional<int> parseKey(QStringView field) {
    if (field.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checked at every digit, so any run of leading zeros is fine and nothing overflows.
        if (value > maxKey)
            return std::nullopt;
    }
    // Catches "0" and "000", which pass the digit loop.
    if (value < 1)
        return std::nullopt;
    return value;
}

Result<int> nextKey(const QString& lastLine) {
    const QStringList fields = splitFields(lastLine);
    // Must come before fields.first(), which needs a non-empty list.
    if (fields.isEmpty())
        return 1;
    const std::optional<int> last = parseKey(fields.first());
    if (!last) {
        // The field is inserted last, so a "%1" in its text is not taken for a placeholder; it is
        // cut to 40 characters to keep the message short.
        return Error{u"Последняя строка справочника начинается не с номера записи "
                     u"от 1 до %1 («%2»), поэтому номер новой записи определить нельзя. "
                     u"Исправьте или удалите последнюю строку."_s.arg(maxKey)
                         .arg(fields.first().left(40))};
    }
    if (*last >= maxKey) {
        return Error{u"Справочник заполнен: номер записи не может быть больше %1."_s.arg(maxKey)};
    }
    return *last + 1;
}

} // namespace kvitor
