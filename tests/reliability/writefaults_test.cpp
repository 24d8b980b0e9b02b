// Every write of the program meets a failing file system: a read-only file, a read-only
// program folder, a full disk (the child's file size limit) and a folder put in the
// file's place after the window opened. Each time the window says why in Russian, that
// the file was not changed, and the file is exactly as it was. Each case runs in a child
// that drops root, since permissions stop nobody else on CI.

#include "directories/directorydescription.h"
#include "directories/directoryeditor.h"
#include "records/cp1251.h"
#include "records/recordfile.h"
#include "scriptedprompter.h"
#include "taxform/taxform.h"
#include "tempprogramdir.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each case pairs one kind of write with one fault, prepares a program folder for that pair, and
// lets a child process open the real window and perform the write there. The child can only answer
// with a list of strings: the error texts, a "--" mark, then the lines the window shows. The
// parent splits that list and checks it against the bytes and folder entries it recorded before
// the child ran. Appending in a read-only folder is expected to succeed; the other pairs must
// report the fault and keep the old bytes.
enum class Write { DirectoryAdd, DirectorySave, DirectoryDelete, RegisterAdd, RegisterDelete };
// The faults strike at different moments: the two read-only ones are file modes set before the
// child starts, FullDisk is a limit handed to the child's launcher, and FolderInPlace happens
// inside the child once the window has loaded.
enum class Fault { ReadOnlyFile, ReadOnlyFolder, FullDisk, FolderInPlace };

// The result becomes part of a test name, so it must be unique among the writes and hold only
// letters, digits or underscores. The return after the switch serves values outside the
// enumerators.
const char* nameOf(Write write) {
    switch (write) {
    case Write::DirectoryAdd:
        return "directoryAdd";
    case Write::DirectorySave:
        return "directorySave";
    case Write::DirectoryDelete:
        return "directoryDelete";
    case Write::RegisterAdd:
        return "registerAdd";
    case Write::RegisterDelete:
        return "registerDelete";
    }
    return "";
}

const char* nameOf(Fault fault) {
    switch (fault) {
    case Fault::ReadOnlyFile:
        return "ReadOnlyFile";
    case Fault::ReadOnlyFolder:
        return "ReadOnlyFolder";
    case Fault::FullDisk:
        return "FullDisk";
    case Fault::FolderInPlace:
        return "FolderInPlace";
    }
    return "";
}

// A fragment, not the whole message: the test looks for it inside an error text, so it has to
// match the program's wording letter for letter.
QString reasonOf(Fault fault) {
    switch (fault) {
    case Fault::ReadOnlyFile:
        return u"файл доступен только для чтения"_s;
    case Fault::ReadOnlyFolder:
        return u"нет прав на запись в папку программы"_s;
    case Fault::FullDisk:
        return u"больше наибольшего размера"_s;
    case Fault::FolderInPlace:
        return u"на месте файла находится папка"_s;
    }
    return {};
}

// Decides both the window and the file of a case: true means the tax form and platezhi.pd4, false
// the directory editor and bank.pd4.
bool writesRegister(Write write) {
    return write == Write::RegisterAdd || write == Write::RegisterDelete;
}

// Other messages, such as questions, are left out, because the successful append is checked by
// this list being empty.
QStringList texts(const test::ScriptedPrompter& prompter) {
    QStringList all;
    for (const test::ScriptedPrompter::Shown& shown : prompter.shown()) {
        if (shown.icon == test::ScriptedPrompter::Icon::Error)
            all.append(shown.text);
    }
    return all;
}

// Puts a folder where the file was, keeping the file under another name.
void putFolderInPlace(const QString& path) {
    // The rename has to come first, since mkdir() fails while the name is taken. If either step
    // fails the process aborts, so the write never runs without its fault.
    if (std::rename(QFile::encodeName(path).constData(),
                    QFile::encodeName(path + u".kept"_s).constData()) != 0 ||
        !QDir().mkdir(path))
        std::abort();
}

// Opens the window, lets the fault strike where it must come after opening, and does
// the write; gives the error messages shown, then the lines the window lists.
QStringList performInWindow(Write write, Fault fault, const QString& folder) {
    test::ScriptedPrompter prompter;
    // Queued before any window acts, so that a yes is ready if the write asks for confirmation.
    prompter.answerNext(true);
    const ProgramDir dir(folder);
    if (!writesRegister(write)) {
        DirectoryEditor editor(directoryDescription(DirectoryId::Banks), dir, prompter);
        editor.load();
        // Only after load(): the editor must already hold the lines read from the real file, or
        // there would be no line to click.
        if (fault == Fault::FolderInPlace)
            putFolderInPlace(dir.filePath(u"bank.pd4"_s));
        switch (write) {
        case Write::DirectoryAdd:
            editor.setBoxText(0, u"Альфа-Банк"_s);
            editor.setBoxText(1, u"044525593"_s);
            editor.setBoxText(2, u"30101810200000000593"_s);
            editor.add();
            break;
        case Write::DirectorySave:
            editor.clickLine(0);
            editor.setBoxText(0, u"Новое имя"_s);
            editor.save();
            break;
        // Only DirectoryDelete gets here, as the register writes were kept out by the condition
        // above.
        default:
            editor.clickLine(0);
            editor.remove();
            break;
        }
        return texts(prompter) << u"--"_s << editor.lines();
    }
    class : public PrintHandler {
        void print(const PrintRequest&) override {}
    } printer;
    TaxForm form(dir, prompter, printer, QLocale(QLocale::Russian));
    form.load();
    if (fault == Fault::FolderInPlace)
        putFolderInPlace(dir.filePath(u"platezhi.pd4"_s));
    if (write == Write::RegisterAdd) {
        form.setText(PaymentText::PayerName, u"Сидоров"_s);
        form.add();
    } else {
        form.selectItem(0);
        form.remove();
    }
    return texts(prompter) << u"--"_s << form.registerList().stringList();
}

class WriteFault : public testing::TestWithParam<std::tuple<Write, Fault>> {};

TEST_P(WriteFault, isReportedAndLeavesTheFileAsItWas) {
    const Write write = std::get<0>(GetParam());
    const Fault fault = std::get<1>(GetParam());
    test::TempProgramDir temp;
    // The child reaches the program folder through this outer one, so it too needs search
    // permission for other users.
    test::handOver(temp.dir().path(), 0755);
    const QString folder = temp.path(u"program"_s);
    ASSERT_TRUE(QDir().mkdir(folder));

    const QStringList directory = {u"1;Сбербанк;044525225;30101810400000000225"_s,
                                   u"2;ВТБ;044525187;30101810700000000187"_s};
    const QStringList documents = {u"0;0;0;Иванов;Москва;7707083893;4081;01.2026;100;0;0;100"_s,
                                   u"0;1;0;Петров;Тула;7707083894;4082;02.2026;200;0;0;200"_s};
    // The expected bytes are built here, separately from the window's own writing, so that the
    // later comparisons are byte for byte.
    QByteArray directoryBytes, registerBytes;
    for (const QString& line : directory)
        directoryBytes += cp1251::encode(line) + "\r\n";
    for (const QString& line : documents)
        registerBytes += cp1251::encode(line) + "\r\n";
    const QString target = writesRegister(write) ? u"platezhi.pd4"_s : u"bank.pd4"_s;
    const QByteArray before = writesRegister(write) ? registerBytes : directoryBytes;
    for (const QString& name : {u"bank.pd4"_s, u"polplat.pd4"_s, u"vidplat.pd4"_s}) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(directoryBytes);
    }
    {
        // The scope closes the file, which flushes its buffered bytes before the child reads it.
        QFile file(folder + u"/platezhi.pd4"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(registerBytes);
    }
    // Only the target loses its write permission: for RegisterAdd with ReadOnlyFile, platezhi.pd4
    // gets 0444 and bank.pd4 stays 0644.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        test::handOver(folder + u'/' + name,
                       fault == Fault::ReadOnlyFile && name == target ? 0444 : 0644);
    // Mode 0555 forbids creating, renaming and deleting entries, while the files inside stay
    // writable under their own 0644.
    test::handOver(folder, fault == Fault::ReadOnlyFolder ? 0555 : 0755);
    // Hidden entries count as well, so a leftover temporary file shows up in the later comparison
    // whatever its name.
    const QStringList entriesBefore =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // The limit of 5 lies far below what the files already hold: bank.pd4 has 43 + 38 = 81 bytes,
    // so neither an append nor a full rewrite fits.
    const test::ChildRun run =
        test::runUnprivileged([&] { return performInWindow(write, fault, folder); },
                              fault == Fault::FullDisk ? std::optional<rlim_t>(5) : std::nullopt);

    ASSERT_TRUE(run.ran) << "the window crashed";
    // Matches a whole element, not part of a text. With one error and two listed lines the mark is
    // at 1, so errors take element 0 and listed starts at 2.
    const qsizetype split = run.messages.indexOf(u"--"_s);
    ASSERT_GE(split, 0);
    const QStringList errors = run.messages.mid(0, split);
    const QStringList listed = run.messages.mid(split + 1);
    if (fault == Fault::ReadOnlyFolder &&
        (write == Write::DirectoryAdd || write == Write::RegisterAdd)) {
        // An append writes the file alone: a folder closed to new files does not stop it.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u" | "_s).toStdString();
        // Gives write permission back so that the temporary folder can be removed: without root,
        // entries cannot be deleted from a 0555 folder.
        chmod(QFile::encodeName(folder).constData(), 0755);
        QFile file(folder + u'/' + target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        ASSERT_TRUE(after.startsWith(before)) << "the old lines changed";
        // sliced() needs at least before.size() bytes, which the startsWith() assertion has just
        // ensured.
        const QStringList added = parseLines(after.sliced(before.size()));
        ASSERT_EQ(added.size(), 1);
        EXPECT_TRUE(after.endsWith("\r\n"));
        // The new line is taken from the disk, so this checks that window and file agree on it.
        EXPECT_EQ(listed, (writesRegister(write) ? documents : directory) + added);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  entriesBefore)
            << "a file was left behind";
        return;
    }
    const QString reason = reasonOf(fault);
    // One single message must hold the file name, the reason and the assurance; parts spread over
    // several messages do not count.
    const auto reported = std::find_if(errors.begin(), errors.end(), [&](const QString& text) {
        return text.contains(u"«%1»"_s.arg(target)) && text.contains(reason) &&
               text.contains(u"Файл не изменён."_s);
    });
    EXPECT_NE(reported, errors.end()) << errors.join(u" | "_s).toStdString();

    chmod(QFile::encodeName(folder).constData(), 0755);
    const QString path = folder + u'/' + target;
    if (fault == Fault::FolderInPlace) {
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_TRUE(QDir(path).isEmpty()) << "something was written into the folder";
        // The original now lives under the name putFolderInPlace() gave it, and must still hold
        // its old bytes.
        QFile kept(path + u".kept"_s);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == before);
        // The file can no longer be read: a directory window empties its list, so that
        // nothing is written from it; the tax form keeps the documents it showed.
        EXPECT_EQ(listed, writesRegister(write) ? documents : QStringList());
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == before) << "the file changed";
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  entriesBefore)
            << "a file was left behind";
        // After the failure the window lists what the file holds.
        EXPECT_EQ(listed, writesRegister(write) ? documents : directory);
    }
}

// Five writes times four faults make 20 cases.
INSTANTIATE_TEST_SUITE_P(
    EveryWrite, WriteFault,
    testing::Combine(testing::Values(Write::DirectoryAdd, Write::DirectorySave,
                                     Write::DirectoryDelete, Write::RegisterAdd,
                                     Write::RegisterDelete),
                     testing::Values(Fault::ReadOnlyFile, Fault::ReadOnlyFolder, Fault::FullDisk,
                                     Fault::FolderInPlace)),
    [](const testing::TestParamInfo<std::tuple<Write, Fault>>& param) {
        // Gives names such as registerDelete_FullDisk. The first part is made a std::string
        // because two C strings cannot be joined with +.
        return std::string(nameOf(std::get<0>(param.param))) + "_" +
               nameOf(std::get<1>(param.param));
    });

} // namespace
