#include "records/recordline.h"

#include "records/cp1251.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

QStringList splitFields(const QString& line)
{
    if (line.isEmpty())
        return {};
    return line.split(fieldSeparator);
}

QString joinFields(const QStringList& fields)
{
    return fields.join(fieldSeparator);
}

std::optional<FieldFault> findFieldFault(QStringView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == fieldSeparator)
            return FieldFault{FieldFault::Kind::Separator, i, c};
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return FieldFault{FieldFault::Kind::LineBreak, i, c};
        if (!cp1251::canEncode(c))
            return FieldFault{FieldFault::Kind::NotInCodePage, i, c};
    }
    return std::nullopt;
}

QString describeFieldFault(const QString& fieldCaption, const FieldFault& fault)
{
    switch (fault.kind) {
    case FieldFault::Kind::Separator:
        return u"Поле «%1» содержит знак «;», который разделяет поля записи и не может "
               u"храниться в тексте. Уберите его или замените, например, запятой."_s
            .arg(fieldCaption);
    case FieldFault::Kind::LineBreak:
        return u"Поле «%1» содержит перевод строки, который не может храниться в записи. "
               u"Наберите текст в одну строку: длинный текст переносится в поле сам."_s
            .arg(fieldCaption);
    case FieldFault::Kind::NotInCodePage:
        return u"Поле «%1» содержит символ «%2» (U+%3), которого нет в кодировке "
               u"Windows-1251 и который не может быть сохранён. Замените его."_s
            .arg(fieldCaption, QString(fault.character),
                 QString::number(fault.character.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    return {};
}

} // namespace kvitor
