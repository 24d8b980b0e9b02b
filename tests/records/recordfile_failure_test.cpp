// Failures of the file system reach the caller with a reason and leave the file as it
// was. The tests run as root on CI, where permissions stop nobody, so each case runs
// its operation in a forked child that first drops to an unprivileged user; a full disk
// is a real one: the child's file size limit, or /dev/full.

#include "records/cp1251.h"
#include "records/recordfile.h"
#include "tempprogramdir.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::handOver;

struct ChildOutcome {
    bool ok = false;
    QString message;
};

// Runs the operation in a forked child: as the unprivileged user when the test runs as
// root, and under a file size limit when one is given.
ChildOutcome runInChild(const std::function<Status()>& operation,
                        std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    const test::ChildRun run = test::runUnprivileged(
        [&] {
            const Status status = operation();
            return QStringList{status.ok() ? u"ok"_s : u"failed"_s, status.error()};
        },
        fileSizeLimit);
    if (!run.ran || run.messages.size() != 2) {
        ADD_FAILURE() << "the child could not run the operation";
        return {};
    }
    return {run.messages[0] == u"ok"_s, run.messages[1]};
}

enum class Operation { Read, Append, Rewrite };

Status perform(Operation operation, const QString& path) {
    switch (operation) {
    case Operation::Read: {
        const Result<FileLines> read = readAll(path);
        return read.ok() ? Status{} : Status{Error{read.error()}};
    }
    case Operation::Append:
        return appendLine(path, u"3;Новый банк с длинным названием;044525225"_s);
    case Operation::Rewrite:
        return rewriteAll(path, {u"1;Сбербанк"_s, u"2;Новое содержимое файла, длиннее старого"_s});
    }
    return {};
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct FailureCase {
    const char* name;
    Operation operation;
    mode_t folderMode;
    std::optional<mode_t> fileMode;  // nothing: the file is missing
    std::optional<rlim_t> sizeLimit; // bytes the child may make a file
    QString reason;
};

class RecordFileFailure : public ::testing::TestWithParam<FailureCase> {};

const QByteArray oldContent = "1;\xD1\xE1\xE5\xF0\xE1\xE0\xED\xEA\r\n2;\xC2\xD2\xC1\r\n";

TEST_P(RecordFileFailure, reachesTheCallerAndLeavesTheFileAsItWas) {
    const FailureCase& c = GetParam();
    test::TempProgramDir temp;
    handOver(temp.dir().path(), 0755);
    const QString folder = temp.path(u"program"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + u"/bank.pd4"_s;
    if (c.fileMode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(oldContent), oldContent.size());
        file.close();
        handOver(path, *c.fileMode);
    }
    handOver(folder, c.folderMode);
    const QStringList before = entries(folder);

    const ChildOutcome outcome =
        runInChild([&] { return perform(c.operation, path); }, c.sizeLimit);

    ASSERT_FALSE(outcome.ok) << "the operation succeeded";
    EXPECT_TRUE(outcome.message.contains(u"«bank.pd4»"_s)) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(c.reason)) << outcome.message.toStdString();
    if (c.operation != Operation::Read) {
        EXPECT_TRUE(outcome.message.contains(u"Файл не изменён."_s))
            << outcome.message.toStdString();
    }
    chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(entries(folder), before) << "no file was created or left behind";
    if (c.fileMode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), oldContent);
    }
}

const QString readOnlyFile = u"файл доступен только для чтения"_s;
const QString readOnlyFolder = u"нет прав на запись в папку программы"_s;
const QString tooLarge = u"больше наибольшего размера"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFileFailure,
    // clang-format off
    ::testing::Values(
        FailureCase{"appendToReadOnlyFile", Operation::Append, 0755, 0444, {}, readOnlyFile},
        FailureCase{"rewriteReadOnlyFile", Operation::Rewrite, 0755, 0444, {}, readOnlyFile},
        FailureCase{"appendFirstRecordInUnwritableFolder", Operation::Append, 0555, {}, {},
                    readOnlyFolder},
        FailureCase{"rewriteMissingFileInUnwritableFolder", Operation::Rewrite, 0555, {}, {},
                    readOnlyFolder},
        // The file itself may be written, but the new content cannot be put beside it.
        FailureCase{"rewriteWritableFileInUnwritableFolder", Operation::Rewrite, 0555, 0644, {},
                    readOnlyFolder},
        FailureCase{"readUnreadableFile", Operation::Read, 0755, 0200, {},
                    u"нет прав на чтение файла"_s},
        // A folder that may not be searched must not pass for a missing file.
        FailureCase{"readInUnsearchableFolder", Operation::Read, 0644, 0644, {},
                    u"нет доступа к папке программы"_s},
        FailureCase{"appendInUnsearchableFolder", Operation::Append, 0644, 0644, {},
                    u"нет доступа к папке программы"_s},
        // Room for five more bytes than the old content: the new content does not fit.
        FailureCase{"appendOnFullDisk", Operation::Append, 0755, 0644,
                    static_cast<rlim_t>(oldContent.size() + 5), tooLarge},
        FailureCase{"appendFirstRecordOnFullDisk", Operation::Append, 0755, {}, 5, tooLarge},
        FailureCase{"rewriteOnFullDisk", Operation::Rewrite, 0755, 0644,
                    static_cast<rlim_t>(oldContent.size() + 5), tooLarge}),
    // clang-format on
    [](const ::testing::TestParamInfo<FailureCase>& param) {
        return std::string(param.param.name);
    });

// An append writes only the file, so a folder closed to new files does not stop it, and
// nothing is made beside the file.
TEST(RecordFileFailure, appendToWritableFileInUnwritableFolder_addsTheLine) {
    test::TempProgramDir temp;
    handOver(temp.dir().path(), 0755);
    const QString folder = temp.path(u"program"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + u"/bank.pd4"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(oldContent), oldContent.size());
    }
    handOver(path, 0644);
    handOver(folder, 0555);
    const ChildOutcome outcome = runInChild([&] { return perform(Operation::Append, path); });
    chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), oldContent +
                                  cp1251::encode(u"3;Новый банк с длинным названием;044525225"_s) +
                                  "\r\n");
    EXPECT_EQ(entries(folder), QStringList{u"bank.pd4"_s});
}

TEST(RecordFileFailure, folderInPlaceOfTheFile_isReportedForEveryOperation) {
    test::TempProgramDir temp;
    handOver(temp.dir().path(), 0755);
    ASSERT_TRUE(QDir().mkdir(temp.path(u"bank.pd4"_s)));
    ASSERT_TRUE(QDir().mkdir(temp.path(u"bank.pd4/inside"_s)));
    for (const Operation operation : {Operation::Read, Operation::Append, Operation::Rewrite}) {
        const ChildOutcome outcome =
            runInChild([&] { return perform(operation, temp.path(u"bank.pd4"_s)); });
        ASSERT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.message.contains(u"«bank.pd4»"_s)) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.contains(u"папка"_s)) << outcome.message.toStdString();
    }
    EXPECT_EQ(entries(temp.path(u"bank.pd4"_s)), QStringList{u"inside"_s});
}

// A full disk, made real: a tmpfs of a few pages, mounted in the child's own mount
// namespace (so it vanishes with the child) and filled up before the append.
TEST(RecordFileFailure, fullDisk_isReportedAsAFullDisk) {
    test::TempProgramDir temp;
    const QByteArray folder = QFile::encodeName(temp.dir().path());
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.constData(), "tmpfs", 0, "size=16k") != 0)
            _exit(77);
        const QString bank = temp.path(u"bank.pd4"_s);
        if (!rewriteAll(bank, {u"1;Сбербанк"_s}).ok())
            _exit(93);
        QFile filler(temp.path(u"filler"_s));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            _exit(94);
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        // Longer than a page, so that it needs room beyond the file's last page.
        const Status appended = appendLine(bank, u"2;ВТБ;"_s + QString(8192, u'Б'));
        const QByteArray message = appended.error().toUtf8();
        if (write(channel[1], message.constData(), static_cast<size_t>(message.size())) !=
            message.size())
            _exit(92);
        const Result<FileLines> after = readAll(bank);
        _exit(after && after->lines == QStringList{u"1;Сбербанк"_s} && !appended.ok() ? 0 : 1);
    }
    close(channel[1]);
    QByteArray message;
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, n);
    close(channel[0]);
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    ASSERT_TRUE(WIFEXITED(waitStatus));
    if (WEXITSTATUS(waitStatus) == 77)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(waitStatus), 0) << "the file changed or the append succeeded";
    const QString text = QString::fromUtf8(message);
    EXPECT_TRUE(text.contains(u"на диске нет свободного места"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"«bank.pd4»"_s)) << text.toStdString();
}

// A named pipe or a device in a data file's place: no operation waits on it or writes to
// it; each is refused, naming the file, and the pipe or device stays where it was.
TEST(RecordFileFailure, pipeOrDeviceInPlaceOfTheFile_isRefusedWithoutBlocking) {
    test::TempProgramDir temp;
    handOver(temp.dir().path(), 0755);
    const QString fifo = temp.path(u"bank.pd4"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QStringList paths{fifo};
    if (QFile::exists(u"/dev/zero"_s))
        paths.append(u"/dev/zero"_s); // endless: a read would never finish
    if (QFile::exists(u"/dev/full"_s))
        paths.append(u"/dev/full"_s);
    for (const QString& path : paths) {
        for (const Operation operation : {Operation::Read, Operation::Append, Operation::Rewrite}) {
            // In a child with an alarm, so that a blocked open fails the test, not hangs it.
            const ChildOutcome outcome = runInChild([&] {
                alarm(10);
                return perform(operation, path);
            });
            ASSERT_FALSE(outcome.ok) << path.toStdString();
            EXPECT_TRUE(outcome.message.contains(u"именованный канал или устройство"_s))
                << outcome.message.toStdString();
            EXPECT_TRUE(outcome.message.contains(u"«%1»"_s.arg(QFileInfo(path).fileName())))
                << outcome.message.toStdString();
        }
    }
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(QDir(temp.dir().path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"bank.pd4"_s});
}

} // namespace
