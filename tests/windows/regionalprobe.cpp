// Prints how the amount rules read and write amounts under the regional settings this
// process started with (QLocale::system(), as the tax form uses it): the first line is
// the amount 1234.56 written by the rules, then for each argument "ok <ten-thousandths>"
// or "refused". Started by windows_regional_tests with regional settings of its choice.
#include "common/amount.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cstdint>
#include <cstdio>

using namespace kvitor;

namespace {

void printLine(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const QLocale system = QLocale::system();
    printLine(amount::format(12345600, system));
    const QStringList texts = QCoreApplication::arguments().mid(1);
    for (const QString& text : texts) {
        const Result<std::int64_t> value = amount::parse(text, system);
        printLine(value.ok() ? QStringLiteral("ok %1").arg(*value) : QStringLiteral("refused"));
    }
    return 0;
}
