#pragma once

#include "libreoffice/libreofficeoutput.h"
#include "ooxml/ooxmlengine.h"
#include "printing/printoperations.h"
#include "privatecups.h"
#include "scriptedprompter.h"
#include "taxform/taxform.h"
#include "tempprogramdir.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace kvitor::test {

// The directory lines of the documents that the end-to-end tests print.
extern const QStringList sceneBanks;
extern const QStringList sceneRecipients;
extern const QStringList scenePaymentTypes;

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

// A tax form with real directory files, one stored document brought back from the register,
// and our real templates, printing through the built-in engine and LibreOffice onto a private
// CUPS under Russian regional settings. Skips the test where CUPS or LibreOffice is missing.
class PrintScene : public ::testing::Test {
protected:
    // `document` is the register line that is stored and brought back.
    explicit PrintScene(QString document)
        : m_document(std::move(document)) {}

    void SetUp() override;

    // Presses the button and checks that no message was shown.
    void press(PrintButton button);
    // Checks that neither template in the program directory has changed.
    void expectTemplatesUnchanged() const;

    QString m_document;
    PrivateCups m_cups;
    QTemporaryDir m_private;
    TempProgramDir m_dir;
    QMap<QString, QByteArray> m_templates;
    ScriptedPrompter m_prompter;
    std::unique_ptr<LibreOfficeOutput> m_output;
    std::unique_ptr<OoxmlEngine> m_engine;
    std::unique_ptr<OfficePrintHandler> m_printer;
    std::unique_ptr<TaxForm> m_form;
};

} // namespace kvitor::test
