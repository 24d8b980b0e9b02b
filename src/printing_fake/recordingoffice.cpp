/*
 * Stands in for a real office in tests by keeping its state in memory. A create call appends an
 * Application entry to m_apps and hands out a FakeWord or FakeSheet that holds only a reference to
 * the engine and the index of that entry. Every operation on these objects goes through record()
 * first, which logs it and decides whether it fails, and only a call let through goes on to change
 * the entry. Tests set failures, template cells, bookmarks and names beforehand, then read the log
 * and the entries, which stay after the objects are gone.
 */
#include "printing_fake/recordingoffice.h"

namespace kvitor::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Only the address is lowered: "lic" with "C3" and with "c3" both give "lic!c3", while the sheet
// name keeps its case. Template cells, workbook entries and defined names all build their keys
// here, so they can be compared directly.
QString sheetKey(const QString& sheet, const QString& address) {
    return sheet + u'!' + address.toLower();
}

QString flag(bool value) {
    return value ? u"true"_s : u"false"_s;
}

// Only the mark and the size reach the log; the picture itself is kept in Application::pictures.
QStringList pictureArguments(const QString& mark, const Picture& picture) {
    return {mark, u"%1x%2 mm"_s.arg(picture.widthMm).arg(picture.heightMm)};
}

} // namespace

QString RecordingOffice::Application::sheetEntry(const QString& sheet,
                                                 const QString& address) const {
    // A cell never written gives an empty string, the same as one holding empty text.
    return sheetEntries.value(sheetKey(sheet, address));
}

QString RecordingOffice::Application::sheetCell(const QString& sheet,
                                                const QString& address) const {
    const QString entry = sheetEntry(sheet, address);
    // One apostrophe at most is taken off, so an entry of ''5 shows as '5.
    return entry.startsWith(u'\'') ? entry.mid(1) : entry;
}

QString RecordingOffice::Application::wordCell(int table, int row, int column) const {
    // Looks the cell up with find because operator[] would add an entry and cannot be used in a
    // const method.
    const auto found = wordCells.find({table, row, column});
    return found == wordCells.end() ? QString() : found->second;
}

class RecordingOffice::FakeWord final : public WordProcessor {
public:
    FakeWord(RecordingOffice& office, int index)
        : m_office(office)
        , m_index(index) {}
    // The flag goes into the engine's entry, so it can still be read once this object is gone. A
    // release that was made to fail leaves `released` false and counts as none.
    ~FakeWord() override {
        if (!app().released)
            app().destroyedUnreleased = true;
    }

    Status openDocument(const QString& path) override {
        if (const auto failure = m_office.record(m_index, u"openDocument"_s, {path}))
            return Error{*failure};
        app().fileOpen = true;
        return {};
    }
    Status setVisible(bool visible) override {
        if (const auto failure = m_office.record(m_index, u"setVisible"_s, {flag(visible)}))
            return Error{*failure};
        app().visible = visible;
        // Sticky: showing and then hiding leaves `visible` false but `everShown` true.
        app().everShown = app().everShown || visible;
        return {};
    }
    Status setCellText(int table, int row, int column, const QString& text) override {
        const QStringList arguments{QString::number(table), QString::number(row),
                                    QString::number(column), text};
        if (const auto failure = m_office.record(m_index, u"setCellText"_s, arguments))
            return Error{*failure};
        const std::optional<QList<int>>& shape = m_office.m_wordShape;
        // The row is checked before shape->at(row - 1), which needs a valid index. With a shape of
        // {3, 2}, cell (1, 2, 2) is accepted, while (1, 2, 3), (1, 3, 1) and (2, 1, 1) are
        // refused. The call is already logged by then, so such a refusal carries no " -> failed"
        // in the log.
        if (shape && (table != 1 || row < 1 || row > shape->size() || column < 1 ||
                      column > shape->at(row - 1)))
            return Error{noSuchCellMessage(table, row, column)};
        app().wordCells[{table, row, column}] = text;
        return {};
    }
    Result<PictureOutcome> insertPicture(const QString& bookmark, const Picture& picture) override {
        if (const auto failure =
                m_office.record(m_index, u"insertPicture"_s, pictureArguments(bookmark, picture)))
            return Error{*failure};
        // A missing bookmark is an outcome and not an error: the caller gets a successful result,
        // and no picture is added.
        if (!m_office.m_bookmarks.contains(bookmark))
            return PictureOutcome::NoSuchMark;
        app().pictures.append({bookmark, picture});
        return PictureOutcome::Inserted;
    }
    Status printOut() override { return simple(u"printOut"_s, &Application::printed); }
    Status closeDocument() override {
        if (const auto failure = m_office.record(m_index, u"closeDocument"_s, {}))
            return Error{*failure};
        app().fileOpen = false;
        return {};
    }
    Status quit() override { return simple(u"quit"_s, &Application::quit); }
    Status release() override { return simple(u"release"_s, &Application::released); }

private:
    // Looked up anew on each use: m_apps may move its elements when another application is
    // created, so a stored reference could dangle.
    Application& app() { return m_office.m_apps[m_index]; }
    // Shared by the calls whose whole effect is one flag; `done` selects the member of Application
    // to set, and it stays untouched when record() reports a failure.
    Status simple(const QString& name, bool Application::*done) {
        if (const auto failure = m_office.record(m_index, name, {}))
            return Error{*failure};
        app().*done = true;
        return {};
    }

    RecordingOffice& m_office;
    int m_index;
};

class RecordingOffice::FakeSheet final : public Spreadsheet {
public:
    FakeSheet(RecordingOffice& office, int index)
        : m_office(office)
        , m_index(index) {}
    ~FakeSheet() override {
        if (!app().released)
            app().destroyedUnreleased = true;
    }

    Status openWorkbook(const QString& path) override {
        if (const auto failure = m_office.record(m_index, u"openWorkbook"_s, {path}))
            return Error{*failure};
        app().fileOpen = true;
        // The workbook gets its own copy, so setRange never alters the template, and opening again
        // starts from the template's cells. The first worksheet becomes active, or an empty name
        // if there are none.
        app().sheetEntries = m_office.m_templateSheet;
        app().activeSheet = m_office.m_worksheets.value(0);
        return {};
    }
    Status setVisible(bool visible) override {
        if (const auto failure = m_office.record(m_index, u"setVisible"_s, {flag(visible)}))
            return Error{*failure};
        app().visible = visible;
        app().everShown = app().everShown || visible;
        return {};
    }
    Status activateWorksheet(const QString& name) override {
        if (const auto failure = m_office.record(m_index, u"activateWorksheet"_s, {name}))
            return Error{*failure};
        // The comparison is case-sensitive, and on a refusal the sheet active before stays active.
        if (!m_office.m_worksheets.contains(name))
            return Error{u"В книге нет листа «%1»."_s.arg(name)};
        app().activeSheet = name;
        return {};
    }
    Result<QString> range(const QString& address) override {
        if (const auto failure = m_office.record(m_index, u"range"_s, {address}))
            return Error{*failure};
        return app().sheetCell(app().activeSheet, address);
    }
    Status setRange(const QString& address, const QString& text) override {
        if (const auto failure = m_office.record(m_index, u"setRange"_s, {address, text}))
            return Error{*failure};
        // Stored as given, apostrophe included; range() strips it on reading. The write goes to
        // whichever sheet is active now.
        app().sheetEntries[sheetKey(app().activeSheet, address)] = text;
        return {};
    }
    Result<PictureOutcome> insertPicture(const QString& name, const Picture& picture) override {
        if (const auto failure =
                m_office.record(m_index, u"insertPicture"_s, pictureArguments(name, picture)))
            return Error{*failure};
        const QString cell = m_office.m_definedNames.value(name);
        // The mark counts only if its cell is on the active sheet. The '!' in the prefix keeps
        // similar names apart: with "lic" active, "lic!a8" matches and "lic2!a8" does not. An
        // unknown name gives an empty cell.
        if (cell.isEmpty() || !cell.startsWith(app().activeSheet + u'!'))
            return PictureOutcome::NoSuchMark;
        app().pictures.append({cell, picture});
        return PictureOutcome::Inserted;
    }
    Status printOut() override { return simple(u"printOut"_s, &Application::printed); }
    Status closeWorkbook() override {
        if (const auto failure = m_office.record(m_index, u"closeWorkbook"_s, {}))
            return Error{*failure};
        app().fileOpen = false;
        return {};
    }
    Status quit() override { return simple(u"quit"_s, &Application::quit); }
    Status release() override { return simple(u"release"_s, &Application::released); }

private:
    Application& app() { return m_office.m_apps[m_index]; }
    Status simple(const QString& name, bool Application::*done) {
        if (const auto failure = m_office.record(m_index, name, {}))
            return Error{*failure};
        app().*done = true;
        return {};
    }

    RecordingOffice& m_office;
    int m_index;
};

RecordingOffice::RecordingOffice()
    : m_worksheets{u"lic"_s, u"obor"_s} {}

RecordingOffice::~RecordingOffice() = default;

QString RecordingOffice::defaultFailure() {
    return u"Сбой, заданный тестом."_s;
}

void RecordingOffice::failAt(int callIndex, const QString& message) {
    m_failAtIndex.insert(callIndex, message);
}

void RecordingOffice::failAt(const QString& callName, int occurrence, const QString& message) {
    // Occurrences are counted over all applications together: ("quit", 2) fails the second quit,
    // whichever application makes it.
    m_failAtName[{callName, occurrence}] = message;
}

void RecordingOffice::setDefinedName(const QString& name, const QString& sheet,
                                     const QString& address) {
    m_definedNames.insert(name, sheetKey(sheet, address));
}

// Release plays no part here: an application let go without a successful quit still counts as
// running.
int RecordingOffice::runningApplications() const {
    int running = 0;
    for (const Application& app : m_apps)
        running += app.running() ? 1 : 0;
    return running;
}

void RecordingOffice::setTemplateSheetCell(const QString& sheet, const QString& address,
                                           const QString& text) {
    // Affects only workbooks opened after this call, since the cells are copied at opening.
    m_templateSheet.insert(sheetKey(sheet, address), text);
}

std::optional<QString> RecordingOffice::record(int app, const QString& name,
                                               const QStringList& arguments) {
    // Taken before the entry is appended, so it equals the entry's position in the log, from 0.
    // The name counter starts at 0 and is raised first, so occurrences run from 1.
    const int index = int(m_log.size());
    const int occurrence = ++m_nameCounts[name];
    QString entry = name + u'(' + arguments.join(u", "_s) + u')';
    // Creates pass -1 and have no entry to check. A first release is not counted, as the flag is
    // set only after this; a second one is, and so are calls that go on to fail.
    if (app >= 0 && m_apps[app].released)
        ++m_apps[app].callsAfterRelease;

    std::optional<QString> failure;
    // A failure set by call number wins over one set by name, and its message is the one returned.
    if (const auto found = m_failAtIndex.constFind(index); found != m_failAtIndex.cend())
        failure = found.value();
    else if (const auto named = m_failAtName.find({name, occurrence}); named != m_failAtName.end())
        failure = named->second;
    if (failure)
        entry += u" -> failed"_s;
    m_log.append(entry);
    return failure;
}

Result<std::unique_ptr<WordProcessor>> RecordingOffice::createWordProcessor() {
    // A failed create takes a number in the log but adds no application, so positions in
    // applications() and in the log differ.
    if (const auto failure = record(-1, u"createWordProcessor"_s, {}))
        return Error{*failure};
    Application app;
    app.kind = Kind::WordProcessor;
    m_apps.append(app);
    return std::unique_ptr<WordProcessor>(
        std::make_unique<FakeWord>(*this, int(m_apps.size()) - 1));
}

std::optional<TemplateRows> RecordingOffice::readWordTemplateRows(const QString&,
                                                                  const QList<int>& rows) {
    if (!m_templateRows)
        return std::nullopt;
    TemplateRows asked;
    // Each row asked for gets an entry in the answer, and rows not asked for are left out even if
    // the test has set them. The path is ignored.
    for (const int row : rows)
        asked[row] = m_templateRows->value(row);
    return asked;
}

Result<std::unique_ptr<Spreadsheet>> RecordingOffice::createSpreadsheet() {
    if (const auto failure = record(-1, u"createSpreadsheet"_s, {}))
        return Error{*failure};
    Application app;
    app.kind = Kind::Spreadsheet;
    // Both kinds share one list, so a spreadsheet created after one word processor gets index 1.
    m_apps.append(app);
    return std::unique_ptr<Spreadsheet>(std::make_unique<FakeSheet>(*this, int(m_apps.size()) - 1));
}

} // namespace kvitor::fake
