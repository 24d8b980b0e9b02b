/*
 * Checks who serves a request for an office application or a document output: the installed
 * office, the built-in side, or nobody, with a message instead. Recording fakes write each request
 * to a shared log and return objects or names that tell which side made them, so the tests see
 * both who was asked and who answered. The fixture gives the chooser a lambda that reads
 * `available`, which lets a test change the installation after the chooser is built. The output
 * test at the end follows the same plan with a counted probe.
 */
#include "enginechoice/enginechoice.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace kvitor {
namespace {

using namespace Qt::Literals::StringLiterals;

// Application objects that say which engine made them.
class TaggedWordProcessor final : public WordProcessor {
public:
    explicit TaggedWordProcessor(QString engine)
        : tag(std::move(engine)) {}
    Status openDocument(const QString&) override { return {}; }
    Status setVisible(bool) override { return {}; }
    Status setCellText(int, int, int, const QString&) override { return {}; }
    Result<PictureOutcome> insertPicture(const QString&, const Picture&) override {
        return PictureOutcome::NoSuchMark;
    }
    Status printOut() override { return {}; }
    Status closeDocument() override { return {}; }
    Status quit() override { return {}; }
    Status release() override { return {}; }
    QString tag;
};

class TaggedSpreadsheet final : public Spreadsheet {
public:
    explicit TaggedSpreadsheet(QString engine)
        : tag(std::move(engine)) {}
    Status openWorkbook(const QString&) override { return {}; }
    Status setVisible(bool) override { return {}; }
    Status activateWorksheet(const QString&) override { return {}; }
    Result<QString> range(const QString&) override { return QString(); }
    Status setRange(const QString&, const QString&) override { return {}; }
    Result<PictureOutcome> insertPicture(const QString&, const Picture&) override {
        return PictureOutcome::NoSuchMark;
    }
    Status printOut() override { return {}; }
    Status closeWorkbook() override { return {}; }
    Status quit() override { return {}; }
    Status release() override { return {}; }
    QString tag;
};

// Records what it was asked for; fails with `failure` when that is set.
class RecordingEngine final : public OfficeEngine {
public:
    // The log is held by reference and shared by both engines, so its entries show the order of
    // requests across them; it has to outlive the engine.
    RecordingEngine(QString name, std::vector<QString>& log)
        : m_name(std::move(name))
        , m_log(log) {}

    Result<std::unique_ptr<WordProcessor>> createWordProcessor() override {
        // Logged before the failure is looked at, so a request that fails still leaves its entry.
        m_log.push_back(m_name + u" word"_s);
        if (!failure.isEmpty())
            return Error{failure};
        return std::unique_ptr<WordProcessor>(std::make_unique<TaggedWordProcessor>(m_name));
    }
    Result<std::unique_ptr<Spreadsheet>> createSpreadsheet() override {
        m_log.push_back(m_name + u" excel"_s);
        if (!failure.isEmpty())
            return Error{failure};
        return std::unique_ptr<Spreadsheet>(std::make_unique<TaggedSpreadsheet>(m_name));
    }

    // Empty means that creation succeeds. It is read at each call, so a test can set it after the
    // engine has been handed to the chooser.
    QString failure;

private:
    QString m_name;
    std::vector<QString>& m_log;
};

// Reduces a result to one comparable string: the engine's tag, or the message behind "error: ", so
// that a message cannot pass for a tag.
QString tagOf(const Result<std::unique_ptr<WordProcessor>>& made) {
    if (!made)
        return u"error: "_s + made.error();
    // The cast to a reference throws std::bad_cast for an object of another class, so a wrong
    // object cannot yield a tag.
    return dynamic_cast<const TaggedWordProcessor&>(*made.value()).tag;
}

QString tagOf(const Result<std::unique_ptr<Spreadsheet>>& made) {
    if (!made)
        return u"error: "_s + made.error();
    return dynamic_cast<const TaggedSpreadsheet&>(*made.value()).tag;
}

struct ChoosingFixture : ::testing::Test {
    // Declared ahead of `builtIn`, which keeps a reference to it, so it is destroyed after that
    // engine.
    std::vector<QString> log;
    OfficeAvailability available;
    RecordingEngine builtIn{u"built-in"_s, log};
    // Does not own: make() moves the engine into the chooser, so this is usable while that chooser
    // lives. It is null when only make(false) was called.
    RecordingEngine* com = nullptr;

    ChoosingOfficeEngine make(bool withCom = true) {
        std::unique_ptr<RecordingEngine> comEngine;
        if (withCom) {
            comEngine = std::make_unique<RecordingEngine>(u"com"_s, log);
            com = comEngine.get();
        }
        // The lambda captures the fixture, and the log and `builtIn` also belong to it, so the
        // chooser must not outlive the fixture; the tests keep it in a local variable.
        return ChoosingOfficeEngine([this] { return available; }, std::move(comEngine), builtIn);
    }
};

// Which engine makes each application, for every installation: "com", "built-in", or
// none (the message saying what to install).
struct ChoiceCase {
    bool word;
    bool excel;
    bool builtInOutput;    // LibreOffice or the program's renderer
    // Expected maker of the word processor; null stands for the message.
    const char* wordForm;  // "Печать"
    // Expected maker of the spreadsheet, null again meaning the message.
    const char* olderForm; // "Печать лицевой ", "Печать оборотной"
};

class EngineChoiceTest : public ChoosingFixture,
                         public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(EngineChoiceTest, eachApplicationGoesToItsOfficeOrTheBuiltInEngine) {
    const ChoiceCase& c = GetParam();
    ChoosingOfficeEngine engine = make();
    available = {c.word, c.excel, c.builtInOutput};
    // Gives the same form as tagOf(). For {false, true, false, None, Com} the word processor is
    // expected as "error: " plus its message and the spreadsheet as "com".
    const auto expected = [](const char* tag, const QString& message) {
        return tag ? QString::fromLatin1(tag) : u"error: "_s + message;
    };
    EXPECT_EQ(tagOf(engine.createWordProcessor()), expected(c.wordForm, noWordProcessorMessage()));
    EXPECT_EQ(tagOf(engine.createSpreadsheet()), expected(c.olderForm, noSpreadsheetMessage()));
}

constexpr const char* Com = "com";
constexpr const char* BuiltIn = "built-in";
constexpr const char* None = nullptr;

// The eight rows are all the combinations of the three flags. Each application depends on its own
// flag and the built-in output alone: with Word only, {true, false, false}, the word processor
// comes from "com" while the spreadsheet gets the message.
INSTANTIATE_TEST_SUITE_P(
    AllInstallations, EngineChoiceTest,
    ::testing::Values(
        // word, excel, built-in output -> "Печать", older buttons
        ChoiceCase{true, true, true, Com, Com}, ChoiceCase{true, true, false, Com, Com},
        ChoiceCase{true, false, true, Com, BuiltIn}, ChoiceCase{true, false, false, Com, None},
        ChoiceCase{false, true, true, BuiltIn, Com}, ChoiceCase{false, true, false, None, Com},
        ChoiceCase{false, false, true, BuiltIn, BuiltIn},
        ChoiceCase{false, false, false, None, None}));

TEST_F(ChoosingFixture, handsEachApplicationToTheEngineChosenForIt) {
    ChoosingOfficeEngine engine = make();
    available = {false, true, true}; // Excel, no Word
    EXPECT_EQ(tagOf(engine.createWordProcessor()), u"built-in"_s);
    EXPECT_EQ(tagOf(engine.createSpreadsheet()), u"com"_s);
    // One entry per request also shows that no second engine was tried.
    EXPECT_EQ(log, (std::vector<QString>{u"built-in word"_s, u"com excel"_s}));
}

TEST_F(ChoosingFixture, looksAtWhatIsInstalledAtEveryPress) {
    ChoosingOfficeEngine engine = make();
    available = {false, false, false};
    EXPECT_EQ(tagOf(engine.createWordProcessor()), u"error: "_s + noWordProcessorMessage());
    available.builtInOutput = true; // installed while the program runs
    EXPECT_EQ(tagOf(engine.createWordProcessor()), u"built-in"_s);
    available.word = true;
    EXPECT_EQ(tagOf(engine.createWordProcessor()), u"com"_s);
    // Three requests leave two entries, since the first was refused before any engine was asked.
    EXPECT_EQ(log, (std::vector<QString>{u"built-in word"_s, u"com word"_s}));
}

TEST_F(ChoosingFixture, nothingInstalled_givesTheMessageAndAsksNoEngine) {
    ChoosingOfficeEngine engine = make();
    available = {false, false, false};
    const auto word = engine.createWordProcessor();
    const auto sheet = engine.createSpreadsheet();
    // Stops the test here if an application was made, before error() is read from a result that
    // has none.
    ASSERT_FALSE(word.ok());
    ASSERT_FALSE(sheet.ok());
    EXPECT_EQ(word.error(), noWordProcessorMessage());
    EXPECT_EQ(sheet.error(), noSpreadsheetMessage());
    EXPECT_TRUE(log.empty());
}

// What the message asks to install depends on the system the program runs on: Word or
// Excel exist on Windows only; on Linux the packages and the command are named.
TEST(EngineChoice, missingOfficeMessage_namesWhatToInstallOnThePlatform) {
    struct Case {
        Platform platform;
        QStringList word;  // parts of the word processor's message
        QStringList sheet; // parts of the spreadsheet's message
        QStringList absent;
    };
    // One list serves both messages on Linux, so each must name the writer and the calc package as
    // well as the command.
    const QStringList debian{u"LibreOffice"_s, u"libreoffice-writer"_s, u"libreoffice-calc"_s,
                             u"sudo apt install"_s};
    const Case cases[] = {
        {Platform::Windows,
         {u"Microsoft Word"_s, u"LibreOffice"_s},
         {u"Microsoft Excel"_s, u"LibreOffice"_s},
         {u"apt"_s}},
        {Platform::Linux, debian, debian, {u"Microsoft"_s}},
        {Platform::Other,
         {u"Установите LibreOffice"_s},
         {u"Установите LibreOffice"_s},
         {u"Microsoft"_s, u"apt"_s}},
    };
    for (const Case& c : cases) {
        const QString word = noWordProcessorMessage(c.platform);
        const QString sheet = noSpreadsheetMessage(c.platform);
        for (const QString& part : c.word)
            EXPECT_TRUE(word.contains(part)) << word.toStdString();
        for (const QString& part : c.sheet)
            EXPECT_TRUE(sheet.contains(part)) << sheet.toStdString();
        for (const QString& part : c.absent) {
            EXPECT_FALSE(word.contains(part)) << word.toStdString();
            EXPECT_FALSE(sheet.contains(part)) << sheet.toStdString();
        }
    }
#ifdef Q_OS_LINUX
    EXPECT_EQ(currentPlatform(), Platform::Linux);
    EXPECT_EQ(noWordProcessorMessage(), noWordProcessorMessage(Platform::Linux));
#endif
}

TEST_F(ChoosingFixture, aRegisteredApplicationThatFailsToStart_reportsItsOwnFailure) {
    ChoosingOfficeEngine engine = make();
    available = {true, true, true};
    // Set through the kept pointer, because the chooser owns the engine by now.
    com->failure = u"Не удалось запустить Microsoft Word."_s;
    EXPECT_EQ(tagOf(engine.createWordProcessor()),
              u"error: Не удалось запустить Microsoft Word."_s);
    // The built-in engine has its output available but is not asked: a failed start is reported
    // and not covered up by falling back.
    EXPECT_EQ(log, (std::vector<QString>{u"com word"_s}));
}

TEST_F(ChoosingFixture, withoutComEngine_wordAndExcelCountAsMissing) {
    ChoosingOfficeEngine engine = make(false);
    // Both office flags are set, yet without an engine to drive the offices they must not count.
    available = {true, true, true};
    EXPECT_EQ(tagOf(engine.createWordProcessor()), u"built-in"_s);
    EXPECT_EQ(tagOf(engine.createSpreadsheet()), u"built-in"_s);
    available.builtInOutput = false;
    EXPECT_EQ(tagOf(engine.createSpreadsheet()), u"error: "_s + noSpreadsheetMessage());
}

// Records each call with its output's name; fails with `failure` when set.
class RecordingOutput final : public DocumentOutput {
public:
    RecordingOutput(QString name, std::vector<QString>& log)
        : m_name(std::move(name))
        , m_log(log) {}
    Status print(const QString& path) override { return record(u"print "_s + path); }
    Status show(const QString& path) override { return record(u"show "_s + path); }
    Result<QString> convert(const QString& path, const QString&, const QString&) override {
        if (Status done = record(u"convert "_s + path); !done)
            return Error{done.error()};
        // The name tells which output converted; the other two arguments do not affect it.
        return m_name + u".docx"_s;
    }
    QString failure;

private:
    Status record(const QString& call) {
        m_log.push_back(m_name + u' ' + call);
        if (!failure.isEmpty())
            return Error{failure};
        return {};
    }
    QString m_name;
    std::vector<QString>& m_log;
};

// The built-in engine's copies go to LibreOffice where it is found at the moment of the
// call, otherwise to the program's own output, whose failures come through unchanged.
TEST(ChoosingDocumentOutput, eachCallGoesToLibreOfficeWhereFoundElseToTheProgramsOwn) {
    std::vector<QString> log;
    RecordingOutput office(u"office"_s, log);
    RecordingOutput own(u"own"_s, log);
    bool found = false;
    int probes = 0;
    ChoosingDocumentOutput output(
        [&] {
            ++probes;
            return found;
        },
        office, own);

    EXPECT_TRUE(output.print(u"a"_s).ok());
    EXPECT_TRUE(output.show(u"b"_s).ok());
    found = true; // installed while the program runs
    EXPECT_TRUE(output.print(u"c"_s).ok());
    EXPECT_EQ(output.convert(u"d"_s, u"out"_s, u"docx"_s).value(), u"office.docx"_s);
    found = false;
    // From here on the own output fails; its text must come back the same from convert() and
    // show().
    own.failure = u"Шаблон нельзя прочитать без офисного пакета."_s;
    const Result<QString> converted = output.convert(u"e"_s, u"out"_s, u"docx"_s);
    ASSERT_FALSE(converted.ok());
    EXPECT_EQ(converted.error(), own.failure);
    EXPECT_EQ(output.show(u"f"_s).error(), own.failure);

    // The two failed calls appear once each under "own": the office is not tried after them.
    EXPECT_EQ(log,
              (std::vector<QString>{u"own print a"_s, u"own show b"_s, u"office print c"_s,
                                    u"office convert d"_s, u"own convert e"_s, u"own show f"_s}));
    // Six calls, six probes: the answer is neither kept from an earlier call nor asked for twice.
    EXPECT_EQ(probes, 6);
}

} // namespace
} // namespace kvitor
