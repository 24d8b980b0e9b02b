/*
 * Holds the office interfaces' destructors, the default answer for engines that can't read
 * template rows, and the missing-cell message.
 */
#include "office/office.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

WordProcessor::~WordProcessor() = default;
Spreadsheet::~Spreadsheet() = default;
OfficeEngine::~OfficeEngine() = default;

// Engines that don't override this ignore both arguments.
std::optional<TemplateRows> OfficeEngine::readWordTemplateRows(const QString&, const QList<int>&) {
    return std::nullopt;
}

QString noSuchCellMessage(int table, int row, int column) {
    return u"В таблице %1 шаблона нет ячейки: строка %2, столбец %3."_s.arg(table).arg(row).arg(
        column);
}

} // namespace kvitor
