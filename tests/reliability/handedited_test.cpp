// Files edited by hand or written by other programs, opened through the windows' logic.
// Whatever a file holds, the program does not crash, shows what it can, and never
// rewrites the file so that something the user had is lost: a change touches only the
// line the user chose, and a file it cannot rewrite faithfully is left alone with a
// message. docs/reliability.md lists the chosen behaviour of each case.

#include "directories/directorydescription.h"
#include "directories/directoryeditor.h"
#include "records/cp1251.h"
#include "scriptedprompter.h"
#include "taxform/taxform.h"
#include "tempprogramdir.h"

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray cp(const QString& text) {
    return cp1251::encode(text);
}

// Every byte value but CR and LF, in a scrambled order, as one line.
QByteArray binaryGarbage(bool withLineBreaks) {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        const char c = char((i * 73 + 41) % 256);
        if (withLineBreaks || (c != '\r' && c != '\n'))
            bytes += c;
    }
    return bytes;
}

const QByteArray bankA = cp(u"1;Сбербанк;044525225;30101810400000000225"_s);
const QByteArray bankB = cp(u"2;ВТБ;044525187;30101810700000000187"_s);
const QByteArray crlf = "\r\n";

QByteArray megabyteLine() {
    return "1;" + QByteArray(1024 * 1024, '\xC0') + ";044525225;30101810400000000225";
}

QByteArray hundredThousandFields() {
    QByteArray line = cp(u"1;Сбербанк"_s);
    for (int i = 0; i < 100000; ++i)
        line += ";x";
    return line;
}

// What the user does in the bank directory window after it has opened.
enum class DirectoryAction {
    SaveUnchosen, // "Сохранить" without choosing a line
    ChooseSave,   // choose the row, change nothing, "Сохранить"
    ChooseRename, // choose the row, type a new name, "Сохранить"
    ChooseDelete, // choose the row, "Удалить", "Да"
    Add           // fill the boxes with a valid bank, "Добавить"
};

struct DirectoryCase {
    const char* name;
    QByteArray file;
    DirectoryAction action;
    int row;
    qsizetype listedLines;
    QString message;  // a part of the last message shown; empty: none shown
    QByteArray after; // the file afterwards; empty: exactly as before
};

class HandEditedDirectory : public testing::TestWithParam<DirectoryCase> {};

TEST_P(HandEditedDirectory, keepsWhatTheUserHad) {
    const DirectoryCase& c = GetParam();
    test::TempProgramDir dir;
    dir.write(u"bank.pd4"_s, c.file);
    test::ScriptedPrompter prompter;
    DirectoryEditor editor(directoryDescription(DirectoryId::Banks), dir.dir(), prompter);

    editor.load();
    EXPECT_EQ(editor.lines().size(), c.listedLines);
    switch (c.action) {
    case DirectoryAction::SaveUnchosen:
        editor.save();
        break;
    case DirectoryAction::ChooseSave:
        editor.clickLine(c.row);
        editor.save();
        break;
    case DirectoryAction::ChooseRename:
        editor.clickLine(c.row);
        editor.setBoxText(0, u"Новое имя"_s);
        editor.save();
        break;
    case DirectoryAction::ChooseDelete:
        editor.clickLine(c.row);
        prompter.answerNext(true);
        editor.remove();
        break;
    case DirectoryAction::Add:
        editor.setBoxText(0, u"Альфа-Банк"_s);
        editor.setBoxText(1, u"044525593"_s);
        editor.setBoxText(2, u"30101810200000000593"_s);
        editor.add();
        break;
    }

    QStringList texts;
    for (const test::ScriptedPrompter::Shown& shown : prompter.shown()) {
        if (shown.icon != test::ScriptedPrompter::Icon::Question)
            texts.append(shown.text);
    }
    if (c.message.isEmpty()) {
        EXPECT_TRUE(texts.isEmpty()) << texts.join(u" | "_s).toStdString();
    } else {
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts.last().contains(c.message)) << texts.join(u" | "_s).toStdString();
    }
    const QByteArray expected = c.after.isEmpty() ? c.file : c.after;
    const QByteArray actual = dir.read(u"bank.pd4"_s);
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "the file changed otherwise than expected";
}

const QString strayBreaks = u"разделены не так, как в Windows (CR LF)"_s;
const QString onlyDelete = u"нельзя изменить, а можно только удалить"_s;
const QString correctLast = u"последнюю строку"_s;
const QString storeSemicolon = u"содержит знак «;»"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, HandEditedDirectory,
    // clang-format off
    testing::Values(
        // Undefined and control bytes read losslessly and are written back as they were.
        DirectoryCase{"binaryGarbage_savedBackByteForByte", binaryGarbage(false) + crlf,
                      DirectoryAction::SaveUnchosen, 0, 1, {}, {}},
        DirectoryCase{"binaryGarbageWithStrayBreaks_notRewritten", binaryGarbage(true) + crlf,
                      DirectoryAction::SaveUnchosen, 0, 1, strayBreaks, {}},
        // 0x98 has no character in Windows-1251; it comes back as the same byte.
        DirectoryCase{"undefinedByte98_savedBackByteForByte",
                      cp(u"1;Банк"_s) + "\x98" + cp(u";044525225;3010"_s) + crlf + bankB + crlf,
                      DirectoryAction::ChooseSave, 0, 2, {}, {}},
        DirectoryCase{"megabyteLine_untouchedWhenAnotherLineChanges",
                      megabyteLine() + crlf + bankB + crlf, DirectoryAction::ChooseRename, 1, 2,
                      {}, megabyteLine() + crlf + cp(u"2;Новое имя;044525187;30101810700000000187"_s) + crlf},
        DirectoryCase{"megabyteLine_savedBackWhole", megabyteLine() + crlf,
                      DirectoryAction::ChooseSave, 0, 1, {}, {}},
        // The extra fields are shown in the last box with their ';', which a box cannot
        // store: saving is refused until the user corrects the box, and nothing is cut off.
        DirectoryCase{"hundredThousandFields_notCutOff", hundredThousandFields() + crlf,
                      DirectoryAction::ChooseSave, 0, 1, storeSemicolon, {}},
        DirectoryCase{"extraField_notCutOff",
                      cp(u"1;Сбербанк;044525225;3010;примечание"_s) + crlf,
                      DirectoryAction::ChooseSave, 0, 1, storeSemicolon, {}},
        DirectoryCase{"missingField_savedAsAnEmptyField", cp(u"1;Сбербанк;044525225"_s) + crlf,
                      DirectoryAction::ChooseSave, 0, 1, u"меньше полей"_s,
                      cp(u"1;Сбербанк;044525225;"_s) + crlf},
        // Keys that are no keys: no new key is made from them, the line is not rewritten
        // under a made-up key, and it can still be deleted.
        DirectoryCase{"lastKeyMinusOne_addRefused", bankA + crlf + cp(u"-1;ВТБ;044525187;3"_s) + crlf,
                      DirectoryAction::Add, 0, 2, correctLast, {}},
        DirectoryCase{"lastKeyZero_addRefused", bankA + crlf + cp(u"0;ВТБ;044525187;3"_s) + crlf,
                      DirectoryAction::Add, 0, 2, correctLast, {}},
        DirectoryCase{"lastKeyPastTheLimit_addRefused",
                      bankA + crlf + cp(u"32768;ВТБ;044525187;3"_s) + crlf, DirectoryAction::Add, 0,
                      2, correctLast, {}},
        DirectoryCase{"lastKeyLetters_addRefused", bankA + crlf + cp(u"abc;ВТБ;044525187;3"_s) + crlf,
                      DirectoryAction::Add, 0, 2, correctLast, {}},
        DirectoryCase{"keyLetters_notRenamed", cp(u"abc;ВТБ;044525187;3"_s) + crlf + bankB + crlf,
                      DirectoryAction::ChooseRename, 0, 2, onlyDelete, {}},
        DirectoryCase{"keyPastTheLimit_deletedAlone", cp(u"32768;ВТБ;1;3"_s) + crlf + bankB + crlf,
                      DirectoryAction::ChooseDelete, 0, 2, onlyDelete, bankB + crlf},
        // A file saved on Linux or an old Mac reads as one line holding every record: it is
        // shown, but no change is written, since the list cannot tell the records apart.
        DirectoryCase{"lfOnly_deleteRefused", bankA + "\n" + bankB + "\n",
                      DirectoryAction::ChooseDelete, 0, 1, strayBreaks, {}},
        DirectoryCase{"lfOnly_saveRefused", bankA + "\n" + bankB + "\n",
                      DirectoryAction::ChooseRename, 0, 1, strayBreaks, {}},
        DirectoryCase{"lfOnly_addRefused", bankA + "\n" + bankB + "\n", DirectoryAction::Add, 0, 1,
                      strayBreaks, {}},
        DirectoryCase{"crOnly_deleteRefused", bankA + "\r" + bankB + "\r",
                      DirectoryAction::ChooseDelete, 0, 1, strayBreaks, {}},
        DirectoryCase{"oneLfLineAmongCrlf_addRefused", bankA + crlf + bankB + "\n" + bankA + crlf,
                      DirectoryAction::Add, 0, 2, strayBreaks, {}},
        // A last line without its CR LF gets it before the new record.
        DirectoryCase{"lastLineWithoutCrlf_addedOnANewLine", bankA, DirectoryAction::Add, 0, 1, {},
                      bankA + crlf + cp(u"2;Альфа-Банк;044525593;30101810200000000593"_s) + crlf}),
    // clang-format on
    [](const testing::TestParamInfo<DirectoryCase>& param) {
        return std::string(param.param.name);
    });

// What the user does in the tax form window with the register item at row.
enum class RegisterAction { Select, SelectDelete, SelectAdd };

struct RegisterCase {
    const char* name;
    QByteArray file;
    RegisterAction action;
    int row;
    QString message;   // a part of the last message shown; empty: none shown
    QString payerName; // Text1 after selecting
    QString total;     // Text9 after selecting
    int bankPosition;  // Combo2 after selecting
    QByteArray after;  // the register afterwards; empty: exactly as before
};

class HandEditedRegister : public testing::TestWithParam<RegisterCase> {};

QByteArray document(const QString& fields) {
    return cp(fields) + "\r\n";
}

const QByteArray docA = document(u"0;1;0;Иванов;Москва;7707083893;4081;01.2026;100;0;0;100"_s);
const QByteArray docB = document(u"2;0;0;Петров;Тула;7707083894;4082;02.2026;200;0;0;200"_s);

TEST_P(HandEditedRegister, keepsEveryDocument) {
    const RegisterCase& c = GetParam();
    test::TempProgramDir dir;
    const auto directory = [](int count) {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines.append(u"%1;Запись %1;1;2;3"_s.arg(i));
        return lines;
    };
    dir.writeLines(u"polplat.pd4"_s, directory(3));
    dir.writeLines(u"bank.pd4"_s, directory(2));
    dir.writeLines(u"vidplat.pd4"_s, directory(1));
    dir.write(u"platezhi.pd4"_s, c.file);
    test::ScriptedPrompter prompter;
    class : public PrintHandler {
        void print(const PrintRequest&) override {}
    } printer;
    TaxForm form(dir.dir(), prompter, printer, QLocale(QLocale::Russian));
    form.load();
    form.selectItem(c.row);
    EXPECT_EQ(form.text(PaymentText::PayerName), c.payerName);
    EXPECT_EQ(form.text(PaymentText::Total), c.total);
    EXPECT_EQ(form.position(DropDown::Banks), c.bankPosition);
    if (c.action == RegisterAction::SelectDelete) {
        prompter.answerNext(true);
        form.remove();
    } else if (c.action == RegisterAction::SelectAdd) {
        form.setText(PaymentText::PayerName, u"Сидоров"_s);
        form.add();
    }

    QStringList errors;
    for (const test::ScriptedPrompter::Shown& shown : prompter.shown()) {
        if (shown.icon != test::ScriptedPrompter::Icon::Question)
            errors.append(shown.text);
    }
    if (c.message.isEmpty()) {
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u" | "_s).toStdString();
    } else {
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.last().contains(c.message)) << errors.join(u" | "_s).toStdString();
    }
    const QByteArray expected = c.after.isEmpty() ? c.file : c.after;
    EXPECT_TRUE(dir.read(u"platezhi.pd4"_s) == expected) << "the register changed otherwise";
}

QByteArray megabyteDocument() {
    return "0;1;0;" + QByteArray(1024 * 1024, '\xC0') + ";;;;;;;;9\r\n";
}

QByteArray manyFieldsDocument() {
    QByteArray line = "0;1;0;A";
    for (int i = 0; i < 100000; ++i)
        line += ";x";
    return line + "\r\n";
}

const QString noBank = u"Нет данных по банку!"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, HandEditedRegister,
    // clang-format off
    testing::Values(
        RegisterCase{"wholeDocument_broughtBack", docA + docB, RegisterAction::Select, 0, {},
                     u"Иванов"_s, u"100"_s, 1, {}},
        // The bank list has two lines: position 5 names none, so nothing after it is set.
        RegisterCase{"positionPastTheDirectory_saysSo",
                     document(u"0;5;0;Иванов;М;1;2;3;4;5;6;7"_s), RegisterAction::Select, 0, noBank,
                     {}, u"0"_s, 0, {}},
        RegisterCase{"positionLetters_bringsNothingBack",
                     document(u"abc;1;0;Иванов;М;1;2;3;4;5;6;7"_s), RegisterAction::Select, 0, {},
                     {}, u"0"_s, 0, {}},
        RegisterCase{"positionPastTheDirectory_stillDeletedAlone",
                     document(u"0;5;0;Иванов;М;1;2;3;4;5;6;7"_s) + docB, RegisterAction::SelectDelete,
                     0, noBank, {}, u"0"_s, 0, docB},
        RegisterCase{"missingLastField_leavesTotalEmpty",
                     document(u"0;1;0;Иванов;М;1;2;3;4;5;6"_s), RegisterAction::Select, 0, {},
                     u"Иванов"_s, u"0"_s, 1, {}},
        RegisterCase{"extraField_ignored", document(u"0;1;0;Иванов;М;1;2;3;4;5;6;7;лишнее"_s),
                     RegisterAction::Select, 0, {}, u"Иванов"_s, u"7"_s, 1, {}},
        RegisterCase{"extraField_deletedWithItsLine",
                     docA + document(u"0;1;0;Иванов;М;1;2;3;4;5;6;7;лишнее"_s),
                     RegisterAction::SelectDelete, 1, {}, u"Иванов"_s, u"7"_s, 1, docA},
        RegisterCase{"binaryGarbage_selectedWithoutHarm", binaryGarbage(true) + "\r\n",
                     RegisterAction::Select, 0, u"несколько документов"_s, {}, u"0"_s, 0, {}},
        RegisterCase{"megabyteName_broughtBackAndKeptOnAdd", megabyteDocument(),
                     RegisterAction::SelectAdd, 0, {}, QString(1024 * 1024, u'А'), u"9"_s, 1,
                     megabyteDocument() + document(u"0;1;0;Сидоров;;;;;;;;9"_s)},
        RegisterCase{"hundredThousandFields_selectedWithoutHarm", manyFieldsDocument(),
                     RegisterAction::Select, 0, {}, u"A"_s, u"x"_s, 1, {}},
        // Two documents saved on Linux read as one item: deleting it would delete both.
        RegisterCase{"lfOnly_deleteRefused", QByteArray(docA).replace("\r\n", "\n") +
                                                 QByteArray(docB).replace("\r\n", "\n"),
                     RegisterAction::SelectDelete, 0, u"Документ не удалён"_s, {}, u"0"_s, 0,
                     {}},
        RegisterCase{"crOnly_deleteRefused", QByteArray(docA).replace("\r\n", "\r") + docB,
                     RegisterAction::SelectDelete, 0, u"Документ не удалён"_s, {}, u"0"_s, 0, {}},
        RegisterCase{"lfOnly_addRefused", QByteArray(docA).replace("\r\n", "\n") +
                                              QByteArray(docB).replace("\r\n", "\n"),
                     RegisterAction::SelectAdd, 0, u"Документ не добавлен"_s, {}, u"0"_s, 0, {}}),
    // clang-format on
    [](const testing::TestParamInfo<RegisterCase>& param) {
        return std::string(param.param.name);
    });

} // namespace
