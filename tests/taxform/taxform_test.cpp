#include "qtprinters.h"
#include "recordingprinter.h"
#include "records/cp1251.h"
#include "scriptedprompter.h"
#include "taxform/requisites.h"
#include "taxform/taxform.h"
#include "tempprogramdir.h"

#include <QDir>
#include <QFile>

#include <array>
#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;
using Icon = kvitor::test::ScriptedPrompter::Icon;
using Shown = kvitor::test::ScriptedPrompter::Shown;

namespace {

// The order is that of fields 3 to 11 in a register line, so allBoxes[i] belongs to field 3 + i.
// texts() and the comparisons below depend on it.
constexpr std::array<PaymentText, 9> allBoxes = {
    PaymentText::PayerName,    PaymentText::PayerAddress, PaymentText::PayerInn,
    PaymentText::PayerAccount, PaymentText::PaymentTerm,  PaymentText::TaxAmount,
    PaymentText::Penalty,      PaymentText::Fine,         PaymentText::Total};

// The first arg fills both %1 with the number, the second fills %2 with the name: i = 2 and "Банк"
// give "2;Банк 2;x;y;z", which a list shows as "2) Банк 2".
QStringList numberedLines(int count, const QString& name) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(u"%1;%2 %1;x;y;z"_s.arg(i).arg(name));
    return lines;
}

// Gives the bytes the register must hold: CR LF ends the last line too. An empty list gives no
// bytes, which differs from the single CR LF that a deletion of the only document leaves.
QByteArray crlfLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

class TaxFormTest : public testing::Test {
protected:
    // Three recipients, two banks, three kinds of payment.
    void writeDirectories() {
        dir.writeLines(u"polplat.pd4"_s, numberedLines(3, u"Получатель"_s));
        dir.writeLines(u"bank.pd4"_s, numberedLines(2, u"Банк"_s));
        dir.writeLines(u"vidplat.pd4"_s, numberedLines(3, u"Вид"_s));
    }
    QStringList texts() const {
        QStringList all;
        for (const PaymentText box : allBoxes)
            all.append(form.text(box));
        return all;
    }
    // Recipients, banks, payment types: the order of the first three fields in a register line. A
    // position of -1 means that nothing is chosen.
    std::array<int, 3> positions() const {
        return {form.position(DropDown::Recipients), form.position(DropDown::Banks),
                form.position(DropDown::PaymentTypes)};
    }
    QStringList listItems() { return form.registerList().stringList(); }

    test::TempProgramDir dir;
    test::ScriptedPrompter prompter;
    test::RecordingPrinter printer;
    // Declared last, because it is built from the members above and must be destroyed before them.
    // The fixed locale makes the decimal mark independent of the machine.
    TaxForm form{dir.dir(), prompter, printer, QLocale(QLocale::Russian, QLocale::Russia)};
};

TEST_F(TaxFormTest, load_resetsInputs_fillsListsFromFiles_readsRegister) {
    dir.writeLines(u"bank.pd4"_s, {u"3;Первый;044525225;301"_s, u"4;Второй;1;2"_s});
    dir.writeLines(u"polplat.pd4"_s, {u"1;УФК по г. Москве;45286555000;7701234567;4010"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"5;Налог на имущество;182"_s});
    // The empty string writes a blank second line, which stays in the register's list as an empty
    // item.
    dir.writeLines(u"platezhi.pd4"_s, {u"0;1;0;Иванов;;;;;0;0;0;0"_s, QString()});
    // The inputs are changed before load, so that the checks below prove a reset and not just the
    // state of a new form.
    form.setText(PaymentText::PayerName, u"прежний"_s);
    form.setText(PaymentText::Total, u"9"_s);
    form.setPreview(true);

    form.load();

    EXPECT_TRUE(prompter.shown().isEmpty());
    // In the order of allBoxes: the five descriptive boxes become empty, the four amounts become
    // "0".
    EXPECT_EQ(texts(), (QStringList{{}, {}, {}, {}, {}, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    EXPECT_FALSE(form.previewChecked());
    EXPECT_EQ(form.items(DropDown::Banks).stringList(),
              (QStringList{u"3) Первый"_s, u"4) Второй"_s}));
    EXPECT_EQ(form.items(DropDown::Recipients).stringList(), QStringList{u"1) УФК по г. Москве"_s});
    EXPECT_EQ(form.items(DropDown::PaymentTypes).stringList(),
              QStringList{u"5) Налог на имущество"_s});
    // A list that has items starts at its first one, position 0; a list without items would be at
    // -1.
    EXPECT_EQ(positions(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(listItems(), (QStringList{u"0;1;0;Иванов;;;;;0;0;0;0"_s, QString()}));
    EXPECT_FALSE(form.documentSelected());
}

// Banks are reported first, then recipients, then payment types, which is not the order of
// positions(). The register is missing too, yet no fourth message appears: a missing register
// counts as one without documents.
TEST_F(TaxFormTest, load_missingFiles_messagesInFillingOrder_emptyLists_noRegisterMessage) {
    form.load();
    const QList<Shown> expected = {
        {Icon::Error, u"ОШИБКА!"_s, u"Файл с банками не создан!"_s},
        {Icon::Error, u"ОШИБКА!"_s, u"Файл с получателями платежей не создан!"_s},
        {Icon::Error, u"ОШИБКА!"_s, u"Файл с видами платежей не создан!"_s},
    };
    EXPECT_EQ(prompter.shown(), expected);
    EXPECT_EQ(positions(), (std::array<int, 3>{-1, -1, -1}));
    EXPECT_EQ(form.itemCount(DropDown::Banks), 0);
    EXPECT_EQ(form.registerCount(), 0);
}

TEST_F(TaxFormTest, load_withoutBanks_documentStoresMinusOneAsBank) {
    dir.writeLines(u"polplat.pd4"_s, numberedLines(3, u"П"_s));
    dir.writeLines(u"vidplat.pd4"_s, numberedLines(2, u"В"_s));
    form.load();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].text, u"Файл с банками не создан!"_s);
    form.add();
    // The register does not exist before add, which creates it. The position -1 of the empty bank
    // list is stored as it stands, followed by the payment type, five empty texts and the four
    // amounts.
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), QByteArray("0;-1;0;;;;;;0;0;0;0\r\n"));
}

TEST_F(TaxFormTest, load_emptyAndShortDirectoryLines_keepOneItemPerLine) {
    // A file that exists but is empty gives no items and position -1 without a message, unlike a
    // missing file.
    dir.write(u"bank.pd4"_s, QByteArray());
    dir.writeLines(u"polplat.pd4"_s, {QString(), u"3"_s, u"4;Четвёртый"_s});
    dir.writeLines(u"vidplat.pd4"_s, {QString()});
    form.load();
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(form.itemCount(DropDown::Banks), 0);
    EXPECT_EQ(form.position(DropDown::Banks), -1);
    // An item is the first field, ") " and the second field. A field the line lacks counts as
    // empty, so the empty line becomes ") " and "3" becomes "3) ". No line is skipped, as the
    // register refers to directory lines by position.
    EXPECT_EQ(form.items(DropDown::Recipients).stringList(),
              (QStringList{u") "_s, u"3) "_s, u"4) Четвёртый"_s}));
    EXPECT_EQ(form.position(DropDown::Recipients), 0);
    EXPECT_EQ(form.items(DropDown::PaymentTypes).stringList(), QStringList{u") "_s});
}

TEST_F(TaxFormTest, add_appendsTheExactLine_keepsInputs_listShowsFile) {
    writeDirectories();
    form.load();
    form.choose(DropDown::Recipients, 2);
    form.choose(DropDown::Banks, 0);
    form.choose(DropDown::PaymentTypes, 1);
    form.setText(PaymentText::PayerName, u"Иванов"_s);

    form.add();

    EXPECT_TRUE(prompter.shown().isEmpty());
    // Fields 0 to 2 are the positions chosen above, not the numbers at the start of the items:
    // position 2 is the recipient shown as "3) Получатель 3".
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), cp1251::encode(u"2;0;1;Иванов;;;;;0;0;0;0\r\n"));
    EXPECT_EQ(listItems(), QStringList{u"2;0;1;Иванов;;;;;0;0;0;0"_s});
    EXPECT_EQ(form.text(PaymentText::PayerName), u"Иванов"_s);
    EXPECT_EQ(positions(), (std::array<int, 3>{2, 0, 1}));

    // -1 is accepted although it is no item: it clears the choice, and the next document is stored
    // with -1 as its bank.
    form.choose(DropDown::Banks, -1);
    form.add();
    EXPECT_EQ(listItems(),
              (QStringList{u"2;0;1;Иванов;;;;;0;0;0;0"_s, u"2;-1;1;Иванов;;;;;0;0;0;0"_s}));
}

TEST_F(TaxFormTest, choose_ignoresPositionsOutsideTheList) {
    writeDirectories();
    form.load();
    form.choose(DropDown::Banks, 1);
    // There are two banks, so 2 is just past the end and -2 just below the permitted -1. Both
    // calls leave position 1 as it was.
    form.choose(DropDown::Banks, 2);
    form.choose(DropDown::Banks, -2);
    EXPECT_EQ(form.position(DropDown::Banks), 1);
}

// A text that cannot be stored in one register line, the box it is typed into, and the caption by
// which the refusal must name that box.
struct UnstorableCase {
    PaymentText box;
    const char16_t* text;
    const char16_t* caption;
};

class TaxFormUnstorable : public TaxFormTest, public testing::WithParamInterface<UnstorableCase> {};

TEST_P(TaxFormUnstorable, add_refusesNamingTheBox_writesNothing_keepsInputs) {
    const UnstorableCase& c = GetParam();
    writeDirectories();
    dir.writeLines(u"platezhi.pd4"_s, {u"0;0;0;Старый;;;;;0;0;0;0"_s});
    form.load();
    // One case puts its own text into this same box on the next line, so the check that "Петров"
    // is kept is left out for that case.
    form.setText(PaymentText::PayerName, u"Петров"_s);
    form.setText(c.box, QString::fromUtf16(c.text));
    // The whole file is compared afterwards, so a line written in part before the refusal would be
    // noticed as well.
    const QByteArray before = dir.read(u"platezhi.pd4"_s);

    form.add();

    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].icon, Icon::Error);
    EXPECT_EQ(prompter.shown()[0].caption, u"Ошибка!"_s);
    EXPECT_TRUE(prompter.shown()[0].text.contains(u"«%1»"_s.arg(QString::fromUtf16(c.caption))))
        << prompter.shown()[0].text.toStdString();
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), before);
    EXPECT_EQ(form.text(c.box), QString::fromUtf16(c.text));
    if (c.box != PaymentText::PayerName) {
        EXPECT_EQ(form.text(PaymentText::PayerName), u"Петров"_s);
    }
    EXPECT_EQ(form.registerCount(), 1);
}

// Why each text is refused: a semicolon would start another field, a line break would start
// another line, and U+2603 has no character in CP1251. The dash U+2013 in the same text does have
// one, so the snowman alone spoils it. The last case has its break at the very end of an amount,
// so trailing breaks count too.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaxFormUnstorable,
    testing::Values(
        UnstorableCase{PaymentText::PayerName, u"Иванов; Петров", u"Плательщик (ФИО)"},
        UnstorableCase{PaymentText::PayerAddress, u"ул. Полевая,\r\nд. 5", u"Адрес плательщика"},
        UnstorableCase{PaymentText::PaymentTerm, u"2007\u2013\u2603", u"Платеж по сроку"},
        UnstorableCase{PaymentText::Total, u"1\n", u"Итого к уплате"}));

TEST_F(TaxFormTest, add_writeFailure_isReported) {
    writeDirectories();
    // A folder of that name makes both reading and writing fail, whatever rights the user running
    // the test has.
    ASSERT_TRUE(QDir(dir.path({})).mkdir(u"platezhi.pd4"_s)); // a folder where the file belongs
    form.load();
    ASSERT_EQ(prompter.shown().size(), 1); // the register cannot be read
    form.add();
    ASSERT_EQ(prompter.shown().size(), 3); // append refused, reload refused
    // Message 0 came from load, so message 1 is the one about the refused append, and it must name
    // the file.
    EXPECT_EQ(prompter.shown()[1].caption, u"Ошибка!"_s);
    EXPECT_TRUE(prompter.shown()[1].text.contains(u"platezhi.pd4"_s));
    EXPECT_EQ(form.registerCount(), 0);
}

// Five documents, told apart by the payer's name.
class TaxFormRemove : public TaxFormTest {
protected:
    // The five lines have the same positions and amounts; only the name differs. Document i is at
    // position i - 1. The form is already loaded when a test starts.
    void SetUp() override {
        writeDirectories();
        for (int i = 1; i <= 5; ++i)
            documents.append(u"0;0;0;Плательщик %1;;;;;0;0;0;0"_s.arg(i));
        dir.writeLines(u"platezhi.pd4"_s, documents);
        form.load();
    }
    QStringList documents;
};

TEST_F(TaxFormRemove, withoutSelection_refusesWithoutAsking) {
    const QByteArray before = dir.read(u"platezhi.pd4"_s);
    // No answer is scripted here: remove must stop with the error before it asks anything.
    form.remove();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].icon, Icon::Error);
    EXPECT_EQ(prompter.shown()[0].caption, u"Ошибка!"_s);
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), before);
    EXPECT_EQ(form.registerCount(), 5);
}

TEST_F(TaxFormRemove, answeredNo_changesNothing) {
    form.selectItem(2);
    // The answer has to be set before remove, which asks its question while it runs.
    prompter.answerNext(false);
    const QByteArray before = dir.read(u"platezhi.pd4"_s);
    form.remove();
    EXPECT_EQ(prompter.shown(),
              (QList<Shown>{{Icon::Question, u"Удалить?"_s, u"Вы хотите УДАЛИТЬ?"_s}}));
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), before);
    EXPECT_EQ(form.registerCount(), 5);
    EXPECT_TRUE(form.documentSelected());
}

TEST_F(TaxFormRemove, answeredYes_removesTheSelected_rewritesInOrder_endsSelection) {
    form.selectItem(2);
    prompter.answerNext(true);
    form.remove();
    // The same removal on the test's own list gives the expected file: documents 1, 2, 4 and 5 in
    // their old order.
    documents.removeAt(2);
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), crlfLines(documents));
    EXPECT_EQ(listItems(), documents);
    // The index and the selection are separate states: chosenIndex stays 2, where document 4 now
    // stands, but documentSelected is false. The second remove below shows that an index alone
    // does not permit a deletion.
    EXPECT_EQ(form.chosenIndex(), 2);
    EXPECT_FALSE(form.documentSelected());
    EXPECT_EQ(form.text(PaymentText::PayerName), u"Плательщик 3"_s); // inputs keep their content

    prompter.clear();
    form.remove(); // the next document moved to position 2, but nobody selected it
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].icon, Icon::Error);
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), crlfLines(documents));
}

TEST_F(TaxFormRemove, clickOnAnItemThatIsNoDocument_endsSelection) {
    // The blank line counts as an item, so the register has two items although it has one
    // document.
    dir.writeLines(u"platezhi.pd4"_s, {documents[0], QString()});
    form.load();
    form.selectItem(0);
    form.selectItem(1); // the empty line: nothing brought back, chosenIndex kept
    EXPECT_EQ(form.chosenIndex(), 0);
    form.remove();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].icon, Icon::Error);
    EXPECT_EQ(form.registerCount(), 2);
}

TEST_F(TaxFormRemove, chosenIndexPastTheEnd_refuses) {
    // Position 4 is the last of five documents, and past the end once the list has been read again
    // with two.
    form.selectItem(4);
    // Another program shortened the register; the append is refused and the list read
    // again, so that it shows two documents.
    dir.writeLines(u"platezhi.pd4"_s, documents.first(2));
    form.add();
    ASSERT_EQ(form.registerCount(), 2);
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), crlfLines(documents.first(2)));
    // Takes away the message of the refused add, so that the count below covers remove alone.
    prompter.clear();
    form.remove();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].icon, Icon::Error);
    EXPECT_EQ(form.registerCount(), 2);
}

TEST_F(TaxFormRemove, addKeepsTheSelection_soTheOldVersionCanBeDeleted) {
    form.selectItem(1);
    form.setText(PaymentText::PayerName, u"Исправленный"_s);
    // A new line goes to the end of the register, so position 1 still means the old document 2.
    // The deletion then leaves documents 1, 3, 4 and 5, followed by the corrected one.
    form.add();
    prompter.answerNext(true);
    form.remove();
    EXPECT_EQ(listItems(), (QStringList{documents[0], documents[2], documents[3], documents[4],
                                        u"0;0;0;Исправленный;;;;;0;0;0;0"_s}));
}

TEST_F(TaxFormRemove, rewriteFailure_isReported_listStillShowsTheFile) {
    form.selectItem(1);
    // With a folder in place of the file the rewrite fails, but only after the question was
    // answered Yes: message 0 is the question, message 1 the error.
    ASSERT_TRUE(QFile::remove(dir.path(u"platezhi.pd4"_s)));
    ASSERT_TRUE(QDir(dir.path({})).mkdir(u"platezhi.pd4"_s));
    prompter.answerNext(true);
    form.remove();
    ASSERT_EQ(prompter.shown().size(), 2);
    EXPECT_EQ(prompter.shown()[1].icon, Icon::Error);
    EXPECT_TRUE(prompter.shown()[1].text.contains(u"platezhi.pd4"_s));
    // The list keeps the five documents it read before, the one to be deleted among them.
    EXPECT_EQ(listItems(), documents);
    // The document stays selected, so a retry after the cause is removed deletes it.
    EXPECT_TRUE(form.documentSelected());
    EXPECT_EQ(form.chosenIndex(), 1);
}

TEST_F(TaxFormTest, removingTheOnlyDocument_leavesOneEmptyLine) {
    writeDirectories();
    dir.writeLines(u"platezhi.pd4"_s, {u"0;0;0;Один;;;;;0;0;0;0"_s});
    form.load();
    form.selectItem(0);
    prompter.answerNext(true);
    form.remove();
    // A register without documents is stored as one empty line, two bytes. The list is empty right
    // after the deletion, but the next load reads that line as one empty item, as the end of this
    // test shows.
    EXPECT_EQ(dir.read(u"platezhi.pd4"_s), QByteArray("\r\n"));
    EXPECT_EQ(listItems(), QStringList());

    form.load();
    EXPECT_EQ(listItems(), QStringList{QString()});
}

TEST_F(TaxFormTest, select_bringsTheDocumentBack) {
    writeDirectories();
    // The second line has thirteen fields; the last one is more than a document needs and is
    // ignored. Its payment type -1 is valid and clears that list without a message.
    dir.writeLines(u"platezhi.pd4"_s,
                   {u"0;0;0;;;;;;0;0;0;0"_s,
                    u"2;1;-1;Петров П.П.;г. Тверь;123;45;2007;100;2,5;0;102,50;лишнее"_s});
    form.load();
    form.selectItem(1);
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(form.chosenIndex(), 1);
    EXPECT_TRUE(form.documentSelected());
    EXPECT_EQ(positions(), (std::array<int, 3>{2, 1, -1}));
    EXPECT_EQ(texts(), (QStringList{u"Петров П.П."_s, u"г. Тверь"_s, u"123"_s, u"45"_s, u"2007"_s,
                                    u"100"_s, u"2,5"_s, u"0"_s, u"102,50"_s}));
}

// Selecting a document that fails part way: row 0 sets known inputs first, then row 1
// is selected and compared with what must have changed.
struct PartialCase {
    // GoogleTest makes this part of the test's name, so it must be unique and consist of ASCII
    // letters, digits and underscores.
    const char* name;
    const char16_t* line;
    bool message; // "Нет данных по банку!"
    bool chosen;  // chosenIndex moved to 1
    // Expected recipient, bank and payment type afterwards; a 1 is the value left from row 0, as
    // no case sets a position to 1.
    std::array<int, 3> positions;
    int textsSet; // how many of Text1.. took the line's fields
};

class TaxFormSelectPartly : public TaxFormTest, public testing::WithParamInterface<PartialCase> {};

TEST_P(TaxFormSelectPartly, earlierStepsKeepTheirChange_laterOnesDoNot) {
    const PartialCase& c = GetParam();
    writeDirectories();
    // Row 0 sets the positions to 1 and the boxes to small letters a to i. The tested lines use
    // capitals and other positions, so a kept value is told apart from a new one.
    dir.writeLines(u"platezhi.pd4"_s, {u"1;1;1;a;b;c;d;e;f;g;h;i"_s, QString::fromUtf16(c.line)});
    form.load();
    form.selectItem(0);
    ASSERT_EQ(form.chosenIndex(), 0);

    form.selectItem(1);

    if (c.message) {
        EXPECT_EQ(prompter.shown(),
                  (QList<Shown>{{Icon::Error, u"Ошибка!"_s, u"Нет данных по банку!"_s}}));
    } else {
        EXPECT_TRUE(prompter.shown().isEmpty());
    }
    EXPECT_EQ(form.chosenIndex(), c.chosen ? 1 : 0);
    EXPECT_EQ(positions(), c.positions);
    const QStringList fields = QString::fromUtf16(c.line).split(u';');
    const QStringList before = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s,
                                u"f"_s, u"g"_s, u"h"_s, u"i"_s};
    // Field 3 + i is read only for i below textsSet, so a short line is not read past its end:
    // "sevenFields" has fields 3 to 6 and textsSet 4.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(form.text(allBoxes[i]), i < c.textsSet ? fields[3 + i] : before[i])
            << "Text" << i + 1;
    }
}

// The steps run in this order: read the first field as a number, move chosenIndex, set recipient,
// bank and payment type, fill the texts. A field that is missing or no plain number ends the
// selection silently; a number outside its list ends it with the message. For "2;2;0" recipient 2
// is set, bank 2 fails as there are banks 0 and 1 only, so the positions are {2, 1, 1} and no text
// changes. 40000 exceeds 32767 and counts as unreadable, while 3 is readable but past the last
// recipient.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaxFormSelectPartly,
    testing::Values(
        PartialCase{"emptyItem", u"", false, false, {1, 1, 1}, 0},
        PartialCase{"unreadableFirstField", u"x;0;0;A;B;C;D;E;F;G;H;I", false, false, {1, 1, 1}, 0},
        PartialCase{
            "firstFieldBeyond16Bits", u"40000;0;0;A;B;C;D;E;F;G;H;I", false, false, {1, 1, 1}, 0},
        PartialCase{"firstFieldWithBlank", u" 0;0;0;A;B;C;D;E;F;G;H;I", false, false, {1, 1, 1}, 0},
        PartialCase{"recipientPastTheEnd", u"3;0;0;A;B;C;D;E;F;G;H;I", true, true, {1, 1, 1}, 0},
        PartialCase{
            "recipientBelowMinusOne", u"-2;0;0;A;B;C;D;E;F;G;H;I", true, true, {1, 1, 1}, 0},
        PartialCase{"bankPastTheEnd", u"2;2;0;A;B;C;D;E;F;G;H;I", true, true, {2, 1, 1}, 0},
        PartialCase{"kindPastTheEnd", u"2;0;3;A;B;C;D;E;F;G;H;I", true, true, {2, 0, 1}, 0},
        PartialCase{"unreadableBank", u"2;b;0;A;B;C;D;E;F;G;H;I", false, true, {2, 1, 1}, 0},
        PartialCase{"onlyTwoFields", u"2;0", false, true, {2, 0, 1}, 0},
        PartialCase{"sevenFields", u"0;0;0;A;B;C;D", false, true, {0, 0, 0}, 4},
        PartialCase{"elevenFields", u"0;-1;0;A;B;C;D;E;F;G;H", false, true, {0, -1, 0}, 8}),
    [](const testing::TestParamInfo<PartialCase>& param) { return std::string(param.param.name); });

TEST_F(TaxFormTest, select_afterADirectoryLineWasDeleted_positionsNameTheNextRecord) {
    const QStringList banks = numberedLines(5, u"Банк"_s);
    dir.writeLines(u"polplat.pd4"_s, numberedLines(1, u"П"_s));
    dir.writeLines(u"vidplat.pd4"_s, numberedLines(1, u"В"_s));
    dir.writeLines(u"bank.pd4"_s, banks);
    dir.writeLines(u"platezhi.pd4"_s, {u"0;3;0;А;;;;;0;0;0;0"_s, u"0;4;0;Б;;;;;0;0;0;0"_s});
    QStringList fewer = banks;
    // Banks 1, 3, 4 and 5 are left at positions 0 to 3. The register stores positions, so the
    // stored 3 meant bank 4 before and means bank 5 now, and the stored 4 is past the end.
    fewer.removeAt(1); // the banks window deleted the second bank
    dir.writeLines(u"bank.pd4"_s, fewer);
    form.load();

    form.selectItem(0);
    ASSERT_EQ(form.position(DropDown::Banks), 3);
    EXPECT_EQ(form.items(DropDown::Banks).stringList().at(3), u"5) Банк 5"_s);

    form.selectItem(1);
    EXPECT_EQ(prompter.shown(),
              (QList<Shown>{{Icon::Error, u"Ошибка!"_s, u"Нет данных по банку!"_s}}));
    // The second selection stopped at the bank, so the boxes still hold the texts of the first
    // document.
    EXPECT_EQ(form.text(PaymentText::PayerName), u"А"_s);
}

// One run of sum(): the three texts to add, read by the rules of the locale, and either the total
// or the refusal expected.
struct SumCase {
    const char* locale;
    const char16_t* tax;
    const char16_t* penalty;
    const char16_t* fine;
    const char16_t* total;  // nothing: refused, Text9 keeps "старое"
    const char16_t* blamed; // caption named in the refusal
};

class TaxFormSum : public testing::TestWithParam<SumCase> {};

TEST_P(TaxFormSum, totalsOrRefusesNamingTheBox) {
    const SumCase& c = GetParam();
    test::TempProgramDir dir;
    test::ScriptedPrompter prompter;
    test::RecordingPrinter printer;
    // Built here and not in a fixture, because the locale differs from case to case. load is not
    // called: sum works on the texts of the boxes alone.
    TaxForm form(dir.dir(), prompter, printer, QLocale(QString::fromLatin1(c.locale)));
    form.setText(PaymentText::TaxAmount, QString::fromUtf16(c.tax));
    form.setText(PaymentText::Penalty, QString::fromUtf16(c.penalty));
    form.setText(PaymentText::Fine, QString::fromUtf16(c.fine));
    form.setText(PaymentText::Total, u"старое"_s);

    form.sum();

    // A null total marks a case that must be refused. The old text of the total is then kept, and
    // exactly one message says why.
    if (c.total) {
        EXPECT_TRUE(prompter.shown().isEmpty());
        EXPECT_EQ(form.text(PaymentText::Total), QString::fromUtf16(c.total));
    } else {
        EXPECT_EQ(form.text(PaymentText::Total), u"старое"_s);
        ASSERT_EQ(prompter.shown().size(), 1);
        EXPECT_EQ(prompter.shown()[0].icon, Icon::Error);
        EXPECT_EQ(prompter.shown()[0].caption, u"Ошибка!"_s);
        EXPECT_TRUE(prompter.shown()[0].text.contains(QString::fromUtf16(c.blamed)))
            << prompter.shown()[0].text.toStdString();
    }
    EXPECT_EQ(form.text(PaymentText::TaxAmount), QString::fromUtf16(c.tax));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaxFormSum,
    testing::Values(SumCase{"ru_RU", u"100", u"2,5", u"0", u"102,50", nullptr},
                    SumCase{"ru_RU", u"0", u"0", u"0", u"0,00", nullptr},
                    SumCase{"ru_RU", u"1 200", u"40,25", u"4,5", u"1244,75", nullptr},
                    SumCase{"ru_RU", u"-10", u"2,5", u"0,0049", u"-7,50", nullptr},
                    SumCase{"ru_RU", u"0,005", u"0", u"0", u"0,01", nullptr},
                    SumCase{"en_US", u"100", u"2.5", u"0", u"102.50", nullptr},
                    SumCase{"en_US", u"1,200", u"0", u"0", u"1200.00", nullptr},
                    // Each amount is first rounded to four decimals, half to even.
                    SumCase{"ru_RU", u"0", u"0", u"1,23456", u"1,23", nullptr},
                    SumCase{"ru_RU", u"0,00495", u"0", u"0", u"0,01", nullptr},
                    SumCase{"ru_RU", u"0,00165", u"0,00165", u"0,00165", u"0,00", nullptr},
                    SumCase{"ru_RU", u"100", u"", u"0", nullptr, u"«Пеня»"},
                    SumCase{"ru_RU", u"сто", u"0", u"0", nullptr, u"«Сумма налога (сбора)»"},
                    SumCase{"ru_RU", u"100", u"2.5", u"0", nullptr, u"«Пеня»"},
                    SumCase{"en_US", u"100", u"2,5", u"0", nullptr, u"«Пеня»"},
                    SumCase{"ru_RU", u"922337203685477,5807", u"0", u"0,0001", nullptr,
                            u"итог выходит за допустимые пределы"},
                    SumCase{"ru_RU", u"-922337203685477,5808", u"-0,0001", u"0", nullptr,
                            u"итог выходит за допустимые пределы"},
                    SumCase{"ru_RU", u"9999999999999999", u"0", u"0", nullptr,
                            u"«Сумма налога (сбора)»"}));

// Both widths are the window's width less 350, the height is its height less 5590, and neither
// goes below 0: 9015 - 350 = 8665 and 6630 - 5590 = 1040. The pairs 351, 5591 and 350, 5590 stand
// on either side of the bound.
TEST(TaxFormLayout, ruleAndItsLowerBound) {
    EXPECT_EQ(layoutFor(9015, 6630), (TaxFormLayout{8665, 8665, 1040}));
    EXPECT_EQ(layoutFor(12000, 9000), (TaxFormLayout{11650, 11650, 3410}));
    EXPECT_EQ(layoutFor(351, 5591), (TaxFormLayout{1, 1, 1}));
    EXPECT_EQ(layoutFor(350, 5590), (TaxFormLayout{0, 0, 0}));
    EXPECT_EQ(layoutFor(200, 400), (TaxFormLayout{0, 0, 0}));
    EXPECT_EQ(layoutFor(0, 0), (TaxFormLayout{0, 0, 0}));
}

TEST_F(TaxFormTest, print_handsTheHandlerARequestOfWhatTheWindowShows) {
    writeDirectories();
    form.load();
    form.choose(DropDown::Banks, 1);
    form.choose(DropDown::PaymentTypes, -1);
    form.setText(PaymentText::PayerName, u"Иванов"_s);
    // A lone LF (a register line written elsewhere) goes out as CR LF.
    form.setText(PaymentText::PayerAddress, u"ул. Полевая,\nд. 5\r\nкв. 1"_s);
    form.setPreview(true);

    form.print(PrintButton::FrontSide);

    PrintRequest expected;
    expected.button = PrintButton::FrontSide;
    expected.recipient = {0, u"1) Получатель 1"_s, u"1"_s};
    expected.bank = {1, u"2) Банк 2"_s, u"2"_s};
    expected.paymentType = {-1, QString(), QString()};
    expected.texts = {
        u"Иванов"_s, u"ул. Полевая,\r\nд. 5\r\nкв. 1"_s, {}, {}, {}, u"0"_s, u"0"_s, u"0"_s,
        u"0"_s};
    expected.preview = true;
    ASSERT_EQ(printer.requests().size(), 1);
    const PrintRequest& request = printer.requests()[0];
    EXPECT_TRUE(request == expected);
    // The one value read live: the switch, as it stands when the print asks again.
    ASSERT_TRUE(request.previewNow);
    EXPECT_TRUE(request.previewNow());
    form.setPreview(false);
    EXPECT_FALSE(request.previewNow());
    EXPECT_TRUE(request.preview);
}

TEST_F(TaxFormTest, tablesBuiltAfterADirectoryChange_holdWhatTheFileHoldsNow) {
    writeDirectories();
    form.load();
    form.choose(DropDown::Banks, 1);
    // Position 1 was chosen as "2) Банк 2" and now leads to another bank in the file. The form's
    // list still shows the old item; the tables, read anew, give "7) Новый" for the same index.
    // Comparing the two texts reveals such a change.
    dir.writeLines(u"bank.pd4"_s, {u"1;Банк 1;x;y"_s, u"7;Новый;044525999;301"_s, u"8;Ещё;1;2"_s});

    RequisiteTables tables;
    loadRequisiteTables(dir.dir(), tables);

    EXPECT_EQ(form.items(DropDown::Banks).stringList().at(1), u"2) Банк 2"_s);
    EXPECT_EQ(tables.banks.rowCount(), 4);
    EXPECT_EQ(tables.banks.cell(form.bankIndex(), 1), u"Новый"_s);
    EXPECT_EQ(listItem(tables.banks, form.bankIndex()), u"7) Новый"_s);
}

TEST(TaxFormText, withCrLf_makesEveryLineBreakCrLf) {
    // A break that is CR LF already gets no second CR, two LF in a row become two full breaks, and
    // a CR without LF is left alone.
    const std::pair<QString, QString> cases[] = {
        {u"а\nб"_s, u"а\r\nб"_s},   {u"а\r\nб"_s, u"а\r\nб"_s}, {u"\n"_s, u"\r\n"_s},
        {u"\n\n"_s, u"\r\n\r\n"_s}, {u"а\rб"_s, u"а\rб"_s},     {u""_s, u""_s},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(withCrLf(typed), expected);
}

} // namespace
