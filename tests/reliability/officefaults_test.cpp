// The print buttons of the tax form with LibreOffice, which prints the filled copies of
// the built-in engine, missing, failing, crashing or hanging (a stand-in `soffice` first
// on PATH). Each time the user reads one message, no process of the stand-in is left
// running, no filled copy is left behind, and the templates are as they were.

#include "libreoffice/libreofficeoutput.h"
#include "ooxml/ooxmlengine.h"
#include "printing/printoperations.h"
#include "scriptedprompter.h"
#include "taxform/taxform.h"
#include "tempprogramdir.h"
#include "testfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one. The pid check relies on this: "soffice.pids" exists in one case only.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The state letter stands two characters after the last ')', since the process name before it may
// itself hold spaces or brackets: in "812 (sleep) S 1" the bracket is at 10 and the letter at 12.
// "Z" is a process that has ended but was not yet collected, so it does not count as running. With
// no such process the text is empty, the bracket is at -1 and the answer is false.
bool alive(qint64 pid) {
    const QByteArray stat = readFile(u"/proc/%1/stat"_s.arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

struct OfficeCase {
    const char* name;
    PrintButton button;
    const char* office; // the stand-in's script; null: no LibreOffice on PATH
    QString message;    // a part of the one message
};

class OfficeFault : public testing::TestWithParam<OfficeCase> {};

TEST_P(OfficeFault, givesOneMessageAndLeavesNothingBehind) {
    const OfficeCase& c = GetParam();
    QTemporaryDir bin, work;
    ASSERT_TRUE(bin.isValid() && work.isValid());
    const QString pids = bin.filePath(u"pids"_s);
    const auto script = [&](const QString& name, const QByteArray& body) {
        QFile file(bin.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    };
    script(u"lpstat"_s, "echo 'system default destination: kvitor'");
    // The pid is written before the case's own commands, so it is on record even when they crash
    // at once. PATH will hold this folder and one that does not exist, so the scripts use shell
    // built-ins or a full path such as /bin/sleep.
    if (c.office != nullptr)
        script(u"soffice"_s, "echo $$ >> \"" + pids.toUtf8() + "\"\n" + c.office);

    test::TempProgramDir dir;
    dir.writeLines(u"bank.pd4"_s, {u"1;ПАО Сбербанк;044525225;30101810400000000225"_s});
    dir.writeLines(u"polplat.pd4"_s, {u"1;УФК по г. Москве;45293554000;7726062105;4010181"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество;18210601020031000110"_s});
    // Kept to compare byte for byte with the copies in the program directory after the print.
    QMap<QString, QByteArray> templates;
    for (const QString& name : {u"pd4n.pd4"_s, u"pd4.pd4"_s}) {
        templates[name] = readFile(test::templatePath(name));
        ASSERT_FALSE(templates[name].isEmpty());
        dir.write(name, templates[name]);
    }

    LibreOfficeOutput::Settings settings;
    settings.environment.insert(u"PATH"_s, bin.path() + u":/nonexistent"_s);
    // Short enough to keep the hanging cases quick, and far below the 600 seconds their sleep
    // would last.
    settings.timeLimit = 1500ms;
    settings.folder = PrivateFolder(work.filePath(u"private"_s));
    ASSERT_TRUE(settings.folder.create().ok());
    LibreOfficeOutput output(settings);
    test::ScriptedPrompter prompter;
    {
        // The engine, the handler and the form live only in this block, so the folder is looked at
        // twice: here while they still exist, and again after they are destroyed.
        OoxmlEngine engine(output, settings.folder.filledCopies());
        OfficePrintHandler printer(engine, prompter, dir.dir());
        TaxForm form(dir.dir(), prompter, printer, QLocale(QLocale::Russian));
        form.load();
        form.setText(PaymentText::PayerName, u"Петров Пётр Петрович"_s);
        form.print(c.button);
        // Gone at once, not only when the program ends.
        EXPECT_EQ(
            QDir(settings.folder.filledCopies()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList())
            << "a filled copy was left behind while the program runs";
    }

    // ASSERT, not EXPECT: the next lines read element 0, which must exist.
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].icon, test::ScriptedPrompter::Icon::Error);
    EXPECT_TRUE(prompter.shown()[0].text.contains(c.message))
        << prompter.shown()[0].text.toStdString();
    if (c.office != nullptr) {
        EXPECT_FALSE(readFile(pids).isEmpty()) << "the stand-in never ran";
    }
    // The first list holds the pid of each started script, the second that of the child which the
    // wordForm_hangs script puts in the background. Each echo ends its line, so "812\n" and
    // "813\n" join without running together, and the split leaves an empty last part to skip.
    for (const QByteArray& pid :
         (readFile(pids) + readFile(bin.filePath(u"soffice.pids"_s))).split('\n')) {
        if (!pid.isEmpty()) {
            EXPECT_FALSE(alive(pid.toLongLong()))
                << "the stand-in " << pid.toStdString() << " runs";
        }
    }
    EXPECT_EQ(
        QDir(settings.folder.filledCopies()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList())
        << "a filled copy was left behind";
    for (auto it = templates.cbegin(); it != templates.cend(); ++it)
        EXPECT_TRUE(dir.read(it.key()) == it.value()) << it.key().toStdString() << " changed";
}

const QString missing = u"libreoffice-writer"_s;

// "exec" keeps the pid already recorded, so in backSide_hangs the sleep itself is the process
// looked up later. In wordForm_hangs the child ignores TERM, and sleep inherits that through exec:
// it outlives both a TERM and the death of its parent shell, and only a KILL sent to it ends it.
// The name becomes part of the test name, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfficeFault,
    testing::Values(OfficeCase{"wordForm_missing", PrintButton::WordForm, nullptr, missing},
                    OfficeCase{"backSide_missing", PrintButton::BackSide, nullptr, missing},
                    OfficeCase{"wordForm_fails", PrintButton::WordForm,
                               "echo 'Error: no printer' >&2; exit 3", u"код 3"_s},
                    OfficeCase{"frontSide_crashes", PrintButton::FrontSide, "kill -SEGV $$",
                               u"аварийно"_s},
                    OfficeCase{"wordForm_hangs", PrintButton::WordForm,
                               "(trap '' TERM; exec /bin/sleep 600) & echo $! >> \"$0.pids\"; wait",
                               u"не закончил работу"_s},
                    OfficeCase{"backSide_hangs", PrintButton::BackSide, "exec /bin/sleep 600",
                               u"не закончил работу"_s}),
    [](const testing::TestParamInfo<OfficeCase>& param) { return std::string(param.param.name); });

} // namespace
