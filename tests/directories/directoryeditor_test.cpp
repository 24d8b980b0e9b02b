/*
 * Drives a DirectoryEditor through loading, choosing, adding, saving and deleting, and compares
 * the file's bytes, the list, the boxes and the messages with what is expected. A temporary
 * program folder holds the file, and a scripted prompter records the messages and supplies the
 * yes/no answers. The EditorTest scenarios run once for each entry of windowCases; the later
 * tables point into it and spoil one box of a valid record. A file must be written before the
 * editor loads it, and an answer queued before remove() asks.
 */
#include "directories/directoryeditor.h"
#include "records/directoryrecords.h"
#include "records/recordline.h"
#include "scriptedprompter.h"
#include "tempprogramdir.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <gtest/gtest.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;
using Shown = test::ScriptedPrompter::Shown;
using Icon = test::ScriptedPrompter::Icon;

namespace {

// Box texts by the boxes' object names.
using Boxes = QList<std::pair<QString, QString>>;

// Defined before windowCases, which copies it during static initialisation; globals of one source
// file are initialised in the order of their definitions.
const QString errorCaption = u"Ошибка!"_s;
// Compared as a whole, so the icon, the caption and the text must all match.
const Shown deleteQuestion{Icon::Question, u"Удалить?"_s, u"Вы хотите УДАЛИТЬ?"_s};
const Shown chooseFirst{Icon::Error, errorCaption,
                        u"Выберите в списке строку, которую нужно удалить."_s};

// An unknown name fails the test but still returns 0, so the caller goes on with the first box and
// not with an index out of range.
int boxIndex(const DirectoryEditor& editor, const QString& name) {
    const QList<DirectoryBox>& boxes = editor.description().boxes;
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes[i].name == name)
            return i;
    }
    ADD_FAILURE() << "no box " << qPrintable(name);
    return 0;
}

// Changes only the boxes it is given. A second call can therefore spoil a single box of a record
// that the first call made valid.
void setBoxes(DirectoryEditor& editor, const Boxes& boxes) {
    for (const auto& [name, text] : boxes)
        editor.setBoxText(boxIndex(editor, name), text);
}

QString boxText(const DirectoryEditor& editor, const QString& name) {
    return editor.boxTexts().at(boxIndex(editor, name));
}

// The last line gets its line end too. An empty string in the list gives a bare "\r\n", and an
// empty list gives no bytes at all.
QByteArray crlfLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n"; // the lines used here are ASCII
    return bytes;
}

// One window, with texts that pass its length rule and the line they make.
struct WindowCase {
    // Also the suffix of the generated test names, so it must consist of letters, digits and
    // underscores.
    const char* name;
    DirectoryId id;
    QString fileName;
    // The first entry must be the box of the record's first field: the test of a line with too few
    // fields expects the one field present to appear there.
    Boxes valid;         // passes the length rule
    QString validFields; // the same texts in the file's field order, without the key
    Boxes other;         // different texts that also pass
    QString otherFields;
    // The whole message, as the icon and caption differ too: Form3 gives information where the
    // other two give an error.
    Shown missingFile;
    QString refusal;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would dump
// the bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// The lengths that pass are 9 characters for Form1's Text2; 10, 11 and 20 for Form2's Text1, Text4
// and Text3; and 20 for Form3's Text2. "ABCDEFGHI" passes because characters are counted, whatever
// they are, and the account "x" passes because Form1 has no length rule for Text3.
const WindowCase windowCases[] = {
    {"Form1",
     DirectoryId::Banks,
     u"bank.pd4"_s,
     {{u"Text1"_s, u"Bank One"_s},
      {u"Text2"_s, u"044525225"_s},
      {u"Text3"_s, u"30101810400000000225"_s}},
     u"Bank One;044525225;30101810400000000225"_s,
     {{u"Text1"_s, u"Bank Two"_s}, {u"Text2"_s, u"ABCDEFGHI"_s}, {u"Text3"_s, u"x"_s}},
     u"Bank Two;ABCDEFGHI;x"_s,
     {Icon::Error, errorCaption, u"Нет данных по Банкам"_s},
     u"Проверьте БИК!"_s},
    {"Form2",
     DirectoryId::Recipients,
     u"polplat.pd4"_s,
     {{u"Text2"_s, u"Recipient One"_s},
      {u"Text1"_s, u"7701107259"_s},
      {u"Text4"_s, u"45286555000"_s},
      {u"Text3"_s, u"40101810800000010041"_s}},
     // The territory code is stored before the taxpayer number.
     u"Recipient One;45286555000;7701107259;40101810800000010041"_s,
     {{u"Text2"_s, u"Recipient Two"_s},
      {u"Text1"_s, u"1111111111"_s},
      {u"Text4"_s, u"22222222222"_s},
      {u"Text3"_s, u"33333333333333333333"_s}},
     u"Recipient Two;22222222222;1111111111;33333333333333333333"_s,
     {Icon::Error, errorCaption, u"Нет данных по Получателям платежей"_s},
     u"Проверьте ИНН, Номер счета или ОКАТО!"_s},
    {"Form3",
     DirectoryId::PaymentTypes,
     u"vidplat.pd4"_s,
     {{u"Text1"_s, u"Property tax"_s}, {u"Text2"_s, u"18210601010031000110"_s}},
     u"Property tax;18210601010031000110"_s,
     {{u"Text1"_s, u"Land tax"_s}, {u"Text2"_s, u"18210606000000000110"_s}},
     u"Land tax;18210606000000000110"_s,
     {Icon::Information, u"Информация!"_s, u"Виды платежей отсутствуют!"_s},
     u"Проверьте Код КБК!"_s},
};

class EditorTest : public ::testing::TestWithParam<WindowCase> {
protected:
    // Builds a new editor and loads the file as it is now. A second call in one test stands for
    // closing and reopening the window; it destroys the earlier editor, so references to that one
    // must no longer be used.
    DirectoryEditor& open() {
        m_editor.emplace(directoryDescription(GetParam().id), m_dir.dir(), m_prompter);
        m_editor->load();
        return *m_editor;
    }
    void writeFile(const QStringList& lines) { m_dir.write(GetParam().fileName, crlfLines(lines)); }
    QByteArray file() const { return m_dir.read(GetParam().fileName); }
    // Makes a line as the file stores it: key 3 with "a;b" gives "3;a;b".
    QString line(int key, const QString& fields) const {
        return QString::number(key) + u';' + fields;
    }

    // The editor is declared last and so is destroyed first, before the folder and the prompter it
    // was given.
    test::TempProgramDir m_dir;
    test::ScriptedPrompter m_prompter;
    std::optional<DirectoryEditor> m_editor;
};

TEST_P(EditorTest, missingFile_showsItsMessageAndFirstAddCreatesTheFileWithKey1) {
    const WindowCase& c = GetParam();
    DirectoryEditor& editor = open();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{c.missingFile});
    EXPECT_TRUE(editor.lines().isEmpty());
    EXPECT_FALSE(editor.lineChosen());

    // Drops the message from loading, so that the next check sees only what add() shows.
    m_prompter.clear();
    setBoxes(editor, c.valid);
    editor.add();
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    // With no line to take a key from, numbering starts at 1.
    EXPECT_EQ(file(), crlfLines({line(1, c.validFields)}));
    EXPECT_EQ(editor.lines(), QStringList{line(1, c.validFields)});
    // The boxes keep their texts.
    for (const auto& [name, text] : c.valid)
        EXPECT_EQ(boxText(editor, name), text);
}

TEST_P(EditorTest, zeroLengthFile_opensEmptyWithoutMessage) {
    // Writing no bytes creates a file of length 0, which unlike a missing file is no reason for a
    // message.
    m_dir.write(GetParam().fileName, {});
    DirectoryEditor& editor = open();
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_TRUE(editor.lines().isEmpty());
}

TEST_P(EditorTest, opening_listsEveryLineAsStoredAndEmptiesTheBoxes) {
    const WindowCase& c = GetParam();
    // A record, a blank line and a text without a separator. None is left out, so a row of the
    // list is the same line of the file.
    const QStringList lines{line(1, c.validFields), QString(), u"not a record"_s};
    writeFile(lines);
    DirectoryEditor& editor = open();
    EXPECT_EQ(editor.lines(), lines);
    // The expected list is as many empty strings as the window has boxes.
    EXPECT_EQ(editor.boxTexts(), QStringList(editor.description().boxes.size()));
    EXPECT_EQ(editor.chosenIndex(), -1);
}

TEST_P(EditorTest, clickingAnItemWithoutSeparator_changesNothing) {
    const WindowCase& c = GetParam();
    writeFile({line(1, c.validFields), QString(), u"7"_s});
    DirectoryEditor& editor = open();
    editor.clickLine(0);
    setBoxes(editor, c.other);
    const QStringList typed = editor.boxTexts();
    // Row 1 is blank and row 2 is "7", which could pass for a key but has no separator. The choice
    // must stay on row 0 with key 1.
    for (int row : {1, 2}) {
        editor.clickLine(row);
        EXPECT_EQ(editor.boxTexts(), typed);
        EXPECT_TRUE(editor.lineChosen());
        EXPECT_EQ(editor.chosenIndex(), 0);
        EXPECT_EQ(editor.chosenKey(), 1);
    }
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_P(EditorTest, chosenLine_fillsEachBoxWithItsField) {
    const WindowCase& c = GetParam();
    // The key 9 differs from the row 1, and the two lines differ in their fields, so mixing up key
    // and row or reading the wrong line would be noticed.
    writeFile({line(4, c.otherFields), line(9, c.validFields)});
    DirectoryEditor& editor = open();
    editor.clickLine(1);
    EXPECT_TRUE(editor.lineChosen());
    EXPECT_EQ(editor.chosenIndex(), 1);
    EXPECT_EQ(editor.chosenKey(), 9);
    for (const auto& [name, text] : c.valid)
        EXPECT_EQ(boxText(editor, name), text) << qPrintable(name);
}

TEST_P(EditorTest, chooseAddThenSave_appendsNewRecordThenRewritesTheChosenLineInPlace) {
    const WindowCase& c = GetParam();
    writeFile({line(1, c.validFields), line(2, c.validFields)});
    DirectoryEditor& editor = open();
    editor.clickLine(0);
    setBoxes(editor, c.other);

    // The new key is the last line's key plus one, 2 + 1 = 3. Adding appends the texts in the
    // boxes and leaves the choice on row 0, which the save below depends on.
    editor.add();
    EXPECT_EQ(file(),
              crlfLines({line(1, c.validFields), line(2, c.validFields), line(3, c.otherFields)}));
    EXPECT_TRUE(editor.lineChosen());
    EXPECT_EQ(editor.chosenIndex(), 0);

    editor.save();
    const QByteArray saved =
        crlfLines({line(1, c.otherFields), line(2, c.validFields), line(3, c.otherFields)});
    EXPECT_EQ(file(), saved);
    // The line keeps its key and place; only its fields are replaced by the boxes.
    EXPECT_EQ(editor.lines()[0], line(1, c.otherFields));
    EXPECT_FALSE(editor.lineChosen());

    // Nothing is chosen any more: a second save writes the same lines.
    setBoxes(editor, c.valid);
    editor.save();
    EXPECT_EQ(file(), saved);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_P(EditorTest, saveWithNothingChosen_rewritesTheSameLines) {
    const WindowCase& c = GetParam();
    // The last line has no line end. Saving writes the whole list, so that line gains one while
    // the texts in the boxes go nowhere.
    m_dir.write(c.fileName, crlfLines({line(1, c.validFields)}) + "2;last line without end");
    DirectoryEditor& editor = open();
    setBoxes(editor, c.other);
    editor.save();
    EXPECT_EQ(file(), crlfLines({line(1, c.validFields), u"2;last line without end"_s}));
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_P(EditorTest, deletingTheOnlyLine_leavesOneEmptyLineAndTheNextKeyIs1) {
    const WindowCase& c = GetParam();
    writeFile({line(5, c.validFields)});
    DirectoryEditor& editor = open();
    editor.clickLine(0);
    m_prompter.answerNext(true);
    editor.remove();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{deleteQuestion});
    // The file is left with one bare line end, not with length 0. The open editor lists nothing,
    // but an editor that loads this file lists one empty line.
    EXPECT_EQ(file(), "\r\n");
    EXPECT_TRUE(editor.lines().isEmpty());

    m_prompter.clear();
    DirectoryEditor& reopened = open();
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(reopened.lines(), QStringList{QString()});
    setBoxes(reopened, c.valid);
    reopened.add();
    // A blank last line counts as having no key, so numbering starts again at 1; the new line goes
    // after the blank one and does not replace it.
    EXPECT_EQ(file(), "\r\n" + crlfLines({line(1, c.validFields)}));
    EXPECT_EQ(reopened.lines(), (QStringList{QString(), line(1, c.validFields)}));
}

TEST_P(EditorTest, deletingTheLastLine_givesItsKeyAgain) {
    const WindowCase& c = GetParam();
    writeFile({line(1, c.validFields), line(2, c.validFields), line(3, c.validFields)});
    DirectoryEditor& editor = open();
    editor.clickLine(2);
    m_prompter.answerNext(true);
    editor.remove();
    setBoxes(editor, c.other);
    editor.add();
    // The next key comes from the last line alone. Once key 3 is deleted the last key is 2, so the
    // new record gets 3 again.
    EXPECT_EQ(file(),
              crlfLines({line(1, c.validFields), line(2, c.validFields), line(3, c.otherFields)}));
}

TEST_P(EditorTest, deleteAnsweredNo_changesNothing) {
    const WindowCase& c = GetParam();
    const QByteArray before = crlfLines({line(1, c.validFields), line(2, c.otherFields)});
    m_dir.write(c.fileName, before);
    DirectoryEditor& editor = open();
    editor.clickLine(1);
    // Refusing the question must leave the file, the list and the choice as they were, so the same
    // line can still be saved or deleted.
    m_prompter.answerNext(false);
    editor.remove();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{deleteQuestion});
    EXPECT_EQ(file(), before);
    EXPECT_EQ(editor.lines().size(), 2);
    EXPECT_TRUE(editor.lineChosen());
    EXPECT_EQ(editor.chosenIndex(), 1);
}

TEST_P(EditorTest, deleteWithoutChoice_asksToChooseAndDeletesNothing) {
    const WindowCase& c = GetParam();
    const QByteArray before = crlfLines({line(1, c.validFields), line(2, c.otherFields)});
    m_dir.write(c.fileName, before);
    DirectoryEditor& editor = open();
    // Nothing should be asked here. The queued answer is yes so that a question asked by mistake
    // would go on to delete, and the file would show it.
    m_prompter.answerNext(true);
    editor.remove();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{chooseFirst});
    EXPECT_EQ(file(), before);
    EXPECT_EQ(m_prompter.unansweredQuestions(), 0);
}

TEST_P(EditorTest, afterDeletion_neitherDeleteNorSaveTouchesTheLineThatMovedUp) {
    const WindowCase& c = GetParam();
    writeFile({line(1, c.validFields), line(2, c.validFields), line(3, c.otherFields)});
    DirectoryEditor& editor = open();
    editor.clickLine(1);
    // Different texts, so that a save writing them over any line would change the file.
    setBoxes(editor, c.other);
    m_prompter.answerNext(true);
    editor.remove();
    // The line with key 3 now stands at row 1, where the deleted line was. A row number kept from
    // before the deletion would point at it.
    const QByteArray afterDelete = crlfLines({line(1, c.validFields), line(3, c.otherFields)});
    EXPECT_EQ(file(), afterDelete);
    EXPECT_FALSE(editor.lineChosen());
    EXPECT_EQ(editor.chosenIndex(), -1);

    // Without the mend this would write key 2 over the line with key 3.
    editor.save();
    EXPECT_EQ(file(), afterDelete);
    EXPECT_EQ(editor.lines()[1], line(3, c.otherFields));

    m_prompter.clear();
    // A yes is waiting, so a remove() that still held the old row would delete the line with key
    // 3.
    m_prompter.answerNext(true);
    editor.remove();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{chooseFirst});
    EXPECT_EQ(file(), afterDelete);
}

// The saved line is still the one the user chose: "Удалить" asks and deletes it, whether
// it was saved once or twice; afterwards nothing is chosen.
TEST_P(EditorTest, deleteAfterSave_asksAndDeletesTheSavedLine) {
    const WindowCase& c = GetParam();
    writeFile({line(1, c.validFields), line(2, c.validFields), line(3, c.validFields)});
    DirectoryEditor& editor = open();
    editor.clickLine(1);
    setBoxes(editor, c.other);
    editor.save();
    const QByteArray saved =
        crlfLines({line(1, c.validFields), line(2, c.otherFields), line(3, c.validFields)});
    ASSERT_EQ(file(), saved);
    // Saving ends the choice as far as save() is concerned but keeps the row for remove():
    // lineChosen() turns false while chosenIndex() stays at 1.
    EXPECT_FALSE(editor.lineChosen());
    EXPECT_EQ(editor.chosenIndex(), 1);
    EXPECT_TRUE(editor.choiceStillValid()); // the window keeps it highlighted

    // A second save changes no line, even with other texts in the boxes.
    setBoxes(editor, c.valid);
    editor.save();
    ASSERT_EQ(file(), saved);

    // First answered with no: the saved line must remain open to deletion after a refusal, so that
    // the next remove() asks again.
    m_prompter.answerNext(false);
    editor.remove();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{deleteQuestion});
    EXPECT_EQ(file(), saved);

    m_prompter.clear();
    m_prompter.answerNext(true);
    editor.remove();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{deleteQuestion});
    const QByteArray deleted = crlfLines({line(1, c.validFields), line(3, c.validFields)});
    EXPECT_EQ(file(), deleted);
    // Only the deletion ends the kept row; the line with key 3 that moves up to row 1 must not
    // inherit it.
    EXPECT_EQ(editor.chosenIndex(), -1);

    // The line that moved up was not chosen: neither button touches it.
    m_prompter.clear();
    editor.remove();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{chooseFirst});
    editor.save();
    EXPECT_EQ(file(), deleted);
}

// A save with nothing chosen since the window opened chooses nothing for "Удалить".
TEST_P(EditorTest, saveWithoutChoice_leavesNothingToDelete) {
    const WindowCase& c = GetParam();
    const QByteArray before = crlfLines({line(1, c.validFields), line(2, c.otherFields)});
    m_dir.write(c.fileName, before);
    DirectoryEditor& editor = open();
    // The save rewrites the same lines. It must not leave row 0 or any other row behind for
    // remove() to act on.
    editor.save();
    editor.remove();
    EXPECT_EQ(m_prompter.shown(), QList<Shown>{chooseFirst});
    EXPECT_EQ(file(), before);
}

TEST_P(EditorTest, lineChangedInTheFileSinceItWasChosen_isNotOverwritten) {
    const WindowCase& c = GetParam();
    writeFile({line(1, c.validFields), line(2, c.validFields)});
    DirectoryEditor& editor = open();
    editor.clickLine(1);
    // Another program rewrites the file. The add made from the old list is refused and
    // the list read again; the next add takes its key from the file, and the line with
    // key 2 but other fields comes to stand where the chosen line was.
    writeFile({line(1, c.validFields)});
    // The list in memory still has two lines while the file has one.
    setBoxes(editor, c.other);
    editor.add();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    // Only this part of the message is required, so the words around it may change.
    EXPECT_TRUE(m_prompter.shown()[0].text.contains(u"файл изменился"_s));
    ASSERT_EQ(file(), crlfLines({line(1, c.validFields)}));
    EXPECT_EQ(editor.lines(), QStringList{line(1, c.validFields)});
    // The list now matches the file, so the add is accepted: its key is 1 + 1 = 2 and the line
    // lands at row 1, the row chosen earlier.
    editor.add();
    const QByteArray afterAdd = crlfLines({line(1, c.validFields), line(2, c.otherFields)});
    ASSERT_EQ(file(), afterAdd);
    m_prompter.clear();

    // The row and the key 2 both match the choice, but the fields do not. Comparing the key alone
    // would overwrite a record that the user did not choose.
    editor.save();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].icon, Icon::Error);
    EXPECT_EQ(file(), afterAdd);
    EXPECT_FALSE(editor.lineChosen());
}

TEST_P(EditorTest, lineWithBadKey_canBeDeletedButNotSaved) {
    const WindowCase& c = GetParam();
    writeFile({line(1, c.validFields), u"x7;"_s + c.otherFields});
    DirectoryEditor& editor = open();
    // A good line is chosen first, to show that clicking the bad one ends this choice and does not
    // leave it in force.
    editor.clickLine(0);
    editor.clickLine(1);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].icon, Icon::Error);
    EXPECT_FALSE(editor.lineChosen());
    // The boxes are filled although the key "x7" is not a number.
    for (const auto& [name, text] : c.other)
        EXPECT_EQ(boxText(editor, name), text);

    // The earlier choice has ended: saving cannot write these texts over line 0.
    editor.save();
    EXPECT_EQ(file(), crlfLines({line(1, c.validFields), u"x7;"_s + c.otherFields}));

    editor.clickLine(1); // the save ended the choice
    // Deleting goes by the row, so it works without a readable key.
    m_prompter.answerNext(true);
    editor.remove();
    EXPECT_EQ(file(), crlfLines({line(1, c.validFields)}));
}

TEST_P(EditorTest, lineWithTooFewFields_fillsWhatItHasAndSaveCompletesIt) {
    const WindowCase& c = GetParam();
    // A key and one field. The click fills the first field's box, empties the rest and tells the
    // user, yet the line counts as chosen.
    writeFile({u"5;Name only"_s});
    DirectoryEditor& editor = open();
    editor.clickLine(0);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].icon, Icon::Information);
    EXPECT_TRUE(editor.lineChosen());
    EXPECT_EQ(editor.chosenKey(), 5);
    EXPECT_EQ(boxText(editor, c.valid[0].first), u"Name only"_s);
    for (qsizetype i = 1; i < c.valid.size(); ++i)
        EXPECT_EQ(boxText(editor, c.valid[i].first), QString());

    setBoxes(editor, c.valid);
    // The boxes now hold a full valid record, so the save writes all the fields under the old key
    // 5.
    editor.save();
    EXPECT_EQ(file(), crlfLines({line(5, c.validFields)}));
}

TEST_P(EditorTest, lineWithTooManyFields_keepsTheExtraInTheLastFieldAndRefusesToSaveIt) {
    const WindowCase& c = GetParam();
    // For Form3 the line is "3;Property tax;18210601010031000110;extra". The surplus stays with
    // the last field, whose box shows "18210601010031000110;extra", so nothing is dropped unseen.
    const QByteArray before = crlfLines({line(3, c.validFields) + u";extra"_s});
    m_dir.write(c.fileName, before);
    DirectoryEditor& editor = open();
    editor.clickLine(0);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].icon, Icon::Information);
    // Taken from the file's order and looked for among all the boxes, because the order of fields
    // and that of boxes may differ.
    const QString lastField = c.validFields.split(u';').last();
    EXPECT_TRUE(editor.boxTexts().contains(lastField + u";extra"_s));

    m_prompter.clear();
    // The text in the last box holds a separator and cannot be stored as one field. The save is
    // refused and the choice stays, so the user can correct the box and save again.
    editor.save();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].icon, Icon::Error);
    EXPECT_EQ(file(), before);
    EXPECT_TRUE(editor.lineChosen());
}

TEST_P(EditorTest, unreadableFile_isReportedAndNothingIsWrittenFromTheEmptyList) {
    const WindowCase& c = GetParam();
    // A folder under the file's name exists but cannot be read as a file. Unlike withdrawn
    // permissions, this also works when the tests run as root.
    ASSERT_TRUE(QDir(m_dir.dir().path()).mkdir(c.fileName)); // a folder where the file should be
    DirectoryEditor& editor = open();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].caption, errorCaption);
    EXPECT_TRUE(editor.lines().isEmpty());

    m_prompter.clear();
    setBoxes(editor, c.valid);
    // Queued in case remove() asks; the checks below expect an error from it and no question.
    m_prompter.answerNext(true);
    editor.add();
    editor.save();
    editor.remove();
    // One error from each of the three calls. Treating the unread file as an empty directory would
    // let add() or save() replace data that was never loaded.
    EXPECT_EQ(m_prompter.shown().size(), 3);
    for (const Shown& shown : m_prompter.shown())
        EXPECT_EQ(shown.icon, Icon::Error);
    EXPECT_TRUE(QFileInfo(m_dir.path(c.fileName)).isDir());
}

TEST_P(EditorTest, lastLineWithoutKey_refusesAddWithAMessage) {
    const WindowCase& c = GetParam();
    // The last line has a separator but its key "abc" is not a number, so no next key can be
    // derived. A blank last line, by contrast, starts the numbering at 1.
    const QByteArray before = crlfLines({line(1, c.validFields), u"abc;x"_s});
    m_dir.write(c.fileName, before);
    DirectoryEditor& editor = open();
    setBoxes(editor, c.valid);
    editor.add();
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].caption, errorCaption);
    EXPECT_EQ(file(), before);
}

// A write refused by the system: the message is shown and the list shows the file.
#ifndef Q_OS_WIN
// Root writes to read-only files, so the scenario runs in a child without privileges.
// (Windows has no root and no setuid; tests/windows refuses read-only files there.)
TEST_P(EditorTest, failedWrites_areReportedAndTheListShowsTheFile) {
    const WindowCase& c = GetParam();
    const QStringList lines{line(1, c.validFields), line(2, c.validFields)};
    writeFile(lines);
    QFile::setPermissions(m_dir.path(c.fileName),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The folder loses its write permission too, so that a new file cannot be put in place of the
    // read-only one. Others keep read and search rights, which the unprivileged child needs to
    // load the file.
    QFile::setPermissions(m_dir.dir().path(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const auto scenario = [&] {
        // The group goes first, because a process that has given up root may no longer change it.
        // Exit code 10 tells a failure here apart from a failed check, which gives 1.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            std::exit(10);
        DirectoryEditor& editor = open();
        editor.clickLine(0);
        setBoxes(editor, c.other);
        editor.save();
        // After a failed save the list shows the line as the file has it, not the texts from the
        // boxes, and the line is still chosen.
        bool ok = m_prompter.shown().size() == 1 && editor.lines() == lines && editor.lineChosen();
        editor.add();
        ok = ok && m_prompter.shown().size() == 2 && editor.lines() == lines;
        m_prompter.answerNext(true);
        editor.remove();
        // One error each from save() and add(), then the question and the error from remove(),
        // makes four messages.
        ok = ok && m_prompter.shown().size() == 4 && editor.lines() == lines;
        for (const Shown& shown : m_prompter.shown()) {
            if (shown != deleteQuestion)
                ok = ok && shown.icon == Icon::Error && shown.caption == errorCaption;
        }
        // The scenario runs in a child process, where failed expectations would not reach the
        // parent, so the verdict is carried by the exit code.
        std::exit(ok && m_dir.read(c.fileName) == crlfLines(lines) ? 0 : 1);
    };
    EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(0), "");
    // Restores the owner's write permission, without which the temporary folder's contents could
    // not be removed.
    QFile::setPermissions(m_dir.dir().path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
#endif

// Uses the case's name in place of its index, so a failure reads as Form2 and not as 1.
INSTANTIATE_TEST_SUITE_P(Windows, EditorTest, ::testing::ValuesIn(windowCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Texts that break a length rule, in one box of an otherwise valid record.
struct LengthCase {
    const char* name;
    int window; // into windowCases
    QString box;
    QString text;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

// Most texts miss the required length by one character: 8 or 10 where 9 is required, 19 or 21
// where 20 is. The rows with a blank would pass if the text were trimmed first, so they show that
// blanks are counted.
const LengthCase lengthCases[] = {
    {"bik8", 0, u"Text2"_s, u"04452522"_s},
    {"bik10", 0, u"Text2"_s, u"0445252251"_s},
    {"bikWithTrailingBlank", 0, u"Text2"_s, u"044525225 "_s},
    {"bikEmpty", 0, u"Text2"_s, QString()},
    {"account19", 1, u"Text3"_s, u"4010181080000001004"_s},
    {"inn9", 1, u"Text1"_s, u"770110725"_s},
    {"innWithLeadingBlank", 1, u"Text1"_s, u" 7701107259"_s},
    {"okato12", 1, u"Text4"_s, u"452865550001"_s},
    {"kbk19", 2, u"Text2"_s, u"1821060101003100011"_s},
    {"kbk21", 2, u"Text2"_s, u"182106010100310001101"_s},
};

class LengthRuleTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LengthRuleTest, add_refusesWithTheWindowsMessageAndWritesNothing) {
    const LengthCase& l = GetParam();
    const WindowCase& c = windowCases[l.window];
    test::TempProgramDir dir;
    test::ScriptedPrompter prompter;
    // One record is already there, so an add that wrote anything or cut the file short would
    // change the bytes.
    const QByteArray before = crlfLines({u"1;"_s + c.validFields});
    dir.write(c.fileName, before);
    DirectoryEditor editor(directoryDescription(c.id), dir.dir(), prompter);
    editor.load();
    // The whole record is made valid first and one box then spoiled, so the refusal can come only
    // from that box.
    setBoxes(editor, c.valid);
    setBoxes(editor, {{l.box, l.text}});
    const QStringList typed = editor.boxTexts();
    editor.add();
    EXPECT_EQ(prompter.shown(), QList<Shown>{(Shown{Icon::Error, errorCaption, c.refusal})});
    EXPECT_EQ(dir.read(c.fileName), before);
    // The texts typed stay in the boxes for the user to correct.
    EXPECT_EQ(editor.boxTexts(), typed);
    EXPECT_EQ(editor.lines(), QStringList{u"1;"_s + c.validFields});
}

INSTANTIATE_TEST_SUITE_P(Refusals, LengthRuleTest, ::testing::ValuesIn(lengthCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(BankLengthRule, anyNineCharactersPass) {
    // Letters, nine blanks and Cyrillic all pass. The Cyrillic text has 9 characters but takes 18
    // bytes in UTF-8, so a rule that counted bytes would refuse it.
    for (const QString& bik : {u"ABCDEFGHI"_s, u"         "_s, u"БИКБИКБИК"_s}) {
        test::TempProgramDir dir;
        test::ScriptedPrompter prompter;
        DirectoryEditor editor(directoryDescription(DirectoryId::Banks), dir.dir(), prompter);
        editor.load();
        // The folder is empty, so loading has shown the message about the missing file; it is not
        // part of this check.
        prompter.clear();
        setBoxes(editor, {{u"Text1"_s, u"Банк"_s}, {u"Text2"_s, bik}, {u"Text3"_s, u""_s}});
        editor.add();
        EXPECT_TRUE(prompter.shown().isEmpty()) << qPrintable(bik);
        // An empty last field still gets its separator: the first text gives "1;Банк;ABCDEFGHI;".
        EXPECT_EQ(editor.lines(), QStringList{u"1;Банк;"_s + bik + u';'});
    }
}

// Texts that cannot be stored in a record line, in one box.
struct FaultCase {
    const char* name;
    int window;
    QString box;
    QString caption; // the box's caption, which the message names
    QString text;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// In windows with a length rule these texts still have to meet it for the fault to be what is
// reported: "1821060101003100011;" is 19 digits and a separator, 20 characters, so its length
// passes. A lone line feed is a case of its own beside CR LF, as either would split the record.
const FaultCase faultCases[] = {
    {"bankNameSeparator", 0, u"Text1"_s, u"Наименование банка"_s, u"Bank;One"_s},
    {"corrAccountNotInCodePage", 0, u"Text3"_s, u"Корсчет"_s, u"3010 \u20B9"_s},
    {"recipientLineBreak", 1, u"Text2"_s, u"Наименование получателя платежа"_s,
     u"Recipient\r\nOne"_s},
    {"recipientLoneLineFeed", 1, u"Text2"_s, u"Наименование получателя платежа"_s,
     u"Recipient\nOne"_s},
    {"kbkSeparator", 2, u"Text2"_s, u"Код КБК"_s, u"1821060101003100011;"_s},
    {"paymentNameNotInCodePage", 2, u"Text1"_s, u"Наименование платежа"_s, u"Налог \u4E2D"_s},
};

class FieldFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
    // The file gets one valid record with key 1, which add() must leave alone and which the save
    // test chooses.
    void SetUp() override {
        const WindowCase& c = windowCases[GetParam().window];
        m_before = crlfLines({u"1;"_s + c.validFields});
        m_dir.write(c.fileName, m_before);
        m_editor.emplace(directoryDescription(c.id), m_dir.dir(), m_prompter);
        m_editor->load();
    }
    // The message that names the box, and nothing written.
    void expectRefused(const QStringList& typed) {
        const FaultCase& f = GetParam();
        // The expected text is built by the program's own functions. The test thus checks that the
        // editor reports this fault under this box's caption, not how the message is worded.
        const std::optional<FieldFault> fault = findFieldFault(f.text);
        // Needed before the fault is read below. It leaves only this helper, so the calling test
        // still runs its remaining checks.
        ASSERT_TRUE(fault);
        EXPECT_EQ(m_prompter.shown(), QList<Shown>{(Shown{Icon::Error, errorCaption,
                                                          describeFieldFault(f.caption, *fault)})});
        EXPECT_EQ(m_dir.read(windowCases[f.window].fileName), m_before);
        EXPECT_EQ(m_editor->boxTexts(), typed);
    }

    test::TempProgramDir m_dir;
    test::ScriptedPrompter m_prompter;
    std::optional<DirectoryEditor> m_editor;
    QByteArray m_before;
};

TEST_P(FieldFaultTest, add_refusesNamingTheBox) {
    const FaultCase& f = GetParam();
    setBoxes(*m_editor, windowCases[f.window].valid);
    setBoxes(*m_editor, {{f.box, f.text}});
    const QStringList typed = m_editor->boxTexts();
    m_editor->add();
    expectRefused(typed);
}

TEST_P(FieldFaultTest, saveOfChosenLine_refusesNamingTheBoxAndKeepsTheChoice) {
    const FaultCase& f = GetParam();
    // The click fills the boxes from the valid line, so spoiling one box is enough here.
    m_editor->clickLine(0);
    setBoxes(*m_editor, {{f.box, f.text}});
    const QStringList typed = m_editor->boxTexts();
    m_editor->save();
    expectRefused(typed);
    EXPECT_TRUE(m_editor->lineChosen());
    // The list must not show the refused text as though it had been saved.
    EXPECT_EQ(m_editor->lines()[0], u"1;"_s + windowCases[f.window].validFields);
}

INSTANTIATE_TEST_SUITE_P(Refusals, FieldFaultTest, ::testing::ValuesIn(faultCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace

namespace {

TEST(DirectoryCapacity, fullDirectory_refusesAddEvenWhenTheLastKeyIsSmall) {
    // A hand-edited file: as many lines as a directory can hold, every one with key 1.
    test::TempProgramDir dir;
    test::ScriptedPrompter prompter;
    QByteArray bytes;
    // By the last key alone an add would be possible, as 1 + 1 = 2 is far below maxKey. The
    // refusal therefore has to come from the number of lines.
    for (int i = 0; i < maxKey; ++i)
        bytes += "1;a;b\r\n";
    dir.write(u"vidplat.pd4"_s, bytes);
    DirectoryEditor editor(directoryDescription(DirectoryId::PaymentTypes), dir.dir(), prompter);
    editor.load();
    // Texts that pass the length rule, so that the message can come only from the full directory.
    setBoxes(editor, {{u"Text1"_s, u"x"_s}, {u"Text2"_s, u"18210601010031000110"_s}});
    editor.add();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].caption, errorCaption);
    EXPECT_EQ(dir.read(u"vidplat.pd4"_s), bytes);
}

} // namespace
