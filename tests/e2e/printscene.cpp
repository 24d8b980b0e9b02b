/*
 * Builds a printing scene from real parts, so that a test can press a print button and look at
 * what reaches the private CUPS. Setup first fills the program directory with directory lines, the
 * stored document and the templates, then joins output, engine, print handler and form, each made
 * from the one before. After a press, a test can compare the templates on disk with the bytes kept
 * during setup.
 */
#include "printscene.h"

#include "testfolders.h"

#include <QFile>

namespace kvitor::test {

using namespace Qt::Literals::StringLiterals;

const QStringList sceneBanks{u"1;ПАО Сбербанк;044525225;30101810400000000225"_s,
                             u"2;Банк ВТБ (ПАО);044525187;30101810700000000187"_s,
                             u"3;ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула;"
                             u"017003983;40102810445370000059"_s};
// The two literals join into one line of five fields, so this list has a single entry.
const QStringList sceneRecipients{u"1;УФК по г. Москве (ИФНС России № 26 по г. Москве);"
                                  u"45293554000;7726062105;40101810800000010041"_s};
const QStringList scenePaymentTypes{u"1;Налог на имущество;18210601020031000110"_s};

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An empty file and an unreadable one look the same here, so setup asserts that the result is
    // not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void PrintScene::SetUp() {
    const QString missing = PrivateCups::missingParts();
    if (!missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing);
    ASSERT_TRUE(m_cups.start().ok());
    ASSERT_TRUE(m_private.isValid());

    if (m_directoriesFrom.isEmpty()) {
        m_dir.writeLines(u"bank.pd4"_s, sceneBanks);
        m_dir.writeLines(u"polplat.pd4"_s, sceneRecipients);
        m_dir.writeLines(u"vidplat.pd4"_s, scenePaymentTypes);
    } else {
        for (const QString& name : {u"bank.pd4"_s, u"polplat.pd4"_s, u"vidplat.pd4"_s}) {
            const QByteArray lines = readFile(m_directoriesFrom + u'/' + name);
            ASSERT_FALSE(lines.isEmpty()) << qPrintable(m_directoriesFrom + u'/' + name);
            m_dir.write(name, lines);
        }
    }
    m_dir.writeLines(u"platezhi.pd4"_s, {m_document});
    const QString templates = test::sourceDir() + u"/templates/"_s;
    for (const QString& name : {u"pd4n.pd4"_s, u"pd4.pd4"_s}) {
        // These bytes are the reference that expectTemplatesUnchanged() compares with the disk
        // later.
        m_templates[name] = readFile(templates + name);
        ASSERT_FALSE(m_templates[name].isEmpty()) << qPrintable(name);
        m_dir.write(name, m_templates[name]);
    }

    LibreOfficeOutput::Settings settings;
    // LibreOffice must run in the environment of the private CUPS, or its jobs would not go to
    // that server.
    settings.environment = m_cups.environment();
    settings.folder = PrivateFolder(m_private.filePath(u"private"_s));
    ASSERT_TRUE(settings.folder.create().ok());
    m_output = std::make_unique<LibreOfficeOutput>(settings);
    if (m_output->findLibreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The engine, the handler and the form are given the objects made before them, so this order
    // must stay.
    m_engine = std::make_unique<OoxmlEngine>(*m_output, settings.folder.filledCopies());
    m_printer = std::make_unique<OfficePrintHandler>(*m_engine, m_prompter, m_dir.dir(), russian);
    m_form = std::make_unique<TaxForm>(m_dir.dir(), m_prompter, *m_printer, russian);
    m_form->load();
    // The register holds one line, so index 0 is the document under test.
    m_form->selectItem(0);
    ASSERT_TRUE(m_prompter.shown().isEmpty());
}

void PrintScene::press(PrintButton button) {
    m_form->print(button);
    EXPECT_TRUE(m_prompter.shown().isEmpty())
        << qPrintable(m_prompter.shown().isEmpty() ? QString() : m_prompter.shown().first().text);
}

void PrintScene::expectTemplatesUnchanged() const {
    for (auto it = m_templates.cbegin(); it != m_templates.cend(); ++it)
        EXPECT_EQ(m_dir.read(it.key()), it.value()) << "template changed: " << qPrintable(it.key());
}

} // namespace kvitor::test
