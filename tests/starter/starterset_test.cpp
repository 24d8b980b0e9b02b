// The starter set of requisites: what the files hold, and what installing does with them.
#include "printing/printoperations.h"
#include "printing_fake/recordingoffice.h"
#include "records/checkdigits.h"
#include "records/directoryrecords.h"
#include "records/recordfile.h"
#include "records/recordline.h"
#include "scriptedprompter.h"
#include "taxform/paymentform.h"
#include "tempprogramdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>

#include <array>
#include <gtest/gtest.h>

using namespace kvitor;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString starterDir = QStringLiteral(KVITOR_STARTER_DIR);
const QStringList directoryFiles{u"bank.pd4"_s, u"polplat.pd4"_s, u"vidplat.pd4"_s};

QByteArray starterBytes(const QString& name) {
    QFile file(starterDir + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The one record of a starter file, split into its fields, read by the program's own reader.
QStringList starterRecord(const QString& name) {
    const Result<FileLines> read = readAll(starterDir + u'/' + name);
    EXPECT_TRUE(read.ok()) << read.error().toStdString();
    if (!read.ok() || !read->exists || read->lines.size() != 1) {
        ADD_FAILURE() << name.toStdString() << " must hold exactly one line";
        return {};
    }
    return splitFields(read->lines.first());
}

// The installation is CMake's (cmake --install on the build folder). A build for
// Windows, whose tests run under Wine, cannot run the build machine's CMake: there the
// Windows installer puts the set in place by the same rule, and
// scripts/test-windows-installer checks it.
#ifdef KVITOR_CMAKE_COMMAND

// Installs the starter set into the directory as the start command does.
void installStarter(const QString& programDir) {
    QProcess cmake;
    cmake.start(QStringLiteral(KVITOR_CMAKE_COMMAND),
                {u"--install"_s, QStringLiteral(KVITOR_BINARY_DIR), u"--component"_s, u"starter"_s,
                 u"--prefix"_s, programDir});
    ASSERT_TRUE(cmake.waitForFinished(60000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
}

// A press of "Печать" in a tax form window in which the user typed only about themselves
// and left the first item of every list chosen.
PrintRequest payerRequest() {
    PrintRequest request;
    request.button = PrintButton::WordForm;
    request.recipient = {0, u"1) Казначейство России (ФНС России)"_s, u"1"_s};
    request.bank = {0, u"1) ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s,
                    u"1"_s};
    request.paymentType = {0, u"1) Единый налоговый платеж"_s, u"1"_s};
    request.setText(PaymentText::PayerName, u"Петров Пётр Петрович"_s);
    request.setText(PaymentText::PayerInn, u"500100732259"_s);
    request.setText(PaymentText::TaxAmount, u"1200,00"_s);
    request.setText(PaymentText::Total, u"1200,00"_s);
    return request;
}

#endif

} // namespace

TEST(StarterSet, filesAreWindows1251LinesEndedByCrLf) {
    for (const QString& name : directoryFiles) {
        const QByteArray bytes = starterBytes(name);
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        EXPECT_TRUE(bytes.endsWith("\r\n")) << name.toStdString();
        EXPECT_EQ(bytes.count('\n'), 1) << name.toStdString();
        EXPECT_EQ(bytes.count('\r'), 1) << name.toStdString();
        // Not UTF-8, and exactly what the program's own writer makes of the line it reads.
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(bytes).operator QString();
        EXPECT_TRUE(utf8.hasError()) << name.toStdString();
        const Result<FileLines> read = readAll(starterDir + u'/' + name);
        ASSERT_TRUE(read.ok());
        const Result<QByteArray> written = serializeLines(read->lines);
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        EXPECT_EQ(*written, bytes) << name.toStdString();
    }
}

TEST(StarterSet, holdsTheSingleTaxPaymentRequisites) {
    const QStringList bank = starterRecord(u"bank.pd4"_s);
    ASSERT_EQ(bank.size(), BankRecord::FieldCount);
    EXPECT_EQ(parseKey(bank[BankRecord::Key]), 1);
    EXPECT_EQ(bank[BankRecord::BankName],
              u"ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"_s);
    EXPECT_EQ(bank[BankRecord::Bik], u"017003983"_s);
    EXPECT_EQ(bank[BankRecord::CorrAccount], u"40102810445370000059"_s);

    const QStringList recipient = starterRecord(u"polplat.pd4"_s);
    ASSERT_EQ(recipient.size(), RecipientRecord::FieldCount);
    EXPECT_EQ(parseKey(recipient[RecipientRecord::Key]), 1);
    EXPECT_EQ(recipient[RecipientRecord::RecipientName], u"Казначейство России (ФНС России)"_s);
    EXPECT_EQ(recipient[RecipientRecord::Okato], QString()); // the user's own territory code
    EXPECT_EQ(recipient[RecipientRecord::Inn], u"7727406020"_s);
    EXPECT_EQ(recipient[RecipientRecord::Account], u"03100643000000018500"_s);

    const QStringList kind = starterRecord(u"vidplat.pd4"_s);
    ASSERT_EQ(kind.size(), PaymentTypeRecord::FieldCount);
    EXPECT_EQ(parseKey(kind[PaymentTypeRecord::Key]), 1);
    EXPECT_EQ(kind[PaymentTypeRecord::PaymentName], u"Единый налоговый платеж"_s);
    EXPECT_EQ(kind[PaymentTypeRecord::Kbk], u"18201061201010000510"_s);

    // Every figure passes the check rules the windows hint with.
    const QString& bik = bank[BankRecord::Bik];
    EXPECT_EQ(checkValue(CheckRule::Bik, bik), std::nullopt);
    EXPECT_EQ(checkAccountAtBank(bank[BankRecord::CorrAccount], bik), std::nullopt);
    EXPECT_EQ(checkValue(CheckRule::OrganisationInn, recipient[RecipientRecord::Inn]),
              std::nullopt);
    EXPECT_EQ(checkAccountAtBank(recipient[RecipientRecord::Account], bik), std::nullopt);
    EXPECT_EQ(checkValue(CheckRule::Kbk, kind[PaymentTypeRecord::Kbk]), std::nullopt);
}

#ifdef KVITOR_CMAKE_COMMAND

// A fresh program directory gets the set, and a form prints with its requisites without
// any of them typed.
TEST(StarterInstall, freshProgramDirectoryPrintsTheSingleTaxPayment) {
    test::TempProgramDir dir;
    installStarter(dir.dir().path());
    for (const QString& name : directoryFiles)
        EXPECT_EQ(dir.read(name), starterBytes(name)) << name.toStdString();

    dir.write(u"pd4n.pd4"_s, QByteArrayLiteral("word template"));
    fake::RecordingOffice office;
    test::ScriptedPrompter prompter;
    OfficePrintHandler printer(office, prompter, dir.dir(),
                               QLocale(QLocale::Russian, QLocale::Russia));
    printer.print(payerRequest());

    EXPECT_TRUE(prompter.shown().isEmpty());
    ASSERT_EQ(office.applications().size(), 1);
    const fake::RecordingOffice::Application& word = office.applications().first();
    EXPECT_TRUE(word.printed);
    // Numbers go one character to a cell; in cell order they read as written.
    QString printed;
    for (const auto& [cell, text] : word.wordCells)
        printed += text;
    for (const QString& value :
         {u"Казначейство России (ФНС России)"_s, u"7727406020"_s, u"03100643000000018500"_s,
          u"017003983"_s, u"40102810445370000059"_s, u"18201061201010000510"_s,
          u"Единый налоговый платеж"_s, u"Петров Пётр Петрович"_s}) {
        EXPECT_TRUE(printed.contains(value)) << value.toStdString();
    }
}

// Any one directory file already there means the user has directories of their own:
// nothing is added beside it and it stays as it was.
TEST(StarterInstall, leavesAProgramDirectoryWithAnyDirectoryFileAlone) {
    for (const QString& present : directoryFiles) {
        SCOPED_TRACE(present.toStdString());
        test::TempProgramDir dir;
        const QByteArray own = "7;Свой;\r\n";
        dir.write(present, own);
        installStarter(dir.dir().path());
        EXPECT_EQ(dir.read(present), own);
        for (const QString& name : directoryFiles) {
            if (name != present) {
                EXPECT_FALSE(dir.exists(name)) << name.toStdString();
            }
        }
    }
}

#endif
