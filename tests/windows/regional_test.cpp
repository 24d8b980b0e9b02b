// The amount rules under the user's regional settings on Windows: the separators of
// "Control Panel > Region" (the user's overrides under HKCU\Control Panel\International)
// reach the tax form's amounts through QLocale::system(). Each case sets the decimal
// and group separators and the minus sign, starts a new process (the settings are read
// as a process starts) and puts them back afterwards.
// Under Wine the language and country themselves follow the Unix locale (LANG) and are
// rewritten into the registry at each start; the separators set here are kept, as on
// Windows. So the cases set only the separators and hold under any language.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const wchar_t internationalKey[] = L"Control Panel\\International";

// Values of the user's regional settings, set for the lifetime of the object and put
// back (or removed, where there was none) afterwards.
class RegionalOverrides {
public:
    RegionalOverrides(std::initializer_list<std::pair<const wchar_t*, QString>> values) {
        RegCreateKeyExW(HKEY_CURRENT_USER, internationalKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key, nullptr);
        for (const auto& [name, value] : values) {
            m_saved.push_back({name, read(name)});
            write(name, value);
        }
    }
    ~RegionalOverrides() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                write(it->first, *it->second);
            else
                RegDeleteValueW(m_key, it->first);
        }
        RegCloseKey(m_key);
    }
    RegionalOverrides(const RegionalOverrides&) = delete;
    RegionalOverrides& operator=(const RegionalOverrides&) = delete;

    bool opened() const { return m_key != nullptr; }

private:
    std::optional<QString> read(const wchar_t* name) const {
        wchar_t buffer[256];
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            return std::nullopt;
        return QString::fromWCharArray(buffer, int(size / sizeof(wchar_t))).section(QChar(0), 0, 0);
    }
    void write(const wchar_t* name, const QString& value) {
        const std::wstring text = value.toStdWString();
        RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(wchar_t)));
    }

    HKEY m_key = nullptr;
    std::vector<std::pair<const wchar_t*, std::optional<QString>>> m_saved;
};

QString probePath() {
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const QString self = QDir::fromNativeSeparators(QString::fromWCharArray(module, int(length)));
    return self.section(u'/', 0, -2) + u"/windows_regional_probe.exe"_s;
}

// What the probe printed for the texts: the written amount, then one line per text.
QStringList probe(const QStringList& texts) {
    QProcess process;
    process.start(probePath(), texts);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {u"the probe failed: "_s + process.errorString()};
    QString output = QString::fromUtf8(process.readAllStandardOutput());
    output.remove(u'\r');
    return output.split(u'\n', Qt::SkipEmptyParts);
}

struct Entry {
    QString text;
    QString outcome; // "ok <ten-thousandths>" or "refused"
};

struct Case {
    const char* name;
    QString decimal;
    QString group;
    QString minus;
    QString written; // 1234.56 by the rules
    std::vector<Entry> entries;
};

} // namespace

TEST(WindowsRegionalSettings, theAmountRulesFollowTheUsersSeparators) {
    int argc = 1;
    char name[] = "windows_regional_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);

    const Case cases[] = {
        // As a Russian Windows comes: comma, non-breaking space; people type a blank.
        {"Russian",
         u","_s,
         u"\u00a0"_s,
         u"-"_s,
         u"1234,56"_s,
         {{u"1234,56"_s, u"ok 12345600"_s},
          {u"1 234,56"_s, u"ok 12345600"_s},
          {u"1\u00a0234,56"_s, u"ok 12345600"_s},
          {u"-2,5"_s, u"ok -25000"_s},
          {u"1234.56"_s, u"refused"_s}}},
        // A user who set a point as the decimal separator and a comma between groups.
        {"point and comma",
         u"."_s,
         u","_s,
         u"-"_s,
         u"1234.56"_s,
         {{u"1,234.56"_s, u"ok 12345600"_s},
          {u"1234.56"_s, u"ok 12345600"_s},
          {u"1234,56"_s, u"refused"_s},
          {u"1 234.56"_s, u"refused"_s}}},
        // Comma decimals with points between groups, and a minus sign of the user's own.
        {"comma and point, own minus",
         u","_s,
         u"."_s,
         u"\u2212"_s,
         u"1234,56"_s,
         {{u"1.234,56"_s, u"ok 12345600"_s},
          {u"\u22122,5"_s, u"ok -25000"_s},
          {u"-2,5"_s, u"ok -25000"_s},
          {u"1.23,4"_s, u"refused"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegionalOverrides settings{
            {L"sDecimal", c.decimal}, {L"sThousand", c.group}, {L"sNegativeSign", c.minus}};
        ASSERT_TRUE(settings.opened());
        QStringList texts;
        QStringList expected{c.written};
        for (const Entry& entry : c.entries) {
            texts << entry.text;
            expected << entry.outcome;
        }
        EXPECT_EQ(probe(texts), expected);
    }
}
