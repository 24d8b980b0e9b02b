// Every text the program builds with QString::arg() is read from the sources and checked for
// placeholders that would show in the message or swallow a character: "%1" to "%k" for the k
// arguments given, each once or more, and none running into a digit ("2%25" reads as
// placeholder 25, so the text showed "2%25" instead of "2,5"). A text with a placeholder that
// is never filled would show it as it stands.

#include "testfolders.h"

#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// One text made of adjacent string literals, where it stands, and the arguments that the
// .arg() calls right after it give (-1: no .arg() follows).
struct Message {
    QString place; // file:line
    QString text;  // as written, escapes included
    int arguments = -1;
};

bool isIdentifier(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

class Scanner {
public:
    Scanner(QString source, QString file)
        : m_s(std::move(source))
        , m_file(std::move(file)) {}

    QList<Message> messages() {
        QList<Message> found;
        while (m_i < m_s.size()) {
            if (skipComment())
                continue;
            const QChar c = m_s[m_i];
            if (c == u'\'') {
                skipQuoted(u'\'');
            } else if (c == u'"') {
                found.append(message());
            } else {
                ++m_i;
            }
        }
        return found;
    }

private:
    bool skipComment() {
        if (m_s.mid(m_i, 2) == u"//") {
            const qsizetype end = m_s.indexOf(u'\n', m_i);
            m_i = end < 0 ? m_s.size() : end;
            return true;
        }
        if (m_s.mid(m_i, 2) == u"/*") {
            const qsizetype end = m_s.indexOf(u"*/", m_i + 2);
            m_i = end < 0 ? m_s.size() : end + 2;
            return true;
        }
        return false;
    }

    void skipSpace() {
        while (m_i < m_s.size()) {
            if (skipComment())
                continue;
            if (!m_s[m_i].isSpace())
                return;
            ++m_i;
        }
    }

    // From an opening quote past the closing one; gives what stands between.
    QString skipQuoted(QChar quote) {
        const qsizetype start = ++m_i;
        while (m_i < m_s.size() && m_s[m_i] != quote)
            m_i += m_s[m_i] == u'\\' ? 2 : 1;
        const QString inside = m_s.mid(start, m_i - start);
        ++m_i;
        return inside;
    }

    // A literal starting at the quote at m_i; a raw one when the letters before end in R.
    QString literal() {
        qsizetype p = m_i;
        while (p > 0 && isIdentifier(m_s[p - 1]))
            --p;
        const QString prefix = m_s.mid(p, m_i - p);
        if (prefix.endsWith(u'R')) {
            const qsizetype open = m_s.indexOf(u'(', m_i);
            const QString end = u')' + m_s.mid(m_i + 1, open - m_i - 1) + u'"';
            const qsizetype close = m_s.indexOf(end, open);
            const QString inside = m_s.mid(open + 1, close - open - 1);
            m_i = close + end.size();
            return inside;
        }
        return skipQuoted(u'"');
    }

    Message message() {
        Message m;
        m.place = u"%1:%2"_s.arg(m_file).arg(m_s.left(m_i).count(u'\n') + 1);
        m.text = literal();
        for (;;) {
            while (m_i < m_s.size() && isIdentifier(m_s[m_i]))
                ++m_i; // a suffix such as _s
            const qsizetype before = m_i;
            skipSpace();
            // The next literal of the same text, after its prefix letters (u, u8, L, U, R).
            qsizetype q = m_i;
            while (q < m_s.size() && isIdentifier(m_s[q]) && q - m_i < 3)
                ++q;
            if (q < m_s.size() && m_s[q] == u'"' &&
                QStringView(m_s)
                    .sliced(m_i, q - m_i)
                    .toString()
                    .contains(QRegularExpression(u"^(u8|u|U|L)?R?$"_s))) {
                m_i = q;
                m.text += literal();
                continue;
            }
            m_i = before;
            break;
        }
        // QStringLiteral("..."), QString(u"...") and the like close before the .arg().
        const qsizetype afterText = m_i;
        skipSpace();
        if (m_i < m_s.size() && m_s[m_i] == u')') {
            ++m_i;
            skipSpace();
        }
        m.arguments = -1;
        while (m_s.mid(m_i, 5) == u".arg(") {
            m_i += 4;
            m.arguments = qMax(m.arguments, 0) + argumentsOfCall();
            skipSpace();
        }
        if (m.arguments < 0)
            m_i = afterText;
        return m;
    }

    // At the '(' of an .arg() call: how many texts it puts in. A second argument that is a
    // whole number is a field width, so the call puts in one.
    int argumentsOfCall() {
        int depth = 0;
        QStringList arguments{QString()};
        while (m_i < m_s.size()) {
            if (skipComment())
                continue;
            const QChar c = m_s[m_i];
            if (c == u'"' || c == u'\'') {
                const qsizetype start = m_i;
                if (c == u'"')
                    literal();
                else
                    skipQuoted(c);
                arguments.last() += m_s.mid(start, m_i - start);
                continue;
            }
            ++m_i;
            if (c == u'(' || c == u'[' || c == u'{') {
                if (depth++ == 0)
                    continue;
            } else if (c == u')' || c == u']' || c == u'}') {
                if (--depth == 0)
                    break;
            } else if (c == u',' && depth == 1) {
                arguments.append(QString());
                continue;
            }
            arguments.last() += c;
        }
        if (arguments.size() > 1 &&
            arguments[1].trimmed().contains(QRegularExpression(u"^-?\\d+$"_s)))
            return 1;
        return int(arguments.size());
    }

    QString m_s;
    QString m_file;
    qsizetype m_i = 0;
};

// What is wrong with the placeholders of the message, or an empty text.
QString placeholderFault(const Message& m) {
    std::set<int> numbers;
    for (qsizetype i = 0; i < m.text.size(); ++i) {
        if (m.text[i] != u'%')
            continue;
        qsizetype d = i + 1;
        if (d < m.text.size() && m.text[d] == u'L')
            ++d;
        if (d >= m.text.size() || !m.text[d].isDigit() || m.text[d] == u'0')
            continue;
        if (d + 1 < m.text.size() && m.text[d + 1].isDigit())
            return u"the placeholder %%1 runs into a digit"_s.arg(m.text.mid(d, 2));
        numbers.insert(m.text[d].digitValue());
    }
    if (numbers.empty())
        return {};
    if (m.arguments < 0)
        return u"placeholders that nothing fills"_s;
    std::set<int> expected;
    for (int n = 1; n <= m.arguments; ++n)
        expected.insert(n);
    if (numbers != expected)
        return u"placeholders %1 for %2 arguments"_s.arg(
            [&] {
                QStringList list;
                for (const int n : numbers)
                    list.append(u'%' + QString::number(n));
                return list.join(u' ');
            }(),
            QString::number(m.arguments));
    return {};
}

QList<Message> scan(const QString& source, const QString& file) {
    return Scanner(source, file).messages();
}

QStringList faultsIn(const QString& source) {
    QStringList faults;
    for (const Message& m : scan(source, u"t"_s)) {
        const QString fault = placeholderFault(m);
        if (!fault.isEmpty())
            faults.append(fault);
    }
    return faults;
}

} // namespace

// The checker itself, on the faults it must find and the texts it must let pass.
TEST(MessagePlaceholders, theCheckFindsEachKindOfFault) {
    const struct {
        const char* source;
        bool fault;
    } cases[] = {
        {R"x(u"например, 2%25)"_s.arg(a, b))x", true},                // %25 read as one placeholder
        {R"x(u"%1 и %2"_s.arg(a))x", true},                           // %2 left in the text
        {R"x(u"%1"_s.arg(a).arg(b))x", true},                         // an argument with no place
        {R"x(u"%1 «%3»"_s.arg(a, b))x", true},                        // a gap
        {R"x(QString x = u"строка %1"_s;)x", true},                   // never filled
        {R"x(u"%1 "  /* note */ u"и %2"_s.arg(a, b))x", false},       // adjacent literals
        {R"x(u"%1, %2"_s.arg(a).arg(b))x", false},                    // a chain
        {R"x(u"%1 %2 %1"_s.arg(QString::number(n, 10), b))x", false}, // nested commas
        {R"x(QStringLiteral("%1 из %2").arg(n, 3).arg(m))x", false},  // a field width
        {R"x(u"100%"_s + u"%d"_s)x", false},                          // no placeholder
        {R"x(u"«%1»"_s.arg(u"a, b"_s))x", false},                     // a comma in a literal
    };
    for (const auto& c : cases)
        EXPECT_EQ(!faultsIn(QString::fromUtf8(c.source)).isEmpty(), c.fault) << c.source;
}

TEST(MessagePlaceholders, everyTextBuiltFromArgumentsFillsExactlyItsPlaceholders) {
    const QString root = kvitor::test::sourceDir() + u"/src"_s;
    QDirIterator files(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    int filled = 0;
    QStringList faults;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        for (const Message& m : scan(source, path.mid(root.size() + 1))) {
            if (m.arguments > 0)
                ++filled;
            const QString fault = placeholderFault(m);
            if (!fault.isEmpty())
                faults.append(m.place + u": "_s + fault + u": "_s + m.text);
        }
    }
    ASSERT_GT(filled, 0) << "no sources under " << root.toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
