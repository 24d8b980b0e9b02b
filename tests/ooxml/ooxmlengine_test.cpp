/*
 * Drives the OOXML engine through its word processor and spreadsheet interfaces and checks what
 * reaches the output: filled copies, conversions and error messages. The tests write a template
 * into one temporary folder, let the engine work in another, and read the result from a
 * RecordingOutput, which stands in for printing, showing and converting. The usual order is open,
 * fill, print or make visible, close, quit, release; tests depart from it to see calls refused.
 * Much of the checking concerns leftovers: templates must keep their bytes, and private folders
 * must vanish except where a copy is being shown. Damaged archives and paths that are no regular
 * file must give a message naming the template.
 */
#include "office/office.h"
#include "ooxml/ooxmlengine.h"
#include "ooxml/package.h"
#include "ooxmlfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;
using kvitor::test::RecordingOutput;

namespace {

// One table with one row of two empty cells, so cells (1, 1, 1) and (1, 1, 2) can be written while
// row 9 or table 5 is missing.
QByteArray smallDocx() {
    return kvitor::test::makeDocx(
        u"<w:tbl><w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr/>"_s);
}

// Two sheets: "lic" holds the number 1 in A1, and "obor" has no rows at all, so writing to it has
// to create both row and cell.
QByteArray smallXlsx() {
    return kvitor::test::makeXlsx(
        {{u"lic"_s, u"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"_s}, {u"obor"_s, QString()}});
}

// A template folder, a separate work folder, and the engine between them.
struct EngineFixture : testing::Test {
    QTemporaryDir templates;
    QTemporaryDir work;
    RecordingOutput output;
    // Declared after output and work because it is built from both, and so destroyed before them.
    // The engine uses this very output object: tests change failPrint and convertedBytes later and
    // the engine follows.
    kvitor::OoxmlEngine engine{output, work.filePath(u"spool"_s)};

    QString put(const QString& name, const QByteArray& bytes) const {
        const QString path = templates.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A file that cannot be opened gives an empty array, which fails a comparison with a
    // template's real bytes.
    QByteArray read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::unique_ptr<kvitor::WordProcessor> word() {
        return std::move(engine.createWordProcessor()).value();
    }
    std::unique_ptr<kvitor::Spreadsheet> sheet() {
        return std::move(engine.createSpreadsheet()).value();
    }
    // The slash at the end keeps a sibling whose name merely begins with the work folder's name
    // from passing as inside it.
    bool insideWork(const QString& path) const {
        return QFileInfo(path).absoluteFilePath().startsWith(
            QFileInfo(work.path()).absoluteFilePath() + u'/');
    }
};

TEST_F(EngineFixture, printsAFilledCopyAndLeavesTheTemplateAsItWas) {
    const QByteArray original = smallDocx();
    const QString path = put(u"pd4n.pd4"_s, original);
    std::unique_ptr<kvitor::WordProcessor> app = word();
    ASSERT_TRUE(app->openDocument(path).ok());
    ASSERT_TRUE(app->setVisible(false).ok());
    // The numbers are table, row and column, counted from 1: this is the second cell of the only
    // row.
    ASSERT_TRUE(app->setCellText(1, 1, 2, u"Иванов"_s).ok());
    ASSERT_TRUE(app->printOut().ok());
    ASSERT_TRUE(app->closeDocument().ok());
    ASSERT_TRUE(app->quit().ok());
    ASSERT_TRUE(app->release().ok());

    // The recorder keeps the path after the application has been released. The copy must still be
    // on disk here, since its parts are read below.
    const QString copy = output.handedPath;
    EXPECT_EQ(output.calls, QStringList{u"print "_s + copy});
    EXPECT_TRUE(insideWork(copy)) << copy.toStdString();
    // The copy keeps the template's base name but takes the extension of its real format, docx in
    // place of pd4.
    EXPECT_TRUE(copy.endsWith(u"/pd4n.docx"_s));
    EXPECT_EQ(read(path), original);
    // The template's folder must hold nothing but the template, so no lock or working file was put
    // beside it.
    EXPECT_EQ(QDir(templates.path()).entryList(QDir::Files), QStringList{u"pd4n.pd4"_s});
    EXPECT_TRUE(kvitor::test::zipPart(copy, "word/document.xml").contains("Иванов"));
    EXPECT_TRUE(output.handedOver.startsWith("PK"));
}

TEST_F(EngineFixture, showsTheFilledCopyOnReleaseWhenVisible) {
    const QByteArray original = smallXlsx();
    const QString path = put(u"pd4.pd4"_s, original);
    std::unique_ptr<kvitor::Spreadsheet> app = sheet();
    ASSERT_TRUE(app->openWorkbook(path).ok());
    ASSERT_TRUE(app->setVisible(true).ok());
    ASSERT_TRUE(app->activateWorksheet(u"obor"_s).ok());
    // The leading apostrophe marks the value as text and is not part of it, so "'0012" reads back
    // as "0012" with its zeros. The address is given in lower case here and in upper case below,
    // and both must reach the same cell.
    ASSERT_TRUE(app->setRange(u"b2"_s, u"'0012"_s).ok());
    EXPECT_EQ(app->range(u"B2"_s).value(), u"0012"_s);
    // Nothing is shown by setVisible itself; the release hands the finished copy over, which is
    // why the output is examined after it.
    ASSERT_TRUE(app->release().ok());
    const QString copy = output.handedPath;
    EXPECT_EQ(output.calls, QStringList{u"show "_s + copy});
    EXPECT_TRUE(insideWork(copy));
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(read(path), original);
    // The copy shown keeps every sheet visible.
    EXPECT_FALSE(kvitor::test::zipPart(copy, "xl/workbook.xml").contains("hidden"));
    EXPECT_FALSE(app->range(u"a1"_s).ok()) << "a released application takes no more calls";
}

// The pair visible and not closed is missing from the values below, because that is the one
// combination that does show a copy; the test above covers it.
struct ReleaseCase {
    bool visible;
    bool closeFirst;
};

class ReleaseWithoutShowing : public EngineFixture,
                              public testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseWithoutShowing, showsNothing) {
    const QString path = put(u"pd4n.pd4"_s, smallDocx());
    std::unique_ptr<kvitor::WordProcessor> app = word();
    ASSERT_TRUE(app->openDocument(path).ok());
    ASSERT_TRUE(app->setVisible(GetParam().visible).ok());
    if (GetParam().closeFirst) {
        ASSERT_TRUE(app->closeDocument().ok());
    }
    ASSERT_TRUE(app->release().ok());
    // For an invisible application, or one whose document was closed first, release has nothing to
    // hand over.
    EXPECT_TRUE(output.calls.isEmpty());
    // No filled copy was written: the application's private folder went with it.
    EXPECT_EQ(QDir(work.filePath(u"spool"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(Release, ReleaseWithoutShowing,
                         testing::Values(ReleaseCase{false, false}, ReleaseCase{true, true},
                                         ReleaseCase{false, true}));

TEST_F(EngineFixture, printsOnlyTheActiveSheet) {
    const QString path = put(u"pd4.pd4"_s, smallXlsx());
    std::unique_ptr<kvitor::Spreadsheet> app = sheet();
    ASSERT_TRUE(app->openWorkbook(path).ok());
    ASSERT_TRUE(app->activateWorksheet(u"obor"_s).ok());
    ASSERT_TRUE(app->printOut().ok());
    // Printing a single sheet works by marking the others hidden in the copy's workbook part. The
    // entry for "lic" gains a state attribute, while the one for "obor" stays exactly as the
    // fixture wrote it.
    const QByteArray workbook = kvitor::test::zipPart(output.handedPath, "xl/workbook.xml");
    EXPECT_TRUE(
        workbook.contains("<sheet name=\"lic\" sheetId=\"1\" r:id=\"rId1\" state=\"hidden\"/>"))
        << workbook.constData();
    EXPECT_TRUE(workbook.contains("<sheet name=\"obor\" sheetId=\"2\" r:id=\"rId2\"/>"));
}

TEST_F(EngineFixture, refusesCallsOutOfOrder) {
    const QString path = put(u"pd4n.pd4"_s, smallDocx());
    std::unique_ptr<kvitor::WordProcessor> app = word();
    // Before a document is open there is nothing to fill or print.
    EXPECT_FALSE(app->setCellText(1, 1, 1, u"x"_s).ok());
    EXPECT_FALSE(app->printOut().ok());
    ASSERT_TRUE(app->openDocument(path).ok());
    // A second open is refused while the first document is still open, even for the same path.
    EXPECT_FALSE(app->openDocument(path).ok());
    ASSERT_TRUE(app->quit().ok());
    EXPECT_FALSE(app->setCellText(1, 1, 1, u"x"_s).ok());
    // Quitting is final: the application cannot be used again by opening another document.
    EXPECT_FALSE(app->openDocument(path).ok());
    EXPECT_TRUE(output.calls.isEmpty());
}

// A part found damaged only when a picture is placed gives a whole sentence, and the
// failures of the word processor's and the spreadsheet's own checks are sentences too.
TEST_F(EngineFixture, failsWithWholeSentences) {
    // The bookmark is there to be found, so what stops the picture is the cut-off relationships
    // part added below. That part is not needed for opening, which therefore still succeeds.
    const QString body = u"<w:p><w:bookmarkStart w:id=\"0\" w:name=\"QrUpper\"/>"
                         u"<w:bookmarkEnd w:id=\"0\"/></w:p><w:sectPr/>"_s;
    const QString path =
        put(u"pd4n.pd4"_s, kvitor::test::makeDocx(body, {{"word/_rels/document.xml.rels",
                                                          "<Relationships><Relationship"}}));
    std::unique_ptr<kvitor::WordProcessor> app = word();
    ASSERT_TRUE(app->openDocument(path).ok());
    kvitor::Picture picture;
    // Four bytes are enough here, because the failure expected is the one about the relationships
    // part and not one about the picture.
    picture.png = "\x89PNG";
    picture.widthMm = picture.heightMm = 20;
    const kvitor::Result<kvitor::PictureOutcome> placed = app->insertPicture(u"QrUpper"_s, picture);
    ASSERT_FALSE(placed.ok());
    EXPECT_TRUE(placed.error().startsWith(
        u"Шаблон повреждён: часть «word/_rels/document.xml.rels» не является правильным XML"_s))
        << placed.error().toStdString();
    EXPECT_TRUE(placed.error().endsWith(u'.')) << placed.error().toStdString();

    // The body has no table at all, so table 5 cannot be found and the word processor's own check
    // answers.
    const kvitor::Status cell = app->setCellText(5, 1, 1, u"x"_s);
    ASSERT_FALSE(cell.ok());
    EXPECT_TRUE(cell.error().front().isUpper() && cell.error().endsWith(u'.'))
        << cell.error().toStdString();
}

// One class plays both applications: each opens only its own kind of file, and the other
// interface's calls find no file open.
TEST_F(EngineFixture, eachApplicationTakesOnlyItsOwnKindOfFile) {
    const QString docx = put(u"pd4n.pd4"_s, smallDocx());
    const QString xlsx = put(u"pd4.pd4"_s, smallXlsx());
    std::unique_ptr<kvitor::WordProcessor> wordApp = word();
    // The cast gives a second view of the same object. Ownership stays with wordApp, so this
    // pointer is valid only as long as wordApp is.
    auto* asSheet = dynamic_cast<kvitor::Spreadsheet*>(wordApp.get());
    ASSERT_NE(asSheet, nullptr);
    // The refused workbook must leave the application unharmed, since a document is opened in it
    // on the next line.
    EXPECT_FALSE(asSheet->openWorkbook(xlsx).ok());
    ASSERT_TRUE(wordApp->openDocument(docx).ok());
    const kvitor::Status range = asSheet->setRange(u"A1"_s, u"x"_s);
    ASSERT_FALSE(range.ok());
    EXPECT_EQ(range.error(), u"Книга не открыта."_s);
    // Closing through the wrong interface must fail without closing the document, which is why the
    // proper close after it still succeeds.
    EXPECT_FALSE(asSheet->closeWorkbook().ok());
    EXPECT_TRUE(wordApp->closeDocument().ok());

    std::unique_ptr<kvitor::Spreadsheet> sheetApp = sheet();
    auto* asWord = dynamic_cast<kvitor::WordProcessor*>(sheetApp.get());
    ASSERT_NE(asWord, nullptr);
    EXPECT_FALSE(asWord->openDocument(docx).ok());
    ASSERT_TRUE(sheetApp->openWorkbook(xlsx).ok());
    const kvitor::Status cell = asWord->setCellText(1, 1, 1, u"x"_s);
    ASSERT_FALSE(cell.ok());
    EXPECT_EQ(cell.error(), u"Документ не открыт."_s);
    ASSERT_TRUE(sheetApp->printOut().ok());
    EXPECT_TRUE(kvitor::test::zipPart(output.handedPath, "xl/workbook.xml").startsWith("<"));
    // The spreadsheet's print is the only call recorded; none of the refused calls reached the
    // output.
    EXPECT_EQ(output.calls.size(), 1);
}

TEST_F(EngineFixture, passesAPrintFailureOn) {
    // The recorder returns this text as its error, and printOut must give the same text back
    // without adding to it.
    output.failPrint = u"Принтер не найден."_s;
    std::unique_ptr<kvitor::WordProcessor> app = word();
    ASSERT_TRUE(app->openDocument(put(u"pd4n.pd4"_s, smallDocx())).ok());
    EXPECT_EQ(app->printOut().error(), u"Принтер не найден."_s);
}

// A print that fails takes its private folder with it as the application ends, while the
// program (the engine) goes on running: no filled copy with the payer's data, no converted
// template and no empty folder stays behind.
struct LeftoverCase {
    const char* name;
    QByteArray templateBytes;
    QByteArray converted; // what the conversion of an old binary template gives
    QString failPrint;
    // Makes the run fail between filling and printing, when a document is open but no copy has
    // been handed over.
    bool writeAMissingCell = false;
};

// GoogleTest finds this function by the argument's type and uses it to show the parameter;
// otherwise it would print the raw bytes of the structure.
void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedPrintLeavesNothing : public EngineFixture,
                                 public testing::WithParamInterface<LeftoverCase> {};

TEST_P(FailedPrintLeavesNothing, evenWhileTheEngineRuns) {
    const LeftoverCase& c = GetParam();
    // Both settings must be in place before the template is opened, because the conversion already
    // happens inside openDocument.
    output.failPrint = c.failPrint;
    output.convertedBytes = c.converted;
    std::unique_ptr<kvitor::WordProcessor> app = word();
    // The steps of a print, as the print operation takes them, up to the first failure.
    bool failed = !app->openDocument(put(u"pd4n.pd4"_s, c.templateBytes)).ok();
    if (!failed) {
        // The || chain stops at the first failing step. With writeAMissingCell set, the write to
        // row 9, column 9 fails and printOut is not called.
        failed = !app->setCellText(1, 1, 1, u"Иванов Иван, ИНН 770100000000"_s).ok() ||
                 (c.writeAMissingCell && !app->setCellText(1, 9, 9, u"x"_s).ok()) ||
                 !app->printOut().ok();
        (void)app->closeDocument();
    }
    // Guards the test itself: a case that went through without a failure would say nothing about
    // cleaning up after one.
    ASSERT_TRUE(failed);
    (void)app->quit();
    (void)app->release();

    // Hidden entries are not asked for, but files and folders both are. QDir gives an empty list
    // for a missing folder as well, so the check also holds if the spool folder was removed or not
    // made.
    EXPECT_EQ(QDir(work.filePath(u"spool"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
}

// Eight leading bytes and 504 zeros make 512 bytes, which the engine treats as an old template and
// sends to the conversion.
const QByteArray legacyBytes =
    QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');

// The cases fail at different steps. "damagedTemplate" and "conversionFailed" stop at opening, the
// latter because empty converted bytes make the recorder's convert return an error.
// "cellTheTemplateLacks" stops at the second write, and the two with a printer message get as far
// as printing.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedPrintLeavesNothing,
    testing::Values(LeftoverCase{"noPrinter", smallDocx(), {}, u"Принтер не найден."_s},
                    LeftoverCase{"convertedThenNoPrinter", legacyBytes, smallDocx(),
                                 u"Принтер не найден."_s},
                    LeftoverCase{"damagedTemplate", QByteArray("PK\3\4broken"), {}, {}},
                    LeftoverCase{"conversionFailed", legacyBytes, {}, {}},
                    LeftoverCase{"cellTheTemplateLacks", smallDocx(), {}, {}, true}),
    [](const testing::TestParamInfo<LeftoverCase>& param) {
        // The name becomes part of the test's name, where GoogleTest accepts letters, digits and
        // underscores; the case names above therefore have no spaces and must differ from one
        // another.
        return std::string(param.param.name);
    });

// The private folders go with the engine, except one whose copy is being shown.
TEST(OoxmlEngine, removesItsPrivateFoldersExceptTheOneShown) {
    QTemporaryDir templates;
    QTemporaryDir work;
    const QString path = templates.filePath(u"t.docx"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(smallDocx());
    file.close();
    RecordingOutput output;
    QString printed;
    QString shown;
    {
        // The inner block ends the engine's life before the final checks, while the recorder and
        // both temporary folders live on.
        kvitor::OoxmlEngine engine(output, work.path());
        // The first round prints an invisible document and the second shows a visible one, so one
        // engine leaves a folder of each kind.
        for (bool preview : {false, true}) {
            std::unique_ptr<kvitor::WordProcessor> app =
                std::move(engine.createWordProcessor()).value();
            ASSERT_TRUE(app->openDocument(path).ok());
            ASSERT_TRUE(app->setVisible(preview).ok());
            if (!preview) {
                ASSERT_TRUE(app->printOut().ok());
            }
            ASSERT_TRUE(app->release().ok());
            (preview ? shown : printed) = output.handedPath;
        }
        // Both copies come from the same template and bear the same file name, so they have to lie
        // in different folders or the second would overwrite the first.
        EXPECT_NE(QFileInfo(printed).path(), QFileInfo(shown).path());
        // The printed copy outlives its application and goes only with the engine; the check after
        // the block sees it gone.
        EXPECT_TRUE(QFile::exists(printed));
    }
    EXPECT_FALSE(QFile::exists(printed));
    EXPECT_TRUE(QFile::exists(shown));
}

// An old binary template is converted into the private folder first; the user's file
// stays as it was.
TEST_F(EngineFixture, convertsALegacyTemplateFirst) {
    QByteArray legacy("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    legacy.append(QByteArray(504, '\0'));
    const QString path = put(u"pd4n.pd4"_s, legacy);
    // The recorder ignores the content of the file it is asked to convert and writes these bytes
    // as the result.
    output.convertedBytes = smallDocx();
    std::unique_ptr<kvitor::WordProcessor> app = word();
    ASSERT_TRUE(app->openDocument(path).ok());
    ASSERT_EQ(output.calls.size(), 1);
    // The recorded line reads "convert path folder extension". Splitting it at spaces gives four
    // pieces as long as the temporary paths hold no space, hence the size check before the indexes
    // are used.
    const QStringList convert = output.calls.first().split(u' ');
    ASSERT_EQ(convert.size(), 4);
    EXPECT_EQ(convert[0], u"convert"_s);
    EXPECT_EQ(convert[1], path);
    EXPECT_TRUE(insideWork(convert[2])) << convert[2].toStdString();
    EXPECT_EQ(convert[3], u"docx"_s);
    // Filling and printing show that the engine goes on with the converted document, and the
    // comparison below that nothing was written back to the template.
    ASSERT_TRUE(app->setCellText(1, 1, 1, u"x"_s).ok());
    ASSERT_TRUE(app->printOut().ok());
    EXPECT_EQ(read(path), legacy);
    EXPECT_TRUE(insideWork(output.handedPath));

    std::unique_ptr<kvitor::Spreadsheet> book = sheet();
    // Replaced before the workbook is opened, since this conversion must yield a workbook. The
    // recorder's list now holds convert, print and, after opening, a second convert.
    output.convertedBytes = smallXlsx();
    ASSERT_TRUE(book->openWorkbook(put(u"pd4.pd4"_s, legacy)).ok());
    EXPECT_TRUE(output.calls.last().endsWith(u" xlsx"_s));
    EXPECT_EQ(book->range(u"a1"_s).value(), u"1"_s);
}

TEST_F(EngineFixture, reportsAFailedConversion) {
    // convertedBytes stays empty in this test, and that is what makes the recorder refuse the
    // conversion.
    const QString path = put(u"pd4n.pd4"_s, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                                QByteArray(100, 'x'));
    const kvitor::Status opened = word()->openDocument(path);
    // The message must name the user's own template in the system's path notation, not a path in
    // the work folder.
    EXPECT_TRUE(opened.error().contains(QDir::toNativeSeparators(path)))
        << opened.error().toStdString();
    EXPECT_TRUE(opened.error().contains(u"старый формат"_s)) << opened.error().toStdString();
}

// A folder where the template should be: told in Russian, not with the system's
// "file to open is a directory".
TEST_F(EngineFixture, folderInPlaceOfTheTemplate_isToldInRussian) {
    const QString path = templates.filePath(u"pd4n.pd4"_s);
    ASSERT_TRUE(QDir().mkdir(path));
    const kvitor::Status opened = word()->openDocument(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(),
              u"Не удалось открыть шаблон «%1»: на месте файла находится папка."_s.arg(
                  QDir::toNativeSeparators(path)));
}

#ifndef Q_OS_WIN
// What stands in place of a template that is no file: a named pipe, which a reader opening
// it would wait on for a writer, or a device behind a link.
struct NotAFileCase {
    const char* name;
    bool fifo; // else a link to /dev/null
    bool spreadsheet;
    // The words expected after the colon in the message; the path and the final full stop are
    // added in the test.
    QString cause;
};

void PrintTo(const NotAFileCase& c, std::ostream* out) {
    *out << c.name;
}

class NotAFileTemplate : public EngineFixture, public testing::WithParamInterface<NotAFileCase> {};

// Opening returns at once with a message that names the file: it neither waits for a
// writer nor reads from the device.
TEST_P(NotAFileTemplate, isRefusedAtOnce) {
    const NotAFileCase& c = GetParam();
    const QString path = templates.filePath(c.spreadsheet ? u"pd4.pd4"_s : u"pd4n.pd4"_s);
    const QByteArray native = QFile::encodeName(path);
    // mkfifo creates the pipe without opening it, so it has no writer, and a plain blocking open
    // for reading would not return.
    if (c.fifo)
        ASSERT_EQ(mkfifo(native.constData(), 0600), 0);
    else
        ASSERT_TRUE(QFile::link(u"/dev/null"_s, path));
    std::unique_ptr<kvitor::WordProcessor> wordApp = word();
    std::unique_ptr<kvitor::Spreadsheet> sheetApp = sheet();
    // Opening runs on its own thread so that the wait can be limited. The lambda refers to local
    // variables of the test, which is sound because the thread is joined before they go.
    std::packaged_task<kvitor::Status()> open(
        [&] { return c.spreadsheet ? sheetApp->openWorkbook(path) : wordApp->openDocument(path); });
    // The future has to be taken first, as the task is moved into the thread on the next line.
    std::future<kvitor::Status> opened = open.get_future();
    std::thread opener(std::move(open));
    const bool returned = opened.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned && c.fifo) {
        // A writer that comes and goes lets the waiting open() go on, so that the test
        // ends with its failure instead of hanging.
        const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK, opening a pipe for writing fails at once when no reader is waiting, so
        // the rescue cannot hang either and may have no descriptor to close.
        if (writer >= 0)
            ::close(writer);
    }
    // Joining comes before the assertion: a failed ASSERT returns from the function, and
    // destroying a thread that is still joinable ends the whole program.
    opener.join();
    ASSERT_TRUE(returned) << "opening waited on the template";
    const kvitor::Status status = opened.get();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), u"Не удалось открыть шаблон «%1»: %2."_s.arg(
                                  QDir::toNativeSeparators(path), c.cause));
    EXPECT_TRUE(output.calls.isEmpty());
}

// Two kinds of obstacle times two applications give four cases, so both opening paths are held to
// the same messages.
INSTANTIATE_TEST_SUITE_P(
    Templates, NotAFileTemplate,
    testing::Values(NotAFileCase{"wordNamedPipe", true, false,
                                 u"на месте файла находится именованный канал, а не файл"_s},
                    NotAFileCase{"sheetNamedPipe", true, true,
                                 u"на месте файла находится именованный канал, а не файл"_s},
                    NotAFileCase{"wordDevice", false, false,
                                 u"на месте файла находится устройство, а не файл"_s},
                    NotAFileCase{"sheetDevice", false, true,
                                 u"на месте файла находится устройство, а не файл"_s}));

// Reading a template's rows for the boxes of the form does not wait on a pipe either.
TEST_F(EngineFixture, namedPipeInPlaceOfTheTemplate_givesNoRows) {
    const QString path = templates.filePath(u"pd4n.pd4"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A future from std::async waits for its task when destroyed. A read stuck on the pipe would
    // thus hang the test on leaving, which is why the writer below has to free it before the
    // assertion.
    std::future<bool> read = std::async(
        std::launch::async, [&] { return engine.readWordTemplateRows(path, {1}).has_value(); });
    const bool returned = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned) {
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    ASSERT_TRUE(returned) << "reading waited on the template";
    // A pipe yields no rows at all, told as an empty optional and not as an empty set of rows.
    EXPECT_FALSE(read.get());
}
#endif

struct DamageCase {
    const char* name;
    QByteArray bytes;
    QString reason; // a part of the message
    bool spreadsheet;
};

// These case names contain spaces, so they are shown as the parameter's value and not used in the
// test's name, which gets an index instead.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

// A ZIP archive keeps its central directory at the end, so the first half alone has lost it.
QByteArray truncated(const QByteArray& bytes) {
    return bytes.left(bytes.size() / 2);
}

QByteArray flipped(QByteArray bytes) {
    // Damage the compressed data of the main part, well inside the archive.
    const qsizetype at = bytes.indexOf("word/document.xml") + 40;
    // The name is 17 bytes long, so an offset of 40 lies 23 bytes past its end. XOR with a value
    // other than zero changes every byte it touches, up to 24 of them, and the archive's directory
    // at the end stays intact; the part is listed but cannot be read.
    for (qsizetype i = at; i < at + 24 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    return bytes;
}

class DamagedTemplate : public EngineFixture, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedTemplate, isRefusedWithAMessageThatNamesIt) {
    const DamageCase& c = GetParam();
    const QString path = put(u"pd4.pd4"_s, c.bytes);
    // The application is a temporary that lives until the end of this statement; the status is
    // kept by value and can be examined afterwards.
    const kvitor::Status opened =
        c.spreadsheet ? sheet()->openWorkbook(path) : word()->openDocument(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().startsWith(
        u"Не удалось открыть шаблон «%1»: "_s.arg(QDir::toNativeSeparators(path))))
        << opened.error().toStdString();
    EXPECT_TRUE(opened.error().contains(c.reason)) << opened.error().toStdString();
    // No conversion was tried either: a damaged or foreign file is not mistaken for an old format.
    EXPECT_TRUE(output.calls.isEmpty());
}

// Each reason is a piece of the message that tells one kind of damage from another, so a case does
// not pass merely because opening failed somewhere.
INSTANTIATE_TEST_SUITE_P(
    Templates, DamagedTemplate,
    testing::Values(
        DamageCase{"empty", QByteArray(), u"пуст"_s, false},
        DamageCase{"plain text", QByteArray("Иванов;Иван"), u"это не документ DOCX"_s, false},
        DamageCase{"truncated", truncated(smallDocx()), u"архив ZIP повреждён"_s, false},
        DamageCase{"corrupt data", flipped(smallDocx()), u"word/document.xml"_s, false},
        DamageCase{"no main text", kvitor::test::makeZip({{"word/other.xml", "<a/>"}}),
                   u"word/document.xml"_s, false},
        DamageCase{"malformed xml",
                   kvitor::test::makeZip({{"word/document.xml", "<w:document><w:body>"}}),
                   u"не является правильным XML"_s, false},
        DamageCase{
            "no body",
            kvitor::test::makeZip(
                {{"word/document.xml",
                  "<w:document "
                  "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"}}),
            u"w:body"_s, false},
        DamageCase{"no workbook", kvitor::test::makeZip({{"_rels/.rels", "<Relationships/>"}}),
                   u"книги"_s, true},
        DamageCase{"a document, not a workbook", smallDocx(), u"нет книги"_s, true},
        DamageCase{"no package relationships",
                   [] {
                       // Taking a good workbook apart, dropping one part and packing the rest
                       // again gives a sound archive in which nothing but that part is missing.
                       kvitor::Reasoned<kvitor::ooxml::Package> package =
                           kvitor::ooxml::Package::fromBytes(smallXlsx());
                       package.value().removePart("_rels/.rels");
                       kvitor::test::Parts parts(package->parts().begin(), package->parts().end());
                       return kvitor::test::makeZip(parts);
                   }(),
                   u"_rels/.rels"_s, true},
        DamageCase{"missing sheet part",
                   [] {
                       // sheet2.xml belongs to "obor", the second sheet of the fixture. The
                       // workbook still lists that sheet, so the message can name it.
                       kvitor::Reasoned<kvitor::ooxml::Package> package =
                           kvitor::ooxml::Package::fromBytes(smallXlsx());
                       package.value().removePart("xl/worksheets/sheet2.xml");
                       kvitor::test::Parts parts(package->parts().begin(), package->parts().end());
                       return kvitor::test::makeZip(parts);
                   }(),
                   u"obor"_s, true}));

// Declared sizes are checked before anything is inflated, and a part that inflates to
// more than it declared is caught as well.
TEST(Package, refusesPartsBeyondTheLimits) {
    // 100000 equal bytes shrink to very little, so the archive is small while the part it declares
    // is large.
    const QByteArray zeros(100000, '\0');
    const QByteArray archive = kvitor::test::makeZip({{"a.xml", "<a/>"}, {"big.bin", zeros}});
    kvitor::ooxml::PackageLimits limits;
    // a.xml has 4 bytes and fits; big.bin with its 100000 exceeds 50000, and the message must name
    // it.
    limits.maxPartBytes = 50000;
    const kvitor::Reasoned<kvitor::ooxml::Package> tooBig =
        kvitor::ooxml::Package::fromBytes(archive, limits);
    ASSERT_FALSE(tooBig.ok());
    EXPECT_TRUE(tooBig.error().text().contains(u"big.bin"_s))
        << tooBig.error().text().toStdString();

    // Resetting to the defaults before each change leaves a single limit tightened, so the refusal
    // can come from no other. The parts total 100004 bytes, above the 99000 allowed.
    limits = {};
    limits.maxTotalBytes = 99000;
    EXPECT_FALSE(kvitor::ooxml::Package::fromBytes(archive, limits).ok());
    limits = {};
    limits.maxParts = 1;
    EXPECT_FALSE(kvitor::ooxml::Package::fromBytes(archive, limits).ok());
    limits = {};
    // One byte less than the archive's own size is the tightest value that must still be refused.
    limits.maxArchiveBytes = archive.size() - 1;
    EXPECT_FALSE(kvitor::ooxml::Package::fromBytes(archive, limits).ok());

    // The central directory claims 10 bytes for big.bin, which inflates to 100000.
    QByteArray lying = archive;
    // The last central directory header belongs to big.bin, which was added second. Searching
    // forward for the name and then back for the signature settles on the header that holds this
    // name.
    const qsizetype central = lying.lastIndexOf("PK\x01\x02");
    const qsizetype entry = lying.lastIndexOf("PK\x01\x02", lying.indexOf("big.bin", central));
    ASSERT_GT(entry, 0);
    const char ten[4] = {10, 0, 0, 0};
    // The uncompressed size stands at offset 24 of a central directory header, four bytes with the
    // lowest first, so 10, 0, 0, 0 means 10. Replacing four bytes with four keeps all later
    // offsets right.
    lying.replace(entry + 24, 4, ten, 4);
    const kvitor::Reasoned<kvitor::ooxml::Package> lie = kvitor::ooxml::Package::fromBytes(lying);
    EXPECT_FALSE(lie.ok());

    // The untouched archive passes with the default limits, which shows that the refusals above
    // come from the tightened limits and the altered size.
    const kvitor::Reasoned<kvitor::ooxml::Package> fine =
        kvitor::ooxml::Package::fromBytes(archive);
    ASSERT_TRUE(fine.ok()) << fine.error().text().toStdString();
    EXPECT_EQ(*fine->part("big.bin"), zeros);
}

} // namespace
