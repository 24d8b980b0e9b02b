#pragma once

#include "common/result.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Currency amounts as the "S" button reads and writes them: fixed point with four
// decimal places, held as a whole number of ten-thousandths, never as a double.
namespace kvitor::amount {

// The range of the currency: ±922337203685477.5807 units.
inline constexpr std::int64_t maxTenThousandths = INT64_MAX;
inline constexpr std::int64_t minTenThousandths = INT64_MIN;

// Reads an amount written by the locale's rules: an optional sign ('-' or '+', or the
// locale's own signs), digits, optionally grouped by threes with the locale's group
// separator (an ordinary blank stands for a non-breaking one), then optionally the
// locale's decimal separator and any number of digits, rounded to four decimals half
// to even ("1,23456" is 1,2346, "0,00005" is 0, "0,00015" is 0,0002). Blanks around
// the number are ignored. Fails, with a short Russian reason to complete a sentence,
// for an empty text, anything else and a value that, rounded, lies beyond the
// currency's range.
Result<std::int64_t> parse(QStringView text, const QLocale& locale);

// The sum, or nothing when it leaves the currency's range.
std::optional<std::int64_t> add(std::int64_t a, std::int64_t b);

// The value by the pattern "0.00": the locale's minus sign where negative, at least one
// digit, no group separators, the locale's decimal separator and exactly two decimals,
// rounded half away from zero. A value that rounds to zero is written without a sign.
QString format(std::int64_t tenThousandths, const QLocale& locale);

} // namespace kvitor::amount
