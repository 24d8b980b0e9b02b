#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What the crash writer writes and the crash tests expect: two large directory files
// of different lengths, and the numbered lines of a growing register, short or long.
namespace kvitor::test::crash {

using namespace Qt::Literals::StringLiterals;

inline constexpr int lineCount = 20000;

// Directory content A (lineCount lines) or B (one line fewer, other names), so that a
// mixture or a cut of the two is never equal to either.
inline QStringList content(bool b) {
    const QString names[] = {u"Иванов Иван Иванович"_s, u"Петрова Мария Сергеевна"_s,
                             u"Сидоров Пётр Ёлкин"_s, u"ООО «Ромашка» №"_s};
    QStringList lines;
    const int count = b ? lineCount - 1 : lineCount;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        lines.append(u"%1;%2 %3;%4"_s.arg(i + 1)
                         .arg(names[(i + (b ? 1 : 0)) % 4], b ? u"Б"_s : u"А"_s)
                         .arg(std::uint64_t(1000000007) * std::uint64_t(i + 1)));
    }
    return lines;
}

// The line at position index of the register that the append writer builds.
inline QString appendedLine(int index) {
    return u"%1;0;1;Плательщик номер %1;г. Москва, ул. Ленина, д. %2, кв. %3;"
           u"7707083893;40817810099910004312;01.2026;1234,56;0;0;1234,56"_s.arg(index)
               .arg(index % 200 + 1)
               .arg(index % 97 + 1);
}

// The same line made longer than two pages of memory, so that its write spans pages.
inline QString appendedLongLine(int index) {
    return appendedLine(index) + u";"_s + QString(9000, QChar(u'а' + index % 32));
}

} // namespace kvitor::test::crash
