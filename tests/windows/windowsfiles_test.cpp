// Record files on the file system of the platform the tests run on. The Windows build
// runs these under Wine; where Wine and Windows differ, the test says so.
#include "common/programdir.h"
#include "records/recordfile.h"
#include "tempprogramdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList oldLines{u"1;Сбербанк;044525225"_s, u"2;ВТБ;044525187"_s};
const QStringList newLines{u"1;Сбербанк;044525225"_s, u"2;Альфа-Банк;044525593"_s,
                           u"3;Почта Банк;044525214"_s};

QByteArray bytesOf(const QStringList& lines) {
    const Result<QByteArray> bytes = serializeLines(lines);
    return bytes.ok() ? *bytes : QByteArray();
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file in the folder, hidden ones included, so that a stray temporary file shows.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The path as a Windows user or a Windows API gives it: backslashes on Windows.
QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The two writing operations, for tables of cases.
struct Change {
    const char* name;
    Status (*run)(const QString& path);
    QStringList linesAfter; // the file's lines when the change succeeds
    bool replaces;          // puts a new file in the old one's place (else writes it in place)
};

const Change changes[] = {
    {"rewriteAll", [](const QString& path) { return rewriteAll(path, newLines); }, newLines, true},
    {"appendLine",
     [](const QString& path) { return appendLine(path, u"3;Почта Банк;044525214"_s); },
     oldLines + QStringList{u"3;Почта Банк;044525214"_s}, false},
};

} // namespace

// The atomic replace goes over the existing file (on Windows a rename onto an existing
// name needs MoveFileEx with MOVEFILE_REPLACE_EXISTING) and leaves nothing beside it.
TEST(WindowsFiles, aChangeReplacesTheExistingFileAndLeavesNothingBeside) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        test::TempProgramDir dir;
        const QString path = dir.path(u"bank.pd4"_s);
        dir.writeLines(u"bank.pd4"_s, oldLines);
        const Status status = change.run(path);
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
        EXPECT_EQ(contentOf(path), bytesOf(change.linesAfter));
        EXPECT_EQ(filesIn(dir.dir().path()), QStringList{u"bank.pd4"_s});
    }
}

// Folders and files with Cyrillic names, the path written with backslashes on Windows
// (as a user types it or a Windows API returns it): the record file is written, read
// back and the program directory finds it.
TEST(WindowsFiles, cyrillicFoldersAndBackslashedPathsWork) {
    test::TempProgramDir dir;
    const QString folder = dir.dir().path() + u"/Мои документы/Квитор"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {u"bank.pd4"_s, u"Банки.pd4"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = nativePath(folder + u'/' + name);
#ifdef Q_OS_WIN
        ASSERT_TRUE(path.contains(u'\\'));
#endif
        const Status written = rewriteAll(path, oldLines);
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        const Status appended = appendLine(path, u"3;Почта Банк;044525214"_s);
        ASSERT_TRUE(appended.ok()) << appended.error().toStdString();
        const Result<FileLines> read = readAll(path);
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read->lines, oldLines + QStringList{u"3;Почта Банк;044525214"_s});

        const ProgramDir programDir(nativePath(folder));
        EXPECT_TRUE(programDir.fileExists(name));
        EXPECT_EQ(contentOf(programDir.filePath(name)), contentOf(path));
    }
    EXPECT_EQ(filesIn(folder).size(), 2);
}

// The program directory is the folder of the running executable.
TEST(WindowsFiles, theProgramDirectoryIsTheExecutablesFolder) {
    const QString expected = qEnvironmentVariable("KVITOR_PROGRAM_DIR");
    if (expected.isEmpty())
        GTEST_SKIP() << "KVITOR_PROGRAM_DIR is set by CTest";
    int argc = 1;
    char name[] = "windows_files_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    const QString found = QFileInfo(ProgramDir::ofApplication().path()).canonicalFilePath();
    // Under Wine the variable holds the Linux path, which Windows Qt reads on drive Z:.
    EXPECT_EQ(found.compare(QFileInfo(expected).canonicalFilePath(), Qt::CaseInsensitive), 0)
        << found.toStdString();
}

// A file that another handle holds open for reading. On Linux the rename replaces it
// (the reader keeps the old content). On Windows a handle opened without
// FILE_SHARE_DELETE (as QFile and most programs open files) forbids renaming onto the
// file: the rewrite fails and the file stays as it was; an append, which writes the file
// in place, goes through as the reader shares writing. Either way the file is whole, the
// outcome and the content agree, and nothing is left beside it.
TEST(WindowsFiles, aFileHeldOpenIsReplacedWholeOrLeftAsItWas) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        test::TempProgramDir dir;
        const QString path = dir.path(u"bank.pd4"_s);
        dir.writeLines(u"bank.pd4"_s, oldLines);
        QFile reader(path);
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        const Status status = change.run(path);
        reader.close();
#ifdef Q_OS_WIN
        EXPECT_EQ(status.ok(), !change.replaces) << "Windows forbids replacing a file open "
                                                    "without FILE_SHARE_DELETE";
#endif
        if (status.ok()) {
            EXPECT_EQ(contentOf(path), bytesOf(change.linesAfter));
        } else {
            EXPECT_EQ(contentOf(path), bytesOf(oldLines));
            EXPECT_TRUE(status.error().contains(u"«bank.pd4»"_s)) << status.error().toStdString();
            EXPECT_TRUE(status.error().endsWith(u"Файл не изменён."_s))
                << status.error().toStdString();
        }
        EXPECT_EQ(filesIn(dir.dir().path()), QStringList{u"bank.pd4"_s});
    }
}

#ifdef Q_OS_WIN

// A file that another program has opened without sharing (as an office program or an
// editor may lock it): reading fails with a message, every change fails and leaves the
// file as it was, and nothing is left beside it.
TEST(WindowsFiles, aFileLockedByAnotherProgramIsReportedAndKept) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        test::TempProgramDir dir;
        const QString path = dir.path(u"bank.pd4"_s);
        dir.writeLines(u"bank.pd4"_s, oldLines);
        const HANDLE lock = CreateFileW(reinterpret_cast<const wchar_t*>(nativePath(path).utf16()),
                                        GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        const Result<FileLines> read = readAll(path);
        const Status status = change.run(path);
        CloseHandle(lock);

        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.error().startsWith(u"Не удалось прочитать файл «bank.pd4»"_s))
            << read.error().toStdString();
        ASSERT_FALSE(status.ok());
        EXPECT_TRUE(status.error().contains(u"«bank.pd4»"_s)) << status.error().toStdString();
        EXPECT_TRUE(status.error().endsWith(u"Файл не изменён."_s)) << status.error().toStdString();
        EXPECT_EQ(contentOf(path), bytesOf(oldLines));
        EXPECT_EQ(filesIn(dir.dir().path()), QStringList{u"bank.pd4"_s});
    }
}

// The read-only attribute (what QFile::setPermissions sets on Windows, and what
// Explorer's "Только чтение" sets): every change is refused, the file and its attribute
// stay as they were.
TEST(WindowsFiles, aReadOnlyFileIsRefusedAndKeepsItsAttribute) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        test::TempProgramDir dir;
        const QString path = dir.path(u"bank.pd4"_s);
        dir.writeLines(u"bank.pd4"_s, oldLines);
        const auto native = reinterpret_cast<const wchar_t*>(nativePath(path).utf16());
        ASSERT_TRUE(SetFileAttributesW(native, FILE_ATTRIBUTE_READONLY));

        const Status status = change.run(path);

        const DWORD attributes = GetFileAttributesW(native);
        SetFileAttributesW(native, FILE_ATTRIBUTE_NORMAL);
        ASSERT_FALSE(status.ok());
        EXPECT_TRUE(status.error().contains(u"только для чтения"_s))
            << status.error().toStdString();
        EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
        EXPECT_EQ(contentOf(path), bytesOf(oldLines));
        EXPECT_EQ(filesIn(dir.dir().path()), QStringList{u"bank.pd4"_s});
    }
}

#endif
