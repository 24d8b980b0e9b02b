#include "fakeform.h"
#include "printing/printoperations.h"
#include "printing_fake/recordingoffice.h"
#include "qr/qrsymbol.h"
#include "records/cp1251.h"
#include "scriptedprompter.h"
#include "taxform/requisites.h"
#include "tempprogramdir.h"

#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

using Text = PaymentText;
using App = fake::RecordingOffice::Application;

// The bank line is a parameter because tests vary it; the other two data lines are fixed and
// supply the payee, OKTMO, CBC and tax name that expectedPicture() repeats, so a change here must
// be made there too.
void writeProgramFiles(const test::TempProgramDir& dir, const QString& bankLine) {
    dir.writeLines(u"bank.pd4"_s, {bankLine});
    dir.writeLines(u"polplat.pd4"_s, {u"1;УФК;45286555000;7707329152;40101810800000010041"_s});
    dir.writeLines(u"vidplat.pd4"_s, {u"1;Налог на имущество;18210601010031000110"_s});
    // Placeholder bytes are enough for the templates, since the marks are set on the fake office
    // and not read from these files.
    dir.write(u"pd4n.pd4"_s, QByteArrayLiteral("word template"));
    dir.write(u"pd4.pd4"_s, QByteArrayLiteral("sheet template"));
}

const QString bank = u"1;Сбербанк;044525225;30101810400000000225"_s;

// The code the standard document must carry, whichever button printed it.
QByteArray expectedPicture() {
    // Must agree with the form values set in QrPress: the sum 1 250,50 becomes 125050 (1250 * 100
    // + 50), the line break in the address becomes a space, the full name is split into three
    // fields, and the purpose joins the tax name with the payment term. The payer's account has no
    // field here.
    const QByteArray payload = cp1251::encode(
        u"ST00011|Name=УФК|PersonalAcc=40101810800000010041|BankName=Сбербанк|BIC=044525225|"
        u"CorrespAcc=30101810400000000225|PayeeINN=7707329152|CBC=18210601010031000110|"
        u"OKTMO=45286555000|PayerINN=772345678901|LastName=Иванов|FirstName=Иван|"
        u"MiddleName=Иванович|PayerAddress=г. Москва, ул. Лесная, 1|"
        u"Purpose=Налог на имущество, срок уплаты 01.12.2024|Sum=125050|TechCode=03"_s);
    return qr::qrPicture(payload).value().png;
}

// One press of a print button on an office whose template has the marks or not.
struct QrPress {
    QrPress(const ProgramDir& programDir, bool marks)
        : dir(programDir) {
        // The form keeps the address of a member of this object, so a copied press would still
        // point at the office of the original.
        form.office = &office;
        form.setText(Text::PayerName, u"Иванов Иван Иванович"_s);
        form.setText(Text::PayerAddress, u"г. Москва,\r\nул. Лесная, 1"_s);
        form.setText(Text::PayerInn, u"772345678901"_s);
        form.setText(Text::PayerAccount, u"12345678901234567890"_s);
        form.setText(Text::PaymentTerm, u"01.12.2024"_s);
        form.setText(Text::TaxAmount, u"1 250,50"_s);
        form.setText(Text::Total, u"1 250,50"_s);
        if (marks) {
            // Marks are set both as Word bookmarks and as sheet names, so one constructor serves
            // either kind of form.
            office.setWordBookmarks({u"QrUpper"_s, u"QrLower"_s});
            office.setDefinedName(u"QrUpper"_s, u"lic"_s, u"a7"_s);
            office.setDefinedName(u"QrLower"_s, u"lic"_s, u"a20"_s);
        }
    }

    void print(PrintButton button) {
        // The locale is fixed to match sums typed as 1 250,50, whatever the machine's own locale
        // is.
        OfficePrintHandler handler(office, prompter, dir,
                                   QLocale(QLocale::Russian, QLocale::Russia));
        handler.print(form.request(button));
    }

    // The log without the picture calls.
    QStringList cellCalls() const {
        // Works on a copy, so the office's log stays whole. When the result equals the log itself,
        // no picture call was made; the tests rely on that comparison.
        QStringList calls = office.log();
        calls.removeIf([](const QString& call) { return call.startsWith(u"insertPicture"); });
        return calls;
    }

    ProgramDir dir;
    fake::RecordingOffice office;
    test::ScriptedPrompter prompter;
    test::FakeForm form;
};

struct MarkCase {
    const char* name;
    PrintButton button;
    // A bookmark is reported by its own name, but a defined name by the cell it stands for:
    // QrUpper gives lic!a7.
    QStringList places; // where the fake saw the pictures land
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << c.name;
}

class QrAtTheMarks : public testing::TestWithParam<MarkCase> {};

TEST_P(QrAtTheMarks, bothHalvesGetTheDocumentsCodeAfterTheWrites) {
    const MarkCase& c = GetParam();
    test::TempProgramDir dir;
    writeProgramFiles(dir, bank);
    QrPress press(dir.dir(), true);

    press.print(c.button);

    EXPECT_TRUE(press.prompter.shown().isEmpty());
    ASSERT_EQ(press.office.applications().size(), 1);
    const App& app = press.office.applications().first();
    EXPECT_TRUE(app.printed);
    QStringList places;
    for (const MarkedPicture& placed : app.pictures) {
        places.append(placed.mark);
        EXPECT_EQ(placed.picture.png, expectedPicture()) << qPrintable(placed.mark);
        EXPECT_EQ(placed.picture.widthMm, 36.0);
        EXPECT_EQ(placed.picture.heightMm, 36.0);
    }
    // Comparing whole lists catches a missing, extra or swapped picture, which the checks inside
    // the loop would let through.
    EXPECT_EQ(places, c.places);

    // The pictures come after the last cell write and before the print.
    const QStringList& log = press.office.log();
    const qsizetype firstPicture = log.indexOf(u"insertPicture(QrUpper, 36x36 mm)"_s);
    // Stops on -1, because firstPicture + 1 would then read the start of the log. An index of 0
    // passes here but fails below, where value(-1) yields an empty string.
    ASSERT_GE(firstPicture, 0);
    EXPECT_EQ(log.value(firstPicture + 1), u"insertPicture(QrLower, 36x36 mm)"_s);
    EXPECT_EQ(log.value(firstPicture + 2), u"printOut()"_s);
    // Either kind of write is accepted because the same test runs for both buttons.
    EXPECT_TRUE(log.value(firstPicture - 1).startsWith(u"setCellText") ||
                log.value(firstPicture - 1).startsWith(u"setRange"))
        << qPrintable(log.value(firstPicture - 1));
}

INSTANTIATE_TEST_SUITE_P(
    PrintButtons, QrAtTheMarks,
    testing::Values(MarkCase{"wordForm", PrintButton::WordForm, {u"QrUpper"_s, u"QrLower"_s}},
                    MarkCase{"frontSide", PrintButton::FrontSide, {u"lic!a7"_s, u"lic!a20"_s}}),
    [](const testing::TestParamInfo<MarkCase>& param) { return std::string(param.param.name); });

class OlderTemplate : public testing::TestWithParam<PrintButton> {};

// A template without the marks is filled and printed exactly as one with them, only
// without the picture.
TEST_P(OlderTemplate, printsTheSameCellsWithoutAPicture) {
    test::TempProgramDir dir;
    writeProgramFiles(dir, bank);
    // The marked press serves as the reference, so the expected cells need not be spelled out;
    // both presses share the same files and form values.
    QrPress marked(dir.dir(), true);
    QrPress older(dir.dir(), false);

    marked.print(GetParam());
    older.print(GetParam());

    EXPECT_TRUE(older.prompter.shown().isEmpty());
    ASSERT_EQ(older.office.applications().size(), 1);
    const App& app = older.office.applications().first();
    EXPECT_TRUE(app.printed);
    EXPECT_FALSE(app.running());
    EXPECT_TRUE(app.pictures.isEmpty());
    EXPECT_EQ(older.cellCalls(), marked.cellCalls());
    EXPECT_EQ(app.wordCells, marked.office.applications().first().wordCells);
    EXPECT_EQ(app.sheetEntries, marked.office.applications().first().sheetEntries);
}

INSTANTIATE_TEST_SUITE_P(PrintButtons, OlderTemplate,
                         testing::Values(PrintButton::WordForm, PrintButton::FrontSide));

TEST(QrPrint, backSide_offersNoPicture) {
    test::TempProgramDir dir;
    writeProgramFiles(dir, bank);
    // The marks are present, so a missing picture is due to the button and not to the template.
    QrPress press(dir.dir(), true);

    press.print(PrintButton::BackSide);

    EXPECT_TRUE(press.prompter.shown().isEmpty());
    EXPECT_EQ(press.office.log(), press.cellCalls());
    ASSERT_EQ(press.office.applications().size(), 1);
    EXPECT_TRUE(press.office.applications().first().printed);
}

class NoPayload : public testing::TestWithParam<PrintButton> {};

// Without a bank name the document has no valid payload: nothing is offered, the form
// prints as before, and one message after the print says why it has no code.
TEST_P(NoPayload, printsWithoutAPictureAndSaysWhyOnce) {
    test::TempProgramDir dir;
    writeProgramFiles(dir, u"1;;044525225;30101810400000000225"_s);
    QrPress press(dir.dir(), true);
    // The form's bank item has to follow the bank file: number, bracket, then the name, which is
    // empty here.
    press.form.bankItems = {u"1) "_s};

    press.print(GetParam());

    // Comparing the full list also proves that no second message was shown.
    EXPECT_EQ(press.prompter.shown(),
              (QList<test::ScriptedPrompter::Shown>{
                  {test::ScriptedPrompter::Icon::Information, u"Информация!"_s,
                   u"На бланке нет платёжного QR-кода: не указано наименование банка."_s}}));
    EXPECT_EQ(press.office.log(), press.cellCalls());
    ASSERT_EQ(press.office.applications().size(), 1);
    EXPECT_TRUE(press.office.applications().first().printed);
}

// A name longer than its field in the code is shortened, never a reason to leave the
// code out.
TEST(QrPrint, longBankName_stillGivesBothHalvesTheCode) {
    test::TempProgramDir dir;
    writeProgramFiles(dir, u"1;ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула;"
                           u"017003983;40102810445370000059"_s);
    QrPress press(dir.dir(), true);
    // This name has 60 characters. The test checks that both pictures are placed without a
    // message, not what the shortened name looks like.
    press.form.bankItems = {u"1) ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s};

    press.print(PrintButton::WordForm);

    EXPECT_TRUE(press.prompter.shown().isEmpty());
    ASSERT_EQ(press.office.applications().size(), 1);
    EXPECT_EQ(press.office.applications().first().pictures.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(PrintButtons, NoPayload,
                         testing::Values(PrintButton::WordForm, PrintButton::FrontSide));

TEST(QrPrint, failingPicture_endsThePrintAndSaysWhere) {
    test::TempProgramDir dir;
    writeProgramFiles(dir, bank);
    QrPress press(dir.dir(), true);
    // The first picture succeeds and the second fails, so the message must name QrLower, by its
    // mark and not by its cell a20.
    press.office.failAt(u"insertPicture"_s, 2, u"Нет места."_s);

    press.print(PrintButton::FrontSide);

    ASSERT_EQ(press.prompter.shown().size(), 1);
    const QString& text = press.prompter.shown().first().text;
    EXPECT_TRUE(text.contains(u"Не удалось поместить QR-код в ячейку «QrLower» листа «lic»."_s))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(u"Нет места."_s)) << qPrintable(text);
    ASSERT_EQ(press.office.applications().size(), 1);
    // The failure comes before printOut(), so nothing is printed, yet the application must still
    // be closed.
    EXPECT_FALSE(press.office.applications().first().printed);
    EXPECT_FALSE(press.office.applications().first().running());
}

} // namespace
