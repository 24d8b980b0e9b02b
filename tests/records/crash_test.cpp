// A writer killed at any moment leaves a whole file: rewriteAll leaves the old content
// or the new one, appendLine a file of whole lines. The writer is a separate program
// (records_crash_writer) started and killed with SIGKILL many times at random moments.

#include "crashfixture.h"
#include "records/cp1251.h"
#include "records/recordfile.h"
#include "tempprogramdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kills = 300;

// The crash writer, started with the arguments, after it has said that it is writing.
class Writer {
public:
    explicit Writer(const std::vector<std::string>& arguments) {
        int channel[2];
        if (pipe(channel) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(channel[1], STDOUT_FILENO);
            close(channel[0]);
            close(channel[1]);
            std::vector<char*> argv;
            static char program[] = KVITOR_CRASH_WRITER;
            argv.push_back(program);
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(127);
        }
        close(channel[1]);
        char ready = 0;
        m_started = read(channel[0], &ready, 1) == 1 && ready == 'r';
        close(channel[0]);
    }

    ~Writer() {
        if (m_pid > 0)
            kill();
    }

    bool started() const { return m_started; }

    // Kills the writer and gives true when the kill, not the writer, ended it.
    bool kill() {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t m_pid = -1;
    bool m_started = false;
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

struct RewriteKills {
    int seenA = 0;
    int seenB = 0;
    int torn = 0;
    QString firstTorn;
    int leftovers = 0;
};

// Starts the writer in the mode again and again on a file holding content A, kills it at
// a random moment within a few rewrites, and sorts what each kill left behind.
RewriteKills killRewriter(const char* mode, int rounds) {
    RewriteKills result;
    const QStringList contentA = test::crash::content(false);
    const QStringList contentB = test::crash::content(true);
    const QByteArray bytesA = serializeLines(contentA).value();
    const QByteArray bytesB = serializeLines(contentB).value();

    test::TempProgramDir dir;
    const QString path = dir.path(u"polplat.pd4"_s);
    const QString fileA = dir.path(u"a.txt"_s);
    const QString fileB = dir.path(u"b.txt"_s);
    dir.write(u"b.txt"_s, bytesB);
    // How long one rewrite takes here, to spread the kills over a few of them.
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(rewriteAll(fileA, contentA).ok());
    const qint64 rewriteMicroseconds = std::clamp<qint64>(timer.nsecsElapsed() / 1000, 200, 20000);
    EXPECT_TRUE(rewriteAll(path, contentA).ok());

    std::mt19937 random(20261222);
    std::uniform_int_distribution<qint64> delay(0, 3 * rewriteMicroseconds);
    const QDir folder(dir.dir().path());
    for (int round = 0; round < rounds; ++round) {
        Writer writer({mode, path.toStdString(), fileA.toStdString(), fileB.toStdString()});
        if (!writer.started()) {
            ADD_FAILURE() << "the writer did not start in round " << round;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        if (!writer.kill()) {
            ADD_FAILURE() << "the writer ended by itself in round " << round;
            break;
        }

        const QByteArray bytes = bytesOf(path);
        const bool isA = bytes == bytesA;
        const bool isB = bytes == bytesB;
        result.seenA += isA;
        result.seenB += isB;
        if (!isA && !isB) {
            if (result.torn++ == 0)
                result.firstTorn = u"round %1: %2 bytes"_s.arg(round).arg(bytes.size());
            QFile::remove(path);
            EXPECT_TRUE(rewriteAll(path, contentA).ok());
            continue;
        }

        // Qt writes into an unnamed temporary file where it can, but a kill while it
        // names it leaves it beside the record file; a reader must not notice it.
        const QStringList leftovers =
            folder.entryList({u"polplat.pd4?*"_s}, QDir::Files | QDir::Hidden);
        if (!leftovers.isEmpty()) {
            ++result.leftovers;
            const Result<FileLines> read = readAll(path);
            EXPECT_TRUE(read.ok() && read->lines == (isA ? contentA : contentB))
                << "round " << round;
            for (const QString& leftover : leftovers)
                QFile::remove(folder.filePath(leftover));
        }
    }
    return result;
}

TEST(CrashSafety, killedRewrite_leavesTheOldContentOrTheNewOneWhole) {
    const RewriteKills result = killRewriter("rewrite", kills);
    EXPECT_EQ(result.torn, 0) << "first torn file: " << result.firstTorn.toStdString();
    // Kills before and after finished rewrites alike, or they did not hit what matters.
    EXPECT_GT(result.seenA, kills / 10);
    EXPECT_GT(result.seenB, kills / 10);
}

TEST(CrashSafety, killedInPlaceWrite_isSeenTorn) {
    // The same kills on a writer that overwrites in place: the check above must catch it.
    const RewriteKills result = killRewriter("overwrite", 30);
    EXPECT_GT(result.torn, 0);
}

// Kills an append writer again and again at random moments and checks after each kill
// that the lines before stay as they were, that what the writer added is the next lines,
// each whole, followed at most by a piece of an unfinished one that ends in a zero byte,
// and that no read takes that piece for a line. Gives how many kills left such a piece.
struct AppendKills {
    int afterWholeLines = 0;
    int unfinished = 0;
    int cutOff = 0; // kills that left a cut line a read would take for a record
};

AppendKills killAppender(const char* mode, QString (*lineAt)(int), int rounds) {
    AppendKills result;
    test::TempProgramDir dir;
    const QString path = dir.path(u"platezhi.pd4"_s);
    // How long one append takes here, to spread the kills over a few of them.
    QElapsedTimer timer;
    timer.start();
    for (int index = 0; index < 10; ++index)
        EXPECT_TRUE(appendLine(path, lineAt(index)).ok());
    const qint64 appendMicroseconds = std::clamp<qint64>(timer.nsecsElapsed() / 10000, 50, 10000);
    std::mt19937 random(20261223);
    std::uniform_int_distribution<qint64> delay(0, 6 * appendMicroseconds);
    QByteArray whole = bytesOf(path); // every line so far, each ended by CR LF
    int nextIndex = 10;
    for (int round = 0; round < rounds; ++round) {
        Writer writer({mode, path.toStdString(), std::to_string(nextIndex)});
        if (!writer.started()) {
            ADD_FAILURE() << "the writer did not start in round " << round;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        if (!writer.kill()) {
            ADD_FAILURE() << "the writer ended by itself in round " << round;
            break;
        }
        const QByteArray bytes = bytesOf(path);
        if (!bytes.startsWith(whole)) {
            ADD_FAILURE() << "round " << round << ": the old lines changed";
            break;
        }
        const qsizetype end = std::max(bytes.lastIndexOf("\r\n") + 2, whole.size());
        const QByteArray piece = bytes.sliced(end);
        if (!piece.isEmpty() && (!piece.endsWith('\0') || piece.contains('\n'))) {
            // A cut line: counted and cut off, so that the next rounds check their own.
            ++result.cutOff;
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite) || !file.resize(end)) {
                ADD_FAILURE() << "round " << round << ": cannot cut the file back";
                break;
            }
        } else {
            result.unfinished += !piece.isEmpty();
        }
        const QStringList lines = parseLines(bytes.sliced(whole.size(), end - whole.size()));
        for (const QString& line : lines) {
            EXPECT_EQ(line, lineAt(nextIndex)) << "round " << round;
            ++nextIndex;
        }
        const Result<FileLines> read = readAll(path);
        EXPECT_TRUE(read.ok() && read->lines.size() == nextIndex) << "round " << round;
        result.afterWholeLines += !lines.isEmpty();
        whole = bytes.first(end);
    }
    // A piece left unfinished is cut off by the next append, not built upon.
    EXPECT_TRUE(appendLine(path, lineAt(nextIndex)).ok());
    const QByteArray last = cp1251::encode(lineAt(nextIndex)) + "\r\n";
    EXPECT_TRUE(bytesOf(path) == whole + last);
    const Result<FileLines> read = readAll(path);
    EXPECT_TRUE(read.ok() && read->lines.size() == nextIndex + 1 &&
                read->lines.last() == lineAt(nextIndex));
    std::printf("figures: %s, %d kills, %d after whole lines were added, %d left an unfinished "
                "piece, %d a cut line\n",
                mode, rounds, result.afterWholeLines, result.unfinished, result.cutOff);
    return result;
}

TEST(CrashSafety, killedAppend_leavesOnlyWholeLines) {
    const AppendKills result = killAppender("append", test::crash::appendedLine, kills);
    EXPECT_EQ(result.cutOff, 0);
    EXPECT_GT(result.afterWholeLines, kills / 4)
        << "too few writers were killed after they had begun";
}

// Lines longer than a page are written in two steps (room first, then the bytes): kills
// between them leave unfinished pieces, and no read takes one for a line.
TEST(CrashSafety, killedAppendOfLongLines_leavesNoPieceThatReadsAsALine) {
    // Fewer rounds: every read after a kill reads a file that grows by 9 KB a line.
    const int rounds = kills / 3;
    const AppendKills result = killAppender("appendlong", test::crash::appendedLongLine, rounds);
    EXPECT_EQ(result.cutOff, 0);
    EXPECT_GT(result.afterWholeLines, rounds / 4)
        << "too few writers were killed after they had begun";
}

TEST(CrashSafety, killedAppendInTwoWrites_isSeenCutOff) {
    // The same kills on a writer that appends each long line in two writes: the check
    // above must catch the cut lines it leaves.
    const AppendKills result = killAppender("appendsplit", test::crash::appendedLongLine, 30);
    EXPECT_GT(result.cutOff, 0);
}
