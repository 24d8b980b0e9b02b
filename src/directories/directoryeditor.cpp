/*
 * Carries out a directory window's actions on three pieces of shared state: the model's lines, the
 * form and stamp of the file they came from, and the chosen row with its text. A successful read
 * has to come first, because add(), save() and remove() refuse to write without one. The box texts
 * must be set before add() or save(), which join them into a record line. Writes are given the
 * stamp, and a failed one is followed by reload().
 */
#include "directories/directoryeditor.h"

#include "records/directoryrecords.h"
#include "records/recordfile.h"
#include "records/recordline.h"

namespace kvitor {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString errorCaption = u"Ошибка!"_s;

} // namespace

DirectoryEditor::DirectoryEditor(const DirectoryDescription& description, const ProgramDir& dir,
                                 Prompter& prompter)
    : m_description(description)
    , m_dir(dir)
    , m_prompter(prompter)
    , m_boxTexts(description.boxes.size()) {}

void DirectoryEditor::setBoxText(int box, const QString& text) {
    Q_ASSERT(box >= 0 && box < m_boxTexts.size());
    m_boxTexts[box] = text;
}

void DirectoryEditor::load() {
    for (QString& text : m_boxTexts)
        text.clear();
    endChoice();
    m_model.setLines({});
    // Cleared before the read, so that a failed read leaves an empty list that listMirrorsFile()
    // refuses to write back over the file.
    m_listRead = false;

    Result<FileLines> read = readAll(filePath());
    if (!read) {
        showError(read.error());
        return;
    }
    m_listRead = true;
    m_form = read->form;
    m_stamp = read->stamp;
    // A missing file still counts as read: m_listRead is already true and the list is empty.
    if (!read->exists) {
        const DirectoryMessage& missing = m_description.missingFile;
        if (missing.icon == DirectoryMessage::Icon::Information)
            m_prompter.information(missing.caption, missing.text);
        else
            m_prompter.error(missing.caption, missing.text);
        return;
    }
    m_model.setLines(std::move(read.value().lines));
}

void DirectoryEditor::clickLine(int row) {
    if (row < 0 || row >= lines().size())
        return;
    const QString text = lines().at(row);
    if (!text.contains(fieldSeparator))
        return;

    const QStringList fields = splitFields(text);
    const int fieldCount = m_description.fieldCount;
    for (int box = 0; box < m_boxTexts.size(); ++box) {
        const int field = m_description.boxes[box].field;
        // With fieldCount 3, the line "7;a;b;c" splits into four fields, and the box of field 2
        // gets "b;c".
        if (field == fieldCount - 1 && fields.size() > fieldCount)
            m_boxTexts[box] = joinFields(fields.mid(field)); // nothing is dropped unseen
        else
            m_boxTexts[box] = field < fields.size() ? fields[field] : QString();
    }
    // Set before the key is checked, because choiceStillValid() needs only the row and its text,
    // and remove() relies on that for a line with a bad key.
    m_chosenIndex = row;
    m_chosenLine = text;

    const std::optional<int> key = parseKey(fields.first());
    if (!key) {
        // Without its key the line cannot be written back; it can still be deleted.
        m_lineChosen = false;
        m_chosenKey = 0;
        // The line's own text is inserted last, so a "%1" inside it is not taken for a
        // placeholder; at most 40 characters of it are quoted.
        showError(u"Строка начинается не с номера записи от 1 до %1 («%2»), поэтому её нельзя "
                  u"изменить, а можно только удалить."_s.arg(maxKey)
                      .arg(fields.first().left(40)));
        return;
    }
    m_chosenKey = *key;
    m_lineChosen = true;
    if (fields.size() < fieldCount) {
        m_prompter.information(u"Информация!"_s,
                               u"В строке меньше полей, чем в записи справочника: недостающие "
                               u"поля оставлены пустыми. Заполните их и нажмите «Сохранить»."_s);
    } else if (fields.size() > fieldCount) {
        m_prompter.information(
            u"Информация!"_s,
            u"В строке больше полей, чем в записи справочника: лишние поля показаны в поле "
            u"«%1» вместе со знаками «;». Исправьте его и нажмите «Сохранить»."_s.arg(
                m_description.boxes[boxOfField(fieldCount - 1)].caption));
    }
}

void DirectoryEditor::add() {
    if (!listMirrorsFile())
        return;
    if (lines().size() >= maxKey) {
        showError(u"Справочник заполнен: в нём не может быть больше %1 строк."_s.arg(maxKey));
        return;
    }
    // Only the last line is passed on, or an empty string for an empty list; keys further up are
    // not looked at here.
    const Result<int> key = nextKey(lines().isEmpty() ? QString() : lines().last());
    if (!key) {
        showError(key.error());
        reload();
        return;
    }
    for (const LengthRule& rule : m_description.lengthRules) {
        // The length must match exactly: for a rule of 9, both 8 and 10 characters are refused.
        // The reload that follows leaves the box texts alone, so the user can correct them.
        if (m_boxTexts[boxOfField(rule.field)].size() != rule.length) {
            showError(m_description.refusal);
            reload();
            return;
        }
    }
    if (!boxesStorable()) {
        reload();
        return;
    }
    // The key was made from the list; the write checks that the list still is the file.
    const WriteResult appended = appendLine(filePath(), lineFromBoxes(*key), m_stamp);
    if (!appended)
        showWriteFailure(appended);
    // Needed after success too: it brings the new line into the list and takes the file's new
    // stamp for the next write.
    reload();
}

void DirectoryEditor::save() {
    if (!listMirrorsFile())
        return;
    // With no line waiting to be saved, the list is written as it stands and the choice keeps its
    // text.
    QString written = m_chosenLine;
    if (m_lineChosen) {
        if (!choiceStillValid()) {
            endChoice();
            showError(u"Выбранной строки в списке больше нет: список прочитан из файла заново. "
                      u"Выберите строку ещё раз."_s);
            return;
        }
        if (!boxesStorable())
            return;
        written = lineFromBoxes(m_chosenKey);
        // The model changes before the file does. If the write fails, saveList() reloads the list,
        // which undoes this, and m_chosenLine still holds the old text to match against it.
        m_model.setLine(m_chosenIndex, written);
    }
    if (!saveList())
        return; // the list shows the file again and the choice stands, so the user can retry
    // Saved: a later "Сохранить" rewrites no line until one is chosen again, while the saved
    // line is still the one the user chose, so "Удалить" deletes it.
    m_lineChosen = false;
    m_chosenLine = written;
}

void DirectoryEditor::remove() {
    if (!listMirrorsFile())
        return;
    if (!choiceStillValid()) {
        endChoice();
        showError(u"Выберите в списке строку, которую нужно удалить."_s);
        return;
    }
    if (!m_prompter.question(u"Удалить?"_s, u"Вы хотите УДАЛИТЬ?"_s))
        return;
    // A failed write brings the row back through the reload in saveList().
    m_model.removeLine(m_chosenIndex);
    if (!saveList())
        return;
    // The next line has moved into the deleted one's place: nothing may be written over it.
    endChoice();
}

// Unlike load(), this leaves the boxes and the choice alone; choiceStillValid() later finds out
// whether the chosen row still holds the same text.
bool DirectoryEditor::reload() {
    Result<FileLines> read = readAll(filePath());
    if (!read) {
        m_model.setLines({});
        m_listRead = false;
        showError(read.error());
        return false;
    }
    m_listRead = true;
    m_form = read->form;
    m_stamp = read->stamp;
    m_model.setLines(std::move(read.value().lines));
    return true;
}

bool DirectoryEditor::saveList() {
    const WriteResult written = rewriteAll(filePath(), lines(), m_stamp);
    if (!written) {
        showWriteFailure(written);
        reload();
        return false;
    }
    // The file has just changed, so with the old stamp the next write would take it for a change
    // made by another program.
    m_stamp = written.stamp();
    return true;
}

// The message says the list has already been read again, so a caller must call reload() right
// after this.
void DirectoryEditor::showWriteFailure(const WriteResult& result) {
    if (result.fileChanged())
        showError(result.error() + u" Список прочитан из файла заново: проверьте его и "
                                   u"повторите действие."_s);
    else
        showError(result.error());
}

QString DirectoryEditor::filePath() const {
    return m_dir.filePath(m_description.fileName);
}

void DirectoryEditor::showError(const QString& text) {
    m_prompter.error(errorCaption, text);
}

int DirectoryEditor::boxOfField(int field) const {
    for (int box = 0; box < m_description.boxes.size(); ++box) {
        if (m_description.boxes[box].field == field)
            return box;
    }
    // The field must have a box in the description. For any other field Q_UNREACHABLE makes the
    // behaviour undefined in a release build, so the 0 below is no fallback.
    Q_UNREACHABLE();
    return 0;
}

// Stops at the first fault, so the user sees one message per attempt.
bool DirectoryEditor::boxesStorable() {
    for (int box = 0; box < m_boxTexts.size(); ++box) {
        if (const std::optional<FieldFault> fault = findFieldFault(m_boxTexts[box])) {
            showError(describeFieldFault(m_description.boxes[box].caption, *fault));
            return false;
        }
    }
    return true;
}

// The result has fieldCount fields, and one without a box stays empty. With fieldCount 3, key 7
// and boxes "a" and "b" for fields 1 and 2, it is "7;a;b".
QString DirectoryEditor::lineFromBoxes(int key) const {
    QStringList fields(m_description.fieldCount);
    fields[0] = QString::number(key);
    for (int box = 0; box < m_boxTexts.size(); ++box)
        fields[m_description.boxes[box].field] = m_boxTexts[box];
    return joinFields(fields);
}

bool DirectoryEditor::listMirrorsFile() {
    // The form is consulted only when m_listRead is true, since a failed read leaves m_form from
    // an earlier one.
    if (m_listRead && !m_form.writable()) {
        // A line holding a lone CR or LF is several records the list cannot tell apart
        // (a file saved on Linux or an old Mac): a rewrite would lose or merge them. A
        // UTF-8 file would get Windows-1251 lines among its own.
        showError(foreignFormText(m_form, m_description.fileName) +
                  u" Чтобы не потерять записи, программа файл не изменяет. Когда он будет "
                  u"исправлен, откройте окно снова."_s);
        return false;
    }
    if (m_listRead)
        return true;
    showError(u"Справочник не удалось прочитать из файла «%1», поэтому изменять его нельзя: "
              u"файл потерял бы свои записи. Закройте окно и откройте его снова."_s.arg(
                  m_description.fileName));
    return false;
}

// Compares the text at the remembered row only. If a reload moves the line from row 2 to row 1,
// the choice is no longer valid, unless row 2 now holds identical text.
bool DirectoryEditor::choiceStillValid() const {
    return m_chosenIndex >= 0 && m_chosenIndex < lines().size() &&
           lines().at(m_chosenIndex) == m_chosenLine;
}

// m_chosenKey keeps its old value, which is harmless to save() because it uses the key only while
// m_lineChosen is true.
void DirectoryEditor::endChoice() {
    m_lineChosen = false;
    m_chosenIndex = -1;
    m_chosenLine.clear();
}

} // namespace kvitor
