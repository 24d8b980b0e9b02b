/*
 * Pins down the Russian wording that the error helpers give for a failed file, disk or process
 * operation. Compile-time assertions come first and fix how a Reason may be built and used. Two
 * tables then drive parameterised tests: one feeds whole FileFailure values to
 * describeFileFailure(), the other feeds single errno codes to describeSystemError(),
 * describeDiskError() and describeFileFailure(), so that their answers can be compared. Plain
 * tests at the end sweep many codes for Latin letters and let fileFailureAt() gather its facts
 * from real paths.
 */
#include "common/fileerror.h"
#include "common/reason.h"
#include "common/result.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <type_traits>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// A reason is a fragment: it becomes a message, a Result's failure or a part of one only
// through text(), inside a sentence of the caller's, and no text becomes a reason unasked.
static_assert(!std::is_constructible_v<QString, Reason>);
// is_constructible also covers explicit construction, so even a deliberate Error(reason) must not
// compile.
static_assert(!std::is_constructible_v<Error, Reason>);
static_assert(!std::is_constructible_v<Status, Reason>);
static_assert(!std::is_constructible_v<Result<int>, Reason>);
static_assert(!std::is_constructible_v<Result<int>, Reasoned<int>>);
// Convertibility covers implicit conversion only. Together with the last assertion of this group
// it demands that a Reason can be made from a QString, but only explicitly.
static_assert(!std::is_convertible_v<QString, Reason>);
// Asks whether QString::arg() accepts the type. Inside a template an unsuitable type makes the
// concept false instead of stopping the build, so the refusal can itself be asserted.
template <typename T>
concept FillsASentence = requires(const T& part) {
    QString().arg(part);
};
// The control for the next line: were the expression malformed for every type, the refusal of
// Reason would prove nothing.
static_assert(FillsASentence<QString>);
static_assert(!FillsASentence<Reason>);
static_assert(std::is_constructible_v<Reason, QString>);

struct CauseCase {
    const char* name;
    // Filled by position: errno, Qt's kind of error, whether a folder stands at the path, whether
    // the volume is read-only. Trailing members a case leaves out keep their defaults.
    FileFailure failure;
    QString text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CauseCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const CauseCase& c, std::ostream* out) {
    *out << c.name;
}

class FileCause : public testing::TestWithParam<CauseCase> {};

TEST_P(FileCause, isToldInRussian) {
    EXPECT_EQ(describeFileFailure(GetParam().failure).text(), GetParam().text);
}

using Kind = QFileDevice::FileError;

// The cases fix an order of precedence. ENOSPC with PositionError gives the full-disk words, while
// 0 with PositionError gives the words for seeking; 99999 has no words and FatalError adds none,
// so the general input-output text remains. The lambda turns each name into part of the test's
// name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Causes, FileCause,
    testing::Values(
        CauseCase{"noSpace", {ENOSPC, Kind::WriteError}, u"на диске нет свободного места"_s},
        // "Seek error: No space left on device": the position error with errno ENOSPC.
        CauseCase{
            "seekOnAFullDisk", {ENOSPC, Kind::PositionError}, u"на диске нет свободного места"_s},
        CauseCase{"readOnlyMount", {EROFS, Kind::OpenError}, u"диск доступен только для чтения"_s},
        // The volume mounted read-only decides, whatever errno the failing call left.
        CauseCase{"readOnlyVolumeWithAccessDenied",
                  {EACCES, Kind::OpenError, false, true},
                  u"диск доступен только для чтения"_s},
        CauseCase{"accessDenied", {EACCES, Kind::OpenError}, u"нет прав доступа"_s},
        CauseCase{"notPermitted", {EPERM, Kind::RenameError}, u"нет прав доступа"_s},
        // "file to open is a directory": Qt says so without errno.
        CauseCase{
            "folderInThePlace", {0, Kind::OpenError, true}, u"на месте файла находится папка"_s},
        CauseCase{"isADirectory", {EISDIR, Kind::OpenError}, u"на месте файла находится папка"_s},
        CauseCase{"missing", {ENOENT, Kind::OpenError}, u"файл или папка не найдены"_s},
        CauseCase{
            "pathThroughAFile", {ENOTDIR, Kind::OpenError}, u"часть пути к файлу — не папка"_s},
        CauseCase{"tooLarge",
                  {EFBIG, Kind::WriteError},
                  u"файл получился бы больше наибольшего размера, который допускают диск или "
                  u"система"_s},
        CauseCase{"tooManyFiles", {EMFILE, Kind::OpenError}, u"открыто слишком много файлов"_s},
        CauseCase{"diskError", {EIO, Kind::ReadError}, u"ошибка чтения или записи на диске"_s},
        CauseCase{"busy", {EBUSY, Kind::RemoveError}, u"файл занят другой программой"_s},
        // Without errno the kind of error speaks.
        CauseCase{"readErrorOnly", {0, Kind::ReadError}, u"ошибка чтения"_s},
        CauseCase{"writeErrorOnly", {0, Kind::WriteError}, u"ошибка записи"_s},
        CauseCase{"seekErrorOnly", {0, Kind::PositionError}, u"ошибка перехода к месту в файле"_s},
        CauseCase{"renameOnly", {0, Kind::RenameError}, u"не удалось заменить файл"_s},
        CauseCase{"nothingKnown", {0, Kind::UnspecifiedError}, u"ошибка ввода-вывода"_s},
        CauseCase{"unknownErrno", {99999, Kind::FatalError}, u"ошибка ввода-вывода"_s}),
    [](const testing::TestParamInfo<CauseCase>& param) { return std::string(param.param.name); });

struct ErrnoCase {
    const char* name;
    int systemError;
    const char16_t* text; // nullptr: errno without words of its own
    bool disk;            // the cause lies with the disk, whatever the file
};

void PrintTo(const ErrnoCase& c, std::ostream* out) {
    *out << c.name;
}

class SystemErrorWords : public testing::TestWithParam<ErrnoCase> {};

// Every errno has one wording, and a file failure with that errno alone says the same.
TEST_P(SystemErrorWords, areTheSameEverywhere) {
    const ErrnoCase& c = GetParam();
    const std::optional<Reason> words = describeSystemError(c.systemError);
    const std::optional<Reason> disk = describeDiskError(c.systemError);
    // For 0, EINTR and 99999 both lookups must come back empty, and the file failure falls back to
    // the general text. The return is needed because the checks below require words.
    if (c.text == nullptr) {
        EXPECT_FALSE(words.has_value());
        EXPECT_FALSE(disk.has_value());
        EXPECT_EQ(describeFileFailure({.systemError = c.systemError}).text(),
                  u"ошибка ввода-вывода"_s);
        return;
    }
    const QString expected = QString::fromUtf16(c.text);
    // ASSERT leaves the test here, since the next line dereferences the optional.
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(words->text(), expected);
    // ENOSPC must be found by both lookups, EACCES only by the general one.
    EXPECT_EQ(disk.has_value(), c.disk);
    // A missing disk reason is already judged by the line above; this guard only prevents
    // dereferencing an empty optional.
    if (disk) {
        EXPECT_EQ(disk->text(), expected);
    }
    EXPECT_EQ(describeFileFailure({.systemError = c.systemError}).text(), expected);
    // Beside a kind of error that has words of its own, errno still decides.
    EXPECT_EQ(describeFileFailure({c.systemError, Kind::OpenError}).text(), expected);
}

// Codes may share a wording, as EMFILE and ENFILE do, but each needs its own name because the
// names become test names. Codes that some platforms lack stand under #ifdef.
const ErrnoCase errnoCases[] = {
    ErrnoCase{"noSpace", ENOSPC, u"на диске нет свободного места", true},
    ErrnoCase{"tooLarge", EFBIG,
              u"файл получился бы больше наибольшего размера, который допускают диск или "
              u"система",
              true},
#ifdef EDQUOT
    ErrnoCase{"quota", EDQUOT, u"исчерпана дисковая квота", true},
#endif
    ErrnoCase{"readOnlyDisk", EROFS, u"диск доступен только для чтения", true},
    ErrnoCase{"diskError", EIO, u"ошибка чтения или записи на диске", true},
    ErrnoCase{"accessDenied", EACCES, u"нет прав доступа", false},
    ErrnoCase{"notPermitted", EPERM, u"нет прав доступа", false},
    ErrnoCase{"isADirectory", EISDIR, u"на месте файла находится папка", false},
    ErrnoCase{"missing", ENOENT, u"файл или папка не найдены", false},
    ErrnoCase{"pathThroughAFile", ENOTDIR, u"часть пути к файлу — не папка", false},
    ErrnoCase{"nameTooLong", ENAMETOOLONG, u"слишком длинное имя файла", false},
    ErrnoCase{"exists", EEXIST, u"файл с таким именем уже есть", false},
    ErrnoCase{"busy", EBUSY, u"файл занят другой программой", false},
#ifdef ETXTBSY
    ErrnoCase{"textBusy", ETXTBSY, u"файл занят другой программой", false},
#endif
    ErrnoCase{"processFiles", EMFILE, u"открыто слишком много файлов", false},
    ErrnoCase{"systemFiles", ENFILE, u"открыто слишком много файлов", false},
    ErrnoCase{"noMemory", ENOMEM, u"не хватает памяти", false},
    ErrnoCase{"none", 0, nullptr, false},
    ErrnoCase{"interrupted", EINTR, nullptr, false},
    ErrnoCase{"unknown", 99999, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Errno, SystemErrorWords, testing::ValuesIn(errnoCases),
                         [](const testing::TestParamInfo<ErrnoCase>& param) {
                             return std::string(param.param.name);
                         });

#ifdef EDQUOT
// Preprocessor directives inside macro arguments are undefined behaviour, so this conditional case
// cannot sit in the Values list above. TEST does not use the FileCause class, and the
// parameterised tests run under the prefix Causes/, so the shared name does not clash.
TEST(FileCause, quota) {
    EXPECT_EQ(describeFileFailure({EDQUOT, Kind::WriteError}).text(),
              u"исчерпана дисковая квота"_s);
}
#endif

// Whatever errno and kind of error the system gives, no English word reaches a message.
TEST(FileCause, everyCauseIsWhollyRussian) {
    const QRegularExpression latin(u"[A-Za-z]"_s);
    const Kind kinds[] = {Kind::NoError,     Kind::ReadError,        Kind::WriteError,
                          Kind::FatalError,  Kind::ResourceError,    Kind::OpenError,
                          Kind::AbortError,  Kind::TimeOutError,     Kind::UnspecifiedError,
                          Kind::RemoveError, Kind::RenameError,      Kind::PositionError,
                          Kind::ResizeError, Kind::PermissionsError, Kind::CopyError};
    // Runs 200 codes against 15 kinds, 3000 pairs. Code 0 lets the kind speak alone, and numbers
    // without a wording exercise the fallback.
    for (int code = 0; code < 200; ++code) {
        for (const Kind kind : kinds) {
            const QString text = describeFileFailure({code, kind}).text();
            // An empty text would pass the search for Latin letters, so it is ruled out
            // separately.
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(latin)) << code << ": " << text.toStdString();
        }
    }
    for (const QProcess::ProcessError error :
         {QProcess::FailedToStart, QProcess::Crashed, QProcess::Timedout, QProcess::WriteError,
          QProcess::ReadError, QProcess::UnknownError}) {
        const QString text = describeProcessError(error).text();
        EXPECT_FALSE(text.contains(latin)) << text.toStdString();
    }
    EXPECT_EQ(describeProcessError(QProcess::Crashed).text(), u"программа завершилась аварийно"_s);
}

// The facts are taken from the file system: a folder in the file's place, a writable
// volume.
TEST(FileCause, factsOfAPath) {
    // With errno 0 the folder can only be noticed by looking at the path itself. The test needs a
    // temporary folder on a writable volume.
    const FileFailure atTemp = fileFailureAt(QDir::tempPath(), 0);
    EXPECT_TRUE(atTemp.isDirectory);
    EXPECT_FALSE(atTemp.readOnlyVolume);
    EXPECT_EQ(describeFileFailure(atTemp).text(), u"на месте файла находится папка"_s);
    // Neither the file nor its parent folders should exist here, yet the volume must still not be
    // reported as read-only; the wording then comes from ENOENT.
    const FileFailure missing = fileFailureAt(QDir::temp().filePath(u"нет/такого/файла"_s), ENOENT);
    EXPECT_FALSE(missing.isDirectory);
    EXPECT_FALSE(missing.readOnlyVolume);
    EXPECT_EQ(describeFileFailure(missing).text(), u"файл или папка не найдены"_s);
}

} // namespace
