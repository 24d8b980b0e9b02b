// The windows' own writes killed at random moments: a child process repeats one write
// of a window (a directory line saved under a new name, a document added to the
// register, a document deleted from it) on a large file until it is killed with
// SIGKILL. After every kill the file holds the content before or after one whole write,
// never a mixture or a cut; the figures go to the test's output for
// docs/measurements.md.

#include "directories/directorydescription.h"
#include "directories/directoryeditor.h"
#include "records/recordfile.h"
#include "scriptedprompter.h"
#include "taxform/taxform.h"
#include "tempprogramdir.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kills = 200;
constexpr int lineCount = 20000;

class NoPrinter final : public PrintHandler {
    void print(const PrintRequest&) override {}
};

QString bankLine(int key, const QString& name) {
    return u"%1;%2;0445252%3;301018104000000002%3"_s.arg(key).arg(name).arg(key % 100, 2, 10,
                                                                            QChar(u'0'));
}

QString document(int number) {
    return u"0;0;0;Плательщик %1;г. Москва, ул. Ленина, д. %2;7707083893;"
           u"40817810099910004312;01.2026;1234,56;0;0;1234,56"_s.arg(number)
               .arg(number % 200 + 1);
}

enum class Writer { DirectorySave, RegisterAdd, RegisterDelete };

// One write of the window; the test calls it to time it, the child again and again.
class WindowWrites {
public:
    WindowWrites(Writer writer, const ProgramDir& dir)
        : m_writer(writer)
        , m_editor(directoryDescription(DirectoryId::Banks), dir, m_prompter)
        , m_form(dir, m_prompter, m_printer, QLocale(QLocale::Russian)) {}

    void once() {
        switch (m_writer) {
        case Writer::DirectorySave: {
            m_editor.load();
            const int row = lineCount / 2;
            m_editor.clickLine(row);
            const bool first = m_editor.boxTexts()[0] == u"Первое имя"_s;
            m_editor.setBoxText(0, first ? u"Второе имя"_s : u"Первое имя"_s);
            m_editor.save();
            break;
        }
        case Writer::RegisterAdd:
            m_form.load();
            m_form.setText(PaymentText::PayerName, u"Новый плательщик"_s);
            m_form.add();
            break;
        case Writer::RegisterDelete:
            m_form.load();
            m_form.selectItem(0);
            m_prompter.answerNext(true);
            m_form.remove();
            break;
        }
    }

    bool failed() const {
        return std::any_of(m_prompter.shown().begin(), m_prompter.shown().end(), [](const auto& s) {
            return s.icon == test::ScriptedPrompter::Icon::Error;
        });
    }

private:
    Writer m_writer;
    test::ScriptedPrompter m_prompter;
    NoPrinter m_printer;
    DirectoryEditor m_editor;
    TaxForm m_form;
};

struct KillCase {
    const char* name;
    Writer writer;
    QString fileName;
};

class WindowKill : public testing::TestWithParam<KillCase> {};

TEST_P(WindowKill, leavesTheFileBeforeOrAfterOneWholeWrite) {
    const KillCase& c = GetParam();
    test::TempProgramDir dir;
    const QString path = dir.path(c.fileName);
    QStringList initial;
    for (int i = 1; i <= lineCount; ++i)
        initial.append(c.writer == Writer::DirectorySave ? bankLine(i, u"Банк %1"_s.arg(i))
                                                         : document(i));
    if (c.writer == Writer::DirectorySave)
        initial[lineCount / 2] = bankLine(lineCount / 2 + 1, u"Первое имя"_s);
    for (const QString& name : {u"bank.pd4"_s, u"polplat.pd4"_s, u"vidplat.pd4"_s})
        ASSERT_TRUE(rewriteAll(dir.path(name), {u"1;Запись;1;2;3"_s}).ok());
    ASSERT_TRUE(rewriteAll(path, initial).ok());

    // How long one write takes here, to spread the kills over a few of them.
    QElapsedTimer timer;
    timer.start();
    {
        WindowWrites timing(c.writer, dir.dir());
        timing.once();
        ASSERT_FALSE(timing.failed());
    }
    const qint64 writeMicroseconds = std::clamp<qint64>(timer.nsecsElapsed() / 1000, 500, 50000);
    const QString added = readAll(path).value().lines.last(); // the line an addition writes
    ASSERT_TRUE(rewriteAll(path, initial).ok());

    std::mt19937 random(20261222);
    std::uniform_int_distribution<qint64> delay(0, 3 * writeMicroseconds);
    int killed = 0, whole = 0, changed = 0, torn = 0;
    QString firstTorn;
    QStringList lines = initial;
    for (int round = 0; round < kills; ++round) {
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            WindowWrites writes(c.writer, dir.dir());
            if (write(channel[1], "r", 1) != 1)
                _exit(2);
            for (;;) {
                writes.once();
                if (writes.failed())
                    _exit(3);
            }
        }
        close(channel[1]);
        char ready = 0;
        ASSERT_EQ(read(channel[0], &ready, 1), 1);
        close(channel[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
        ++killed;

        const Result<FileLines> read = readAll(path);
        ASSERT_TRUE(read.ok());
        const QStringList& now = read->lines;
        bool ok = false;
        switch (c.writer) {
        case Writer::DirectorySave: {
            // The chosen line under one of the two names, every other line as it was.
            QStringList other = now;
            if (other.size() == lineCount) {
                const QString line = other[lineCount / 2];
                other[lineCount / 2] = initial[lineCount / 2];
                ok = other == initial && (line == initial[lineCount / 2] ||
                                          line == bankLine(lineCount / 2 + 1, u"Второе имя"_s));
            }
            break;
        }
        case Writer::RegisterAdd:
            // The old documents, then whole new ones.
            ok = now.size() >= lines.size() && now.mid(0, lines.size()) == lines &&
                 std::all_of(now.begin() + lines.size(), now.end(),
                             [&](const QString& line) { return line == added; });
            break;
        case Writer::RegisterDelete:
            // The documents after the first few that were deleted, in order.
            ok = !now.isEmpty() && now.size() <= lines.size() &&
                 now == lines.mid(lines.size() - now.size());
            break;
        }
        if (!ok) {
            if (torn++ == 0)
                firstTorn = u"round %1: %2 lines"_s.arg(round).arg(now.size());
            ASSERT_TRUE(rewriteAll(path, lines).ok());
            continue;
        }
        ++whole;
        changed += now != lines;
        lines = now;
        if (c.writer == Writer::RegisterDelete && lines.size() < lineCount / 2) {
            lines = initial;
            ASSERT_TRUE(rewriteAll(path, lines).ok());
        }
    }
    EXPECT_EQ(torn, 0) << "first torn file: " << firstTorn.toStdString();
    // Kills that fell between writes as well as during them, or they hit nothing.
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, kills);
    std::printf("figures: %s: %d kills, %d files whole, %d changed by the killed writer, "
                "%d torn\n",
                c.name, killed, whole, changed, torn);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WindowKill,
    testing::Values(KillCase{"directorySave", Writer::DirectorySave, u"bank.pd4"_s},
                    KillCase{"registerAdd", Writer::RegisterAdd, u"platezhi.pd4"_s},
                    KillCase{"registerDelete", Writer::RegisterDelete, u"platezhi.pd4"_s}),
    [](const testing::TestParamInfo<KillCase>& param) { return std::string(param.param.name); });

} // namespace
