/*
 * Turns record lines into fields and back, and checks values before they are stored. joinFields()
 * neither escapes nor checks, so a value holding ';' would come back from splitFields() as two
 * fields; findFieldFault() detects this beforehand, and describeFieldFault() words its result for
 * the user.
 */
#include "records/recordline.h"

#include "records/cp1251.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

QStringList splitFields(const QString& line) {
    // split() gives one empty field for an empty text, so this case is answered apart. A list of
    // one empty field thus joins to an empty line and comes back as no fields.
    if (line.isEmpty())
        return {};
    return line.split(fieldSeparator);
}

QString joinFields(const QStringList& fields) {
    return fields.join(fieldSeparator);
}

std::optional<FieldFault> findFieldFault(QStringView value) {
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == fieldSeparator)
            return FieldFault{FieldFault::Kind::Separator, i, c, c.unicode()};
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return FieldFault{FieldFault::Kind::LineBreak, i, c, c.unicode()};
        if (!cp1251::canEncode(c)) {
            // U+1F600 is stored as the units D83D DE00: position and character stay at D83D, while
            // codePoint becomes 1F600. An unpaired surrogate keeps its own value.
            char32_t codePoint = c.unicode();
            if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate())
                codePoint = QChar::surrogateToUcs4(c, value[i + 1]);
            return FieldFault{FieldFault::Kind::NotInCodePage, i, c, codePoint};
        }
    }
    return std::nullopt;
}

QString describeFieldFault(const QString& fieldCaption, const FieldFault& fault) {
    switch (fault.kind) {
    case FieldFault::Kind::Separator:
        return u"Поле «%1» содержит знак «;», который разделяет поля записи и не может "
               u"храниться в тексте. Уберите его или замените, например, запятой."_s.arg(
                   fieldCaption);
    case FieldFault::Kind::LineBreak:
        return u"Поле «%1» содержит перевод строки, который не может храниться в записи. "
               u"Наберите текст в одну строку: длинный текст переносится в поле сам."_s.arg(
                   fieldCaption);
    case FieldFault::Kind::NotInCodePage: {
        // codePoint defaults to 0, so a fault built without it falls back to its single unit.
        const char32_t codePoint =
            fault.codePoint != 0 ? fault.codePoint : fault.character.unicode();
        // A lone surrogate cannot be shown; the code alone names it then.
        const QString shown =
            QChar::isSurrogate(codePoint) ? u"?"_s : QString::fromUcs4(&codePoint, 1);
        // The code is padded to at least four digits: E9 gives U+00E9, while 1F600 keeps its five.
        return u"Поле «%1» содержит символ «%2» (U+%3), которого нет в кодировке "
               u"Windows-1251 и который не может быть сохранён. Замените его."_s.arg(
                   fieldCaption, shown,
                   QString::number(codePoint, 16).toUpper().rightJustified(4, u'0'));
    }
    }
    return {};
}

} // namespace kvitor
