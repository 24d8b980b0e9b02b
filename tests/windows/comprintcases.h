#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// The cases of the COM print test (comprint.cpp): the fixture the driver types and
// chooses, the calls and cells each print must give, written out from the forms' cell
// maps, and the check of what the stand-in recorded.
namespace kvitor::comprint {

enum class Button { WordForm, FrontSide, BackSide };
QString buttonText(Button button);

// The row the driver chooses in each drop-down list (the second record of each file).
inline constexpr int chosenRow = 1;

// A failure the stand-in is told to raise, and what the user must then read.
struct Failure {
    QString at;                // the first call whose log line starts with this fails
    long call = 0;             // or the call with this number (from 1)
    quint32 code = 0x80020009; // DISP_E_EXCEPTION unless another HRESULT
    long number = 0;           // the application's error number
    QString description;       // the application's text
    bool start = false;        // the application refuses to start
    // The message the program must show, given the program folder (native separators).
    std::function<QString(const QString& folder)> expected;
    // The calls the program must make after the failed one.
    QStringList tail;

    bool any() const { return start || call != 0 || !at.isEmpty(); }
    QString message(const QString& folder) const;
};

struct Case {
    QString name;
    Button button;
    bool preview;
    Failure failure = {};
};

const QList<Case>& cases();

// The texts typed into Text1 ... Text9 ("\n" is a press of Enter).
const QStringList& wordFormTexts();
const QStringList& oldFormTexts();
// The directory files the driver writes into the program folder, line by line.
QList<std::pair<QString, QStringList>> directoryFiles();
// The spreadsheet template's defined names as the stand-in reports them.
QString templateNames();

struct RecordedCall {
    int number = 0;
    QString text;
    int live = 0; // objects alive in the stand-in when the call came
    bool failed = false;
};

struct Recorded {
    bool exists = false;
    QStringList created; // "create" lines
    QList<RecordedCall> calls;
    QStringList ends;             // the reasons given by "end" lines
    QMap<QString, QString> state; // "state" lines
    QMap<QString, QString> cells; // Word "r:c" or Excel "lic!L2" -> "value|text\t..." / text
    QList<QStringList> pictures;  // the fields after "picture"
    QStringList alive;
};

Recorded readLog(const QString& path);
// What is wrong in the record of a case; empty when nothing.
QStringList checkLog(const Case& c, const Recorded& log, const QString& folder);

// Glob match, '*' for any run of characters.
bool matches(QStringView pattern, QStringView text);

} // namespace kvitor::comprint
